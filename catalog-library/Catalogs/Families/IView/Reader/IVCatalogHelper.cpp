#include "catalog-library/Catalogs/Families/IView/Reader/IVCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVPhotoMetadataBuilder.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "core/Base/FileDescriptor.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "platform/PathMapping/PathMapping.h"
#include "platform/Volumes/MountSnapshot.h"

#include <fmt/format.h>

#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {

namespace fs = std::filesystem;

namespace {

// Hands the parser's reports on to the reader's sink. The file stays open from the first parse to
// the last, so that a later parse reads the file the load read even when another one has taken its
// name since.
class ParserSource final : public IVFieldSource, private IVParserDelegate {
public:
    explicit ParserSource(const fs::path& path) : _path(path) {
        // Opened without blocking: a FIFO or a device in the catalog's place must not hang the load
        // waiting for a writer. Only a regular file is read.
        FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
        if (!fd.isOpen() || ::fstat(fd.get(), &_opened) != 0 || !S_ISREG(_opened.st_mode))
            return;
        const int flags = ::fcntl(fd.get(), F_GETFL);
        if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
            return;
        const auto size = _opened.st_size > 0 ? static_cast<std::uint64_t>(_opened.st_size) : 0;
        _watched = FileDescriptor(::dup(fd.get()));
        _file = std::make_shared<FileByteSource>(std::move(fd), size);
    }
    IVParseResult parse(IVFieldSink& sink) override { return parse(sink, catalogLogger()); }
    IVParseResult parseAgain(IVFieldSink& sink) override {
        struct stat now {};
        if (_watched.isOpen() && ::fstat(_watched.get(), &now) == 0 &&
            (now.st_size != _opened.st_size || now.st_mtim.tv_sec != _opened.st_mtim.tv_sec ||
             now.st_mtim.tv_nsec != _opened.st_mtim.tv_nsec))
            QUOR_CATALOG_LOG(
                LogLevel::warning, "parseAgain()",
                "The iView catalog {} changed since it was loaded: its items are read as it is now",
                _path.string());
        return parse(sink, nullptr);
    }
    bool repeatable() const override { return _file != nullptr; }

private:
    IVParseResult parse(IVFieldSink& sink, std::shared_ptr<Logger> logger) {
        _sink = &sink;
        _table = sink.table();
        // The log lines name the file either way; a file that could not be opened is left to the parser
        // to say so.
        const IVParser parser =
            _file ? IVParser(_file, _path.string(), std::move(logger)) : IVParser(_path, std::move(logger));
        return parser.parseWithDelegate(*this);
    }
    void parsedElement(const IVField& field) override {
        // The parser names its fields from texts fixed for the program's life.
        if (_table)
            _table->add(field);
        else
            handOn(field);
    }
    // A table of the known fields is given only theirs: the parse tallies the others undecoded.
    bool takes(std::string_view name) const override { return !_table || _table->takes(name); }
    void leftOut(const IVLeftOutFields& fields) override {
        if (_table)
            _table->leftOut(fields);
    }
    // Apart, so that the table's few instructions per report need no registers saved.
    [[gnu::noinline]] void handOn(const IVField& field) {
        _sink->parsedElement(field.uid, field.name, static_cast<std::uint8_t>(field.type()), field.value);
    }

    fs::path _path;
    std::shared_ptr<const FileByteSource> _file;
    FileDescriptor _watched;
    struct stat _opened {};
    IVFieldSink* _sink = nullptr;
    IVParsedEntities* _table = nullptr;
};

// Files the reports of one load into the table.
class TableSink final : public IVFieldSink {
public:
    explicit TableSink(IVParsedEntities& table) : _table(table) {}
    void parsedElement(std::uint32_t uid, std::string_view name, std::uint8_t type,
                       const IVValue& value) override {
        _table.add(uid, name, type, value);
    }
    IVParsedEntities* table() override { return &_table; }

private:
    IVParsedEntities& _table;
};

constexpr std::string_view kSeed = "iViewMedia";

} // namespace

IVParserFactory ivCatalogParserFactory() {
    return [](const fs::path& path) -> std::unique_ptr<IVFieldSource> {
        return std::make_unique<ParserSource>(path);
    };
}

// MARK: Creation

namespace {

template <class Reader>
Expected<std::shared_ptr<Reader>, CatalogError> makeReader(const fs::path& path,
                                                           const CatalogHelperConfiguration& configuration) {
    std::error_code error;
    const auto status = fs::status(path, error);
    if (error || !fs::exists(status) || fs::is_directory(status))
        return Unexpected(CatalogError::cannotLoad("No catalog file at " + path.string()));
    // A FIFO, socket or device is refused at once: opening it could wait for ever.
    if (!fs::is_regular_file(status))
        return Unexpected(
            CatalogError::cannotLoad("The iView catalog " + path.string() + " is not a regular file"));
    const fs::path url = fs::absolute(path, error).lexically_normal();
    auto volume = CatalogVolume::make(url, false);
    if (!volume)
        return Unexpected(CatalogError::cannotLoad("The volume of " + path.string() + " cannot be told"));
    return std::make_shared<Reader>(error ? path : url, std::move(*volume), configuration);
}

template <class Reader>
CatalogReaderMaker rowMaker() {
    return [](const fs::path& location,
              const CatalogHelperConfiguration& configuration) -> CatalogReaderMakerResult {
        auto reader = makeReader<Reader>(location, configuration);
        if (!reader)
            return Unexpected(reader.error());
        return std::shared_ptr<CatalogHelper>(std::move(*reader));
    };
}

} // namespace

Expected<std::shared_ptr<IVCatalogHelper>, CatalogError>
IVCatalogHelper::make(const fs::path& path, const CatalogHelperConfiguration& configuration) {
    return makeReader<IVCatalogHelper>(path, configuration);
}

CatalogReaderMaker IVCatalogHelper::maker() {
    return rowMaker<IVCatalogHelper>();
}

Expected<std::shared_ptr<MediaProCatalogHelper>, CatalogError>
MediaProCatalogHelper::make(const fs::path& path, const CatalogHelperConfiguration& configuration) {
    return makeReader<MediaProCatalogHelper>(path, configuration);
}

CatalogReaderMaker MediaProCatalogHelper::maker() {
    return rowMaker<MediaProCatalogHelper>();
}

IVCatalogHelper::IVCatalogHelper(fs::path url, CatalogVolume volume, CatalogHelperConfiguration configuration)
    : _url(std::move(url)), _volume(std::move(volume)), _configuration(std::move(configuration)),
      _parserFactory(ivCatalogParserFactory()), _catalogUUID(deterministicUUIDString(kSeed, _url.string())) {
    using Option = CatalogHelperConfigurationOption;
    _skipReadMetadataFromDisk = _configuration.contains(Option::skipReadMetadataFromDisk);
    _restrictMetadataReadForGeometry = _configuration.contains(Option::restrictMetadataFromDiskToGeometry);
    _skipReadRAWDataFromDisk = _configuration.contains(Option::skipReadRawDataFromDisk);
}

IVCatalogHelper::~IVCatalogHelper() {
    clearTarget();
}

std::string IVCatalogHelper::getCatalogName() const {
    return _url.stem().string();
}

// MARK: Identity

std::string IVCatalogHelper::catalogUUID() const {
    return kept_reads::copyOf(_identityMutex, _catalogUUID);
}

void IVCatalogHelper::setCatalogUUID(std::string uuid) {
    std::lock_guard lock(_identityMutex);
    _catalogUUID = std::move(uuid);
}

std::string IVCatalogHelper::uuid(std::uint32_t iviewID) const {
    return deterministicUUIDString(catalogUUID(), std::to_string(iviewID));
}

std::string IVCatalogHelper::uuidHash(const CatalogObject& object) {
    return md5Hex(object.uuid());
}

void IVCatalogHelper::setTarget(std::shared_ptr<MasterTrigger> target) {
    std::lock_guard lock(_targetMutex);
    _target = std::move(target);
}

void IVCatalogHelper::clearTarget() {
    std::lock_guard lock(_targetMutex);
    _target.reset();
}

std::shared_ptr<MasterTrigger> IVCatalogHelper::target() const {
    return kept_reads::copyOf(_targetMutex, _target);
}

// MARK: Loading

bool IVCatalogHelper::Load(CatalogLoadingHint hint) {
    return Load(hint, _parserFactory);
}

bool IVCatalogHelper::Load(CatalogLoadingHint /*hint*/, const IVParserFactory& parserFactory) {
    std::lock_guard lock(_loadMutex);
    if (_parsedEntities)
        return true;
    std::error_code sizeError;
    const auto bytes = fs::file_size(_url, sizeError);
    _catalogSize = sizeError ? 0 : bytes;
    auto source = parserFactory ? parserFactory(_url) : nullptr;
    // A source that can report its fields again is read for the known fields only: the listings file
    // the others when they first need them.
    const bool later = source && source->repeatable();
    auto table = std::make_unique<IVParsedEntities>(IVParsedEntities::kMaxByteLimit,
                                                    later ? IVParsedEntities::Scope::known
                                                          : IVParsedEntities::Scope::all);
    table->reserve(later ? _catalogSize / 8 : _catalogSize);
    IVParseResult result;
    if (source) {
        TableSink sink(*table);
        result = source->parse(sink);
    }
    // Only a whole table tells whether a catalog of gigabytes of reports kept them all.
    if (table->mightBeFull()) {
        table = std::make_unique<IVParsedEntities>();
        table->reserve(_catalogSize);
        TableSink sink(*table);
        result = source->parseAgain(sink);
    }
    // A file the parser cannot open at all is no catalog to convert: say which.
    if (result.openStatus == IVStatus::cannotOpen)
        throw CatalogError::cannotLoad("The iView catalog " + _url.string() + " cannot be opened");
    // A table that reached its limit read the catalog only in part, as a parse that ended early.
    if (table->full() && result.readStatus == IVStatus::ok)
        result.readStatus = IVStatus::limitExceeded;
    table->shrink();
    {
        std::lock_guard wholeLock(_wholeTableMutex);
        if (table->scope() == IVParsedEntities::Scope::known)
            _wholeSource = std::move(source);
        _parsedEntities = std::move(table);
    }
    {
        std::lock_guard mountLock(_mountMutex);
        // A catalog names a few hundred volumes at most: each is looked up without reading the
        // mount table again.
        _mounts = std::make_shared<MountSnapshot>(*_volumeProvider);
    }
    processEntities();
    // A parse that failed before a single item was placed in the folder tree (an empty file, one that
    // is not a catalog, one cut short in its header) read nothing to convert: the load fails with the
    // cause instead of answering an empty catalog, and is not remembered as loaded.
    if (!result.succeeded() &&
        _rawMasterCount + _jpegMasterCount + _otherMasterCount + _supportedVideoCount + _otherAssetCount ==
            0) {
        {
            std::lock_guard wholeLock(_wholeTableMutex);
            _parsedEntities.reset();
            _wholeSource.reset();
        }
        const IVStatus status = result.openStatus != IVStatus::ok ? result.openStatus : result.readStatus;
        throw CatalogError::cannotLoad(
            fmt::format("The iView catalog {} cannot be read ({}): no item of it could be read",
                        _url.string(), describe(status)));
    }
    buildSummary(result);
    return true;
}

const IVParsedEntities* IVCatalogHelper::wholeTable() const {
    std::lock_guard lock(_wholeTableMutex);
    if (!_parsedEntities || _parsedEntities->scope() == IVParsedEntities::Scope::all)
        return _parsedEntities.get();
    if (!_wholeTable) {
        auto table = std::make_unique<IVParsedEntities>();
        table->reserve(_catalogSize);
        TableSink sink(*table);
        _wholeSource->parseAgain(sink);
        table->shrink();
        _wholeTable = std::move(table);
        // The file is of no more use.
        _wholeSource.reset();
    }
    return _wholeTable.get();
}

std::size_t IVCatalogHelper::loadHeldBytes() const {
    std::lock_guard lock(_wholeTableMutex);
    return _parsedEntities ? _parsedEntities->heldBytes() : 0;
}

std::size_t IVCatalogHelper::loadMappedBytes() const {
    std::lock_guard lock(_wholeTableMutex);
    return _parsedEntities ? _parsedEntities->mappedBytes() : 0;
}

void IVCatalogHelper::buildSummary(const IVParseResult& result) {
    CatalogInfo info(CatalogType::iViewMedia, _url);
    info.volume = _volume;
    info.databaseVersion = "0";
    info.catalogUUID = catalogUUID();
    const std::int64_t photos = _rawMasterCount + _jpegMasterCount + _otherMasterCount;
    info.photoCount = CatalogPhotoCount{_rawMasterCount, _jpegMasterCount, _otherMasterCount, 0, photos};
    info.videoCount = CatalogVideoCount{_supportedVideoCount, 0, 0, _supportedVideoCount};
    info.albumCount = static_cast<std::int64_t>(_albums.size());
    info.faceCount = 0;
    info.faceDetectionCount = 0;
    info.startDate = _startDate;
    info.endDate = _endDate;
    std::error_code error;
    const auto size = fs::file_size(_url, error);
    info.sizeOnDisk = error ? std::nullopt : std::optional<std::uint64_t>(size);
    info.hasActiveCloudSynchronization = false;

    if (!result.succeeded()) {
        // What was reported before the parse stopped stays; the user is told how much that is.
        const IVStatus status = result.openStatus != IVStatus::ok ? result.openStatus : result.readStatus;
        std::size_t read = 0;
        for (std::size_t item = 0; item < _parsedEntities->itemCount(); ++item)
            if (_parsedEntities->uint32(item, iv_field::fileSize))
                ++read;
        const std::string counted = result.fileCount > 0
                                        ? fmt::format("{} of {} items read", read, result.fileCount)
                                        : fmt::format("{} items read", read);
        const std::string warning = fmt::format("The catalog {} could not be read to its end ({}): {}",
                                                _url.filename().string(), describe(status), counted);
        QUOR_CATALOG_LOG(LogLevel::warning, "Load()", "{}", warning);
        _readWarning = warning;
        _readIssues.push_back({warning});
    }
    _info = std::move(info);
    _signature = std::make_shared<CatalogSignature>(CatalogSignature::SignatureType::Catalog, "iViewMedia",
                                                    "0", 0, 0, 0, 0, 0, std::nullopt, _startDate, _endDate);
}

CatalogInfo IVCatalogHelper::getInfo() {
    std::lock_guard lock(_loadMutex);
    if (_info)
        return *_info;
    return CatalogInfo(CatalogType::iViewMedia, _url);
}

std::shared_ptr<const CatalogSignature> IVCatalogHelper::signature() {
    return kept_reads::copyOf(_loadMutex, _signature);
}

std::optional<std::string> IVCatalogHelper::readWarning() const {
    return kept_reads::copyOf(_loadMutex, _readWarning);
}

std::vector<CatalogReadIssue> IVCatalogHelper::readIssues() const {
    return kept_reads::copyOf(_loadMutex, _readIssues);
}

// MARK: Paths

std::optional<std::string> IVCatalogHelper::filePath(std::string_view catalogPath) const {
    // The kept components are appended as they come: a load asks this of every item.
    std::string path = "/Volumes";
    path.reserve(path.size() + catalogPath.size() + 1);
    std::string_view volume;
    bool any = false;
    std::string_view rest(catalogPath);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        // A ".." would climb out of the volume the path names: it is dropped, like ".".
        if (part == "..")
            continue;
        // A leading "Volumes" is the one already written.
        const bool first = !any;
        any = true;
        if (first && part == "Volumes")
            continue;
        if (volume.empty())
            volume = part;
        path += '/';
        path += part;
    }
    if (!any)
        return std::nullopt;
    if (volume.empty())
        return path;
    std::optional<fs::path> mountPoint;
    {
        std::lock_guard lock(_mountMutex);
        auto found = _mountPoints.find(volume);
        if (found == _mountPoints.end()) {
            const std::string name(volume);
            found = _mountPoints
                        .emplace(name, PathMapping(_mounts ? *_mounts : *_volumeProvider).mountPoint(name))
                        .first;
        }
        mountPoint = found->second;
    }
    if (!mountPoint)
        return path;
    std::string local = mountPoint->generic_string();
    while (local.size() > 1 && local.back() == '/')
        local.pop_back();
    const std::string inside = PathMapping::stripVolumePrefix(path, volume);
    return local == "/" && !inside.empty() ? inside : local + inside;
}

// MARK: Sets

void IVCatalogHelper::addVersion(const std::string& versionUuid, const std::vector<std::string>& setPaths) {
    std::set<std::string> seen;
    for (const std::string& path : setPaths) {
        if (!seen.insert(path).second)
            continue;
        std::size_t start = 0;
        while (start < path.size() && path[start] == '/')
            ++start;
        const auto found = _albums.find(path.substr(start));
        if (found == _albums.end()) {
            QUOR_CATALOG_LOG(LogLevel::severe, "_addVersion(_:toAlbums:)",
                             "iView Set='{}' should exist for registering version.", path);
            continue;
        }
        found->second->addVersion(versionUuid);
    }
}

std::shared_ptr<IVCatalogSet> IVCatalogHelper::setWithUuid(const std::string& uuid) const {
    const auto found = _albumsByUuid.find(uuid);
    return found == _albumsByUuid.end() ? nullptr : found->second;
}

std::set<std::string> IVCatalogHelper::albumIds() {
    std::set<std::string> ids;
    for (const auto& [path, set] : _albums)
        ids.insert(set->uuid());
    return ids;
}

HasAlbums::Albums IVCatalogHelper::albums() {
    Albums list;
    list.reserve(_albums.size());
    for (const auto& [path, set] : _albums)
        list.push_back(set);
    return list;
}

std::optional<bool> IVCatalogHelper::isRootAlbum(const std::string& albumId) {
    const auto set = setWithUuid(albumId);
    if (!set)
        return std::nullopt;
    return !set->parentUuid().has_value();
}

std::shared_ptr<AlbumDefinition> IVCatalogHelper::album(const std::string& albumId) {
    return setWithUuid(albumId);
}

std::vector<std::string> IVCatalogHelper::folderIds() {
    std::vector<std::string> ids;
    ids.reserve(_albums.size());
    for (const auto& [path, set] : _albums)
        ids.push_back(set->uuid());
    return ids;
}

std::shared_ptr<OrganizationFolder> IVCatalogHelper::folder(const std::string& folderId) {
    return setWithUuid(folderId);
}

// MARK: Keywords

std::optional<std::vector<CatalogKeyword>> IVCatalogHelper::keywords(const PhotoDefinition& photo) {
    FSPhotoMetadataRef metadata;
    if (const auto* master = dynamic_cast<const IVMasterDefinition*>(&photo))
        metadata = master->_fsMetadata;
    else if (const auto* version = dynamic_cast<const IVVersionDefinition*>(&photo))
        metadata = version->_fsMetadata;
    else
        return std::nullopt;
    const IVPhotoMetadata* record = ivPhotoMetadataOf(metadata);
    if (!record)
        return std::nullopt;
    std::vector<CatalogKeyword> list;
    if (!record->iptc)
        return list;
    const auto& map = _kwm->keywordsUUIDMap();
    const auto take = [&](const std::optional<std::vector<std::string>>& texts) {
        if (!texts)
            return;
        for (const std::string& text : *texts)
            if (const auto found = map.find(text); found != map.end())
                list.push_back(found->second);
    };
    const auto& content = record->iptc->content;
    take(content.keywords);
    take(content.events);
    take(content.faces);
    // A user field's value is filed under its key and the value ("UF_02/x"): the content section names
    // the field by its definition instead, so the keys come from the record's own user fields.
    if (content.userfields) {
        std::vector<std::string> keyed;
        for (std::size_t i = 0; i < _customFieldKeys.size() && i < record->ud.size(); ++i)
            if (record->ud[i])
                keyed.push_back(_customFieldKeys[i] + "/" + *record->ud[i]);
        take(keyed);
    }
    return list;
}

} // namespace quor
