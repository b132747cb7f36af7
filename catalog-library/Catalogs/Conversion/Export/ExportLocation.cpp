#include "catalog-library/Catalogs/Conversion/Export/ExportLocation.h"

#include "catalog-library/Catalogs/Conversion/WrittenDates.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/SafeComponent.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace quor {

namespace {

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string joined(const std::string& base, const std::string& component) {
    if (base.empty())
        return component;
    return base + "/" + component;
}

const std::string& untitledProjectName() {
    static const std::string name = localized("Project.Untitled", "The name of an untitled project");
    return name;
}

// A project name as one folder name: cleaned by the one rule, never a path of its own.
std::optional<std::string> projectFolder(const MasterCatalogObject& master) {
    const auto project = master.projectName();
    if (!project)
        return std::nullopt;
    return safeComponent(*project);
}

struct DayOfYear {
    int year = 0;
    int month = 0;
    int day = 0;
};

// The Gregorian day of a capture date: a wall clock read in UTC, whatever calendar the user prefers and
// whatever zone this machine is set to.
DayOfYear dayOf(Date date) {
    const auto fields = written_times::fieldsOf(date);
    if (!fields)
        return {};
    return {static_cast<int>(fields->year), fields->month, fields->day};
}

} // namespace

std::optional<Date> CopyNamed::captureDate() const {
    return _written ? _written->wallClock : _object.captureDate();
}

std::optional<Date> CopyNamed::captureInstant() const {
    return _written ? _written->instant() : _object.captureInstant();
}

std::optional<std::int32_t> CopyNamed::captureZoneOffset() const {
    return _written ? _written->zoneOffset : _object.captureZoneOffset();
}

std::optional<std::string> CopyNamed::damagedCaptureDate() const {
    return _written ? _written->leftOut.optional() : _object.damagedCaptureDate();
}

bool takeNameBeside(ExportLocation& location, const MasterCatalogObject& object) {
    const auto name = object.fileName();
    if (!name)
        return false;
    const std::string lowered = lowercased(*name);
    if (location.holds(lowered))
        return false;
    location.add(lowered);
    return true;
}

namespace export_location_detail {

ExportLocationAnswer Groups::place(const std::string& key, const std::string& folderPath,
                                   const std::string& name,
                                   const std::shared_ptr<ExportLocation>& defaultLocation,
                                   bool allowCollisions) {
    auto& group = _locations[key];
    std::string path = folderPath;
    if (!group.empty()) {
        if (allowCollisions) {
            group.front()->add(name);
            return {group.front(), false};
        }
        for (const auto& location : group) {
            if (!location->holds(name)) {
                location->add(name);
                return {location, false};
            }
        }
        const auto [prefix, numbered] = _catalogType ? catalog_type::versionsCollectionName(*_catalogType)
                                                     : std::pair<std::string_view, bool>{"", false};
        const std::size_t number = group.size() + (numbered ? 1 : 0);
        path = joined(path, fmt::format("{}{}", prefix, number));
    }
    if (path.empty() && defaultLocation) {
        group.push_back(defaultLocation);
        defaultLocation->add(name);
        return {defaultLocation, false};
    }
    const BuiltFolder built = _building(path);
    auto location = std::make_shared<ExportLocation>(path, built.entity, built.isNew);
    location->add(name);
    group.push_back(location);
    return {location, true};
}

std::vector<std::shared_ptr<ExportLocation>> Groups::all() const {
    std::vector<std::shared_ptr<ExportLocation>> result;
    for (const auto& [key, group] : _locations)
        result.insert(result.end(), group.begin(), group.end());
    return result;
}

} // namespace export_location_detail

ExportLocationAnswer
FlatExportLocationManager::location(const MasterCatalogObject& master,
                                    const std::shared_ptr<ExportLocation>& defaultLocation,
                                    bool allowCollisions) {
    const auto fileName = master.fileName();
    if (!fileName)
        return {};
    std::string key;
    std::string path;
    if (_style == FlatExportLocationManagerStyle::Project) {
        const auto project = projectFolder(master);
        key = project ? *project + ":" : std::string();
        path = project ? *project : safeComponent(untitledProjectName());
    }
    return _groups.place(key, path, lowercased(*fileName), defaultLocation, allowCollisions);
}

ExportLocationAnswer CaptureDateExportLocationManager::location(const MasterCatalogObject& master,
                                                                const std::shared_ptr<ExportLocation>&,
                                                                bool allowCollisions) {
    const auto fileName = master.fileName();
    if (!fileName)
        return {};
    // A date that cannot be one files the copy as undated.
    const auto date = written_dates::plausibleCapture(master);
    std::string key;
    std::string path;
    if (!date) {
        key = path = "???";
    } else {
        const DayOfYear day = dayOf(*date);
        const std::string yearMonth = fmt::format("{}/{}", day.year, day.month);
        const std::string yearMonthDay = fmt::format("{}/{}/{}", day.year, day.month, day.day);
        const auto project = projectFolder(master);
        switch (_style) {
        case CaptureDateExportLocationManagerStyle::Year:
            key = path = std::to_string(day.year);
            break;
        case CaptureDateExportLocationManagerStyle::YearMonth:
            key = path = yearMonth;
            break;
        case CaptureDateExportLocationManagerStyle::YearMonthDay:
            key = path = yearMonthDay;
            break;
        case CaptureDateExportLocationManagerStyle::ProjectYearMonth:
            key = project ? *project + ":" + yearMonth : yearMonth;
            path = project ? joined(*project, yearMonth) : yearMonth;
            break;
        case CaptureDateExportLocationManagerStyle::ProjectYearMonthDay:
            key = project ? *project + ":" + yearMonthDay : yearMonthDay;
            path = project ? joined(*project, yearMonthDay) : yearMonthDay;
            break;
        case CaptureDateExportLocationManagerStyle::Project:
            key = path = project ? *project : std::string("Default");
            break;
        case CaptureDateExportLocationManagerStyle::YearYearMonthDay:
            key = path = fmt::format("{:04d}/{:04d}-{:02d}-{:02d}", day.year, day.year, day.month, day.day);
            break;
        }
    }
    return _groups.place(key, path, lowercased(*fileName), nullptr, allowCollisions);
}

std::unique_ptr<ExportLocationManager> makeExportLocationManager(FolderLayoutType layout,
                                                                 ProjectLayoutManager project,
                                                                 std::optional<CatalogType> catalogType,
                                                                 ExportLocationBuilding building) {
    using Date = CaptureDateExportLocationManagerStyle;
    const auto byDate = [&](Date style) {
        return std::make_unique<CaptureDateExportLocationManager>(style, catalogType, std::move(building));
    };
    switch (layout) {
    case FolderLayoutType::Flat:
        break;
    case FolderLayoutType::YearMonth:
        return byDate(Date::YearMonth);
    case FolderLayoutType::YearMonthDay:
        return byDate(Date::YearMonthDay);
    case FolderLayoutType::ProjectYearMonth:
        return byDate(Date::ProjectYearMonth);
    case FolderLayoutType::ProjectYearMonthDay:
        return byDate(Date::ProjectYearMonthDay);
    case FolderLayoutType::Project:
        if (project == ProjectLayoutManager::captureDate)
            return byDate(Date::Project);
        return std::make_unique<FlatExportLocationManager>(FlatExportLocationManagerStyle::Project,
                                                           catalogType, std::move(building));
    case FolderLayoutType::YearYearMonthDay:
        return byDate(Date::YearYearMonthDay);
    }
    return std::make_unique<FlatExportLocationManager>(FlatExportLocationManagerStyle::Flat, catalogType,
                                                       std::move(building));
}

} // namespace quor
