// The entity pass of the iView reader (counts, folders, timeline, sets, keyword hierarchy) and its
// listings of masters, versions, videos and video versions.

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVCatalogHelper.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVPhotoMetadataBuilder.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "core/Containers/FilePathTrie.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quor {

namespace {

struct KeywordRoot {
    std::int64_t id;
    std::string_view uuid;
    std::string_view key;
    std::string_view comment;
    std::optional<CatalogKeywordType> type;
};
constexpr KeywordRoot kEvents{0, "_iViewKeywordHierarchy.Events_", "iViewKeywordHierarchy.Events",
                              "Name of the `Events` keyword root", CatalogKeywordType::event};
constexpr KeywordRoot kPeople{1, "_iViewKeywordHierarchy.People_", "iViewKeywordHierarchy.People",
                              "Name of the `People` keyword root", CatalogKeywordType::person};
constexpr KeywordRoot kKeywords{2, "_iViewKeywordHierarchy.Keywords_", "iViewKeywordHierarchy.Keywords",
                                "Name of the `Keywords` keyword root", std::nullopt};
constexpr KeywordRoot kUserDefined{3, "_iViewKeywordHierarchy.UserDefined_",
                                   "iViewKeywordHierarchy.UserDefined",
                                   "Name of the `UserDefined` keyword root", std::nullopt};
constexpr std::int64_t kFirstKeywordId = 10;
constexpr std::size_t kUserFieldLimit = 16;

// 1904-01-01 lies this many seconds before 1970-01-01.
constexpr double kSecondsFrom1904To1970 = 2'082'844'800;

// The roots and the user fields' own keywords group the keywords images carry; no image carries them
// (they are required as ancestors), so they are not referenced.
CatalogKeyword rootKeyword(const KeywordRoot& root) {
    return CatalogKeyword(root.id, std::string(root.uuid), localized(root.key, root.comment), std::nullopt,
                          std::nullopt, false, root.type);
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The root folder holding a path, by whole components.
std::optional<std::string> rootHolding(const std::vector<MasterRootFolder>& roots, const std::string& path) {
    for (const MasterRootFolder& root : roots)
        if (isPathInsideFolder(path, root.path()))
            return root.path();
    return std::nullopt;
}

std::vector<std::string> withPrefix(const std::set<std::string>& folders, const std::string& root) {
    std::vector<std::string> list;
    for (const std::string& folder : folders)
        if (folder.compare(0, root.size(), root) == 0)
            list.push_back(folder);
    return list;
}

std::vector<MasterRootFolder> clusterRoots(const std::set<std::string>& folders) {
    FilePathTrie trie(true);
    for (const std::string& folder : folders)
        trie.insert(std::string_view(folder));
    std::vector<std::string> clusters = trie.computeClusterNodes();
    std::sort(clusters.begin(), clusters.end());
    std::vector<MasterRootFolder> roots;
    roots.reserve(clusters.size());
    for (std::string& cluster : clusters)
        roots.emplace_back(std::move(cluster));
    return roots;
}

// Items of one folder mostly come one after the other: the folder added last is compared once before
// the set is searched.
void addFolder(std::set<std::string>& folders, const std::string*& last, const std::string& folder) {
    if (last && *last == folder)
        return;
    last = &*folders.insert(folder).first;
}

template <class Map>
std::set<std::string> keysOf(const Map& map) {
    std::set<std::string> keys;
    for (const auto& [key, value] : map)
        keys.insert(key);
    return keys;
}

// Fills a version table once from its sources: one version per source, keyed by the MD5 of the
// source's uuid (a photo version's own uuid, a video version's key). A second caller that waited for the
// lock finds the table made.
template <class Version, class Source>
void storeOnce(std::shared_mutex& mutex, std::optional<std::vector<std::shared_ptr<Version>>>& list,
               std::unordered_map<std::string, std::shared_ptr<Version>>& table,
               const std::vector<std::shared_ptr<Source>>& sources) {
    std::unique_lock lock(mutex);
    if (list)
        return;
    std::vector<std::shared_ptr<Version>> made;
    for (const auto& source : sources) {
        auto version = std::make_shared<Version>(*source);
        if (table.try_emplace(md5Hex(source->uuid()), version).second)
            made.push_back(std::move(version));
    }
    list = std::move(made);
}

bool isCancelled(const CancellationRef& cancellation) {
    return cancellation && cancellation->isCancelled();
}

// Whether two texts hold the same bytes. The pass compares a few short texts per item with those of
// the item before: eight bytes at a time, in line, where a call to the library would cost more.
bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    std::size_t at = 0;
    for (; at + 8 <= a.size(); at += 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a.data() + at, 8);
        std::memcpy(&y, b.data() + at, 8);
        if (x != y)
            return false;
    }
    for (; at < a.size(); ++at)
        if (a[at] != b[at])
            return false;
    return true;
}

} // namespace

std::optional<Date> IVExifDateCache::read(std::string_view text) {
    // The shared formatter reads a text in a few microseconds, which is most of a load's time: each
    // hour of the catalog is read once, and the minutes and seconds of a text in the exact form are
    // added to its hour. A text in any other form goes to the formatter whole.
    const auto digits = [&](std::size_t at, std::size_t count) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    if (text.size() != 19 || text[13] != ':' || text[16] != ':')
        return meta_utilities::exifDate(text);
    if (sameText(text, _lastText))
        return _lastTextDate;
    const auto minutes = digits(14, 2);
    const auto seconds = digits(17, 2);
    if (!minutes || !seconds || *minutes > 59 || *seconds > 59)
        return meta_utilities::exifDate(text);
    const std::string_view hour = text.substr(0, 13);
    if (!sameText(hour, _lastHour)) {
        const std::string key(hour);
        auto found = _hours.find(key);
        if (found == _hours.end())
            found = _hours.emplace(key, meta_utilities::exifDate(key + ":00:00")).first;
        _lastHour = key;
        _lastHourDate = found->second;
    }
    _lastText.assign(text);
    _lastTextDate = _lastHourDate ? _lastHourDate->addingTimeInterval(*minutes * 60.0 + *seconds)
                                  : meta_utilities::exifDate(text);
    return _lastTextDate;
}

// MARK: Entity pass

bool IVCatalogHelper::isVideoPath(const std::string& path) const {
    return file_kind::isVideoFile(path);
}

bool IVCatalogHelper::isMasterPath(const std::string& path) const {
    return file_kind::isImageFile(path);
}

void IVCatalogHelper::addKeyword(const CatalogKeyword& keyword) {
    _kwm->add(keyword);
}

// What the entity pass carries from one item to the next. A catalog lists the items of a folder one
// after the other, mostly with the same extension, keywords and sets: each of these is worked out once
// for a run of items. The views point into the table, which the pass does not change.
struct IVCatalogHelper::EntityPass {
    IVKnownViews known;
    NameSet people;
    NameSet events;
    NameSet keywords;
    // The folder of the catalog paths under `prefix` whose last component is a plain name, when
    // `prefix` names the volume: such a path's folder depends on the prefix alone.
    bool hasPrefix = false;
    std::string prefix;
    std::string folder;
    // The kind of the extension met last.
    enum class Kind : std::uint8_t { raw, jpeg, video, otherMaster, other };
    bool hasExtension = false;
    std::string extension;
    Kind kind = Kind::other;
    // The gathered names and the sets of the last item that had them.
    std::array<std::vector<std::string_view>, 3> names;
    std::optional<std::vector<std::string_view>> sets;
    // Per user field, its value set and the value added last.
    std::vector<std::set<std::string>*> customValues;
    std::vector<std::optional<std::string_view>> lastCustomValue;
    // The timeline's entry counted last.
    std::map<Date, std::int64_t>::iterator lastDate;
    bool hasLastDate = false;
    // The items whose stored path climbs (a ".." component): how many, and the first few paths.
    std::size_t climbingCount = 0;
    std::vector<std::string> climbing;
    // The whole seconds of the range's ends, once they are set.
    double startSecond = 0;
    double endSecond = 0;
};

namespace {

bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != "..";
}

// Whether a stored catalog path has a ".." component.
bool climbs(std::string_view path) {
    if (path.find("..") == std::string_view::npos)
        return false;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        if (path.substr(0, slash) == "..")
            return true;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return false;
}

// The climbing paths named one by one in the read issues; the others are counted in one more.
constexpr std::size_t kNamedClimbingPaths = 10;

// Whether a catalog path's components before its last one name the volume (as filePath() reads them:
// empty, "." and ".." components dropped, a leading "Volumes" skipped).
bool namesVolume(std::string_view prefix) {
    bool any = false;
    while (!prefix.empty()) {
        const std::size_t slash = prefix.find('/');
        const std::string_view part = prefix.substr(0, slash);
        prefix = slash == std::string_view::npos ? std::string_view() : prefix.substr(slash + 1);
        if (!isPlainName(part))
            continue;
        if (!any && part == "Volumes") {
            any = true;
            continue;
        }
        return true;
    }
    return false;
}

} // namespace

void IVCatalogHelper::processEntities() {
    const auto& definitions = _parsedEntities->userFieldDefinitions();
    // Only sixteen user fields have a key to hold their values: the others are named but empty.
    _customFields.assign(definitions.begin(),
                         definitions.begin() +
                             static_cast<std::ptrdiff_t>(std::min(definitions.size(), kUserFieldLimit)));
    if (definitions.size() > kUserFieldLimit)
        QUOR_CATALOG_LOG(LogLevel::warning, "processEntities()",
                         "The catalog {} defines {} user fields: only the first {} hold values, the others "
                         "are left out",
                         getCatalogName(), definitions.size(), kUserFieldLimit);
    _customFieldKeys.assign(userFieldKeys().begin(),
                            userFieldKeys().begin() + static_cast<std::ptrdiff_t>(_customFields.size()));
    EntityPass pass;
    for (const std::string& key : _customFieldKeys)
        pass.customValues.push_back(&_customFieldValues[key]);
    pass.lastCustomValue.resize(_customFieldKeys.size());
    if (_startDate)
        pass.startSecond = std::floor(_startDate->timeIntervalSinceReferenceDate());
    if (_endDate)
        pass.endSecond = std::floor(_endDate->timeIntervalSinceReferenceDate());

    _rawMasterCount = _jpegMasterCount = _otherMasterCount = _supportedVideoCount = _otherAssetCount = 0;
    _lastMasterFolder = _lastVideoFolder = nullptr;
    for (std::size_t item = 0; item < _parsedEntities->itemCount(); ++item)
        processEntity(item, pass);

    std::int64_t next = kFirstKeywordId;
    for (const std::string& name : pass.people)
        addKeyword(
            CatalogKeyword(next++, name, name, kPeople.id, std::nullopt, true, CatalogKeywordType::person));
    for (const std::string& name : pass.events)
        addKeyword(
            CatalogKeyword(next++, name, name, kEvents.id, std::nullopt, true, CatalogKeywordType::event));
    for (const std::string& name : pass.keywords)
        addKeyword(CatalogKeyword(next++, name, name, kKeywords.id, std::nullopt, true, std::nullopt));
    for (std::size_t i = 0; i < _customFieldKeys.size(); ++i) {
        const std::string& key = _customFieldKeys[i];
        const std::int64_t fieldId = next++;
        addKeyword(CatalogKeyword(fieldId, key, _customFields[i], kUserDefined.id, std::nullopt, false,
                                  std::nullopt));
        for (const std::string& value : _customFieldValues[key])
            addKeyword(
                CatalogKeyword(next++, key + "/" + value, value, fieldId, std::nullopt, true, std::nullopt));
    }
    if (!pass.events.empty())
        addKeyword(rootKeyword(kEvents));
    if (!pass.people.empty())
        addKeyword(rootKeyword(kPeople));
    if (!pass.keywords.empty())
        addKeyword(rootKeyword(kKeywords));
    if (!_customFieldKeys.empty())
        addKeyword(rootKeyword(kUserDefined));

    // A path that climbs is read inside the volume it names (its ".." dropped), never outside it; the
    // user is told which items were placed so, since their files are likely not where the catalog
    // meant them.
    for (const std::string& stored : pass.climbing)
        _readIssues.push_back({fmt::format("The item \"{}\" of the catalog names a folder path that climbs "
                                           "(\"..\"): it is read inside its volume, without the \"..\"",
                                           stored)});
    if (pass.climbingCount > pass.climbing.size())
        _readIssues.push_back({fmt::format("{} more items of the catalog name a folder path that climbs "
                                           "(\"..\"): they are read inside their volume",
                                           pass.climbingCount - pass.climbing.size())});

    _exifDates = IVExifDateCache();
    _masterRootFolders = clusterRoots(_masterFolders);
    _videoRootFolders = clusterRoots(_videoFolders);
}

void IVCatalogHelper::processEntity(std::size_t item, EntityPass& pass) {
    // One walk over the item's reports for every field the pass reads, its texts left in the table.
    IVKnownViews& known = pass.known;
    _parsedEntities->knownViews(item, known);
    const auto text = [&](IVKnownField field) { return known.text(field); };
    const auto list = [&](IVKnownField field) { return known.list(field); };
    const auto uint32 = [&](IVKnownField field) { return known.uint32(field); };
    if (const auto stored = text(iv_field::fileTree)) {
        if (climbs(*stored) && pass.climbingCount++ < kNamedClimbingPaths)
            pass.climbing.emplace_back(*stored);
        const std::size_t slash = stored->rfind('/');
        const std::string_view name = slash == std::string_view::npos ? *stored : stored->substr(slash + 1);
        const std::string_view prefix =
            slash == std::string_view::npos ? std::string_view() : stored->substr(0, slash);
        const bool plain = slash != std::string_view::npos && isPlainName(name);
        // The path where this machine reads the file, when it had to be made.
        std::optional<std::string> path;
        std::string otherFolder;
        const std::string* folder = nullptr;
        if (plain && pass.hasPrefix && sameText(prefix, pass.prefix)) {
            folder = &pass.folder;
        } else if ((path = filePath(*stored))) {
            if (plain && namesVolume(prefix)) {
                pass.hasPrefix = true;
                pass.prefix.assign(prefix);
                pass.folder = folderOf(*path);
                folder = &pass.folder;
            } else {
                otherFolder = folderOf(*path);
                folder = &otherFolder;
            }
        }
        if (folder) {
            // A plain name ends the path, and with it its extension.
            const std::string_view extension =
                file_kind::pathExtension(path ? std::string_view(*path) : name);
            using Kind = EntityPass::Kind;
            if (!pass.hasExtension || !sameText(extension, pass.extension)) {
                const std::string lower = file_kind::lowercased(extension);
                const std::string dotted = "." + std::string(extension);
                pass.kind = file_kind::isRawExtension(lower)    ? Kind::raw
                            : file_kind::isJPEGExtension(lower) ? Kind::jpeg
                            : file_kind::isVideoFile(dotted)    ? Kind::video
                            : file_kind::isImageFile(dotted)    ? Kind::otherMaster
                                                                : Kind::other;
                pass.extension.assign(extension);
                pass.hasExtension = true;
            }
            const std::uint64_t size = uint32(iv_field::fileSize).value_or(0);
            switch (pass.kind) {
            case Kind::raw:
                ++_rawMasterCount;
                addFolder(_masterFolders, _lastMasterFolder, *folder);
                _masterFilesSize += size;
                break;
            case Kind::jpeg:
                ++_jpegMasterCount;
                addFolder(_masterFolders, _lastMasterFolder, *folder);
                _masterFilesSize += size;
                break;
            case Kind::video:
                ++_supportedVideoCount;
                addFolder(_videoFolders, _lastVideoFolder, *folder);
                _videoFilesSize += size;
                break;
            case Kind::otherMaster:
                ++_otherMasterCount;
                addFolder(_masterFolders, _lastMasterFolder, *folder);
                _masterFilesSize += size;
                break;
            case Kind::other:
                ++_otherAssetCount;
                QUOR_CATALOG_LOG(LogLevel::severe, "processEntity(_:people:events:keywords:)",
                                 "Unknown asset type {}", path ? *path : filePath(*stored).value_or(""));
                break;
            }
        }
    }

    std::optional<Date> date;
    if (const auto captured = text(iv_field::captureDate))
        date = _exifDates.read(*captured);
    if (!date)
        if (const auto seconds = uint32(iv_field::creationDate))
            date = Date::since1970(static_cast<double>(*seconds) - kSecondsFrom1904To1970);
    // A date that cannot be one is no day of the timeline and does not stretch the range.
    if (date && capture_dates::isPlausible(*date)) {
        // Items taken in the same second mostly follow each other.
        if (pass.hasLastDate && !(*date < pass.lastDate->first) && !(pass.lastDate->first < *date))
            ++pass.lastDate->second;
        else {
            pass.lastDate = _timeline.try_emplace(*date, 0).first;
            pass.hasLastDate = true;
            ++pass.lastDate->second;
        }
        const double second = std::floor(date->timeIntervalSinceReferenceDate());
        if (!_startDate || second < pass.startSecond) {
            _startDate = date;
            pass.startSecond = second;
        }
        if (!_endDate || second > pass.endSecond) {
            _endDate = date;
            pass.endSecond = second;
        }
    }

    // A name the last item had at the same place is in its set already.
    const auto gather = [&](IVKnownField field, NameSet& into, std::vector<std::string_view>& last) {
        const auto* names = list(field);
        if (!names)
            return;
        bool same = names->size() == last.size();
        for (std::size_t i = 0; i < names->size(); ++i) {
            const std::string_view name = (*names)[i];
            if (i < last.size() && sameText(last[i], name))
                continue;
            same = false;
            if (into.find(name) == into.end())
                into.emplace(name);
        }
        if (!same)
            last.assign(names->begin(), names->end());
    };
    gather(iv_field::people, pass.people, pass.names[0]);
    gather(iv_field::event, pass.events, pass.names[1]);
    gather(iv_field::keyword, pass.keywords, pass.names[2]);

    for (std::size_t i = 0; i < pass.customValues.size(); ++i)
        if (const auto value = text(iv_field::userField(i)); value && value != pass.lastCustomValue[i]) {
            pass.customValues[i]->insert(std::string(*value));
            pass.lastCustomValue[i] = value;
        }

    // Making the sets of a list made before changes nothing.
    if (const auto* sets = list(iv_field::setTree); sets && (!pass.sets || *sets != *pass.sets)) {
        createSets(std::vector<std::string>(sets->begin(), sets->end()));
        pass.sets = *sets;
    }
}

void IVCatalogHelper::createSets(const std::vector<std::string>& paths) {
    const std::string seed = catalogUUID();
    for (const std::string& path : std::set<std::string>(paths.begin(), paths.end())) {
        std::optional<std::string> parent;
        for (const std::string& prefix : pathPrefixes(path, false).value_or(std::vector<std::string>{})) {
            if (const auto found = _albums.find(prefix); found != _albums.end()) {
                parent = found->second->uuid();
                continue;
            }
            const std::size_t slash = prefix.rfind('/');
            auto set = std::make_shared<IVCatalogSet>(
                deterministicUUIDString(seed, prefix),
                slash == std::string::npos ? prefix : prefix.substr(slash + 1), parent);
            parent = set->uuid();
            _albumsByUuid.emplace(set->uuid(), set);
            _albums.emplace(prefix, std::move(set));
        }
    }
}

// MARK: Folders

std::vector<std::string> IVCatalogHelper::masterFolders() const {
    return {_masterFolders.begin(), _masterFolders.end()};
}

std::vector<std::string> IVCatalogHelper::masterFolderPaths(const std::string& root) const {
    return withPrefix(_masterFolders, root);
}

std::optional<std::string> IVCatalogHelper::masterRootFolder(const std::string& masterPath) const {
    return rootHolding(_masterRootFolders, masterPath);
}

std::optional<std::vector<std::string>> IVCatalogHelper::masterRootFolderPaths() {
    std::vector<std::string> paths;
    for (const MasterRootFolder& root : _masterRootFolders)
        paths.push_back(root.path());
    return paths;
}

FilesSize IVCatalogHelper::masterFilesSize() {
    return FilesSize{static_cast<std::int64_t>(_masterFilesSize), 0, false};
}

std::vector<std::string> IVCatalogHelper::videoFolders() const {
    return {_videoFolders.begin(), _videoFolders.end()};
}

std::vector<std::string> IVCatalogHelper::videoFolderPaths(const std::string& root) const {
    return withPrefix(_videoFolders, root);
}

std::optional<std::string> IVCatalogHelper::videoRootFolder(const std::string& videoPath) const {
    return rootHolding(_videoRootFolders, videoPath);
}

std::optional<std::vector<std::string>> IVCatalogHelper::videoRootFolderPaths() {
    std::vector<std::string> paths;
    for (const MasterRootFolder& root : _videoRootFolders)
        paths.push_back(root.path());
    return paths;
}

std::vector<CountOnDate> IVCatalogHelper::getPhotoDates() const {
    std::vector<CountOnDate> counts;
    counts.reserve(_timeline.size());
    for (const auto& [date, count] : _timeline)
        counts.emplace_back(date, count);
    return counts;
}

// MARK: Masters

void IVCatalogHelper::buildMasters() {
    // Held while the table is built: a second caller waits for the first build and takes its result.
    std::vector<std::pair<std::shared_ptr<IVMasterDefinition>, double>> read;
    std::size_t errors = 0;
    std::vector<std::size_t> errorsBefore;
    {
        std::lock_guard lock(_masterMutex);
        if (_masterList || !_parsedEntities)
            return;
        const IVParsedEntities& table = *wholeTable();
        std::vector<std::shared_ptr<IVMasterDefinition>> list;
        const std::size_t total = table.itemCount();
        std::size_t visited = 0;
        for (std::size_t item = 0; item < total; ++item) {
            ++visited;
            const auto stored = table.text(item, iv_field::fileTree);
            const auto path = stored ? filePath(*stored) : std::nullopt;
            if (!path || !isMasterPath(*path)) {
                // A video is listed with the videos; only what is neither is an error of the catalog.
                if (!path || !isVideoPath(*path)) {
                    ++errors;
                    errorsBefore.push_back(read.size());
                }
                continue;
            }
            const std::uint32_t id = table.uid(item);
            auto master = std::make_shared<IVMasterDefinition>(*path, id, uuid(id));
            master->update(table.fields(item), _customFields);
            if (!_skipReadRAWDataFromDisk)
                master->readRAWProperties();
            if (!_skipReadMetadataFromDisk)
                master->readIOProperties(!_restrictMetadataReadForGeometry);
            if (const auto [found, inserted] = _masters.try_emplace(master->uuid(), master); !inserted) {
                std::replace(list.begin(), list.end(), found->second, master);
                found->second = master;
            } else {
                list.push_back(master);
            }
            if (const auto sets = table.list(item, iv_field::setTree))
                addVersion(uuidHash(*master), *sets);
            read.emplace_back(master, static_cast<double>(visited) / static_cast<double>(total));
        }
        _masterList = std::move(list);
    }
    // The target hears of the masters after the table is stored, so that it may ask the reader for them.
    if (const auto receiver = target()) {
        std::size_t nextError = 0;
        for (std::size_t i = 0; i <= read.size(); ++i) {
            while (nextError < errorsBefore.size() && errorsBefore[nextError] == i) {
                receiver->trigger(CatalogReadError(CatalogReadError::Code::inconsistentData));
                ++nextError;
            }
            if (i < read.size())
                receiver->trigger(read[i].first, read[i].second);
        }
    }
    (void)errors;
}

HasMasters::Masters IVCatalogHelper::masters(const CancellationRef& /*cancellation*/) {
    buildMasters();
    std::lock_guard lock(_masterMutex);
    if (!_masterList)
        return {};
    return {_masterList->begin(), _masterList->end()};
}

std::set<std::string> IVCatalogHelper::itemUuids(bool (IVCatalogHelper::*kind)(const std::string&)
                                                     const) const {
    std::set<std::string> ids;
    if (!_parsedEntities)
        return ids;
    const IVParsedEntities& table = *_parsedEntities;
    for (std::size_t item = 0; item < table.itemCount(); ++item) {
        const auto stored = table.text(item, iv_field::fileTree);
        const auto path = stored ? filePath(*stored) : std::nullopt;
        if (path && (this->*kind)(*path))
            ids.insert(uuid(table.uid(item)));
    }
    return ids;
}

std::set<std::string> IVCatalogHelper::masterIds() {
    {
        std::lock_guard lock(_masterMutex);
        if (_masterList)
            return keysOf(_masters);
    }
    return itemUuids(&IVCatalogHelper::isMasterPath);
}

std::shared_ptr<MasterDefinition> IVCatalogHelper::master(const std::string& uuid) {
    std::lock_guard lock(_masterMutex);
    const auto found = _masters.find(uuid);
    return found == _masters.end() ? nullptr : found->second;
}

// MARK: Versions

bool IVCatalogHelper::buildVersions(const CancellationRef& cancellation) {
    {
        std::shared_lock lock(_versionMutex);
        if (_versionList)
            return true;
    }
    // The masters are listed before the table's lock is taken: their target may ask for versions.
    bool mastersListed = false;
    {
        std::lock_guard masterLock(_masterMutex);
        mastersListed = _masterList.has_value();
    }
    buildMasters();
    if (!mastersListed && isCancelled(cancellation))
        return false;
    std::vector<std::shared_ptr<IVMasterDefinition>> sources;
    {
        std::lock_guard masterLock(_masterMutex);
        if (_masterList)
            sources = *_masterList;
    }
    storeOnce<IVVersionDefinition>(_versionMutex, _versionList, _versions, sources);
    return true;
}

HasVersions::Versions IVCatalogHelper::versions(const CancellationRef& cancellation) {
    if (!buildVersions(cancellation))
        return {};
    std::shared_lock lock(_versionMutex);
    return {_versionList->begin(), _versionList->end()};
}

std::optional<HasVersions::Versions> IVCatalogHelper::versions(const MasterDefinition& master) {
    const auto* iview = dynamic_cast<const IVMasterDefinition*>(&master);
    if (!iview)
        return std::nullopt;
    {
        std::shared_lock lock(_versionMutex);
        if (_versionList) {
            const auto found = _versions.find(uuidHash(master));
            if (found == _versions.end())
                return std::nullopt;
            return Versions{found->second};
        }
    }
    return Versions{std::make_shared<IVVersionDefinition>(*iview)};
}

std::shared_ptr<VersionDefinition> IVCatalogHelper::version(const std::string& uuid) {
    std::shared_lock lock(_versionMutex);
    const auto found = _versions.find(uuid);
    return found == _versions.end() ? nullptr : found->second;
}

std::set<std::string> IVCatalogHelper::versionIds() {
    buildVersions(nullptr);
    std::shared_lock lock(_versionMutex);
    return keysOf(_versions);
}

bool IVCatalogHelper::hasVersion(const std::string& uuid) {
    buildVersions(nullptr);
    std::shared_lock lock(_versionMutex);
    return _versions.count(uuid) > 0;
}

std::shared_ptr<VersionDefinition> IVCatalogHelper::incrementalVersion(const MasterDefinition& master) {
    const auto* iview = dynamic_cast<const IVMasterDefinition*>(&master);
    if (!iview)
        return nullptr;
    const std::string key = uuidHash(master);
    {
        std::shared_lock lock(_versionMutex);
        if (const auto found = _versions.find(key); found != _versions.end())
            return found->second;
    }
    auto version = std::make_shared<IVVersionDefinition>(*iview);
    std::unique_lock lock(_versionMutex);
    if (!_versionList)
        _versionList.emplace();
    const auto [found, inserted] = _versions.try_emplace(key, version);
    if (inserted)
        _versionList->push_back(version);
    return found->second;
}

std::int64_t IVCatalogHelper::incrementalMasterCount() const {
    std::lock_guard lock(_masterMutex);
    return static_cast<std::int64_t>(_masters.size());
}

// MARK: Videos

void IVCatalogHelper::buildVideos() {
    std::lock_guard lock(_videoMutex);
    if (_videoList || !_parsedEntities)
        return;
    const IVParsedEntities& table = *wholeTable();
    std::vector<std::shared_ptr<IVVideoMasterDefinition>> list;
    for (std::size_t item = 0; item < table.itemCount(); ++item) {
        const auto stored = table.text(item, iv_field::fileTree);
        const auto path = stored ? filePath(*stored) : std::nullopt;
        // Items without a path are the master listing's to report; images are masters.
        if (!path || !isVideoPath(*path))
            continue;
        const std::uint32_t id = table.uid(item);
        auto video = std::make_shared<IVVideoMasterDefinition>(*path, id, uuid(id));
        video->update(table.fields(item), _customFields);
        if (const auto [found, inserted] = _videos.try_emplace(video->uuid(), video); !inserted) {
            std::replace(list.begin(), list.end(), found->second, video);
            found->second = video;
        } else {
            list.push_back(video);
        }
        // A set names the video by its version's uuid, which is the video's own: the key of the video
        // version table (the MD5 of that uuid) names no version, and a writer would find no member.
        if (const auto sets = table.list(item, iv_field::setTree))
            addVersion(video->uuid(), *sets);
    }
    _videoList = std::move(list);
}

HasVideos::Videos IVCatalogHelper::videos(const CancellationRef& /*cancellation*/) {
    buildVideos();
    std::lock_guard lock(_videoMutex);
    if (!_videoList)
        return {};
    return {_videoList->begin(), _videoList->end()};
}

std::set<std::string> IVCatalogHelper::videoIds() {
    {
        std::lock_guard lock(_videoMutex);
        if (_videoList)
            return keysOf(_videos);
    }
    return itemUuids(&IVCatalogHelper::isVideoPath);
}

std::shared_ptr<VideoMasterDefinition> IVCatalogHelper::video(const std::string& uuid) {
    std::lock_guard lock(_videoMutex);
    const auto found = _videos.find(uuid);
    return found == _videos.end() ? nullptr : found->second;
}

bool IVCatalogHelper::buildVideoVersions(const CancellationRef& cancellation) {
    {
        std::shared_lock lock(_videoVersionMutex);
        if (_videoVersionList)
            return true;
    }
    bool videosListed = false;
    {
        std::lock_guard videoLock(_videoMutex);
        videosListed = _videoList.has_value();
    }
    buildVideos();
    if (!videosListed && isCancelled(cancellation))
        return false;
    std::vector<std::shared_ptr<IVVideoMasterDefinition>> sources;
    {
        std::lock_guard videoLock(_videoMutex);
        if (_videoList)
            sources = *_videoList;
    }
    storeOnce<IVVideoVersionDefinition>(_videoVersionMutex, _videoVersionList, _videoVersions, sources);
    return true;
}

HasVideoVersions::VideoVersions IVCatalogHelper::videoVersions(const CancellationRef& cancellation) {
    if (!buildVideoVersions(cancellation))
        return {};
    std::shared_lock lock(_videoVersionMutex);
    return {_videoVersionList->begin(), _videoVersionList->end()};
}

std::optional<HasVideoVersions::VideoVersions>
IVCatalogHelper::videoVersions(const VideoMasterDefinition& video) {
    const auto* iview = dynamic_cast<const IVVideoMasterDefinition*>(&video);
    if (!iview)
        return std::nullopt;
    {
        std::shared_lock lock(_videoVersionMutex);
        if (_videoVersionList) {
            const auto found = _videoVersions.find(uuidHash(video));
            if (found == _videoVersions.end())
                return std::nullopt;
            return VideoVersions{found->second};
        }
    }
    return VideoVersions{std::make_shared<IVVideoVersionDefinition>(*iview)};
}

std::set<std::string> IVCatalogHelper::videoVersionIds() {
    buildVideoVersions(nullptr);
    std::shared_lock lock(_videoVersionMutex);
    return keysOf(_videoVersions);
}

std::shared_ptr<VideoVersionDefinition> IVCatalogHelper::videoVersion(const std::string& key) {
    std::shared_lock lock(_videoVersionMutex);
    const auto found = _videoVersions.find(key);
    return found == _videoVersions.end() ? nullptr : found->second;
}

} // namespace quor
