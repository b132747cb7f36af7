#pragma once

// The list of mounted volumes the browser offers, for as long as the browser exists: listed once at
// creation, then following the volume monitor's mounts and completed unmounts. The list is touched
// on the main queue only; `observable` gives its current value at once and every later one.

#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "core/Base/Logger.h"
#include "core/Reactive/Subjects.h"
#include "platform/Volumes/VolumeMonitor.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

enum class VolumeEvent { VolumeMounted, VolumeUnmounted };

std::string_view volumeEventName(VolumeEvent event);

class VolumeBrowserQuery {
public:
    struct Options {
        VolumeMonitor::Options monitor;
        // Makes the browser's volume of a listed mount (none: the mount is skipped with an error).
        std::function<std::optional<CatalogVolume>(const MountedVolume& mounted)> makeVolume = standardVolume;
        std::shared_ptr<Logger> logger;
        // False: list once, follow nothing (tests drive refresh()).
        bool follow = true;
    };

    explicit VolumeBrowserQuery(Options options);
    ~VolumeBrowserQuery();
    VolumeBrowserQuery(const VolumeBrowserQuery&) = delete;
    VolumeBrowserQuery& operator=(const VolumeBrowserQuery&) = delete;

    BehaviorRelay<std::vector<CatalogVolume>> observable{{}};
    // The volumes by UUID text.
    std::map<std::string, CatalogVolume> volumes() const { return _volumes; }

    // Reads the mount table now (the monitor does it on its own while following).
    void refresh();
    // One event (main queue): a mount replaces the entry of its UUID; an unmount removes it.
    void handle(const CatalogVolume& volume, VolumeEvent event);

    // The root file system's volume; any other mount's volume as the catalog model makes it.
    static std::optional<CatalogVolume> standardVolume(const MountedVolume& mounted);

private:
    void publish();
    void mountChanged(const MountedVolume& mounted, bool isMounted);

    Options _options;
    std::map<std::string, CatalogVolume> _volumes;
    // The volume made when each mount point was mounted: an unmount carries that description.
    std::map<std::string, CatalogVolume> _byMountPoint;
    std::unique_ptr<VolumeMonitor> _monitor;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace quor
