/*
 * Keeps the mounted volumes in a map by UUID and publishes the whole list after the first listing
 * and after each handled event. Monitor events enter through mountChanged, which turns a mount
 * into a catalog volume, and pass through handle to publish. A second map by mount point remembers
 * the volume made at mounting, so an unmount can be matched without asking the disk again.
 */
#include "app/src/VolumeBrowserQuery/VolumeBrowserQuery.h"

#include "app/src/Support/ApplicationLogger.h"

namespace quor {

std::string_view volumeEventName(VolumeEvent event) {
    return event == VolumeEvent::VolumeMounted ? "VolumeMounted" : "VolumeUnmounted";
}

std::optional<CatalogVolume> VolumeBrowserQuery::standardVolume(const MountedVolume& mounted) {
    if (mounted.isRootFileSystem)
        return CatalogVolume::rootVolume();
    return CatalogVolume::make(mounted.mountPoint, false);
}

// The logger default is filled in before the handlers copy it. The first list is published before
// the monitor starts, so followed changes build on a complete list. makeVolume must not be empty,
// since calling an empty std::function throws.
VolumeBrowserQuery::VolumeBrowserQuery(Options options) : _options(std::move(options)) {
    if (!_options.logger)
        _options.logger = applicationLogger();
    std::weak_ptr<bool> alive = _alive;
    VolumeMonitor::Handlers handlers;
    handlers.volumeChanged = [this, alive](const MountedVolume& mounted, bool isMounted) {
        // The lock fails once the query's members are destroyed, so a late event does not reach
        // `this`.
        if (alive.lock())
            mountChanged(mounted, isMounted);
    };
    handlers.skipped = [logger = _options.logger](const std::string& mountPoint, bool isMounted) {
        QUOR_LOG_INFO(logger, "volume did {}: {} (skipped)", isMounted ? "mount" : "unmount", mountPoint);
    };
    _monitor = std::make_unique<VolumeMonitor>(_options.monitor, DispatchQueue::main(), std::move(handlers));
    for (const MountedVolume& mounted : _monitor->volumes()) {
        auto volume = _options.makeVolume(mounted);
        if (!volume) {
            QUOR_LOG_ERROR(_options.logger, "Skipping volume {} because it has no valid UUID",
                           mounted.mountPoint);
            continue;
        }
        _byMountPoint.insert_or_assign(mounted.mountPoint, *volume);
        _volumes.insert_or_assign(volume->volumeUUID(), *volume);
    }
    publish();
    if (_options.follow)
        _monitor->start();
}

VolumeBrowserQuery::~VolumeBrowserQuery() {
    *_alive = false;
    _monitor->stop();
}

void VolumeBrowserQuery::refresh() {
    _monitor->refresh();
}

void VolumeBrowserQuery::mountChanged(const MountedVolume& mounted, bool isMounted) {
    if (isMounted) {
        QUOR_LOG_INFO(_options.logger, "volume did mount: {}", mounted.mountPoint);
        auto volume = _options.makeVolume(mounted);
        if (!volume)
            return;
        _byMountPoint.insert_or_assign(mounted.mountPoint, *volume);
        handle(*volume, VolumeEvent::VolumeMounted);
        return;
    }
    auto found = _byMountPoint.find(mounted.mountPoint);
    if (found == _byMountPoint.end())
        return;
    // Copied because the erase below destroys the map's own entry while handle still needs the
    // volume.
    const CatalogVolume volume = found->second;
    _byMountPoint.erase(found);
    handle(volume, VolumeEvent::VolumeUnmounted);
}

void VolumeBrowserQuery::handle(const CatalogVolume& volume, VolumeEvent event) {
    QUOR_LOG_INFO(_options.logger, "volume : {} event: {}", volume.localizedName(), volumeEventName(event));
    if (event == VolumeEvent::VolumeMounted) {
        _volumes.insert_or_assign(volume.volumeUUID(), volume);
    } else if (_volumes.erase(volume.volumeUUID()) == 0) {
        QUOR_LOG_DEBUG(_options.logger, "No Volume Found");
    }
    publish();
}

// The list comes out sorted by UUID text, the order of the map.
void VolumeBrowserQuery::publish() {
    std::vector<CatalogVolume> list;
    for (const auto& [uuid, volume] : _volumes)
        list.push_back(volume);
    observable.accept(list);
}

} // namespace quor
