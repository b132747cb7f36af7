/*
 * Decides which folder each copied file goes into, by its project or its capture date, and keeps
 * equal names apart. A manager turns the photo into a list of folders and gives it to
 * Groups::place, which holds a group of locations for each folder path, each location with the
 * keys of the names taken in it. A file joins the first location where its name is free, or opens
 * a numbered sibling folder, so the answers depend on the order in which files are placed.
 */
#include "catalog-library/Catalogs/Conversion/Export/ExportLocation.h"

#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"
#include "catalog-library/Catalogs/Conversion/WrittenDates.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "core/Utils/Extensions/SafeComponent.h"

#include <fmt/format.h>

#include <cmath>

namespace quor {

namespace {

// The empty base stands for the root and must not give a leading slash: "" and "2021" make "2021",
// and adding "3" makes "2021/3".
std::string joined(const std::string& base, const std::string& component) {
    if (base.empty())
        return component;
    return base + "/" + component;
}

// Looked up once and kept for the life of the process, so photos without a project share one
// folder name throughout.
const std::string& untitledProjectName() {
    static const std::string name = localized("Project.Untitled", "The name of an untitled project");
    return name;
}

// A project name as one folder name: cleaned by the one rule, never a path of its own.
std::optional<std::string> projectFolder(const MasterCatalogObject& master) {
    const auto project = master.projectName();
    // The missing name is left to the callers, which treat it differently: a fixed folder, or no
    // project level at all.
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
    const auto fields = capture_dates::wallClockOf(date);
    if (!fields)
        return {};
    return {static_cast<int>(fields->year), fields->month, fields->day};
}

} // namespace

// When a written time is set, the object's own date is not asked. The three methods below choose
// the same way, so date, instant, zone and damaged text come from one source.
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

// Serves both file names and folder paths. Names that differ only in case, such as "IMG_1.JPG" and
// "img_1.jpg", get one key, so a location must be asked with keys made here, not with raw names.
std::string ExportLocation::keyOf(std::string_view name) {
    return foldedName(name);
}

// Tests and takes the name in one step. On false the location is unchanged and no sibling is
// opened, so the caller has to place the file another way.
bool takeNameBeside(ExportLocation& location, const MasterCatalogObject& object) {
    const auto name = object.fileName();
    if (!name)
        return false;
    std::string key = ExportLocation::keyOf(*name);
    if (location.holdsKey(key))
        return false;
    location.addKey(std::move(key));
    return true;
}

namespace export_location_detail {

// Uses the names as the disk takes them, so folders that end up as one path on disk also share one
// group. An empty list gives the empty path, the root.
std::string Groups::writtenPath(const std::vector<LaidOutFolder>& folders) const {
    std::string path;
    for (const auto& name : _destination->laidOutNames(folders))
        path = joined(path, name);
    return path;
}

// Without a catalog type, placing a.jpg three times in "Trip" gives "Trip", "Trip/1" and "Trip/2".
// A b.jpg placed after them goes to "Trip" again, because the group is searched from its first
// location.
ExportLocationAnswer Groups::place(const std::vector<LaidOutFolder>& folders, const std::string& name,
                                   const std::shared_ptr<ExportLocation>& defaultLocation,
                                   bool allowCollisions) {
    const std::string folderPath = writtenPath(folders);
    const std::string key = ExportLocation::keyOf(folderPath);
    std::string fileKey = ExportLocation::keyOf(name);
    auto& group = _locations[key];
    std::string path = folderPath;
    if (!group.empty()) {
        // With collisions allowed the file joins the first location even if its name is held
        // there, and no sibling opens.
        if (allowCollisions) {
            group.front()->addKey(std::move(fileKey));
            return {group.front(), false};
        }
        for (const auto& location : group) {
            if (!location->holdsKey(fileKey)) {
                location->addKey(std::move(fileKey));
                return {location, false};
            }
        }
        const auto [prefix, numbered] = _catalogType ? catalog_type::versionsCollectionName(*_catalogType)
                                                     : std::pair<std::string_view, bool>{"", false};
        // For the first sibling the group holds one location, so its number is 1, or 2 where
        // `numbered` is set and the original folder counts as the first.
        const std::size_t number = group.size() + (numbered ? 1 : 0);
        // Numbered below the group's folder as it was first named, which a second spelling of it is.
        path = joined(_firstPaths[key], fmt::format("{}{}", prefix, number));
    } else {
        _firstPaths[key] = folderPath;
    }
    // Only the first location of the root group can have an empty path, since siblings carry a
    // number. The caller's own location then stands for the root: nothing is built, and isNew is
    // false.
    if (path.empty() && defaultLocation) {
        group.push_back(defaultLocation);
        defaultLocation->addKey(std::move(fileKey));
        return {defaultLocation, false};
    }
    // Two flags are kept apart here: built.isNew is the closure's word on its entity and goes into
    // the location, while the true in the answer says that this call opened the location.
    const BuiltFolder built = _building(path);
    auto location = std::make_shared<ExportLocation>(path, built.entity, built.isNew);
    location->addKey(std::move(fileKey));
    // The sibling is filed under the key of the unnumbered folder, so the next clash finds it and
    // counts it.
    group.push_back(location);
    return {location, true};
}

// Within a group the locations come in the order they were opened; between groups the order is
// that of the map.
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
    // For the Flat style the list stays empty, which makes the root the folder.
    std::vector<LaidOutFolder> folders;
    if (_style == FlatExportLocationManagerStyle::Project) {
        const auto project = projectFolder(master);
        // projectFolder has already cleaned a real project name; the localized one is cleaned
        // here, as a translation may hold any character.
        folders.push_back({project ? *project : safeComponent(untitledProjectName())});
    }
    return _groups.place(folders, *fileName, defaultLocation, allowCollisions);
}

// The default location is ignored, because each style and the undated case name at least one
// folder, so no copy is meant for the root itself.
ExportLocationAnswer CaptureDateExportLocationManager::location(const MasterCatalogObject& master,
                                                                const std::shared_ptr<ExportLocation>&,
                                                                bool allowCollisions) {
    const auto fileName = master.fileName();
    if (!fileName)
        return {};
    // A date that cannot be one files the copy as undated.
    const auto date = written_dates::plausibleCapture(master);
    std::vector<LaidOutFolder> folders;
    if (!date) {
        folders.push_back({std::string(destination_names::undatedFolderName), true});
    } else {
        const DayOfYear day = dayOf(*date);
        const auto project = projectFolder(master);
        const auto add = [&](std::string name) { folders.push_back({std::move(name)}); };
        // The numbers are not padded: 5 March 2021 gives "2021", "3" and, with the day, "5".
        const auto addDay = [&](bool withDay) {
            add(std::to_string(day.year));
            add(std::to_string(day.month));
            if (withDay)
                add(std::to_string(day.day));
        };
        switch (_style) {
        case CaptureDateExportLocationManagerStyle::Year:
            add(std::to_string(day.year));
            break;
        case CaptureDateExportLocationManagerStyle::YearMonth:
            addDay(false);
            break;
        case CaptureDateExportLocationManagerStyle::YearMonthDay:
            addDay(true);
            break;
        case CaptureDateExportLocationManagerStyle::ProjectYearMonth:
            // Without a project the level is left out, so the copy goes to "2021/3" rather than
            // "Trip/2021/3".
            if (project)
                add(*project);
            addDay(false);
            break;
        case CaptureDateExportLocationManagerStyle::ProjectYearMonthDay:
            if (project)
                add(*project);
            addDay(true);
            break;
        case CaptureDateExportLocationManagerStyle::Project:
            // The project is the only level here, so a missing one needs a name; this one is
            // fixed, unlike the localized name of the flat manager.
            add(project ? *project : std::string("Default"));
            break;
        case CaptureDateExportLocationManagerStyle::YearYearMonthDay:
            // Padded here, so that folders sort by date when sorted by name: 5 March 2021 gives
            // "2021/2021-03-05".
            add(fmt::format("{:04d}", day.year));
            add(fmt::format("{:04d}-{:02d}-{:02d}", day.year, day.month, day.day));
            break;
        }
    }
    return _groups.place(folders, *fileName, nullptr, allowCollisions);
}

std::unique_ptr<ExportLocationManager>
makeExportLocationManager(FolderLayoutType layout, ProjectLayoutManager project,
                          std::optional<CatalogType> catalogType, ExportLocationBuilding building,
                          std::shared_ptr<RunDestination> destination) {
    using Date = CaptureDateExportLocationManagerStyle;
    // Moves the building closure and the destination out of the parameters, so it may run only
    // once per call; each case that uses it returns at once.
    const auto byDate = [&](Date style) {
        return std::make_unique<CaptureDateExportLocationManager>(style, catalogType, std::move(building),
                                                                  std::move(destination));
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
        // Both managers file by project, but the date one puts photos without a plausible date
        // into the undated folder, while the flat one does not look at dates.
        if (project == ProjectLayoutManager::captureDate)
            return byDate(Date::Project);
        return std::make_unique<FlatExportLocationManager>(FlatExportLocationManagerStyle::Project,
                                                           catalogType, std::move(building),
                                                           std::move(destination));
    case FolderLayoutType::YearYearMonthDay:
        return byDate(Date::YearYearMonthDay);
    }
    // Reached by the Flat layout, and by a value that matches no case.
    return std::make_unique<FlatExportLocationManager>(FlatExportLocationManagerStyle::Flat, catalogType,
                                                       std::move(building), std::move(destination));
}

} // namespace quor
