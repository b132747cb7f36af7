#pragma once

// Test doubles of the catalog model, reused by the tests of every reader and writer: in-memory
// entities, fake readers with chosen capabilities, a fake conversion coordinator, and the capture
// of the catalog library's log lines.

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "core/Base/Logger.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor::testing {

struct FakeMaster : public virtual MasterDefinition {
    std::string _uuid;
    std::optional<std::string> _fileName;
    std::optional<std::string> _masterPath;
    std::optional<std::string> _originalFileName;
    std::optional<std::int64_t> _rotation;
    bool _isTrulyRaw = false;

    explicit FakeMaster(std::string uuid, std::optional<std::string> fileName = std::nullopt)
        : _uuid(std::move(uuid)), _fileName(std::move(fileName)) {}
    std::string uuid() const override { return _uuid; }
    std::optional<std::string> fileName() const override { return _fileName; }
    std::optional<std::string> masterPath() const override { return _masterPath; }
    std::optional<std::string> originalFileName() const override { return _originalFileName; }
    std::optional<std::int64_t> rotation() const override { return _rotation; }
    bool isTrulyRaw() const override { return _isTrulyRaw; }
};

struct FakeAdjustmentStack : public ImageAdjustmentStack {
    bool any = false;
    bool geometry = false;
    bool hasAnyAdjustment() const override { return any; }
    bool hasActiveGeometryAdjustments() const override { return geometry; }
};

struct FakeVersion : public VersionDefinition {
    std::string _uuid;
    std::string _masterUuid;
    bool _isMasterVersion = false;
    std::optional<std::string> _versionName;
    std::optional<std::string> _previewPath;
    std::optional<std::string> _thumbnailPath;
    std::shared_ptr<const ImageAdjustmentStack> _adjustments;
    std::optional<std::int64_t> _rotation;
    std::optional<double> _pixelWidth;
    std::optional<double> _pixelHeight;

    FakeVersion(std::string uuid, std::string masterUuid, bool isMasterVersion = false)
        : _uuid(std::move(uuid)), _masterUuid(std::move(masterUuid)), _isMasterVersion(isMasterVersion) {}
    std::string uuid() const override { return _uuid; }
    std::optional<std::string> masterUuid() const override { return _masterUuid; }
    std::optional<std::string> masterPath() const override { return std::nullopt; }
    bool isMasterVersion() const override { return _isMasterVersion; }
    std::optional<std::string> versionName() const override { return _versionName; }
    std::shared_ptr<const ImageAdjustmentStack> adjustments() const override { return _adjustments; }
    std::optional<std::string> previewPath() const override { return _previewPath; }
    std::optional<std::string> thumbnailPath() const override { return _thumbnailPath; }
    std::optional<std::int64_t> rotation() const override { return _rotation; }
    std::optional<double> pixelWidth() const override { return _pixelWidth; }
    std::optional<double> pixelHeight() const override { return _pixelHeight; }
};

struct FakeVideo : public VideoMasterDefinition {
    std::string _uuid;
    std::optional<std::string> _name;
    std::optional<std::string> _videoPath;
    std::optional<std::int64_t> _fileSize;
    bool _fileIsReference = false;

    explicit FakeVideo(std::string uuid) : _uuid(std::move(uuid)) {}
    std::string uuid() const override { return _uuid; }
    std::optional<std::string> fileName() const override;
    bool fileIsReference() const override { return _fileIsReference; }
    std::optional<std::int64_t> fileSize() const override { return _fileSize; }
    std::optional<std::string> name() const override { return _name; }
    std::optional<std::string> videoPath() const override { return _videoPath; }
};

struct FakeVideoVersion : public VideoVersionDefinition {
    std::string _uuid;
    std::string videoUuid;
    bool _isMasterVersion = false;

    FakeVideoVersion(std::string uuid, std::string videoUuid, bool isMasterVersion = false)
        : _uuid(std::move(uuid)), videoUuid(std::move(videoUuid)), _isMasterVersion(isMasterVersion) {}
    std::string uuid() const override { return _uuid; }
    bool isMasterVersion() const override { return _isMasterVersion; }
};

struct FakeOrganizable : public AlbumDefinition, public ProjectDefinition, public OrganizationFolder {
    std::string _uuid;
    std::optional<std::string> _parentUuid;
    std::string _name;
    std::vector<std::string> _versionUuids;

    FakeOrganizable(std::string uuid, std::optional<std::string> parentUuid, std::string name)
        : _uuid(std::move(uuid)), _parentUuid(std::move(parentUuid)), _name(std::move(name)) {}
    std::string uuid() const override { return _uuid; }
    std::optional<std::string> parentUuid() const override { return _parentUuid; }
    std::string name() const override { return _name; }
    std::vector<std::string> versionUuids() const override { return _versionUuids; }
};

// A reader with nothing but the reader interface; the classes below add capabilities.
class FakeCatalogHelper : public virtual CatalogHelper {
public:
    CatalogType type = CatalogType::Unknown;
    std::filesystem::path url;
    std::string name = "Fake";
    CatalogHelperConfiguration _configuration;

    // How many times the catalog was loaded.
    int loadCount = 0;

    bool Load(CatalogLoadingHint) override {
        ++loadCount;
        return true;
    }
    CatalogInfo getInfo() override;
    std::shared_ptr<const CatalogSignature> signature() override { return nullptr; }
    CatalogType getCatalogType() const override { return type; }
    std::string getCatalogName() const override { return name; }
    std::filesystem::path catalogURL() const override { return url; }
    const CatalogHelperConfiguration& configuration() const override { return _configuration; }
};

// Masters only.
class FakeMastersReader : public FakeCatalogHelper, public virtual HasMasters {
public:
    using HasMasters::masters;

    Masters _masters;
    std::optional<std::vector<std::string>> rootFolderPaths;
    int mastersReadCount = 0;
    // Runs inside masters(), before it returns (to cancel mid-read, say).
    std::function<void()> onReadMasters;

    std::set<std::string> masterIds() override;
    Masters masters(const CancellationRef& cancellation) override;
    std::shared_ptr<MasterDefinition> master(const std::string& uuid) override;
    std::optional<std::vector<std::string>> masterRootFolderPaths() override { return rootFolderPaths; }
};

// Masters, versions, videos, video versions, albums, projects and folders.
class FakeFullReader : public FakeMastersReader,
                       public virtual HasVersions,
                       public virtual HasVideos,
                       public virtual HasVideoVersions,
                       public virtual HasAlbums,
                       public virtual HasProjects,
                       public virtual HasOrganizationFolders {
public:
    using HasAlbums::albums;
    using HasMasters::masters;
    using HasProjects::projects;
    using HasVersions::versions;
    using HasVideos::videos;
    using HasVideoVersions::videoVersions;

    std::vector<std::shared_ptr<FakeVersion>> _versions;
    std::vector<std::shared_ptr<FakeVideo>> _videos;
    std::vector<std::shared_ptr<FakeVideoVersion>> _videoVersions;
    std::vector<std::shared_ptr<FakeOrganizable>> _albums;
    std::vector<std::shared_ptr<FakeOrganizable>> _projects;
    std::vector<std::shared_ptr<FakeOrganizable>> _folders;
    std::function<void()> onReadVersions;
    std::function<void()> onReadVideos;
    std::function<void()> onReadVideoVersions;
    // Masters for which versions(of:) answers nothing.
    std::set<std::string> mastersWithoutVersionList;

    Masters masters(const CancellationRef& cancellation) override {
        return FakeMastersReader::masters(cancellation);
    }
    Versions versions(const CancellationRef& cancellation) override;
    std::optional<Versions> versions(const MasterDefinition& master) override;
    std::shared_ptr<VersionDefinition> version(const std::string& uuid) override;
    Videos videos(const CancellationRef& cancellation) override;
    VideoVersions videoVersions(const CancellationRef& cancellation) override;
    std::optional<VideoVersions> videoVersions(const VideoMasterDefinition& video) override;
    std::set<std::string> albumIds() override;
    Albums albums() override;
    std::optional<bool> isRootAlbum(const std::string& albumId) override;
    std::shared_ptr<AlbumDefinition> album(const std::string& albumId) override;
    Projects projects() override;
    std::vector<std::string> folderIds() override;
    std::shared_ptr<OrganizationFolder> folder(const std::string& folderId) override;

    // A summary counting the fake's masters (as JPEG masters) and versions, with an empty video
    // count: what a writer checks its expected counts against. A source with videos or albums adds
    // their counts to it.
    CatalogInfo countedPhotosInfo();
};

// A coordinator with nothing but what the prepare phase needs.
class FakeConversionCoordinator : public ConversionCoordinator {
public:
    FakeConversionCoordinator() = default;
    // Without the coordinator's log line, so tests of the preparation see only its own lines.
    void cancel(std::function<void()> completion) override { requestCancellation(std::move(completion)); }
    // Raises the cancellation flag and leaves the stored completion as it is.
    void raiseFlagOnly() { raiseCancellationFlag(); }
};

// Reads the coordinator's reader into the coordinator's view of the source, as a conversion's
// preparation does (without loading the reader or preparing the creator); false when the read failed.
bool readSource(const std::shared_ptr<ConversionCoordinator>& coordinator);

// Adds one object to the coordinator's view of the source, as a test that builds its source by hand
// instead of reading one: kept in the list after those added before, and indexed (under `key` when
// given) so that the tasks find it.
void addSourceMaster(ConversionCoordinator& coordinator, std::shared_ptr<MasterDefinition> master,
                     const std::optional<std::string>& key = std::nullopt);
void addSourceVersion(ConversionCoordinator& coordinator, std::shared_ptr<VersionDefinition> version,
                      const std::optional<std::string>& key = std::nullopt);
void addSourceVideo(ConversionCoordinator& coordinator, std::shared_ptr<VideoMasterDefinition> video);
void addSourceVideoVersion(ConversionCoordinator& coordinator,
                           std::shared_ptr<VideoVersionDefinition> videoVersion);

// The catalog library's log lines, captured: the first call hands the library a logger holding a
// memory destination (at level verbose); later calls return the same destination.
std::shared_ptr<MemoryLogDestination> catalogLogCapture();

} // namespace quor::testing
