#pragma once

// Where a writer puts each copied master: a folder below the writer's root for copied files, chosen
// so that no two files of one folder share a name, compared as a disk that folds case and normal form,
// or the Mac that opens the catalog, compares them (foldedName: "IMG_1.JPG" and "img_1.jpg", "Café.jpg"
// composed and decomposed are one name), on every disk. The managers never create a directory; for a
// new folder they ask the writer's building closure for the destination-catalog entity that stands for
// it and tell the caller the folder is new.
//
// Folder names derived from the catalog (project names) pass the one safeComponent rule, so a path
// never leaves the writer's root, and then the run's destination's names (RunDestination::laidOutNames:
// the undated photos' "???", a project's "?" on a disk that refuses them), which note each folder they
// change; two
// folders whose names are one are one folder, under the name met first. Capture dates become folders
// by the Gregorian day of the photographer's wall clock (read in UTC, never in this machine's zone). A
// manager takes no lock: one thread builds the writer's tasks.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"
#include "catalog-library/Catalogs/Conversion/Export/DestinationNames.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor {

class RunDestination;
struct WrittenTime;

class ExportLocation {
public:
    explicit ExportLocation(std::string relativePath, std::shared_ptr<CatalogEntity> entity = nullptr,
                            std::optional<bool> entityIsNew = std::nullopt)
        : relativePath(std::move(relativePath)), entity(std::move(entity)), entityIsNew(entityIsNew) {}

    // Relative to the writer's root for copied files; empty is the root itself.
    std::string relativePath;
    std::shared_ptr<CatalogEntity> entity;
    std::optional<bool> entityIsNew;

    // Whether a file of the location's is one with `name` (foldedName), and the name taken there.
    bool holds(std::string_view name) const { return holdsKey(keyOf(name)); }
    void add(std::string_view name) { addKey(keyOf(name)); }
    // The same by the key two names that are one share.
    static std::string keyOf(std::string_view name);
    bool holdsKey(const std::string& key) const { return _fileNames.count(key) != 0; }
    void addKey(std::string key) { _fileNames.insert(std::move(key)); }
    // The keys of the names taken.
    const std::set<std::string>& fileNames() const { return _fileNames; }

private:
    std::set<std::string> _fileNames;
};

// A master or video as the folder layouts see it, under the name its copy gets: the folder, the
// destination's row of the file and the copy then agree, and two copies of one name never share a
// folder, even when the source stores its files under names of its own.
// Given the time the run writes for it (WrittenPhoto::time()), the layouts file it by that time.
class CopyNamed final : public MasterCatalogObject {
public:
    CopyNamed(const MasterCatalogObject& object, std::string name, const WrittenTime* written = nullptr)
        : _object(object), _name(std::move(name)), _written(written) {}
    std::string uuid() const override { return _object.uuid(); }
    std::optional<std::string> fileName() const override { return _name; }
    std::optional<Date> captureDate() const override;
    std::optional<Date> captureInstant() const override;
    std::optional<std::int32_t> captureZoneOffset() const override;
    std::optional<std::string> damagedCaptureDate() const override;
    std::optional<std::string> importSessionUuid() const override { return _object.importSessionUuid(); }
    std::optional<std::string> projectName() const override { return _object.projectName(); }

private:
    const MasterCatalogObject& _object;
    std::string _name;
    const WrittenTime* _written;
};

// Whether `object` can lie in `location` beside the file it was given to: no file of its name is there
// yet (compared folded); if so, its name is taken there. The second file of a RAW+JPEG pair goes
// beside its first so, where a layout would put it into another folder of the same place, so that a
// person and an application still tell which two files are one photo.
bool takeNameBeside(ExportLocation& location, const MasterCatalogObject& object);

struct BuiltFolder {
    std::shared_ptr<CatalogEntity> entity;
    bool isNew = false;
};

// Finds or creates the destination-catalog entity of a folder path.
using ExportLocationBuilding = std::function<BuiltFolder(const std::string& relativePath)>;

struct ExportLocationAnswer {
    std::shared_ptr<ExportLocation> location; // null exactly when the master has no file name
    bool isNew = false;                       // the location was created by this call
    // The second file of a pair placed into the location its first took (ExportFolders::place).
    bool besideItsFirst = false;
};

class ExportLocationManager {
public:
    virtual ~ExportLocationManager() = default;
    virtual ExportLocationAnswer location(const MasterCatalogObject& master,
                                          const std::shared_ptr<ExportLocation>& defaultLocation,
                                          bool allowCollisions) = 0;
    // Every location handed out so far, group by group.
    virtual std::vector<std::shared_ptr<ExportLocation>> allLocations() const = 0;
};

enum class FlatExportLocationManagerStyle { Flat, Project };

enum class CaptureDateExportLocationManagerStyle {
    Year,
    YearMonth,
    YearMonthDay,
    ProjectYearMonth,
    ProjectYearMonthDay,
    Project,
    YearYearMonthDay
};

// The manager the Project layout uses: the flat one in its Project style (each master in its
// project's folder, an untitled project's without one), or the capture-date one in its Project style
// (a dated master in its project's folder, "Default" without one; an undated master in "???").
enum class ProjectLayoutManager { flat, captureDate };

namespace export_location_detail {
// The groups of one manager and the shared placement steps.
class Groups {
public:
    Groups(ExportLocationBuilding building, std::optional<CatalogType> catalogType,
           std::shared_ptr<RunDestination> destination)
        : _building(std::move(building)), _catalogType(catalogType), _destination(std::move(destination)) {}

    // The folder laid out of `folders` as the disk takes it, each folder it changes noted. Placed there:
    // `name`, in the group of that folder (folders whose paths are one are one group, under the path
    // met first); `defaultLocation` is used for an empty path.
    ExportLocationAnswer place(const std::vector<LaidOutFolder>& folders, const std::string& name,
                               const std::shared_ptr<ExportLocation>& defaultLocation, bool allowCollisions);
    std::vector<std::shared_ptr<ExportLocation>> all() const;

private:
    // The folder path of `folders` as the disk takes it.
    std::string writtenPath(const std::vector<LaidOutFolder>& folders) const;

    ExportLocationBuilding _building;
    std::optional<CatalogType> _catalogType;
    std::shared_ptr<RunDestination> _destination;
    // Per group, its locations and the path it was first met under.
    std::map<std::string, std::vector<std::shared_ptr<ExportLocation>>> _locations;
    std::map<std::string, std::string> _firstPaths;
};
} // namespace export_location_detail

// Styles Flat (every master in the root, numbered siblings 1, 2, … or "Versions #2", … for Luminar
// destinations) and Project (one folder per project).
class FlatExportLocationManager : public ExportLocationManager {
public:
    FlatExportLocationManager(FlatExportLocationManagerStyle style, std::optional<CatalogType> catalogType,
                              ExportLocationBuilding building, std::shared_ptr<RunDestination> destination)
        : _groups(std::move(building), catalogType, std::move(destination)), _style(style) {}

    ExportLocationAnswer location(const MasterCatalogObject& master,
                                  const std::shared_ptr<ExportLocation>& defaultLocation,
                                  bool allowCollisions) override;
    std::vector<std::shared_ptr<ExportLocation>> allLocations() const override { return _groups.all(); }

private:
    export_location_detail::Groups _groups;
    FlatExportLocationManagerStyle _style;
};

// Folders by capture date (and project); masters without a capture date that can be one
// (written_dates) go to "???". The default location is ignored.
class CaptureDateExportLocationManager : public ExportLocationManager {
public:
    CaptureDateExportLocationManager(CaptureDateExportLocationManagerStyle style,
                                     std::optional<CatalogType> catalogType, ExportLocationBuilding building,
                                     std::shared_ptr<RunDestination> destination)
        : _groups(std::move(building), catalogType, std::move(destination)), _style(style) {}

    ExportLocationAnswer location(const MasterCatalogObject& master,
                                  const std::shared_ptr<ExportLocation>& defaultLocation,
                                  bool allowCollisions) override;
    std::vector<std::shared_ptr<ExportLocation>> allLocations() const override { return _groups.all(); }

private:
    export_location_detail::Groups _groups;
    CaptureDateExportLocationManagerStyle _style;
};

// The manager of a writer's folder layout; `project` says which one the Project layout uses. Its
// folders take the names of the run's `destination`.
std::unique_ptr<ExportLocationManager> makeExportLocationManager(FolderLayoutType layout,
                                                                 ProjectLayoutManager project,
                                                                 std::optional<CatalogType> catalogType,
                                                                 ExportLocationBuilding building,
                                                                 std::shared_ptr<RunDestination> destination);

} // namespace quor
