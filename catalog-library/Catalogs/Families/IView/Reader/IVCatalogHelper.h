#pragma once

// The reader of iView MediaPro catalogs (".ivc") and, as MediaProCatalogHelper, of Phase One MediaPro
// catalogs (".mpcatalog"): one file the iView parser reads completely. The reader has no database:
// Load() runs the parser, keeps the reported fields its answers need (the known fields) in a table of
// parsed entities (IVParsedEntities), then walks the table once for what the summary and the answers
// need without building any entity (counts by kind, folders and root folders, file sizes, the
// capture-date timeline and range, the sets and the keyword hierarchy). The first master or video
// listing parses the file again, still open since the load, into the whole table; masters, their one
// version each, videos and video versions are built from it when first asked for, and kept. (Reports
// of another source than the file, as tests script them, all go into the load's table.)
//
// Paths. A catalog names each file by a path that starts with its volume's name; the reader gives it
// the Mac form "/Volumes/<path>" (a path whose first component is "Volumes" keeps it), after dropping
// ".", ".." and empty components, so that no stored name reaches above its volume. A master or video
// whose volume is mounted here gets the path where this machine reads it (PathMapping); one on a volume
// that is not mounted keeps the Mac form, which lies offline. Files are read only when regular.
//
// Identifiers are derived, never stored: the catalog uuid from the catalog's path, an item's uuid from
// the catalog uuid and the item id, a set's from the catalog uuid and the set's path; a master's one
// version is the lower-case hexadecimal MD5 of the master's uuid, and a video version is keyed by the
// MD5 of its video's uuid.
//
// A parse that ends early (a trailer that does not match, a damaged block) keeps what it reported:
// readWarning() and one read issue (which the conversion report lists) say how many items were read. A file
// the parser cannot open at all makes Load() throw cannotLoad naming it.
//
// Threads: Load() runs the parse on the calling thread, one load at a time. The whole table and the
// master, video, version and video-version tables are each built once under their own lock, so they
// may be asked for from several threads at once.

#include "catalog-library/Catalogs/Families/IView/Reader/IVCatalogSet.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVParsedEntities.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVVersionDefinition.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVVideoDefinitions.h"
#include "catalog-library/Catalogs/Model/CatalogFaces.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/Model/CatalogReadIssues.h"
#include "catalog-library/Catalogs/Model/MasterRootFolder.h"
#include "iview-parser/IVParser.h"
#include "platform/Volumes/VolumeProvider.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace quor {

// Where the field reports of one load come from: the catalog parser, or a script in tests.
class IVFieldSink {
public:
    virtual ~IVFieldSink() = default;
    // One field of one item, in file order; `type` is the report's type code, the value lives only
    // during the call.
    virtual void parsedElement(std::uint32_t uid, std::string_view name, std::uint8_t type,
                               const IVValue& value) = 0;
    // The table the sink files every report in unchanged, if that is all it does: the catalog parser
    // then adds to it directly, sparing a call per field.
    virtual IVParsedEntities* table() { return nullptr; }
};
class IVFieldSource {
public:
    virtual ~IVFieldSource() = default;
    // Reports every field to the sink; the statuses and the header's file count say how far it came.
    virtual IVParseResult parse(IVFieldSink& sink) = 0;
    // Whether a later parseAgain() reads the same catalog again. The reader's load then keeps only the
    // fields its answers need and files the others when a listing first asks for them, the way the
    // database readers read their rows when asked.
    virtual bool repeatable() const { return false; }
    // The catalog's reports once more, without logging again what the first parse logged.
    virtual IVParseResult parseAgain(IVFieldSink& sink) { return parse(sink); }
};
using IVParserFactory = std::function<std::unique_ptr<IVFieldSource>(const std::filesystem::path& catalog)>;
// The catalog parser over the file, which it keeps open for a later parse (repeatable once opened).
IVParserFactory ivCatalogParserFactory();

// EXIF date texts ("yyyy:MM:dd HH:mm:ss", local time) as the shared EXIF formatter reads them, each
// hour read once.
class IVExifDateCache {
public:
    std::optional<Date> read(std::string_view text);

private:
    std::unordered_map<std::string, std::optional<Date>> _hours;
    // The hour read last: a catalog's items mostly come in the order they were taken.
    std::string _lastHour;
    std::optional<Date> _lastHourDate;
    // The text in the exact form read last and its date: the items of a burst share their second.
    std::string _lastText;
    std::optional<Date> _lastTextDate;
};

class IVCatalogHelper : public virtual HasVersions,
                        public virtual HasVideoVersions,
                        public virtual HasVideos,
                        public virtual HasAlbums,
                        public virtual HasOrganizationFolders,
                        public virtual HasKeywords,
                        public virtual HasFaces,
                        public virtual HasTimeline,
                        public virtual HasReadIssues,
                        public virtual CatalogHelperWithCombine {
public:
    // A reader of the catalog file at `path`; cannotLoad when nothing is there, it is a folder, or it
    // lies on no volume this machine can tell.
    static Expected<std::shared_ptr<IVCatalogHelper>, CatalogError>
    make(const std::filesystem::path& path, const CatalogHelperConfiguration& configuration);
    [[nodiscard]] static CatalogReaderMaker maker();

    IVCatalogHelper(std::filesystem::path url, CatalogVolume volume,
                    CatalogHelperConfiguration configuration);
    ~IVCatalogHelper() override;

    // --- CatalogHelper
    // Reads the catalog the first time; a later call changes nothing, even when the file changed.
    bool Load(CatalogLoadingHint hint = CatalogLoadingHint::standard) override;
    // The same with the reports of another source (tests replay scripted reports).
    bool Load(CatalogLoadingHint hint, const IVParserFactory& parserFactory);
    // The summary of the first load; an empty one of the reader's kind before it.
    CatalogInfo getInfo() override;
    // Null before the first load.
    std::shared_ptr<const CatalogSignature> signature() override;
    CatalogType getCatalogType() const override { return catalogType(); }
    std::string getCatalogName() const override;
    std::filesystem::path catalogURL() const override { return _url; }
    const CatalogHelperConfiguration& configuration() const override { return _configuration; }

    // Where this reader's files are looked for (PathMapping); the machine's volumes by default. Set it
    // before loading.
    void setVolumeProvider(const VolumeProvider& provider) { _volumeProvider = &provider; }
    // The parser of later loads (the catalog parser by default).
    void setParserFactory(IVParserFactory factory) { _parserFactory = std::move(factory); }

    // The catalog's identity, seed of every identifier made afterwards; replacing it changes neither
    // the summary nor the sets already made.
    std::string catalogUUID() const;
    void setCatalogUUID(std::string uuid);
    // An item's uuid.
    std::string uuid(std::uint32_t iviewID) const;
    // The lower-case hexadecimal MD5 of an object's uuid: the uuid of a master's version, the key of a
    // video's version.
    static std::string uuidHash(const CatalogObject& object);

    // --- CatalogHelperWithCombine
    void setTarget(std::shared_ptr<MasterTrigger> target) override;
    void clearTarget() override;

    // --- HasTimeline: one count per capture instant.
    std::vector<CountOnDate> getPhotoDates() const override;

    // --- HasReadIssues
    std::vector<CatalogReadIssue> readIssues() const override;
    // What the first load could not read ("… 499 of 1000 items read"); none when it read everything.
    std::optional<std::string> readWarning() const;

    // --- HasMasters
    std::set<std::string> masterIds() override;
    Masters masters(const CancellationRef& cancellation) override;
    using HasMasters::masters;
    std::shared_ptr<MasterDefinition> master(const std::string& uuid) override;
    std::optional<std::vector<std::string>> masterRootFolderPaths() override;
    FilesSize masterFilesSize() override;
    // The folders holding photos, in text order; those beginning with the text `root`.
    std::vector<std::string> masterFolders() const;
    std::vector<std::string> masterFolderPaths(const std::string& root) const;
    const std::vector<MasterRootFolder>& masterRootFolders() const { return _masterRootFolders; }
    // The root folder holding a path (by whole components); none when no root holds it.
    std::optional<std::string> masterRootFolder(const std::string& masterPath) const;

    // --- HasVersions
    Versions versions(const CancellationRef& cancellation) override;
    std::optional<Versions> versions(const MasterDefinition& master) override;
    using HasVersions::versions;
    std::shared_ptr<VersionDefinition> version(const std::string& uuid) override;
    // The versions' uuids, building the table first.
    std::set<std::string> versionIds();
    // Whether the version table holds the uuid (building it first).
    bool hasVersion(const std::string& uuid);
    // A master's version, made and kept when the table lacks it; none for a master of another reader.
    std::shared_ptr<VersionDefinition> incrementalVersion(const MasterDefinition& master);
    std::int64_t incrementalMasterCount() const;

    // --- HasVideos
    Videos videos(const CancellationRef& cancellation) override;
    std::optional<std::vector<std::string>> videoRootFolderPaths() override;
    std::set<std::string> videoIds();
    std::shared_ptr<VideoMasterDefinition> video(const std::string& uuid);
    std::vector<std::string> videoFolders() const;
    std::vector<std::string> videoFolderPaths(const std::string& root) const;
    const std::vector<MasterRootFolder>& videoRootFolders() const { return _videoRootFolders; }
    std::optional<std::string> videoRootFolder(const std::string& videoPath) const;

    // --- HasVideoVersions
    VideoVersions videoVersions(const CancellationRef& cancellation) override;
    std::optional<VideoVersions> videoVersions(const VideoMasterDefinition& video) override;
    std::set<std::string> videoVersionIds();
    // The video version under its key (the MD5 of its video's uuid).
    std::shared_ptr<VideoVersionDefinition> videoVersion(const std::string& key);

    // --- HasAlbums and HasOrganizationFolders: every set is both, identified by its uuid.
    std::set<std::string> albumIds() override;
    Albums albums() override;
    std::optional<bool> isRootAlbum(const std::string& albumId) override;
    std::shared_ptr<AlbumDefinition> album(const std::string& albumId) override;
    std::vector<std::string> folderIds() override;
    std::shared_ptr<OrganizationFolder> folder(const std::string& folderId) override;
    // The sets by path ("Trips/2004"), as the entity pass made them.
    const std::map<std::string, std::shared_ptr<IVCatalogSet>>& sets() const { return _albums; }

    // --- HasKeywords
    std::shared_ptr<KeywordManager> keywordManager() override { return _kwm; }
    // The keywords, events, people and user-field values of a master or version, in that order;
    // none for an entity of another reader.
    std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition& photo) override;

    // --- HasFaces: the catalog holds no faces (the defaults answer nothing).

    // The table of parsed entities, whole: a load from a repeatable source kept only the known fields,
    // and the first call files the others (as the master and video listings do). Null before the first
    // load.
    const IVParsedEntities* parsedEntities() const { return wholeTable(); }
    // The bytes held by the first load's table (the known fields only, when the whole table is filed
    // later), for the benchmark's figure per item; and the part of them mapped apart from the heap.
    std::size_t loadHeldBytes() const;
    std::size_t loadMappedBytes() const;
    // The user-field definitions used (the first sixteen of the catalog's).
    const std::vector<std::string>& customFields() const { return _customFields; }
    const std::map<std::string, std::set<std::string>>& customFieldValues() const {
        return _customFieldValues;
    }
    // How the entity pass counted the items.
    std::int64_t otherAssetCount() const { return _otherAssetCount; }

    // The path of a catalog path text where this machine reads it (see the top of this file); none
    // for a path with no component.
    std::optional<std::string> filePath(std::string_view catalogPath) const;

protected:
    virtual CatalogType catalogType() const { return CatalogType::iViewMedia; }

private:
    void processEntities();
    // The names the pass gathers, looked up by view before one is copied.
    using NameSet = std::set<std::string, std::less<>>;
    // What the pass remembers from one item to the next (IVCatalogHelperEntities.cpp).
    struct EntityPass;
    void processEntity(std::size_t item, EntityPass& pass);
    void createSets(const std::vector<std::string>& paths);
    void addVersion(const std::string& versionUuid, const std::vector<std::string>& setPaths);
    void buildSummary(const IVParseResult& result);
    void addKeyword(const CatalogKeyword& keyword);
    std::shared_ptr<IVCatalogSet> setWithUuid(const std::string& uuid) const;
    std::shared_ptr<MasterTrigger> target() const;
    // The whole table, filed once from the load's source when the load kept only the known fields;
    // null before the first load.
    const IVParsedEntities* wholeTable() const;
    // The masters and videos, built once under their locks.
    void buildMasters();
    void buildVideos();
    // The version tables, built once.
    bool buildVersions(const CancellationRef& cancellation);
    bool buildVideoVersions(const CancellationRef& cancellation);
    bool isVideoPath(const std::string& path) const;
    // The uuids of the items whose path is of a kind, without building any entity.
    std::set<std::string> itemUuids(bool (IVCatalogHelper::*kind)(const std::string&) const) const;
    bool isMasterPath(const std::string& path) const;

    std::filesystem::path _url;
    CatalogVolume _volume;
    CatalogHelperConfiguration _configuration;
    bool _skipReadRAWDataFromDisk = false;
    bool _skipReadMetadataFromDisk = false;
    bool _restrictMetadataReadForGeometry = false;
    const VolumeProvider* _volumeProvider = &VolumeProvider::system();
    IVParserFactory _parserFactory;

    mutable std::mutex _loadMutex;
    // The load's table (the known fields only, when its source can report them again), which the entity
    // pass and the summary read.
    std::unique_ptr<IVParsedEntities> _parsedEntities;
    // The whole table and the source it is filed from, until then.
    mutable std::mutex _wholeTableMutex;
    mutable std::unique_ptr<IVParsedEntities> _wholeTable;
    mutable std::unique_ptr<IVFieldSource> _wholeSource;
    std::uint64_t _catalogSize = 0;
    std::optional<CatalogInfo> _info;
    std::shared_ptr<const CatalogSignature> _signature;
    std::vector<CatalogReadIssue> _readIssues;
    std::optional<std::string> _readWarning;

    mutable std::mutex _identityMutex;
    std::string _catalogUUID;

    mutable std::mutex _targetMutex;
    std::shared_ptr<MasterTrigger> _target;

    // Filled by the entity pass.
    std::int64_t _supportedVideoCount = 0;
    std::int64_t _rawMasterCount = 0;
    std::int64_t _jpegMasterCount = 0;
    std::int64_t _otherMasterCount = 0;
    std::int64_t _otherAssetCount = 0;
    std::map<std::string, std::shared_ptr<IVCatalogSet>> _albums;
    std::unordered_map<std::string, std::shared_ptr<IVCatalogSet>> _albumsByUuid;
    std::map<Date, std::int64_t> _timeline;
    std::optional<Date> _startDate;
    std::optional<Date> _endDate;
    std::uint64_t _masterFilesSize = 0;
    std::uint64_t _videoFilesSize = 0;
    std::set<std::string> _masterFolders;
    std::vector<MasterRootFolder> _masterRootFolders;
    std::set<std::string> _videoFolders;
    // The folders the entity pass added last, in the two sets.
    const std::string* _lastMasterFolder = nullptr;
    const std::string* _lastVideoFolder = nullptr;
    std::vector<MasterRootFolder> _videoRootFolders;
    std::shared_ptr<KeywordManager> _kwm = std::make_shared<KeywordManager>();
    std::vector<std::string> _customFields;
    std::vector<std::string> _customFieldKeys;
    std::map<std::string, std::set<std::string>> _customFieldValues;
    IVExifDateCache _exifDates;
    // Where each Mac volume named by the catalog is mounted here (none: not mounted), asked once.
    mutable std::mutex _mountMutex;
    mutable std::map<std::string, std::optional<std::filesystem::path>, std::less<>> _mountPoints;
    std::shared_ptr<const VolumeProvider> _mounts;

    // The entity tables: unset until first built, then fixed.
    mutable std::mutex _masterMutex;
    std::optional<std::vector<std::shared_ptr<IVMasterDefinition>>> _masterList;
    std::unordered_map<std::string, std::shared_ptr<IVMasterDefinition>> _masters;
    mutable std::mutex _videoMutex;
    std::optional<std::vector<std::shared_ptr<IVVideoMasterDefinition>>> _videoList;
    std::unordered_map<std::string, std::shared_ptr<IVVideoMasterDefinition>> _videos;
    mutable std::shared_mutex _versionMutex;
    std::optional<std::vector<std::shared_ptr<IVVersionDefinition>>> _versionList;
    std::unordered_map<std::string, std::shared_ptr<IVVersionDefinition>> _versions;
    mutable std::shared_mutex _videoVersionMutex;
    std::optional<std::vector<std::shared_ptr<IVVideoVersionDefinition>>> _videoVersionList;
    std::unordered_map<std::string, std::shared_ptr<IVVideoVersionDefinition>> _videoVersions;
};

// The Phase One MediaPro reader: the iView reader under its own kind. Its summary and signature still
// name iView: stored summaries and digests were made that way.
class MediaProCatalogHelper final : public IVCatalogHelper {
public:
    using IVCatalogHelper::IVCatalogHelper;
    static Expected<std::shared_ptr<MediaProCatalogHelper>, CatalogError>
    make(const std::filesystem::path& path, const CatalogHelperConfiguration& configuration);
    [[nodiscard]] static CatalogReaderMaker maker();

protected:
    CatalogType catalogType() const override { return CatalogType::MediaPro; }
};

} // namespace quor
