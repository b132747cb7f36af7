#pragma once

// What a catalog is to the rest of the system: the reader interface `CatalogHelper`, and the
// capability interfaces a reader adds when its catalog has such objects (HasMasters, HasVersions,
// HasVideos, HasVideoVersions, HasAlbums, HasProjects, HasOrganizationFolders, HasImportSessions,
// HasStacks, HasKeywords; the previews and faces capabilities are in CatalogPreviews.h and
// CatalogFaces.h). A caller asks for a
// capability with std::dynamic_pointer_cast<HasVersions>(reader). Capabilities derive virtually from
// CatalogHelper, so a reader implementing several has one CatalogHelper.
//
// Readers are always owned by std::shared_ptr (the factory and each reader's factory function make
// them so): the reactive reads and the prepare phase keep only weak references to them.
//
// The non-virtual members of the capabilities are derived queries, written once on top of the
// capability's requirements; a reader has a query exactly when it has the capability. A reader that
// overrides one overload of `masters`, `versions`, … brings the others back with a using-declaration.

#include "catalog-library/Catalogs/Model/CatalogCounts.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogHelperConfiguration.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "catalog-library/Catalogs/Model/KeywordManager.h"
#include "core/Cancellation/HasCancellation.h"
#include "core/Reactive/Observable.h"
#include "core/Types/CountOnDate.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quor {

struct CatalogInfo;
class CatalogSignature;
class VolumeProvider;
class ConversionCoordinator;

using CancellationRef = std::shared_ptr<HasCancellation>;

class CatalogHelper {
public:
    virtual ~CatalogHelper() = default;

    // Opens the catalog. Throws CatalogError when it cannot.
    virtual bool Load(CatalogLoadingHint hint = CatalogLoadingHint::standard) = 0;
    virtual CatalogInfo getInfo() = 0;
    // The digest signature of the catalog's current state; null when the reader cannot summarise it.
    // Called also from the file-event queue while the catalog is watched, so a reader that builds it
    // lazily guards it.
    virtual std::shared_ptr<const CatalogSignature> signature() = 0;
    virtual CatalogType getCatalogType() const = 0;
    // The catalog's display name.
    virtual std::string getCatalogName() const = 0;
    virtual std::filesystem::path catalogURL() const = 0;
    virtual const CatalogHelperConfiguration& configuration() const = 0;
    // Closes the catalog and deletes temporary copies; readers also do it when destroyed.
    virtual void unLoad() {}

    // Load(), unless this reader already loaded: the first load that succeeds is remembered, so that
    // the steps of a conversion that each need the catalog open (the screen's summary, the checks
    // before a run, the run's start, the coordinator's preparation) open it once. A load that answers
    // false or throws is not remembered, and the next call tries again. Callers wait for a load under
    // way. Picking a catalog again makes a new reader, which loads afresh.
    bool loadOnce(CatalogLoadingHint hint = CatalogLoadingHint::standard);
    // Load() even when this reader loaded before (the catalog picked again), remembered as by
    // loadOnce().
    bool reload(CatalogLoadingHint hint = CatalogLoadingHint::standard);
    // unLoad(); the next loadOnce() loads again.
    void unLoadAndForget();

private:
    std::mutex _loadMutex;
    bool _isLoaded = false;
};

// Told about each master while a reader reads, on the reading threads (several at once): thread-safe.
class MasterTrigger {
public:
    virtual ~MasterTrigger() = default;
    // A master read, with the fraction of the masters read so far.
    virtual void trigger(const std::shared_ptr<MasterDefinition>& object, double progress) = 0;
    virtual void trigger(const CatalogReadError& error) = 0;
};

// A reader that tells one target about the masters it reads.
class CatalogHelperWithCombine : public virtual CatalogHelper {
public:
    // Replaces an earlier target.
    virtual void setTarget(std::shared_ptr<MasterTrigger> target) = 0;
    virtual void clearTarget() = 0;
};

// A reader whose options may be added or removed after creation.
class ConfigurableCatalogHelper : public virtual CatalogHelper {
public:
    virtual void addConfigurationOption(CatalogHelperConfigurationOption option) = 0;
    virtual void removeConfigurationOption(CatalogHelperConfigurationOption option) = 0;
};

// A reader whose catalog is an SQLite database.
class DatabaseCatalogHelper : public virtual CatalogHelperWithCombine {
public:
    virtual std::optional<std::filesystem::path> mainDatabaseUrl() const = 0;
    // True when the catalog is a directory package.
    virtual bool catalogIsAPackage() const = 0;
};

// Bytes of referenced files (the catalog points to them in place), bytes of managed files (inside
// the catalog's own storage), and a flag.
struct FilesSize {
    std::int64_t referencedBytes = 0;
    std::int64_t managedBytes = 0;
    bool flag = false;
    bool operator==(const FilesSize&) const = default;
};

// Whether `path` is `folder` or lies below it, compared as texts component by component ("/a/bc" is
// not inside "/a/b").
bool isPathInsideFolder(const std::string& path, const std::string& folder);

// Answers whether the volume holding a path is mounted; nothing when the volume cannot be told.
using VolumeOnlineQuery = std::function<std::optional<bool>(const std::filesystem::path&)>;

class HasMasters : public virtual CatalogHelper {
public:
    using Masters = std::vector<std::shared_ptr<MasterDefinition>>;

    // The identifiers of the catalog's present masters.
    virtual std::set<std::string> masterIds() = 0;
    // All masters in the reader's order; a reader honouring `cancellation` may stop early.
    virtual Masters masters(const CancellationRef& cancellation) = 0;
    // The masters with those identifiers (all when absent). The default ignores the restriction.
    virtual Masters masters(const CancellationRef& cancellation,
                            const std::optional<std::set<std::string>>& restrictedTo);
    virtual std::shared_ptr<MasterDefinition> master(const std::string& uuid) = 0;
    // The masters for what the catalog itself says of them (their paths, whether each is a
    // reference), in the reader's order: a reader that reads each master's file to answer masters()
    // (the folder readers) lists them without reading a file. The default is masters().
    virtual Masters listedMasters() { return masters(CancellationRef()); }
    // Absolute paths of the catalog's master root folders; nothing when the reader does not know them.
    virtual std::optional<std::vector<std::string>> masterRootFolderPaths() { return std::nullopt; }
    // The paths of the master files inside the folder (at any depth), in the reader's order. The
    // default reads every master; a reader that knows its folders answers faster.
    virtual std::vector<std::string> masterPaths(const std::string& folderPath);

    // The master root folders that cannot be reached, in the reader's order: a missing folder or a
    // path naming something else than a folder. With `checkingVolumes`, a missing folder whose volume
    // is known and offline is left out (the volume check reports it); a folder whose volume cannot be
    // told is reported. A path stored in a Mac's "/Volumes/<name>/…" form is looked for where that
    // volume is mounted here. An empty `volumeIsOnline` asks the volume of the path
    // (CatalogVolume::make with allowOffline) on this machine.
    std::vector<std::string> offlineMasterRootFolders(bool checkingVolumes,
                                                      const VolumeOnlineQuery& volumeIsOnline = {});
    // The same with the volumes of `provider`.
    std::vector<std::string> offlineMasterRootFolders(bool checkingVolumes, const VolumeProvider& provider);

    // Bytes of the referenced master files and of those inside the catalog, and whether the figures
    // are estimates. The default reads each master file's size on disk (a missing file counts 0).
    virtual FilesSize masterFilesSize();

    // The masters whose file name equals `name`; with `ignoringExtension` both lose their last
    // extension first. Masters without a file name are skipped.
    Masters mastersNamed(const std::string& name, bool ignoringExtension);
};

class HasVersions : public virtual HasMasters {
public:
    using Versions = std::vector<std::shared_ptr<VersionDefinition>>;

    virtual Versions versions(const CancellationRef& cancellation) = 0;
    // The versions of one master; nothing when the reader has none for it.
    virtual std::optional<Versions> versions(const MasterDefinition& master) = 0;
    virtual std::shared_ptr<VersionDefinition> version(const std::string& uuid) = 0;

    // Nothing without a version list; else the versions named `name`.
    std::optional<Versions> versionsNamed(const MasterDefinition& master, const std::string& name);
    // Nothing when no master matches; else the matching versions of each matching master.
    std::optional<Versions> versionsOfMastersNamed(const std::string& masterName, bool ignoringExtension,
                                                   const std::string& versionName);
    // The first version flagged as master version.
    std::shared_ptr<VersionDefinition> masterVersion(const MasterDefinition& master);
    std::set<std::string> masterVersionUuids();
    std::optional<std::vector<std::string>> versionUuids(const MasterDefinition& master);
    // Versions without adjustment stack, or whose stack has no adjustment at all.
    Versions uneditedVersions(const MasterDefinition& master);
    // Versions without adjustment stack, or whose stack has no active geometry adjustment.
    Versions versionsWithoutGeometryAdjustments(const MasterDefinition& master);
    // Versions naming at least one preview path.
    Versions versionsWithPreview(const MasterDefinition& master);
    // The versions of a stack in stack order; identifiers that resolve to nothing are skipped.
    Versions versionsInStack(const StackDefinition& stack);
};

class HasVideos : public virtual CatalogHelper {
public:
    using Videos = std::vector<std::shared_ptr<VideoMasterDefinition>>;

    virtual Videos videos(const CancellationRef& cancellation) = 0;
    // The videos for what the catalog itself says of them (their paths, whether each is a reference),
    // in the reader's order, as listedMasters() lists masters. The default is videos().
    virtual Videos listedVideos() { return videos(CancellationRef()); }
    // Absolute paths of the catalog's video root folders; nothing when the reader does not know them.
    virtual std::optional<std::vector<std::string>> videoRootFolderPaths() { return std::nullopt; }
    // The paths of the video files inside the folder (at any depth), in the reader's order. The
    // default reads every video.
    virtual std::vector<std::string> videoPaths(const std::string& folderPath);

    // Sum of fileSize of referenced videos, sum of the others, flag false.
    FilesSize videoFilesSize();
    Videos videosNamed(const std::string& name);
    // Videos whose file name (last component of videoPath) equals `fileName`.
    Videos videosWithFileNamed(const std::string& fileName, bool ignoringExtension);
};

// A reader that knows how many photos its catalog holds per day.
class HasTimeline : public virtual CatalogHelper {
public:
    virtual std::vector<CountOnDate> getPhotoDates() const = 0;
};

class HasVideoVersions : public virtual CatalogHelper {
public:
    using VideoVersions = std::vector<std::shared_ptr<VideoVersionDefinition>>;

    virtual VideoVersions videoVersions(const CancellationRef& cancellation) = 0;
    virtual std::optional<VideoVersions> videoVersions(const VideoMasterDefinition& video) = 0;

    std::shared_ptr<VideoVersionDefinition> masterVideoVersion(const VideoMasterDefinition& video);
};

class HasAlbums : public virtual CatalogHelper {
public:
    using Albums = std::vector<std::shared_ptr<AlbumDefinition>>;

    virtual std::set<std::string> albumIds() = 0;
    virtual Albums albums() = 0;
    // True without parent, false with one, nothing when no album has that identifier.
    virtual std::optional<bool> isRootAlbum(const std::string& albumId) = 0;
    virtual std::shared_ptr<AlbumDefinition> album(const std::string& albumId) = 0;

    std::set<std::string> rootAlbumIds();
    Albums albumsNamed(const std::string& name);
};

class HasProjects : public virtual CatalogHelper {
public:
    using Projects = std::vector<std::shared_ptr<ProjectDefinition>>;

    virtual Projects projects() = 0;
    // The album that stands for the project; none by default.
    virtual std::shared_ptr<AlbumDefinition> projectAlbum(const std::string& /*projectId*/) {
        return nullptr;
    }

    Projects projectsNamed(const std::string& name);
};

class HasOrganizationFolders : public virtual CatalogHelper {
public:
    using Folders = std::vector<std::shared_ptr<OrganizationFolder>>;

    virtual std::vector<std::string> folderIds() = 0;
    virtual std::shared_ptr<OrganizationFolder> folder(const std::string& folderId) = 0;

    Folders organizationFoldersNamed(const std::string& name);
    Folders allOrganizationFolders();
};

// A batch of masters imported together.
class ImportSessionDefinition : public virtual CatalogObject {
public:
    virtual std::optional<Date> importDate() const { return std::nullopt; }
};

class HasImportSessions : public virtual CatalogHelper {
public:
    using ImportSessions = std::vector<std::shared_ptr<ImportSessionDefinition>>;

    virtual ImportSessions importSessions() = 0;
    // The masters imported in the session; without a session, the reader's masters that belong to
    // no session.
    virtual HasMasters::Masters mastersInImportSession(const ImportSessionDefinition* session) = 0;
};

class HasStacks : public virtual CatalogHelper {
public:
    using Stacks = std::vector<std::shared_ptr<StackDefinition>>;

    virtual Stacks stacks() = 0;
};

class HasKeywords : public virtual CatalogHelper {
public:
    // The catalog's keywords; never null.
    virtual std::shared_ptr<KeywordManager> keywordManager() = 0;
    // The keywords of a master or version; nothing when the reader cannot tell.
    virtual std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition& photo) = 0;
};

// A reader whose catalog tags videos as well: the keywords of one video version, from the same
// keyword manager as the photos' (a keyword only a video holds is in its tree too).
class HasVideoKeywords : public virtual CatalogHelper {
public:
    // The keywords of a video version; nothing when the reader cannot tell.
    virtual std::optional<std::vector<CatalogKeyword>> videoKeywords(const VideoVersionDefinition& video) = 0;
};

} // namespace quor
