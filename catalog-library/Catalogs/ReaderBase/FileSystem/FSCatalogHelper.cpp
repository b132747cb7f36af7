/*
 * Turns a folder tree into catalog answers: a walk gathers media paths, sizes and issues, and the
 * entity maps that subclasses fill answer the queries. Counts, info and signature come from the
 * walked paths, so they need a finished scan, while the master and video queries work on the maps
 * and read file properties when first asked. A read replaces a record in its map slot and sets a
 * flag at the same position, which ties the flag lists to the order of the maps. Both reading
 * passes report through one progress helper, which calls observers from a snapshot taken under
 * their mutex.
 */
#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSCatalogHelper.h"

#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/RecursiveFoldersScanner.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "platform/Dispatch/Dispatch.h"

#include <algorithm>
#include <limits>
#include <map>
#include <system_error>
#include <utility>
#include <vector>

namespace quor {

namespace fs = std::filesystem;

// Applies the same test as FSCatalogHelper::fileKind, but needs no reader and keeps no answers, so
// each call asks the extension tables afresh.
bool isFSMediaFile(const std::string& path) {
    const auto extension = file_kind::pathExtension(path);
    if (extension.empty())
        return false;
    return image_type::fromFileExtension(extension) != ImageType::Unknown ||
           video_type::fromFileExtension(extension) != VideoType::Unknown;
}

// Checks everything that can fail before a reader exists, so the constructor can take a Root as
// valid and has no failure path of its own.
std::optional<FSCatalogHelper::Root> FSCatalogHelper::makeRoot(const std::string& path) {
    auto url = meta_utilities::existingDirectoryPath(path);
    if (!url)
        return std::nullopt;
    // The volume is derived from the path just checked, hence the order. Both values are moved out
    // only once both are known.
    auto volume = CatalogVolume::make(*url, false);
    if (!volume)
        return std::nullopt;
    return Root{std::move(*url), std::move(*volume)};
}

FSCatalogHelper::FSCatalogHelper(Root root, CatalogHelperConfiguration configuration)
    : _url(std::move(root.url)), _volume(std::move(root.volume)), _configuration(std::move(configuration)) {
    // Loops over the member, because the parameter was moved from in the initialiser list. Options
    // other than these two set no flag here but stay readable through configuration().
    for (const auto option : _configuration) {
        if (option == CatalogHelperConfigurationOption::skipReadMetadataFromDisk)
            _skipReadMetadataFromDisk = true;
        else if (option == CatalogHelperConfigurationOption::skipReadRawDataFromDisk)
            _skipReadRAWDataFromDisk = true;
    }
}

// MARK: Progress

namespace {

// Removes its observer when cancelled, while the reader's observers exist.
class FSProgressNotificationToken final : public ProgressNotificationToken {
public:
    explicit FSProgressNotificationToken(std::function<void()> remove) : _remove(std::move(remove)) {}
    // The function is taken out before it runs, so a second cancel does nothing. Dropping the
    // token without cancelling leaves the observer registered.
    void cancel() override {
        if (auto remove = std::exchange(_remove, nullptr))
            remove();
    }

private:
    std::function<void()> _remove;
};

} // namespace

std::shared_ptr<ProgressNotificationToken> FSCatalogHelper::addProgressObserver(ProgressScope scope,
                                                                                ProgressBlock block) {
    std::string identifier;
    {
        // One lock covers both numbering and adding, so observers added at the same time from two
        // threads get different identifiers. The first one is "1".
        std::lock_guard lock(_progressObservers->mutex);
        identifier = std::to_string(++_progressObservers->nextIdentifier);
        _progressObservers->blocks.add(scope, identifier, std::move(block));
    }
    // Held weakly, so a token may outlive its reader: cancelling then finds nothing to lock and
    // returns.
    std::weak_ptr<ProgressObservers> observers = _progressObservers;
    return std::make_shared<FSProgressNotificationToken>([observers, identifier] {
        if (auto held = observers.lock()) {
            std::lock_guard lock(held->mutex);
            held->blocks.remove(identifier);
        }
    });
}

FSCatalogHelper::PassProgress::PassProgress(const FSCatalogHelper& reader, ProgressScope scope,
                                            std::size_t total)
    : _reader(reader), _scope(scope),
      _progress(std::make_shared<Progress>(static_cast<std::int64_t>(total))) {
    // Observers hear of the pass at zero units, before any item is read, and hear this even when
    // the pass has no items.
    tell();
}

// With 1000 items observers are told at every 10th, since 10 * 100 reaches 1000. With 250 it is
// every 3rd, as 2 * 100 falls short and 3 * 100 does not. With 100 or fewer, each step tells them.
void FSCatalogHelper::PassProgress::step() {
    const std::int64_t done = _progress->completedUnitCount() + 1;
    _progress->setCompletedUnitCount(done);
    // A hundredth of the pass at a time: a pass of any size makes about a hundred notifications.
    if ((done - _told) * 100 >= _progress->totalUnitCount())
        tell();
}

// Tells the remainder that step() held back: in a pass of 250 the last regular notification comes
// at 249, and this one brings 250. When the last step has already told, it stays silent, so the
// end is not reported twice.
void FSCatalogHelper::PassProgress::finish() {
    if (_progress->completedUnitCount() != _told)
        tell();
}

void FSCatalogHelper::PassProgress::tell() {
    // Recorded before the observers are called, as the mark from which step() measures the next
    // hundredth.
    _told = _progress->completedUnitCount();
    std::map<std::string, ProgressBlock> blocks;
    {
        std::lock_guard lock(_reader._progressObservers->mutex);
        // The blocks are copied so that they can be called after the lock is released. An observer
        // removed after this point may therefore still be called once for this notification.
        blocks = _reader._progressObservers->blocks.blocks(_scope);
    }
    // Outside the lock: an observer may add or remove observers.
    for (const auto& [identifier, block] : blocks) {
        if (block)
            block(_progress);
    }
}

// The list is searched by exact spelling, so "JPG" and "jpg" take an entry each. A call may add to
// the list without a lock, which is why this belongs to the reader's one thread at a time.
FSCatalogHelper::FileKind FSCatalogHelper::fileKind(const std::string& path) {
    const auto extension = file_kind::pathExtension(path);
    if (extension.empty())
        return {};
    for (const auto& [spelling, kind] : _kindsByExtension) {
        if (spelling == extension)
            return kind;
    }
    FileKind kind;
    kind.image = image_type::fromFileExtension(extension);
    // The video table is asked only when the image table knows nothing, so at most one of the two
    // kinds is set and an image kind wins.
    if (kind.image == ImageType::Unknown)
        kind.video = video_type::fromFileExtension(extension);
    kind.raw = file_kind::isRawExtension(extension);
    // A tree of countless extensions is told without the list, which stays short to search.
    constexpr std::size_t kept = 64;
    // Spellings beyond the first 64 are worked out again on each call, while those already kept
    // are still found.
    if (_kindsByExtension.size() < kept)
        _kindsByExtension.emplace_back(std::string(extension), kind);
    return kind;
}

void FSCatalogHelper::scanHierarchy(
    const std::function<void(const std::string&, const meta_utilities::FileAttributes&)>& file,
    const std::function<void(const std::string&, const meta_utilities::FileAttributes&)>& folder,
    const std::function<void(const std::string&)>& otherFile) {
    // Results of an earlier walk are dropped first, so a repeated load does not add its sizes on
    // top of the old ones.
    _filesUrls.clear();
    _foldersUrls.clear();
    _filesSize = 0;
    RecursiveFoldersScanner scanner(_url);
    scanner.scan(
        [&](const std::string& path, const meta_utilities::FileAttributes& attributes) {
            if (!fileKind(path).isMedia()) {
                // Other files leave no trace in the sets or the size; the optional callback is
                // their only way out.
                if (otherFile)
                    otherFile(path);
                return;
            }
            // The walk reports paths mostly in order, where a hint at the end inserts without a search.
            const auto before = _filesUrls.size();
            _filesUrls.emplace_hint(_filesUrls.end(), path);
            // A hinted insert does not say whether the path was new, so the set's growth tells it.
            // A path reported twice is thus counted once in the size, though the file callback
            // still runs for both reports.
            if (_filesUrls.size() != before)
                _filesSize += attributes.size;
            if (file)
                file(path, attributes);
        },
        [&](const std::string& path, const meta_utilities::FileAttributes& attributes) {
            // Entered in the set before the callback runs, so a callback that looks at the
            // hierarchy finds its own folder there.
            _foldersUrls.insert(path);
            if (folder)
                folder(path, attributes);
        },
        false);
    // Taken after the walk, when the scanner's list is complete, and replacing the issues of the
    // previous load.
    _readIssues = std::move(scanner.passedOver);
}

// Gathers the hierarchy only and puts no record in the entity maps. It answers true even when the
// walk passed items over; those are told through readIssues().
bool FSCatalogHelper::Load(CatalogLoadingHint /*hint*/) {
    scanHierarchy({}, {});
    return true;
}

std::string FSCatalogHelper::getCatalogName() const {
    auto name = fs_rules::lastComponent(_url.native());
    const auto dot = name.rfind('.');
    // Cuts at the last dot only: "Trip.2020" gives "Trip" and "a.b.c" gives "a.b". A leading dot
    // is part of the name, so ".photos" stays whole.
    if (dot != std::string::npos && dot != 0)
        name.erase(dot);
    return name;
}

CatalogPhotoCount FSCatalogHelper::photoCount() const {
    // Image files only: a video counted here too would make every conversion report one master
    // missing per video.
    CatalogPhotoCount count;
    std::int64_t images = 0;
    for (const auto& path : _filesUrls) {
        if (meta_utilities::isVideo(path))
            continue;
        ++images;
        // Lower-cased before the look-up, so an extension counts alike in capitals and small
        // letters.
        const auto extension = file_kind::lowercased(file_kind::pathExtension(path));
        if (image_type::rawExtensions().count(extension))
            ++count.rawMasterCount;
        else if (image_type::jpgExtensions().count(extension))
            ++count.jpegMasterCount;
    }
    // Whatever is neither raw nor JPEG falls out by subtraction, so the three master counts add up
    // to the images. For 10 files with 2 videos, 3 raws and 4 JPEGs, images is 8, the others are 1
    // and the versions 8.
    count.otherMasterCount = images - count.rawMasterCount - count.jpegMasterCount;
    count.versionCount = images;
    return count;
}

CatalogVideoCount FSCatalogHelper::videoCount() const {
    // Only the files of a known video kind, as the signature counts them.
    CatalogVideoCount count;
    for (const auto& path : _filesUrls) {
        if (meta_utilities::isVideo(path))
            ++count.supportedVideoCount;
    }
    // Each video counts as having exactly one version.
    count.versionCount = count.supportedVideoCount;
    return count;
}

// The type and the photo, video and album counts go through virtual methods, so a subclass that
// overrides them changes the info without replacing this method.
CatalogInfo FSCatalogHelper::getInfo() {
    CatalogInfo info(getCatalogType(), _url);
    info.volume = _volume;
    info.databaseVersion = "0";
    info.photoCount = photoCount();
    info.videoCount = videoCount();
    info.albumCount = albumCount();
    info.sizeOnDisk = sizeOnDisk();
    return info;
}

// Counts the scanned paths rather than the map entries, so it can be asked right after a load,
// without a master or video query.
std::shared_ptr<const CatalogSignature> FSCatalogHelper::signature() {
    const auto files = static_cast<std::int64_t>(_filesUrls.size());
    const auto videos = videoCount().supportedVideoCount;
    return std::make_shared<CatalogSignature>(CatalogSignature::SignatureType::Catalog, "FileSystem", "0",
                                              files, files, videos, videos, albumCount(), std::nullopt,
                                              std::nullopt, std::nullopt);
}

// MARK: Masters

FilesSize FSCatalogHelper::masterFilesSize() {
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    // A sum that stops at the largest value instead of overflowing. The room left is compared
    // before adding: if the largest were 100, a sum of 90 and a value of 20 would find 90 > 80 and
    // give 100.
    const auto add = [](std::int64_t& sum, std::uintmax_t bytes) {
        // Limited while still unsigned, since a larger count would not fit the signed type.
        const auto value = static_cast<std::int64_t>(std::min<std::uintmax_t>(bytes, largest));
        sum = sum > largest - value ? largest : sum + value;
    };
    // The sizes the scan found; only the masters that do not know theirs are asked on disk, spread
    // over the workers in slices of their own.
    std::int64_t known = 0;
    std::vector<std::size_t> unknown;
    for (std::size_t index = 0; index < mastersByUuid.size(); ++index) {
        if (const auto bytes = mastersByUuid.at(index).second->knownFileSize())
            add(known, *bytes);
        else
            unknown.push_back(index);
    }
    constexpr std::size_t slices = 16;
    std::vector<std::int64_t> sums(slices, 0);
    if (!unknown.empty()) {
        // Slice 3 takes entries 3, 19, 35 and so on, so no two slices share a file. Each writes
        // only its own element of sums and the maps are only read, so no lock is needed. The sums
        // are added up below, which relies on this call returning after the last slice is done.
        DispatchQueue::concurrentPerform(slices, [&](std::size_t slice) {
            std::int64_t sum = 0;
            for (std::size_t i = slice; i < unknown.size(); i += slices) {
                std::error_code error;
                const auto bytes =
                    std::filesystem::file_size(mastersByUuid.at(unknown[i]).second->filePath(), error);
                // A file whose size cannot be had adds nothing and does not stop the others; the
                // error code keeps the call from throwing inside a worker.
                if (!error)
                    add(sum, bytes);
            }
            sums[slice] = sum;
        });
    }
    FilesSize size;
    size.referencedBytes = known;
    for (std::int64_t sum : sums)
        add(size.referencedBytes, static_cast<std::uintmax_t>(sum));
    return size;
}

bool FSCatalogHelper::loadMasters(const std::function<bool(const std::string&)>& accepts,
                                  const CancellationRef& cancellation) {
    const double count = static_cast<double>(mastersByUuid.size());
    // Keeps the flags of earlier queries and adds false for new positions, so a later query
    // carries on where a limited or cancelled one stopped.
    _readMasters.resize(mastersByUuid.size(), false);
    // With both kinds of reading switched off, the pass touches no file: masters are marked as
    // read and told to the target as the scan found them.
    const bool reads = !_skipReadRAWDataFromDisk || !_skipReadMetadataFromDisk;
    PassProgress progress(*this, ProgressScope::masterScanning, versionsByUuid.size());
    // The step stands in the loop header so that entries left by continue, whether orphaned or
    // filtered out, still count towards the total.
    for (std::size_t index = 0; index < versionsByUuid.size(); ++index, progress.step()) {
        // Asked only between items, so a master and its version are both replaced or both left
        // alone.
        if (cancellation && cancellation->isCancelled()) {
            progress.finish();
            return false;
        }
        auto& [key, version] = versionsByUuid.at(index);
        // A version is stored under its master's identifier, normally at the same position.
        const auto masterUuid = version->masterUuid().value_or(key);
        // The flags and the slot below go by the master's position, which need not be the
        // version's. Comparing the key at the same index first spares a look-up when the two maps
        // run in step.
        std::optional<std::size_t> position;
        if (index < mastersByUuid.size() && mastersByUuid.at(index).first == masterUuid)
            position = index;
        else
            position = mastersByUuid.position(masterUuid);
        // A version whose master is not in the map is reported to the target and skipped; the rest
        // of the pass goes on.
        if (!position) {
            if (_target)
                _target->trigger(CatalogReadError(CatalogReadError::Code::inconsistentData));
            continue;
        }
        if (accepts && !accepts(masterUuid))
            continue;
        auto& masterSlot = mastersByUuid.at(*position).second;
        bool read = true;
        if (!_readMasters[*position] && reads) {
            // A file that cannot be reached now (its volume gone, the file moved away) leaves its master
            // as the scan found it, to be read by a later query: a failed read keeps nothing.
            read = meta_utilities::getFileAttributes(masterSlot->filePath()).has_value();
            if (read) {
                // The reading is done on a copy, and the map slots are assigned only after the
                // version has been updated from it. The version must come second, because it takes
                // over what the master has just read.
                auto master = masterSlot->clone();
                if (!_skipReadRAWDataFromDisk)
                    master->readRAWProperties();
                if (!_skipReadMetadataFromDisk)
                    master->readIOProperties(_restrictMetadataReadToGeometry);
                auto updated = version->clone();
                updated->update(*master);
                masterSlot = master;
                version = updated;
            }
        }
        if (read)
            _readMasters[*position] = true;
        // Told for masters read earlier and for unreachable ones too, so the target hears of each
        // accepted master in this query and not only of the newly read.
        if (_target)
            _target->trigger(masterSlot, static_cast<double>(index + 1) / count);
    }
    progress.finish();
    // One unread master, filtered out or unreachable, keeps this false and makes the next query
    // walk again. With no masters there is no false to find, so the load counts as complete.
    _masterFullyLoaded = std::find(_readMasters.begin(), _readMasters.end(), false) == _readMasters.end();
    return true;
}

HasMasters::Masters FSCatalogHelper::masters(const CancellationRef& cancellation) {
    return masters(cancellation, std::nullopt);
}

HasMasters::Masters FSCatalogHelper::listedMasters() {
    Masters result;
    result.reserve(mastersByUuid.size());
    for (const auto& entry : mastersByUuid)
        result.push_back(entry.second);
    return result;
}

HasVideos::Videos FSCatalogHelper::listedVideos() {
    Videos result;
    result.reserve(videoMastersByUuid.size());
    for (const auto& entry : videoMastersByUuid)
        result.push_back(entry.second);
    return result;
}

HasMasters::Masters FSCatalogHelper::masters(const CancellationRef& cancellation,
                                             const std::optional<std::set<std::string>>& restrictedTo) {
    std::function<bool(const std::string&)> accepts;
    // An empty set restricts nothing, just like nullopt: both leave the filter unset and answer
    // with all masters.
    if (restrictedTo && !restrictedTo->empty())
        accepts = [&](const std::string& uuid) { return restrictedTo->count(uuid) != 0; };
    if (!_masterFullyLoaded) {
        // A cancelled read answers nothing; what it read is kept, each master whole.
        if (!loadMasters(accepts, cancellation))
            return {};
    } else if (_target) {
        // Nothing is left to read, so the target is told from the map; in the other branch
        // loadMasters has told it already. The fraction follows the position in the whole map,
        // filtered entries included: the third of 12 is told as 0.25 even if the first two were
        // rejected.
        const double count = static_cast<double>(mastersByUuid.size());
        std::size_t offset = 0;
        for (const auto& entry : mastersByUuid) {
            ++offset;
            if (!accepts || accepts(entry.first))
                _target->trigger(entry.second, static_cast<double>(offset) / count);
        }
    }
    // Collected after the read, so the list holds the replaced records. A master whose file could
    // not be reached is in it as the scan left it.
    Masters result;
    result.reserve(mastersByUuid.size());
    for (const auto& entry : mastersByUuid) {
        if (!accepts || accepts(entry.first))
            result.push_back(entry.second);
    }
    return result;
}

// Gives the record as it stands now and starts no read, so its file properties may be missing
// before the first master query.
std::shared_ptr<MasterDefinition> FSCatalogHelper::master(const std::string& uuid) {
    const auto* found = mastersByUuid.find(uuid);
    return found ? *found : nullptr;
}

std::optional<std::vector<std::string>> FSCatalogHelper::masterRootFolderPaths() {
    return std::vector<std::string>{_url.string()};
}

namespace {

// Serves masters and videos alike, whose records both offer url(). Each call goes through the
// whole map and keeps its order.
template <class Map>
std::vector<std::string> pathsInside(const Map& map, const std::string& folderPath) {
    std::vector<std::string> result;
    for (const auto& entry : map) {
        const auto path = entry.second->url().string();
        if (isPathInsideFolder(path, folderPath))
            result.push_back(path);
    }
    return result;
}

} // namespace

std::vector<std::string> FSCatalogHelper::masterPaths(const std::string& folderPath) {
    return pathsInside(mastersByUuid, folderPath);
}

std::vector<std::string> FSCatalogHelper::masterFolders() const {
    std::vector<std::string> result;
    std::unordered_set<std::string> seen;
    for (const auto& entry : mastersByUuid) {
        auto folder = entry.second->url().parent_path().string();
        // The set takes a copy, so the folder can then be moved into the result. Masters in A, B
        // and A again give A, B.
        if (seen.insert(folder).second)
            result.push_back(std::move(folder));
    }
    return result;
}

// Starts no read: before a master query has run, these are the versions as the load left them.
// videoVersions() below differs in reading first.
HasVersions::Versions FSCatalogHelper::versions(const CancellationRef& /*cancellation*/) {
    Versions result;
    result.reserve(versionsByUuid.size());
    for (const auto& entry : versionsByUuid)
        result.push_back(entry.second);
    return result;
}

std::optional<HasVersions::Versions> FSCatalogHelper::versions(const MasterDefinition& master) {
    // Looked up by the master's own identifier, since a version is stored under it; the answer is
    // therefore one version or nullopt.
    const auto* found = versionsByUuid.find(master.uuid());
    if (!found)
        return std::nullopt;
    return Versions{*found};
}

std::shared_ptr<VersionDefinition> FSCatalogHelper::version(const std::string& uuid) {
    const auto* found = versionsByUuid.find(uuid);
    return found ? *found : nullptr;
}

// MARK: Videos

void FSCatalogHelper::loadVideos() {
    // Flags from earlier passes survive here; only invalidateVideoMasters() empties them, after
    // which this sets each one to false.
    _readVideos.resize(videoMastersByUuid.size(), false);
    std::vector<std::string> keys;
    keys.reserve(videoVersionsByUuid.size());
    for (const auto& entry : videoVersionsByUuid)
        keys.push_back(entry.first);
    PassProgress progress(*this, ProgressScope::videoScanning, keys.size());
    for (std::size_t index = 0; index < keys.size(); ++index, progress.step()) {
        const auto& key = keys[index];
        auto* versionSlot = videoVersionsByUuid.find(key);
        // A version that names no master is taken to belong to the one stored under its own key.
        const auto masterKey = (*versionSlot)->masterUuid().value_or(key);
        const auto position = videoMastersByUuid.position(masterKey);
        if (!position) {
            if (_target)
                _target->trigger(CatalogReadError(CatalogReadError::Code::inconsistentData));
            continue;
        }
        // Unlike the master pass, this one does not tell the target about videos, so one already
        // read has nothing left to do.
        if (_readVideos[*position])
            continue;
        auto& masterSlot = videoMastersByUuid.at(*position).second;
        if (!_skipReadMetadataFromDisk) {
            // As for masters: a video file that cannot be reached now is read by a later query.
            if (!meta_utilities::getFileAttributes(masterSlot->filePath()))
                continue;
            auto video = masterSlot->clone();
            // The argument is the opposite of the flag: with no restriction set, it is true.
            video->readVideoProperties(!_restrictMetadataReadToGeometry);
            auto version = (*versionSlot)->clone();
            version->update(*video);
            masterSlot = video;
            *versionSlot = version;
        }
        // Reached as well when metadata reading is switched off, so the videos then count as read
        // without their files being touched. An unreachable file has left the loop body above and
        // stays unread.
        _readVideos[*position] = true;
    }
    progress.finish();
    _videoMasterFullyLoaded = std::find(_readVideos.begin(), _readVideos.end(), false) == _readVideos.end();
}

// The cancellation is not looked at, so a video pass once started runs to its end.
HasVideos::Videos FSCatalogHelper::videos(const CancellationRef& /*cancellation*/) {
    if (!_videoMasterFullyLoaded)
        loadVideos();
    Videos result;
    result.reserve(videoMastersByUuid.size());
    for (const auto& entry : videoMastersByUuid)
        result.push_back(entry.second);
    return result;
}

std::optional<std::vector<std::string>> FSCatalogHelper::videoRootFolderPaths() {
    return std::vector<std::string>{_url.string()};
}

std::vector<std::string> FSCatalogHelper::videoPaths(const std::string& folderPath) {
    return pathsInside(videoMastersByUuid, folderPath);
}

std::shared_ptr<VideoMasterDefinition> FSCatalogHelper::video(const std::string& uuid) {
    const auto* found = videoMastersByUuid.find(uuid);
    return found ? *found : nullptr;
}

HasVideoVersions::VideoVersions FSCatalogHelper::videoVersions(const CancellationRef& /*cancellation*/) {
    // Called for its effect, not its result: reading the videos updates their versions in the map,
    // which are collected afterwards. In the other order the first query would return versions
    // without the properties read from disk.
    videos(nullptr);
    VideoVersions result;
    result.reserve(videoVersionsByUuid.size());
    for (const auto& entry : videoVersionsByUuid)
        result.push_back(entry.second);
    return result;
}

std::optional<HasVideoVersions::VideoVersions>
FSCatalogHelper::videoVersions(const VideoMasterDefinition& video) {
    // Does not read the videos first, so before a video query the version is the one the load
    // stored.
    const auto* found = videoVersionsByUuid.find(video.uuid());
    if (!found)
        return std::nullopt;
    return VideoVersions{*found};
}

// MARK: Folders

std::vector<std::string> FSCatalogHelper::folderIds() {
    // Keeps the map's insertion order, unlike the master and video identifiers, which come back as
    // a sorted set.
    std::vector<std::string> result;
    result.reserve(foldersByUuid.size());
    for (const auto& entry : foldersByUuid)
        result.push_back(entry.first);
    return result;
}

std::shared_ptr<OrganizationFolder> FSCatalogHelper::folder(const std::string& folderId) {
    const auto* found = foldersByUuid.find(folderId);
    return found ? *found : nullptr;
}

} // namespace quor
