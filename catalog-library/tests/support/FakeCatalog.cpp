/*
 * Answers the catalog model's reading interfaces from vectors that a test fills by hand. A lookup
 * by uuid scans its vector from the front, so the first entry wins when two share a uuid. The
 * whole-list reads that take a cancellation run their hook first and build the answer afterwards,
 * so whatever the hook adds is part of that same read. The addSource functions bypass the readers
 * and edit the coordinator's view of the source directly.
 */
#include "catalog-library/tests/support/FakeCatalog.h"

#include "catalog-library/Catalogs/Conversion/ReaderPreparation.h"
#include "catalog-library/QuorCatalogKit.h"
#include <algorithm>

namespace quor::testing {

std::optional<std::string> FakeVideo::fileName() const {
    // No path gives no name, while a path that ends in a slash gives an empty one: "/clips/a.mov"
    // yields "a.mov", "/clips/" yields "".
    if (!_videoPath)
        return std::nullopt;
    return std::filesystem::path(*_videoPath).filename().string();
}

bool readSource(const std::shared_ptr<ConversionCoordinator>& coordinator) {
    return coordinator->readSourceOnly();
}

namespace {

// The coordinator keeps the view the preparation hands it whole: a fixture changes a copy and hands
// that over.
template <class Fill>
void changeSource(ConversionCoordinator& coordinator, Fill fill) {
    // Starting from the coordinator's current view is what lets successive adds build up. If
    // `fill` throws, setSource() is not reached.
    SourceCatalog source = coordinator.source();
    fill(source);
    coordinator.setSource(std::move(source));
}

} // namespace

void addSourceMaster(ConversionCoordinator& coordinator, std::shared_ptr<MasterDefinition> master,
                     const std::optional<std::string>& key) {
    // Moving out of the by-reference capture works because changeSource() calls the closure
    // exactly once, before this function returns.
    changeSource(coordinator, [&](SourceCatalog& source) { source.addMaster(std::move(master), key); });
}

void addSourceVersion(ConversionCoordinator& coordinator, std::shared_ptr<VersionDefinition> version,
                      const std::optional<std::string>& key) {
    changeSource(coordinator, [&](SourceCatalog& source) { source.addVersion(std::move(version), key); });
}

void addSourceVideo(ConversionCoordinator& coordinator, std::shared_ptr<VideoMasterDefinition> video) {
    changeSource(coordinator, [&](SourceCatalog& source) { source.addVideo(std::move(video)); });
}

void addSourceVideoVersion(ConversionCoordinator& coordinator,
                           std::shared_ptr<VideoVersionDefinition> videoVersion) {
    changeSource(coordinator,
                 [&](SourceCatalog& source) { source.addVideoVersion(std::move(videoVersion)); });
}

CatalogInfo FakeCatalogHelper::getInfo() {
    return CatalogInfo(type, url);
}

std::set<std::string> FakeMastersReader::masterIds() {
    // Masters sharing a uuid collapse into one id, so the set can be smaller than `_masters`.
    // Asking for ids neither counts as a read nor runs the hook.
    std::set<std::string> ids;
    for (auto& m : _masters)
        ids.insert(m->uuid());
    return ids;
}

HasMasters::Masters FakeMastersReader::masters(const CancellationRef&) {
    // Counted before the hook, so the hook sees the current read included, and a read whose hook
    // throws still counts.
    ++mastersReadCount;
    if (onReadMasters)
        onReadMasters();
    // The cancellation is not looked at: a hook that cancels still gets the full list returned,
    // and noticing the cancellation is left to the caller.
    return _masters;
}

std::shared_ptr<MasterDefinition> FakeMastersReader::master(const std::string& uuid) {
    for (auto& m : _masters) {
        if (m->uuid() == uuid)
            return m;
    }
    return nullptr;
}

HasVersions::Versions FakeFullReader::versions(const CancellationRef&) {
    if (onReadVersions)
        onReadVersions();
    // A vector of FakeVersion pointers does not convert to the interface's list type, so the list
    // is rebuilt element by element. The version objects themselves stay shared with the test.
    return Versions(_versions.begin(), _versions.end());
}

std::optional<HasVersions::Versions> FakeFullReader::versions(const MasterDefinition& master) {
    // Two different answers for "nothing": a master named in the set gets no list at all, one that
    // merely has no versions gets an empty list.
    if (mastersWithoutVersionList.count(master.uuid()))
        return std::nullopt;
    Versions result;
    for (auto& v : _versions) {
        if (v->_masterUuid == master.uuid())
            result.push_back(v);
    }
    return result;
}

std::shared_ptr<VersionDefinition> FakeFullReader::version(const std::string& uuid) {
    for (auto& v : _versions) {
        if (v->uuid() == uuid)
            return v;
    }
    return nullptr;
}

HasVideos::Videos FakeFullReader::videos(const CancellationRef&) {
    if (onReadVideos)
        onReadVideos();
    return Videos(_videos.begin(), _videos.end());
}

HasVideoVersions::VideoVersions FakeFullReader::videoVersions(const CancellationRef&) {
    if (onReadVideoVersions)
        onReadVideoVersions();
    return VideoVersions(_videoVersions.begin(), _videoVersions.end());
}

std::optional<HasVideoVersions::VideoVersions>
FakeFullReader::videoVersions(const VideoMasterDefinition& video) {
    // Unlike versions() for a master, this answers with a list in every case, empty for a video
    // nobody refers to.
    VideoVersions result;
    for (auto& v : _videoVersions) {
        if (v->videoUuid == video.uuid())
            result.push_back(v);
    }
    return result;
}

std::set<std::string> FakeFullReader::albumIds() {
    std::set<std::string> ids;
    for (auto& a : _albums)
        ids.insert(a->uuid());
    return ids;
}

HasAlbums::Albums FakeFullReader::albums() {
    return Albums(_albums.begin(), _albums.end());
}

std::optional<bool> FakeFullReader::isRootAlbum(const std::string& albumId) {
    for (auto& a : _albums) {
        if (a->uuid() == albumId)
            return !a->parentUuid().has_value();
    }
    return std::nullopt;
}

std::shared_ptr<AlbumDefinition> FakeFullReader::album(const std::string& albumId) {
    for (auto& a : _albums) {
        if (a->uuid() == albumId)
            return a;
    }
    return nullptr;
}

HasProjects::Projects FakeFullReader::projects() {
    return Projects(_projects.begin(), _projects.end());
}

std::vector<std::string> FakeFullReader::folderIds() {
    // Keeps the order of `_folders` and any duplicates, which albumIds() loses by returning a set.
    std::vector<std::string> ids;
    for (auto& f : _folders)
        ids.push_back(f->uuid());
    return ids;
}

std::shared_ptr<OrganizationFolder> FakeFullReader::folder(const std::string& folderId) {
    for (auto& f : _folders) {
        if (f->uuid() == folderId)
            return f;
    }
    return nullptr;
}

std::shared_ptr<MemoryLogDestination> catalogLogCapture() {
    // Static initialization runs this once per process, even with concurrent first calls. Nothing
    // here empties the destination between tests, so lines logged by an earlier test can still be
    // in it.
    static const auto capture = [] {
        auto destination = std::make_shared<MemoryLogDestination>("catalog-test-capture");
        destination->outputLevel = LogLevel::verbose;
        static const auto logger = std::make_shared<Logger>("CatalogTestLogger");
        logger->addDestination(destination);
        QuorCatalogKitModule::setup(LogLevel::verbose, logger);
        return destination;
    }();
    return capture;
}

CatalogInfo FakeFullReader::countedPhotosInfo() {
    CatalogInfo info(type, url);
    CatalogPhotoCount photos;
    // Masters flagged `_isTrulyRaw` are counted here too: two masters, one of them raw, with three
    // versions give a JPEG count of 2 and a version count of 3.
    photos.jpegMasterCount = static_cast<std::int64_t>(_masters.size());
    photos.versionCount = static_cast<std::int64_t>(_versions.size());
    info.photoCount = photos;
    info.videoCount = CatalogVideoCount();
    return info;
}

} // namespace quor::testing
