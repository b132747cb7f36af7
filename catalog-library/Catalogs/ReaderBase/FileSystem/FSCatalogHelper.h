#pragma once

// The base of the readers that read a folder tree from disk as a catalog (plain folders, takeouts).
// It holds the root and its volume, the reading flags of the configuration, the media files and
// folders found by the last scan, and one insertion-ordered map per entity kind, from which it
// answers the masters, versions, videos, video versions and organisation-folder capabilities.
//
// A subclass fills the maps in its own Load(). Masters are read from disk lazily, on the first
// master query: each master's file properties are read once (a per-master flag, so a query limited
// to some masters leaves the others to a later query, as does a cancelled query or a file that cannot
// be reached at that moment), its version takes them over, and the target is told about each master
// with the fraction done. Videos are read the same way on the first video query. Read masters replace the
// stored records (records are values), so an entity handed out earlier never changes under its holder.
//
// The masters' read and the videos' tell the progress observers (CatalogHelperWithProgress) as they
// go, in units of one master or video: at the start, whenever another hundredth of the pass is done,
// and at the end. Observers may be added and removed from any thread while a read runs.
//
// A reader runs on its caller's thread and is used from one thread at a time.

#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperWithProgress.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/Model/CatalogReadIssues.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSEntities.h"
#include "catalog-library/Metadata/MetaUtilities.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quor {

// A map that iterates in first-insertion order; assigning to a present key replaces the value in
// place and keeps its position. The folder readers key their records by file numbers in decimal, so a
// key that is a plain decimal number (no sign, no leading zero) is indexed by its value: an integer
// hashes and compares for nothing and its index node holds no text. Other keys are indexed by their
// hash, the text itself read from its entry;
// a text key never equals a number key, since each key has one spelling.
template <class Value>
class FSOrderedMap {
public:
    void set(const std::string& key, Value value) {
        const auto found = insertPosition(key);
        if (!found.second) {
            _entries[found.first].second = std::move(value);
            return;
        }
        _entries.emplace_back(key, std::move(value));
    }
    const Value* find(const std::string& key) const {
        const auto found = position(key);
        return found ? &_entries[*found].second : nullptr;
    }
    Value* find(const std::string& key) {
        const auto found = position(key);
        return found ? &_entries[*found].second : nullptr;
    }
    bool contains(const std::string& key) const { return position(key).has_value(); }
    std::optional<std::size_t> position(const std::string& key) const {
        if (const auto number = numberKey(key)) {
            const auto found = _numberIndex.find(*number);
            return found == _numberIndex.end() ? std::nullopt : std::optional<std::size_t>(found->second);
        }
        return textPosition(key, std::hash<std::string>()(key));
    }
    std::pair<std::string, Value>& at(std::size_t position) { return _entries[position]; }
    const std::pair<std::string, Value>& at(std::size_t position) const { return _entries[position]; }
    std::size_t size() const { return _entries.size(); }
    bool empty() const { return _entries.empty(); }
    // Room for `count` entries, so that a load of a known size grows neither the list nor the index.
    void reserve(std::size_t count) {
        _entries.reserve(count);
        _numberIndex.reserve(count);
    }
    void clear() {
        _entries.clear();
        _numberIndex.clear();
        _textIndex.clear();
    }
    std::set<std::string> keys() const {
        std::set<std::string> result;
        for (const auto& entry : _entries)
            result.insert(entry.first);
        return result;
    }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

private:
    // The value of a key spelled as a plain decimal number that fits 64 bits; nothing otherwise.
    static std::optional<std::uint64_t> numberKey(const std::string& key) {
        if (key.empty() || key.size() > 19 || (key[0] == '0' && key.size() > 1))
            return std::nullopt;
        std::uint64_t value = 0;
        for (const char c : key) {
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        return value;
    }
    std::optional<std::size_t> textPosition(const std::string& key, std::size_t hash) const {
        const auto [first, last] = _textIndex.equal_range(hash);
        for (auto found = first; found != last; ++found) {
            if (_entries[found->second].first == key)
                return found->second;
        }
        return std::nullopt;
    }
    // The key's position and whether it was new (then the next entry's position).
    std::pair<std::size_t, bool> insertPosition(const std::string& key) {
        if (const auto number = numberKey(key)) {
            const auto [found, inserted] = _numberIndex.try_emplace(*number, _entries.size());
            return {found->second, inserted};
        }
        const auto hash = std::hash<std::string>()(key);
        if (const auto found = textPosition(key, hash))
            return {*found, false};
        _textIndex.emplace(hash, _entries.size());
        return {_entries.size(), true};
    }

    std::vector<std::pair<std::string, Value>> _entries;
    std::unordered_map<std::uint64_t, std::size_t> _numberIndex;
    // A text key's hash → the positions of the keys of that hash: the key itself is read from its
    // entry, so the index holds no second copy of it.
    std::unordered_multimap<std::size_t, std::size_t> _textIndex;
};

class FSCatalogHelper : public virtual HasVersions,
                        public virtual HasVideoVersions,
                        public virtual HasVideos,
                        public virtual HasOrganizationFolders,
                        public virtual CatalogHelperWithCombine,
                        public virtual CatalogHelperWithProgress,
                        public virtual HasReadIssues {
public:
    using HasMasters::masters;
    using HasVersions::versions;
    using HasVideoVersions::videoVersions;

    // The path must be an existing directory on a known volume; nullopt otherwise (see make()).
    struct Root {
        std::filesystem::path url;
        CatalogVolume volume;
    };
    static std::optional<Root> makeRoot(const std::string& path);

    // MARK: CatalogHelper
    // The base scan: every image or video file and every folder below the root.
    bool Load(CatalogLoadingHint hint) override;
    CatalogInfo getInfo() override;
    std::shared_ptr<const CatalogSignature> signature() override;
    CatalogType getCatalogType() const override { return CatalogType::FileSystem; }
    // The root's name without its extension.
    std::string getCatalogName() const override;
    std::filesystem::path catalogURL() const override { return _url; }
    const CatalogHelperConfiguration& configuration() const override { return _configuration; }
    const CatalogVolume& catalogVolume() const { return _volume; }

    void setTarget(std::shared_ptr<MasterTrigger> target) override { _target = std::move(target); }
    void clearTarget() override { _target.reset(); }
    std::shared_ptr<ProgressNotificationToken> addProgressObserver(ProgressScope scope,
                                                                   ProgressBlock block) override;

    // MARK: Read issues
    // What the last load passed over (what a conversion that did not finish left in the tree) and what
    // it could not read.
    std::vector<CatalogReadIssue> readIssues() const override { return _readIssues; }

    // MARK: Hierarchy
    // Paths of the media files and of the folders found by the last Load.
    const std::set<std::string>& filesUrls() const { return _filesUrls; }
    const std::set<std::string>& foldersUrls() const { return _foldersUrls; }

    // MARK: Summary
    virtual CatalogPhotoCount photoCount() const;
    virtual CatalogVideoCount videoCount() const;
    // Bytes of the media files, as the scan found them.
    std::uint64_t sizeOnDisk() const { return _filesSize; }
    virtual std::int64_t albumCount() const { return 0; }

    // MARK: Masters and versions
    std::set<std::string> masterIds() override { return mastersByUuid.keys(); }
    Masters masters(const CancellationRef& cancellation) override;
    Masters masters(const CancellationRef& cancellation,
                    const std::optional<std::set<std::string>>& restrictedTo) override;
    // The masters as the scan found them (or as read, for those read already), without reading a file.
    Masters listedMasters() override;
    // The videos as the scan found them (or as read), without reading a file.
    Videos listedVideos() override;
    std::shared_ptr<MasterDefinition> master(const std::string& uuid) override;
    std::optional<std::vector<std::string>> masterRootFolderPaths() override;
    // The sizes of the master files found by the scan (all referenced), without reading the masters.
    FilesSize masterFilesSize() override;
    // Paths of the masters lying in the folder or below it (whole path components compared).
    std::vector<std::string> masterPaths(const std::string& folderPath) override;
    // The folders holding masters, first occurrence kept, in map order.
    std::vector<std::string> masterFolders() const;

    Versions versions(const CancellationRef& cancellation) override;
    std::optional<Versions> versions(const MasterDefinition& master) override;
    std::shared_ptr<VersionDefinition> version(const std::string& uuid) override;
    std::set<std::string> versionIds() const { return versionsByUuid.keys(); }

    // MARK: Videos
    Videos videos(const CancellationRef& cancellation) override;
    std::optional<std::vector<std::string>> videoRootFolderPaths() override;
    std::vector<std::string> videoPaths(const std::string& folderPath) override;
    std::shared_ptr<VideoMasterDefinition> video(const std::string& uuid);
    std::set<std::string> videoIds() const { return videoMastersByUuid.keys(); }
    VideoVersions videoVersions(const CancellationRef& cancellation) override;
    std::optional<VideoVersions> videoVersions(const VideoMasterDefinition& video) override;
    // Makes the next video query read the videos again.
    void invalidateVideoMasters() {
        _videoMasterFullyLoaded = false;
        _readVideos.clear();
    }

    // MARK: Folders
    std::vector<std::string> folderIds() override;
    std::shared_ptr<OrganizationFolder> folder(const std::string& folderId) override;

    bool masterFullyLoaded() const { return _masterFullyLoaded; }

protected:
    FSCatalogHelper(Root root, CatalogHelperConfiguration configuration);

    // Walks the root once; `file` and `folder` (optional) see every reported item, `otherFile` every
    // reported file that is no media file. Fills the two hierarchy sets and the size of the media files,
    // and starts the read issues again with what the walk passed over.
    void scanHierarchy(
        const std::function<void(const std::string&, const meta_utilities::FileAttributes&)>& file,
        const std::function<void(const std::string&, const meta_utilities::FileAttributes&)>& folder,
        const std::function<void(const std::string&)>& otherFile = {});
    // Reads the masters not read yet (those accepted by the filter), reporting each to the target; a
    // master whose file cannot be reached stays unread. False when the cancellation stopped the read.
    bool loadMasters(const std::function<bool(const std::string&)>& accepts,
                     const CancellationRef& cancellation);
    // Reads the videos not read yet; a video whose file cannot be reached stays unread.
    void loadVideos();

    // The progress of one pass told to its observers: the pass's progress object and how far it was
    // when they last heard.
    class PassProgress {
    public:
        PassProgress(const FSCatalogHelper& reader, ProgressScope scope, std::size_t total);
        // Another item of the pass is done.
        void step();
        // The pass is over (its last item done, or stopped): observers hear of where it got to.
        void finish();

    private:
        void tell();
        const FSCatalogHelper& _reader;
        ProgressScope _scope;
        std::shared_ptr<Progress> _progress;
        std::int64_t _told = 0;
    };

    // The kinds a file name's extension tells, as the extension tables answer them.
    struct FileKind {
        ImageType image = ImageType::Unknown;
        VideoType video = VideoType::Unknown;
        // A raw extension ("dng" among them).
        bool raw = false;
        bool isMedia() const { return image != ImageType::Unknown || video != VideoType::Unknown; }
    };
    // The kind of the path's extension. A tree holds few extensions, each spelled a few ways, so the
    // answers are kept per spelling: asking the tables costs a lower-casing and a dozen look-ups.
    FileKind fileKind(const std::string& path);

    std::filesystem::path _url;
    CatalogVolume _volume;
    bool _skipReadRAWDataFromDisk = false;
    bool _skipReadMetadataFromDisk = false;
    // No option sets it: the folder readers read whole files.
    bool _restrictMetadataReadToGeometry = false;
    bool _masterFullyLoaded = false;
    bool _videoMasterFullyLoaded = false;
    std::shared_ptr<MasterTrigger> _target;
    CatalogHelperConfiguration _configuration;
    std::set<std::string> _filesUrls;
    std::set<std::string> _foldersUrls;
    std::uint64_t _filesSize = 0;
    std::vector<CatalogReadIssue> _readIssues;
    // Per position of mastersByUuid: whether the master's file properties were read (a query limited
    // to some masters reads only those).
    std::vector<bool> _readMasters;
    // The same per position of videoMastersByUuid.
    std::vector<bool> _readVideos;
    // fileKind's answers by extension spelling.
    std::vector<std::pair<std::string, FileKind>> _kindsByExtension;

    // The progress observers, shared with the tokens handed out, which remove theirs when cancelled.
    struct ProgressObservers {
        std::mutex mutex;
        ProgressObserverBlocks blocks; // guarded by mutex
        std::uint64_t nextIdentifier = 0;
    };
    std::shared_ptr<ProgressObservers> _progressObservers = std::make_shared<ProgressObservers>();

    FSOrderedMap<std::shared_ptr<FSMasterDefinition>> mastersByUuid;
    FSOrderedMap<std::shared_ptr<FSVersionDefinition>> versionsByUuid;
    FSOrderedMap<std::shared_ptr<FSOrganizationFolder>> foldersByUuid;
    FSOrderedMap<std::shared_ptr<FSVideoMasterDefinition>> videoMastersByUuid;
    FSOrderedMap<std::shared_ptr<FSVideoVersionDefinition>> videoVersionsByUuid;
};

// Whether a path names an image or video kind the folder readers take, by its extension.
bool isFSMediaFile(const std::string& path);

} // namespace quor
