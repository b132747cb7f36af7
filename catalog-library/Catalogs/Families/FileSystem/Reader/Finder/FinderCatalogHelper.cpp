/*
 * Reads a plain folder tree into photo, video and folder records, and keeps beside them an
 * integrity record of the same nodes. Load empties the previous content, walks the tree on the
 * caller's thread and lets a serial queue turn the finds into records, then waits for that queue
 * before anything reads them. Parents are resolved by path while the records are built, so the
 * walk's order has to be kept. The integrity record of the current load lives in _integrity, the
 * stored one in _integritySnapshot, and saving makes the two equal.
 */
#include "catalog-library/Catalogs/Families/FileSystem/Reader/Finder/FinderCatalogHelper.h"

#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/QuorCatalogKit.h"
#include "platform/Dispatch/Dispatch.h"

#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace quor {

namespace fs = std::filesystem;

// What the walk found, in its order, on its way to the records: the file-system calls of the walk
// and the building of the records run side by side, the walk on the caller's thread and the records
// on one serial queue, in the walk's order, so that the result is what one thread doing both makes.
// The paths of a batch lie one after another in one text: a handed-over item costs no allocation.
class FinderCatalogHelper::RecordBuilder {
public:
    explicit RecordBuilder(FinderCatalogHelper& reader)
        : _reader(reader), _queue(makeSerialQueue("cloud.quir.brontavel.finder-reader.records",
                                                  QualityOfService::userInitiated)) {
        // _batch is never null between calls: handOver puts a new one in place as soon as it has
        // moved the old one away.
        _batch = std::make_shared<Batch>();
    }
    // Waits for the handed-over items even when the walk failed: they point into the reader.
    ~RecordBuilder() {
        // A destructor must not let an exception out, least of all while a failed walk is already
        // unwinding, so errors are only logged here.
        try {
            // On a serial queue an empty block runs after every block queued before it, so
            // returning from sync means that those have ended.
            _queue.sync([] {});
        } catch (const std::exception& error) {
            QUOR_CATALOG_LOG(LogLevel::error, "Load(_:)", "Waiting for the folder records failed: {}",
                             error.what());
        } catch (...) {
            QUOR_CATALOG_LOG(LogLevel::error, "Load(_:)", "Waiting for the folder records failed");
        }
    }

    // Runs on the walk's thread and touches only the current batch, which the queue does not see
    // until handOver. That is why no lock is needed here.
    void add(const std::string& url, const meta_utilities::FileAttributes& attributes, bool isFolder,
             const FileKind& kind) {
        _batch->paths += url;
        // pathEnd is taken after the append. With "/a" and then "/a/b.jpg" the ends are 2 and 10,
        // and the second path is the text from 2 to 10.
        _batch->items.push_back(Item{_batch->paths.size(), attributes, kind, isFolder});
        if (_batch->items.size() >= batchSize)
            handOver();
    }

    // Hands over what is left and waits until every record is built; rethrows the first failure of
    // the building.
    void finish() {
        // A successful walk must end with this call: the destructor waits too, but it neither
        // hands over the last partial batch nor rethrows a failure.
        handOver();
        _queue.sync([] {});
        std::lock_guard lock(_failureMutex);
        if (_failure)
            std::rethrow_exception(_failure);
    }

private:
    // A walk that finds 2500 items hands over two full batches while it runs and leaves 452 items
    // to finish.
    static constexpr std::size_t batchSize = 1024;

    // An item stores only where its path ends. The start is the end of the item before it, so a
    // batch can be read only from its first item onwards.
    struct Item {
        std::size_t pathEnd;
        meta_utilities::FileAttributes attributes;
        FileKind kind;
        bool isFolder;
    };
    struct Batch {
        std::string paths;
        std::vector<Item> items;
    };

    void handOver() {
        // Reached with nothing to do when finish follows an empty walk or an item count that is an
        // exact multiple of batchSize.
        if (_batch->items.empty())
            return;
        auto batch = std::move(_batch);
        _batch = std::make_shared<Batch>();
        // The next batch starts with the room the last one needed, so that appending paths seldom
        // has to reallocate.
        _batch->paths.reserve(batch->paths.capacity());
        _batch->items.reserve(batchSize);
        // The block owns its batch but only borrows this builder, which stays alive because the
        // destructor waits for the queue.
        _queue.async([this, batch = std::move(batch)] {
            {
                std::lock_guard lock(_failureMutex);
                // After a failure the later batches are skipped, which also keeps the first
                // exception from being overwritten.
                if (_failure)
                    return;
            }
            try {
                build(*batch);
            } catch (...) {
                std::lock_guard lock(_failureMutex);
                // The exception is kept for finish, which throws it again on the caller's thread.
                // Records built before the failure stay in the reader.
                _failure = std::current_exception();
            }
        });
    }

    // Runs on the queue, one batch at a time. A folder has to come before its contents, since an
    // item whose parent path is not yet known is given the root as parent.
    void build(const Batch& batch) {
        std::string url;
        std::size_t start = 0;
        for (const Item& item : batch.items) {
            url.assign(batch.paths, start, item.pathEnd - start);
            start = item.pathEnd;
            if (item.isFolder)
                _reader.processDirectory(url, item.attributes);
            else
                _reader.processFile(url, item.attributes, item.kind);
        }
    }

    FinderCatalogHelper& _reader;
    DispatchQueue _queue;
    std::shared_ptr<Batch> _batch;
    // Guards _failure, which the queue writes and finish reads.
    std::mutex _failureMutex;
    std::exception_ptr _failure;
};

std::shared_ptr<FinderCatalogHelper>
FinderCatalogHelper::make(const std::string& path, const CatalogHelperConfiguration& configuration) {
    // Null is the answer both when no root can be made from the path and when the integrity record
    // cannot be made. The root is moved only after its url has been used for that record.
    auto root = makeRoot(path);
    if (!root)
        return nullptr;
    const Date now = Date::now();
    auto integrity = FinderCatalogIntegrity::make(root->url, now, now);
    if (!integrity)
        return nullptr;
    return std::shared_ptr<FinderCatalogHelper>(
        new FinderCatalogHelper(std::move(*root), configuration, std::move(*integrity)));
}

FinderCatalogHelper::FinderCatalogHelper(Root root, CatalogHelperConfiguration configuration,
                                         FinderCatalogIntegrity integrity)
    : FSCatalogHelper(std::move(root), std::move(configuration)), _integrity(std::move(integrity)) {}

// MARK: Loading

void FinderCatalogHelper::resetContent() {
    // The cached parent belongs to the path map cleared below; kept, it could hand an identity
    // from the previous load to a new record.
    _lastParent.reset();
    mastersByUuid.clear();
    versionsByUuid.clear();
    foldersByUuid.clear();
    videoMastersByUuid.clear();
    videoVersionsByUuid.clear();
    _organizationFoldersUuidsByPaths.clear();
    // New records have not been read, whatever the previous load read.
    _readMasters.clear();
    _readVideos.clear();
    _masterFullyLoaded = false;
    _videoMasterFullyLoaded = false;
    _integritySnapshot.reset();
    _filesUrls.clear();
    _foldersUrls.clear();
    const Date now = Date::now();
    // The record is replaced as a whole rather than emptied field by field.
    if (auto fresh = FinderCatalogIntegrity::make(_url, now, now))
        _integrity = std::move(*fresh);
}

namespace {

// What a plain folder's reading leaves of a Google Photos takeout it holds: its side files (by their
// names) and its album files.
struct TakeoutFilesMet {
    std::size_t sideFiles = 0;
    std::size_t albumFiles = 0;

    void note(const std::string& path) {
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is taken as
        // the name.
        const std::string_view name = std::string_view(path).substr(path.rfind('/') + 1);
        // The album test comes first, so a name that passes both tests is counted once, as an
        // album file.
        if (GoogleSideFileIndex::isAlbumFileName(name))
            ++albumFiles;
        else if (GoogleSideFileIndex::isSideFileName(name))
            ++sideFiles;
    }

    // Gives no issue when neither kind was met. One side file and three album files make the
    // phrase "1 side file and 3 album files"; a kind with a count of zero is left out.
    std::optional<CatalogReadIssue> issue(const fs::path& root) const {
        if (sideFiles == 0 && albumFiles == 0)
            return std::nullopt;
        const auto counted = [](std::size_t count, const char* one, const char* many) {
            return fmt::format("{} {}", count, count == 1 ? one : many);
        };
        std::string what;
        if (sideFiles > 0)
            what = counted(sideFiles, "side file", "side files");
        if (albumFiles > 0)
            what += (what.empty() ? "" : " and ") + counted(albumFiles, "album file", "album files");
        return CatalogReadIssue{fmt::format(
            "'{}' is read as a plain folder: the {} of a Google Photos takeout it holds are not read, so its "
            "photos have none of the dates, places and descriptions they give, and a photo in an album is "
            "read once more for each album. Open the takeout's \"Google Photos\" folder to read it as a "
            "takeout.",
            root.string(), what)};
    }
};

} // namespace

// Only a standard load builds records; the other way walks the tree and leaves the record maps
// empty. Failures of the walk or of the building leave as exceptions, so a load that returns at
// all returns true.
bool FinderCatalogHelper::Load(CatalogLoadingHint hint) {
    resetContent();
    TakeoutFilesMet takeoutFiles;
    if (hint == CatalogLoadingHint::standard) {
        RecordBuilder builder(*this);
        // The kind is told here, on the walk's thread, which keeps the answers of the extensions.
        scanHierarchy(
            [&](const std::string& url, const meta_utilities::FileAttributes& attributes) {
                builder.add(url, attributes, false, fileKind(url));
            },
            [&](const std::string& url, const meta_utilities::FileAttributes& attributes) {
                builder.add(url, attributes, true, {});
            },
            [&](const std::string& url) { takeoutFiles.note(url); });
        // Until this returns the queue may still be writing the record maps, so nothing may read
        // them earlier.
        builder.finish();
        try {
            _integritySnapshot = FinderCatalogIntegrity::load(_url);
        } catch (const std::exception&) {
            // A stored record that cannot be loaded does not fail the load; there is then simply
            // no snapshot to compare with.
            _integritySnapshot.reset();
        }
    } else {
        scanHierarchy({}, {}, [&](const std::string& url) { takeoutFiles.note(url); });
    }
    if (auto issue = takeoutFiles.issue(_url))
        _readIssues.push_back(std::move(*issue));
    // saveIntegrityFile checks this to refuse a record that lists no nodes.
    _lastLoadHint = hint;
    return true;
}

// Finds the identity of the folder that holds the path. "/a/b.jpg" is looked up as "/a", "/b.jpg"
// as "/", and a text without a slash as the empty path.
std::string FinderCatalogHelper::parentIdentity(const std::string& text) const {
    const auto slash = text.rfind('/');
    const std::string_view parent = slash == std::string::npos
                                        ? std::string_view()
                                        : std::string_view(text).substr(0, slash == 0 ? 1 : slash);
    // The files of a folder come one after another: their folder is looked up once.
    if (_lastParent && _lastParent->first == parent)
        return _lastParent->second;
    const auto found = _organizationFoldersUuidsByPaths.find(std::string(parent));
    // A path that was never registered counts as the root, which is how items lying directly in
    // the root get their parent. This answer is not cached.
    if (found == _organizationFoldersUuidsByPaths.end())
        return _integrity.rootFolder.nodeUuid;
    _lastParent.emplace(found->first, found->second);
    return found->second;
}

void FinderCatalogHelper::processDirectory(const std::string& url,
                                           const meta_utilities::FileAttributes& attributes) {
    // The id is the file number in decimal rather than the path, so it survives a rename within
    // the same volume.
    const auto id = std::to_string(attributes.fileNumber);
    // A folder directly in the root is at the top level: the root is the catalog, no folder of it (the
    // integrity file still records the root's node as the folder's parent).
    auto parent = std::optional<std::string>(parentIdentity(url));
    if (parent == _integrity.rootFolder.nodeUuid)
        parent.reset();
    foldersByUuid.set(id, std::make_shared<FinderOrganizationFolder>(id, fs_rules::lastComponent(url),
                                                                     std::move(parent), url));
    // addIntegrityFolder writes this entry again with the node's nodeUuid, and that value is what
    // the folder's contents get as parent. It must equal id, or processFile will not find the
    // folder in foldersByUuid.
    _organizationFoldersUuidsByPaths[url] = id;
    _lastParent.reset();
    addIntegrityFolder(url, attributes);
}

// An image kind wins over a video kind. A file that is neither returns early and so gets no record
// and no integrity node.
void FinderCatalogHelper::processFile(const std::string& url,
                                      const meta_utilities::FileAttributes& attributes,
                                      const FileKind& kind) {
    const auto id = std::to_string(attributes.fileNumber);
    auto parent = parentIdentity(url);
    if (kind.image != ImageType::Unknown) {
        auto master = std::make_shared<FinderMasterDefinition>(url, kind.image, id, kind.raw);
        // The scan's own stat: the summary's byte count needs no second pass over the files.
        master->_fileSize = attributes.size;
        // The version is made from the master before the master is moved into its map. Both go
        // under the same id, one version for each master.
        auto version = std::make_shared<FinderVersionDefinition>(*master);
        mastersByUuid.set(id, std::move(master));
        versionsByUuid.set(id, std::move(version));
    } else if (kind.video != VideoType::Unknown) {
        auto video = std::make_shared<FinderVideoMasterDefinition>(url, kind.video, id);
        auto version = std::make_shared<FinderVideoVersionDefinition>(*video);
        videoMastersByUuid.set(id, std::move(video));
        videoVersionsByUuid.set(id, std::move(version));
    } else {
        return;
    }
    // Files directly in the root have the root's identity as parent; the root is no entry of
    // foldersByUuid, so they are added to no folder. The lookup has to precede the move of parent
    // below.
    if (auto* folder = foldersByUuid.find(parent))
        (*folder)->insertVersionUuid(id);
    addIntegrityFile(url, attributes, std::move(parent));
}

// Gives null when there are no attributes. The pointer leads into _integrity, so it must not be
// used after resetContent or restoreIntegrityFromSnapshot has replaced that record.
const FinderCatalogIntegrity::File*
FinderCatalogHelper::addIntegrityFolder(const std::string& url,
                                        const std::optional<meta_utilities::FileAttributes>& attributes) {
    if (!attributes)
        return nullptr;
    auto node =
        FinderCatalogIntegrity::File::make(fs_rules::lastComponent(url), *attributes, parentIdentity(url));
    // The key is copied because the node is moved in the next statement. A node with the same key
    // is replaced, not duplicated.
    const auto key = node.nodeUuid;
    auto [position, inserted] = _integrity.folders.insert_or_assign(key, std::move(node));
    (void)inserted;
    _organizationFoldersUuidsByPaths[url] = key;
    // The path map has just changed, so an answer cached before may no longer hold.
    _lastParent.reset();
    return &position->second;
}

// A caller that already knows the parent passes it, as processFile does, and saves a second
// lookup; otherwise it is worked out from the path. The returned pointer has the same limits as
// that of addIntegrityFolder.
const FinderCatalogIntegrity::File*
FinderCatalogHelper::addIntegrityFile(const std::string& url,
                                      const std::optional<meta_utilities::FileAttributes>& attributes,
                                      std::optional<std::string> parent) {
    if (!attributes)
        return nullptr;
    auto node = FinderCatalogIntegrity::File::make(fs_rules::lastComponent(url), *attributes,
                                                   parent ? std::move(*parent) : parentIdentity(url));
    const auto key = node.nodeUuid;
    auto [position, inserted] = _integrity.files.insert_or_assign(key, std::move(node));
    (void)inserted;
    return &position->second;
}

// MARK: Summary

std::optional<Date> FinderCatalogHelper::versionsCaptureDate(bool latest) const {
    // Stays empty when no version has a plausible date, so callers must expect a catalog without a
    // date range.
    std::optional<Date> result;
    for (const auto& entry : versionsByUuid) {
        // A date that cannot be one does not stretch the range.
        const auto date = capture_dates::plausible(entry.second->captureDate());
        if (!date)
            continue;
        if (!result || (latest ? *date > *result : *date < *result))
            result = date;
    }
    return result;
}

std::vector<CountOnDate> FinderCatalogHelper::getPhotoDates() const {
    // The ordered map merges photos taken at the same instant and sorts the rest from oldest to
    // newest. Two photos at one instant and one later give two entries, with counts 2 and 1.
    // Videos are not counted.
    std::map<double, std::int64_t> instants;
    for (const auto& entry : versionsByUuid)
        if (const auto date = capture_dates::plausible(entry.second->captureDate()))
            ++instants[date->timeIntervalSince1970()];
    std::vector<CountOnDate> dates;
    dates.reserve(instants.size());
    for (const auto& [seconds, count] : instants)
        dates.emplace_back(Date::since1970(seconds), count);
    return dates;
}

CatalogInfo FinderCatalogHelper::getInfo() {
    // The base class fills the summary first; the type and the date range are then set over it.
    // Each date takes its own pass over the versions.
    auto info = FSCatalogHelper::getInfo();
    info.type = CatalogType::FileSystem;
    info.startDate = versionsCaptureDate(false);
    info.endDate = versionsCaptureDate(true);
    return info;
}

std::shared_ptr<const CatalogSignature> FinderCatalogHelper::signature() {
    // Counts the file paths of the walk, not the photo records. After a load that built no records
    // the date range below is empty.
    const auto files = static_cast<std::int64_t>(_filesUrls.size());
    const auto videos = videoCount().supportedVideoCount;
    return std::make_shared<CatalogSignature>(CatalogSignature::SignatureType::Catalog, "FileSystem", "0",
                                              files, files, videos, videos, albumCount(), std::nullopt,
                                              versionsCaptureDate(false), versionsCaptureDate(true));
}

// MARK: Integrity file

void FinderCatalogHelper::saveIntegrityFile(Date snapshotDate) {
    // A record made by a hierarchy-only load lists no node: stored, it would report every file as
    // added at the next check.
    if (_lastLoadHint != CatalogLoadingHint::standard)
        throw FinderIntegrityError("The integrity file is saved only after a standard load");
    // The date is set on the live record first, so that the file, _integrity and the snapshot all
    // carry it. The snapshot is replaced last: if saving throws, it still holds the earlier state.
    _integrity.snapshotDate = snapshotDate;
    _integrity.save(_url);
    _integritySnapshot = _integrity;
}

void FinderCatalogHelper::reloadIntegritySnapshot() {
    // In contrast to Load, an exception here reaches the caller, and the snapshot held so far is
    // kept.
    _integritySnapshot = FinderCatalogIntegrity::load(_url);
}

// Puts the stored record in place of the current one, and does nothing without a snapshot. The
// transform receives a copy, so the snapshot stays as it was; an empty transform means a plain
// copy.
void FinderCatalogHelper::restoreIntegrityFromSnapshot(
    const std::function<FinderCatalogIntegrity(FinderCatalogIntegrity)>& transform) {
    if (!_integritySnapshot)
        return;
    _integrity = transform ? transform(*_integritySnapshot) : *_integritySnapshot;
}

} // namespace quor
