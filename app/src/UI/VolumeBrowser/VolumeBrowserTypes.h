#pragma once

// The value types of the browser screen.

#include "catalog-library/Catalogs/Model/CatalogLocation.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quor {

enum class ProjectStatus : int { Converted = 1, ToBeConverted = 2, ToUpgrade = 3 };

namespace project_status {
std::optional<ProjectStatus> fromRawValue(std::int64_t rawValue);
const std::vector<ProjectStatus>& allCases();
} // namespace project_status

// The filter in force on the catalog list.
struct FilterStruct {
    std::vector<CatalogType> catalogType;
    std::vector<ProjectStatus> projectStatus;
    std::string searchByName;
    // Every format is chosen ("all readable types"): the libraries refused with a reason (kind
    // Unknown) are listed too.
    bool everyFormat = false;

    // Whether the filter can hide a catalog of the list: a name to search, or exactly one status or
    // one kind.
    bool narrows() const {
        return !searchByName.empty() || projectStatus.size() == 1 || catalogType.size() == 1;
    }
};

// One entry of a volume's catalog list: its place in the order of discovery (the list's length
// when it was added; removals do not renumber) and the catalog.
struct OrderedCatalogLocation {
    std::int64_t orderIndex = 0;
    CatalogLocation catalogLocation;
};

// What discovery found on one volume.
struct VolumeContent {
    std::vector<OrderedCatalogLocation> arrayControllerCache;
    bool resultComesFromDeepScan = false;
};

struct CatalogInfoWarningStruct {
    bool warningEnable = false;
    std::string warningDescription;

    bool operator==(const CatalogInfoWarningStruct&) const = default;
};

struct CloudSynchronizationStatus {
    bool isEnabled = false;
    std::optional<std::string> localizedDescription;
};

enum class AsyncCatalogAnalyserStatus { inProgress, error, done };

enum class BrowseActionDescriptor {
    none,
    gotoConvertedCatalog,
    openConvertedCatalog,
    convert,
    warning,
    upgrade
};

// The browser's tab pages.
enum class BrowserPage : int { catalogList = 0, noCatalog = 1, welcome = 2, scanning = 3 };

} // namespace quor
