/*
 * Fills the helper's in-memory tables when a catalog is opened. performLoad lets the base class
 * open the databases, then passes one loader after another to a small wrapper that runs it in a
 * database read and logs its exceptions. A LoadState travels through the first three loaders: the
 * folders leave the highest order number in it and the empty-project query leaves its uuids, and
 * loadProjects uses both, so those two must run before it. The loaders that fill a table build it
 * in a local container and move it into the member under _stateMutex as their last act, so other
 * threads see the old table or the complete new one.
 */
#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "core/Dates/DateFormats.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "database/Database.h"

// What load reads: the organisation folders, the projects (the empty unnamed ones dropped), whether
// masters live in iCloud, the volumes, the place names of one language and the keywords. Each step
// runs in its own read; a step that fails is logged and leaves what it would have filled as it was.
//
// Rows read as required (uuids, names, the keyword's id) are skipped when the column holds NULL; a
// NULL name of a folder or project reads as empty (a project then goes through the unnamed rule) and
// a NULL offline flag of a volume as online.

namespace quor {

namespace {

using Queries = ApertureLoadQueries;
using Texts = ApertureCatalogHelperTexts;

// A column the query does not return counts as NULL. The hasColumn test comes first so that the
// row is never asked for a column it lacks.
std::optional<std::int64_t> optionalInteger(const Row& row, std::string_view column) {
    if (!row.hasColumn(column))
        return std::nullopt;
    return row.get<std::optional<std::int64_t>>(column);
}

std::optional<std::string> optionalText(const Row& row, std::string_view column) {
    if (!row.hasColumn(column))
        return std::nullopt;
    return row.get<std::optional<std::string>>(column);
}

// The custom order of the row, else its default order, else the next number after every one handed
// out so far.
std::int64_t orderNumber(const Row& row, std::int64_t& maxOrderNumber) {
    // A stored number is returned as it is and leaves the counter alone, so the counter has to
    // start at the highest stored number, which loadOrganizationFolders fetches.
    if (const auto custom = optionalInteger(row, "orderNumber"))
        return *custom;
    if (const auto standard = optionalInteger(row, "defaultOrderNumber"))
        return *standard;
    // With a highest number of 7, the first row without a number of its own gets 8 and the next
    // one 9. The counter belongs to the caller, so projects continue where the folders stopped.
    return ++maxOrderNumber;
}

// The "Load()" interval, ended however the load ends.
struct LoadInterval {
    LoadInterval() { signpostBegin(aperture_values::apertureSignpostLog(), "Load()"); }
    ~LoadInterval() { signpostEnd(aperture_values::apertureSignpostLog(), "Load()"); }
    // A copy would end the same interval a second time when destroyed.
    LoadInterval(const LoadInterval&) = delete;
    LoadInterval& operator=(const LoadInterval&) = delete;
};

} // namespace

// The result is the base class's alone: a step that fails below does not turn a successful load
// into a failed one.
bool ApertureCatalogHelper::performLoad(CatalogLoadingHint hint) {
    // Declared before everything else and so destroyed last: the interval spans all the steps and
    // also closes on the early return.
    const LoadInterval interval;
    LoadState state;
    const bool loaded = GRDBDatabaseCatalogHelper::performLoad(hint);
    const auto pool = dbQueue.load();
    if (!loaded || !pool)
        return loaded;
    // This call stands outside the step wrapper, so an exception from it would reach the caller
    // instead of being logged.
    requireApertureTables();
    // A Properties.apdb that is there but cannot be read (damaged, cut short) leaves the photos without
    // their metadata: they are read all the same, and the report says why their metadata is missing.
    if (!_metadataDatabase.load() && !_propertiesFailure.empty())
        addReadIssue(formatLocalized(Texts::UnreadablePropertiesDatabase.resolved(), _propertiesFailure));

    const std::string name = getCatalogName();
    // Each prefix ends with an opening quote that the log format closes: a catalog named Trips
    // gives "... catalog 'Trips' : reason". The exception is caught around the whole read, so a
    // pool that cannot start the read is handled like a failing query, and the next step still
    // runs.
    auto step = [&](const std::shared_ptr<DatabasePool>& database, std::string_view prefix, auto&& body) {
        try {
            database->read([&](Database& db) { body(db); });
        } catch (const std::exception&) {
            QUOR_CATALOG_LOG(LogLevel::severe, "performLoad(withHint:)", "{}{}' : {}", prefix, name,
                             describe(std::current_exception()));
        }
    };
    step(pool, "Error while retrieving the Organizational Folders of the Aperture catalog '",
         [&](Database& db) { loadOrganizationFolders(db, state); });
    // If this step fails it adds no uuids to the state, and loadProjects then keeps the unnamed
    // projects it would otherwise have examined for dropping.
    step(pool, "Unable to retrieve the empty projects of the Aperture catalog '",
         [&](Database& db) { loadEmptyProjectUuids(db, state); });
    step(pool, "Unable to retrieve the projects of the Aperture catalog '",
         [&](Database& db) { loadProjects(db, state); });
    step(pool, "Unable to determine if iCloud is used for the Aperture catalog '",
         [&](Database& db) { loadCloudUsage(db); });
    step(pool, "Error while retrieving the Volumes of the Aperture catalog '",
         [&](Database& db) { loadVolumes(db); });
    const std::string language = currentPlaceLanguage();
    // The place names are read from the metadata database, not from the pool the other steps use,
    // so a catalog without it still gets its folders, projects, volumes and keywords.
    if (const auto metadata = _metadataDatabase.load()) {
        step(metadata, "Error while retrieving the Places of the Aperture catalog '",
             [&](Database& db) { loadPlaces(db, language); });
    } else {
        QUOR_CATALOG_LOG(
            LogLevel::severe, "performLoad(withHint:)",
            "Failed to access the metadata database for reading places of the Aperture catalog '{}'", name);
    }
    step(pool, "Error while retrieving the Keywords of the Aperture catalog '",
         [&](Database& db) { loadKeywords(db); });
    return loaded;
}

void ApertureCatalogHelper::loadOrganizationFolders(Database& db, LoadState& state) {
    // With no stored number the counter starts at 0, so the first folder that needs a number gets
    // 1.
    state.maxOrderNumber = fetchIntValue(db, Queries::maxOrderNumber).value_or(0);
    std::map<std::string, std::shared_ptr<ApertureOrganizationFolder>> folders;
    db.forEachRow(Queries::folders, {}, [&](const Row& row) {
        const auto uuid = optionalText(row, "uuid");
        if (!uuid)
            return;
        const auto parent = optionalText(row, "parentFolderUuid");
        // A number taken from the counter is used up even if a later row replaces this folder, so
        // gaps can occur.
        const std::int64_t order = orderNumber(row, state.maxOrderNumber);
        // A later row of the same uuid replaces an earlier one.
        folders[*uuid] = std::make_shared<ApertureOrganizationFolder>(
            *uuid, optionalText(row, "name").value_or(""), parent, order, aperture_records::rootType(parent));
    });
    // The lock is taken only now, after the query, so that readers of the helper's state do not
    // wait for the database.
    std::lock_guard lock(_stateMutex);
    _organizationFolders = std::move(folders);
}

// These uuids are only candidates. loadProjects drops one of them only if it is also unnamed and
// its own count finds nothing in it.
void ApertureCatalogHelper::loadEmptyProjectUuids(Database& db, LoadState& state) {
    std::set<std::string> uuids;
    db.forEachRow(Queries::emptyProjects, {}, [&](const Row& row) {
        if (auto uuid = optionalText(row, "uuid"))
            uuids.insert(std::move(*uuid));
    });
    state.emptyProjectUuids = std::move(uuids);
}

// A named project is kept as it is. An unnamed one is dropped only if it is a candidate and both
// its counts are 0; otherwise it is kept under a name made from its creation date or, without a
// date, under a fixed text.
void ApertureCatalogHelper::loadProjects(Database& db, LoadState& state) {
    struct ProjectRow {
        std::string uuid;
        std::string name;
        std::optional<std::string> parent;
        std::int64_t orderNumber = 0;
        std::optional<double> createDate;
    };
    // The rows first; then each unnamed project's content is counted, one statement per project.
    std::vector<ProjectRow> rows;
    db.forEachRow(Queries::projects, {}, [&](const Row& row) {
        const auto uuid = optionalText(row, "uuid");
        if (!uuid)
            return;
        ProjectRow project{*uuid, optionalText(row, "name").value_or(""),
                           optionalText(row, "parentFolderUuid"), orderNumber(row, state.maxOrderNumber),
                           std::nullopt};
        if (row.hasColumn("createDate")) {
            // SQLite can hold any type in a column. Only a number is taken as a date; text, a blob
            // or NULL leaves the date unset, and an unnamed project then gets the fixed text.
            const auto storage = row.storageClass("createDate");
            if (storage == DatabaseValue::StorageClass::integer ||
                storage == DatabaseValue::StorageClass::real)
                project.createDate = row.get<double>("createDate");
        }
        rows.push_back(std::move(project));
    });

    std::map<std::string, std::shared_ptr<ApertureProjectDefinition>> projects;
    for (auto& project : rows) {
        if (project.name.empty()) {
            if (state.emptyProjectUuids.count(project.uuid) > 0) {
                std::optional<std::pair<std::int64_t, std::int64_t>> counts;
                try {
                    // The statement has two parameters, and the project's uuid is bound to both.
                    db.forEachRow(Queries::projectContent, StatementArguments{project.uuid, project.uuid},
                                  [&](const Row& row) {
                                      const auto folders = row.get<std::optional<std::int64_t>>("count1");
                                      const auto albums = row.get<std::optional<std::int64_t>>("count2");
                                      // If either count is NULL the pair stays unset, and a
                                      // project whose content is unknown is kept.
                                      if (folders && albums)
                                          counts = std::pair(*folders, *albums);
                                      // Returning false ends the iteration after the first row.
                                      return false;
                                  });
                } catch (const std::exception& failure) {
                    // The project is kept under its stand-in name.
                    QUOR_CATALOG_LOG(LogLevel::debug, "performLoad(withHint:)",
                                     "The content of an unnamed project could not be counted: {}",
                                     failure.what());
                }
                // Counts of 0 and 0 drop the project; 0 and 1 keep it, as does a count that
                // failed.
                if (counts && counts->first == 0 && counts->second == 0)
                    continue;
            }
            project.name = project.createDate
                               ? formatLocalized(Texts::ProjectNamedByDate.resolved(),
                                                 displayDateFormatter().string(
                                                     Date::sinceReferenceDate(*project.createDate)))
                               : Texts::ProjectEmptyName.resolved();
        }
        // The map is keyed by uuid, so of two rows with the same uuid the later one stays.
        projects[project.uuid] = std::make_shared<ApertureProjectDefinition>(
            std::move(project.name), project.uuid, project.parent, project.orderNumber);
    }
    std::lock_guard lock(_stateMutex);
    _projects = std::move(projects);
}

// Without a row, or with NULL in it, the flag keeps its earlier value: an unknown count is not
// taken as "no iCloud".
void ApertureCatalogHelper::loadCloudUsage(Database& db) {
    std::optional<std::int64_t> count;
    db.forEachRow(ApertureCatalogHelperConstants::_masters_inCloudOnly_CountQuery, {}, [&](const Row& row) {
        count = optionalInteger(row, "numassets");
        return false;
    });
    if (!count)
        return;
    QUOR_CATALOG_LOG(LogLevel::debug, "performLoad(withHint:)", "num assets in iCloud = {} for {}", *count,
                     getCatalogName());
    std::lock_guard lock(_stateMutex);
    usesiCloud = *count > 0;
}

void ApertureCatalogHelper::loadVolumes(Database& db) {
    std::map<std::string, std::shared_ptr<ApertureFileVolume>> volumes;
    db.forEachRow(Queries::volumes, {}, [&](const Row& row) {
        const auto uuid = optionalText(row, "uuid");
        if (!uuid)
            return;
        // A query without the column leaves the volume online. The flag is stored inverted, as "is
        // online".
        const bool offline = row.hasColumn("isOffline") && row.get<bool>("isOffline");
        volumes[*uuid] = std::make_shared<ApertureFileVolume>(
            *uuid, optionalText(row, "diskUuid"), optionalText(row, "name").value_or(""), !offline);
    });
    std::lock_guard lock(_stateMutex);
    _fileVolumes = std::move(volumes);
}

// The language is taken by value because the fallback overwrites it.
void ApertureCatalogHelper::loadPlaces(Database& db, std::string language) {
    if (const auto count = fetchIntValue(db, Queries::placeNameCount, StatementArguments{language})) {
        QUOR_CATALOG_LOG(LogLevel::debug, "performLoad(withHint:)",
                         "Counted {} places with descriptions in {}.", *count, language);
        // Names come from one language, never a mix: with "pt" and 0 matches, English is read;
        // with 12 matches, only those 12 are read and places named only in English stay without a
        // name. A count that returns nothing leaves the requested language in place.
        if (*count == 0)
            language = "en";
    }
    TypedPlaces places;
    db.forEachRow(Queries::placeNames, StatementArguments{language}, [&](const Row& row) {
        const auto description = optionalText(row, "description");
        const auto placeId = optionalInteger(row, "placeId");
        const auto type = optionalInteger(row, "type");
        if (!description || !placeId || !type)
            return;
        // The last row of an id wins.
        places[*placeId] = {*description, *type};
    });
    std::lock_guard lock(_stateMutex);
    _typedPlaces = std::move(places);
}

// The manager is filled before it is published, so no reader of _kwm sees a partly filled one.
void ApertureCatalogHelper::loadKeywords(Database& db) {
    auto manager = std::make_shared<KeywordManager>();
    db.forEachRow(Queries::keywords, {}, [&](const Row& row) {
        const auto name = optionalText(row, "name");
        const auto uuid = optionalText(row, "uuid");
        const auto modelId = optionalInteger(row, "modelId");
        if (!name || !uuid || !modelId)
            return;
        // The first row of an id wins (the manager keeps it).
        if (manager->keyword(*modelId))
            return;
        // Only the presence of keywordId matters here: a non-NULL value marks the keyword as
        // referenced, and the value itself is not used.
        const bool referenced = optionalInteger(row, "keywordId").has_value();
        auto searchName = optionalText(row, "searchName");
        // A missing search name is made from the name, "Sunset" giving "sunset". A stored search
        // name is kept unchanged, even an empty one.
        if (!searchName)
            searchName = unicodeLowercased(*name);
        manager->add(CatalogKeyword(*modelId, *uuid, name, optionalInteger(row, "parentId"),
                                    std::move(searchName), referenced, std::nullopt));
    });
    std::lock_guard lock(_stateMutex);
    _kwm = std::move(manager);
}

} // namespace quor
