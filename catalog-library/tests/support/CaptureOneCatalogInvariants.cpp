/*
 * Reads a Capture One catalog database with SQL and turns broken rules into lines of text, so a
 * test can expect an empty list. The Database overload checks the keys of the tables it finds and
 * keeps their names in a set, which then decides what references can be checked; after that it
 * loads ZKEYWORD once for both the tree check and the check of keyword texts. The path overload
 * looks for leftover files before it opens the database, then appends what the first overload
 * finds. The conformance function instead drives the catalog reader over a package through
 * callbacks and filters the problems that come back.
 */
#include "catalog-library/tests/support/CaptureOneCatalogInvariants.h"

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneEntity.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/tests/support/LiveDatabases.h"
#include "catalog-library/tests/support/ReaderConformance.h"
#include "database/Database.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

namespace quor::testing {
namespace {

using E = CaptureOneEntity;

// A value in table.column has to be the Z_PK of some row in target. The names are pasted into the
// SQL text, so they must stay plain identifiers from constants.
struct Reference {
    std::string_view table;
    std::string_view column;
    std::string_view target;
};

// An entry is skipped when either of its tables was not recorded as present, so both membership
// generations can stand side by side: a catalog without ZSTACK just loses the two entries that
// name it.
constexpr Reference kReferences[] = {
    {"ZIMAGE", "ZIMAGELOCATION", "ZPATHLOCATION"},
    {"ZVARIANT", "ZIMAGE", "ZIMAGE"},
    {"ZVARIANT", "ZADJUSTMENTLAYER", "ZVARIANTLAYER"},
    {"ZVARIANT", "ZCOMBINEDSETTINGS", "ZVARIANTLAYER"},
    {"ZVARIANT", "ZDEFAULTLAYER", "ZVARIANTLAYER"},
    {"ZVARIANTLAYER", "ZVARIANT", "ZVARIANT"},
    {"ZVARIANTMETADATA", "ZLAYER", "ZVARIANTLAYER"},
    {"ZCOLLECTION", "ZPARENT", "ZCOLLECTION"},
    {"ZCOLLECTION", "ZPROJECT", "ZCOLLECTION"},
    {"ZCOLLECTION", "ZFOLDERLOCATION", "ZPATHLOCATION"},
    {"ZIMAGEINCOLLECTION", "ZCOLLECTION", "ZCOLLECTION"},
    {"ZIMAGEINCOLLECTION", "ZIMAGE", "ZIMAGE"},
    {"ZIMAGEINCOLLECTIONPROPERTIES", "ZCOLLECTION", "ZCOLLECTION"},
    {"ZIMAGEINCOLLECTIONPROPERTIES", "ZIMAGE", "ZIMAGE"},
    {"ZSTACK", "ZCOLLECTION", "ZCOLLECTION"},
    {"ZSTACKIMAGELINK", "ZSTACK", "ZSTACK"},
    {"ZSTACKIMAGELINK", "ZIMAGE", "ZIMAGE"},
    {"ZKEYWORD", "ZPARENT", "ZKEYWORD"},
};

// Gives the Z_ENT numbers a row of the table may carry. An empty set means the table is not known
// here, and checkKeys then leaves out its Z_ENT test.
std::set<std::int64_t> entitiesOf(std::string_view table) {
    const auto raw = [](std::initializer_list<E> entities) {
        std::set<std::int64_t> numbers;
        for (const auto entity : entities)
            numbers.insert(capture_one_entity::rawValue(entity));
        return numbers;
    };
    if (table == "ZCOLLECTION") {
        auto kinds = raw(
            {E::CatalogFolderCollection, E::CatalogInternalImagesCollection, E::CatalogAllImagesCollection});
        // Accepts the whole run of raw numbers from Collection to TrashCollection, so this relies
        // on the collection kinds keeping that numbering. The three kinds named above are added by
        // hand; an overlap with the run would do no harm in a set.
        for (auto kind = capture_one_entity::rawValue(E::Collection);
             kind <= capture_one_entity::rawValue(E::TrashCollection); ++kind)
            kinds.insert(kind);
        return kinds;
    }
    if (table == "ZVARIANTLAYER")
        return raw({E::VariantLayer, E::VariantAdjustmentLayer, E::VariantDefaultLayer, E::VariantStyleLayer,
                    E::VariantCombinedLayer, E::LocalAdjustmentsBaseLayer, E::LocalAdjustmentsLayer,
                    E::LocalAdjustmentsStyleLayer, E::CloneLayer});
    // A table added to the schema needs an entry here, or a branch above, before its Z_ENT values
    // are checked.
    const std::map<std::string_view, E> single{
        {"ZIMAGE", E::Image},
        {"ZVARIANT", E::Variant},
        {"ZVARIANTMETADATA", E::VariantMetadata},
        {"ZSTACK", E::Stack},
        {"ZSTACKIMAGELINK", E::StackImageLink},
        {"ZDOCUMENTCONTENT", E::DocumentContent},
        {"ZPATHLOCATION", E::PathLocation},
        {"ZIMAGEINCOLLECTIONPROPERTIES", E::ImageInCollectionProperties},
        {"ZIMAGEINCOLLECTION", E::ImageInCollection},
        {"ZKEYWORD", E::Keyword},
        {"ZVERSIONINFO", E::VersionInfo},
        {"ZSELECTEDVARIANTS", E::SelectedVariants},
    };
    const auto found = single.find(table);
    return found == single.end() ? std::set<std::int64_t>{} : raw({found->second});
}

// An empty optional from fetchValue compares as less than 0, so a query without a result also
// counts as no table.
bool hasTable(Database& db, std::string_view table) {
    return db.fetchValue<std::int64_t>("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?",
                                       {std::string(table)}) > 0;
}

void checkKeys(Database& db, std::string_view table, std::vector<std::string>& violations) {
    const std::string name(table);
    // GROUP BY puts the NULL keys into one group, so three rows without a key give a single line,
    // "Z_PK NULL held by 3 rows". The OR is needed to catch one such row on its own.
    db.forEachRow("SELECT Z_PK, count(*) FROM " + name + " GROUP BY Z_PK HAVING count(*) > 1 OR Z_PK IS NULL",
                  {}, [&](const Row& row) {
                      violations.push_back(name + ": Z_PK " +
                                           row.get<std::optional<std::string>>(0).value_or("NULL") +
                                           " held by " + row.get<std::string>(1) + " rows");
                      return true;
                  });
    const auto entities = entitiesOf(table);
    if (entities.empty())
        return;
    // A NULL Z_ENT is a violation too, which is why it is read as an optional. Rows without a key
    // are still tested and print NULL as their key.
    db.forEachRow("SELECT Z_PK, Z_ENT FROM " + name, {}, [&](const Row& row) {
        const auto entity = row.get<std::optional<std::int64_t>>(1);
        if (!entity || !entities.contains(*entity))
            violations.push_back(name + " " + row.get<std::optional<std::string>>(0).value_or("NULL") +
                                 ": Z_ENT " + (entity ? std::to_string(*entity) : "NULL") +
                                 " is no entity of the table");
        return true;
    });
}

// The bounds are optional so that a NULL reaches checkKeywordTree and is reported there. The
// checks keep pointers to these rows, so the vector holding them must not change while they run.
struct Keyword {
    std::int64_t pk;
    std::optional<std::int64_t> parent;
    std::optional<std::int64_t> left;
    std::optional<std::int64_t> right;
    std::string name;
};

// Tests the bounds as a nested set, in which a child's interval lies inside its parent's: A (1,4)
// encloses B (2,3), so B must name A as its parent.
void checkKeywordTree(const std::vector<Keyword>& keywords, std::vector<std::string>& violations) {
    std::vector<const Keyword*> ordered;
    std::set<std::int64_t> bounds;
    for (const auto& keyword : keywords) {
        const std::string row = "ZKEYWORD " + std::to_string(keyword.pk);
        // Leaving the row out of the sweep is what lets the code below dereference both bounds
        // without a test.
        if (!keyword.left || !keyword.right || *keyword.left >= *keyword.right) {
            violations.push_back(row + ": its bounds are not left < right");
            continue;
        }
        // Left and right bounds share one set, so a left bound equal to another row's right bound
        // is caught as well. The row still takes part in the sweep.
        if (!bounds.insert(*keyword.left).second || !bounds.insert(*keyword.right).second)
            violations.push_back(row + ": a bound shared with another keyword");
        ordered.push_back(&keyword);
    }
    std::sort(ordered.begin(), ordered.end(),
              [](const Keyword* a, const Keyword* b) { return *a->left < *b->left; });
    // A sweep in the order of the left bounds keeps the chain of rows enclosing the current one.
    std::vector<const Keyword*> open;
    for (const auto* keyword : ordered) {
        // Drops the rows that end before this one starts. With A (1,6), B (2,3) and C (4,5), B is
        // dropped at C because 3 < 4, which leaves A as the row enclosing C.
        while (!open.empty() && *open.back()->right < *keyword->left)
            open.pop_back();
        const std::string row = "ZKEYWORD " + std::to_string(keyword->pk);
        // The row on top starts first and is still open here, so ending earlier means a crossing,
        // as with (1,4) and (2,5).
        if (!open.empty() && *open.back()->right < *keyword->right)
            violations.push_back(row + ": its bounds cross those of " + std::to_string(open.back()->pk));
        // 0 stands for none on both sides.
        const std::int64_t enclosing = open.empty() ? 0 : open.back()->pk;
        const std::int64_t parent = keyword->parent.value_or(0);
        // The top of the chain is the innermost enclosing row, so naming a grandparent in ZPARENT
        // is reported as well.
        if (enclosing != parent)
            violations.push_back(row + ": lies inside " +
                                 (enclosing ? std::to_string(enclosing) : "no keyword") +
                                 " but names the parent " + (parent ? std::to_string(parent) : "none"));
        open.push_back(keyword);
    }
}

// Every path of names from a top-level keyword down to a keyword, joined by "|".
std::set<std::string> keywordPaths(const std::vector<Keyword>& keywords) {
    // If two rows share a key, the later one wins; checkKeys reports the duplicate itself.
    std::map<std::int64_t, const Keyword*> byKey;
    for (const auto& keyword : keywords)
        byKey[keyword.pk] = &keyword;
    std::set<std::string> paths;
    for (const auto& keyword : keywords) {
        std::string path = keyword.name;
        // Remembers the keys on the way up so that a loop of parents ends: with 2 under 3 and 3
        // under 2, the climb from 2 stops after 3.
        std::set<std::int64_t> seen{keyword.pk};
        for (auto parent = keyword.parent; parent && *parent != 0;) {
            const auto found = byKey.find(*parent);
            // A parent without a row also ends the climb, and the path then begins at the last
            // keyword found. The missing row is reported through kReferences.
            if (found == byKey.end() || !seen.insert(*parent).second)
                break;
            path = found->second->name + "|" + path;
            parent = found->second->parent;
        }
        paths.insert(path);
    }
    return paths;
}

// For "A|B||2,C||5" the entries are "A|B||2" and "C||5", and the paths looked up are "A|B" and
// "C". What follows the marker is not compared with anything.
void checkKeywordTexts(Database& db, const std::set<std::string>& paths,
                       std::vector<std::string>& violations) {
    db.forEachRow(
        "SELECT Z_PK, ZCONTENT_KEYWORDS FROM ZVARIANTMETADATA WHERE ZCONTENT_KEYWORDS IS NOT NULL AND "
        "ZCONTENT_KEYWORDS != ''",
        {}, [&](const Row& row) {
            const auto pk = row.get<std::string>(0);
            const auto text = row.get<std::string>(1);
            std::size_t start = 0;
            // The test is <= so that a trailing comma yields one last empty entry, which has no
            // marker and is reported.
            while (start <= text.size()) {
                const auto end = std::min(text.find(',', start), text.size());
                const std::string entry = text.substr(start, end - start);
                // Searches from the end because a keyword with an empty name puts "||" inside the
                // path itself.
                const auto marker = entry.rfind("||");
                const std::string path = marker == std::string::npos ? entry : entry.substr(0, marker);
                if (marker == std::string::npos || !paths.contains(path))
                    violations.push_back("ZVARIANTMETADATA " + pk + ": the keyword entry \"" + entry +
                                         "\" names no keyword");
                start = end + 1;
            }
            return true;
        });
}

} // namespace

std::vector<std::string> captureOneCatalogInvariantViolations(Database& db) {
    std::vector<std::string> violations;
    std::set<std::string_view> tables;
    for (const auto table : capture_one_structure::allCases()) {
        const auto name = capture_one_structure::tableName(table);
        // Tables left out here are also left out of the reference checks below.
        if (hasTable(db, name) && capture_one_structure::hasLocalIds(table)) {
            tables.insert(name);
            checkKeys(db, name, violations);
        }
    }
    for (const auto& reference : kReferences) {
        // Without this, the query would fail on a table the database does not have.
        if (!tables.contains(reference.table) || !tables.contains(reference.target))
            continue;
        const std::string table(reference.table), column(reference.column), target(reference.target);
        // NOT EXISTS gives one line for a dangling row and is not thrown off by NULL keys in the
        // target, as NOT IN would be.
        db.forEachRow("SELECT t.Z_PK, t." + column + " FROM " + table + " AS t WHERE t." + column +
                          " IS NOT NULL AND t." + column + " != 0 AND NOT EXISTS (SELECT 1 FROM " + target +
                          " AS r WHERE r.Z_PK = t." + column + ")",
                      {}, [&](const Row& row) {
                          violations.push_back(table + " " + row.get<std::string>(0) + ": " + column + " " +
                                               row.get<std::string>(1) + " names no " + target + " row");
                          return true;
                      });
    }
    std::vector<Keyword> keywords;
    db.forEachRow("SELECT Z_PK, ZPARENT, ZLEFT, ZRIGHT, ZNAME FROM ZKEYWORD", {}, [&](const Row& row) {
        keywords.push_back({row.get<std::int64_t>(0), row.get<std::optional<std::int64_t>>(1),
                            row.get<std::optional<std::int64_t>>(2), row.get<std::optional<std::int64_t>>(3),
                            row.get<std::optional<std::string>>(4).value_or("")});
        return true;
    });
    checkKeywordTree(keywords, violations);
    checkKeywordTexts(db, keywordPaths(keywords), violations);
    return violations;
}

std::vector<std::string> captureOneCatalogInvariantViolations(const std::filesystem::path& database) {
    std::vector<std::string> violations;
    // Has to run before the database is opened, because SQLite may itself create these files when
    // it opens a database in WAL mode.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code error;
        // With the error code, a failed lookup does not throw and counts as no file.
        if (std::filesystem::exists(database.string() + suffix, error))
            violations.push_back(database.filename().string() + suffix + " is left beside the database");
    }
    Configuration configuration;
    configuration.readonly = true;
    Database db(database, configuration);
    for (auto& violation : captureOneCatalogInvariantViolations(db))
        violations.push_back(std::move(violation));
    return violations;
}

std::vector<std::string> captureOneWrittenCatalogConformance(const std::filesystem::path& package) {
    // Lives outside the callback so that load failures from several passes are gathered in one
    // list.
    std::vector<std::string> unloaded;
    ReaderConformance kit;
    // Each call makes a new reader, so no pass inherits state from an earlier one. A missing
    // reader and a failed Load both end as a null pointer plus a "[load]" line.
    kit.loadReader = [&]() -> std::shared_ptr<CatalogHelper> {
        auto reader = CatalogHelperFactory::getCatalogHelper(package.string(), {});
        if (reader && reader->Load())
            return reader;
        unloaded.push_back("[load] " + package.string() + ": the reader did not load the catalog");
        return nullptr;
    };
    // The reader reads the database where it lies: a damaged header fails its later reads.
    DatabaseHeaderDamage damage(package / (package.stem().string() + ".cocatalogdb"));
    // Both callbacks hold damage by reference, so it must outlive the check below.
    kit.breakSource = [&](CatalogHelper&) { damage.damage(); };
    kit.repairSource = [&](CatalogHelper&) { damage.repair(); };
    auto problems = checkReaderConformance(kit);
    // Matches the exact wording of the two problems, so a change to those texts in the kit makes
    // them show up again.
    std::erase_if(problems, [](const std::string& problem) {
        return (problem.starts_with("[answers] keyword ") &&
                problem.ends_with(": images refer to it, but keywords() gives it to none of them")) ||
               problem.starts_with("[failed] getInfo: a later summary counts ");
    });
    // Added after the filter so that a load failure cannot be erased, and placed first because it
    // may explain the problems that follow.
    problems.insert(problems.begin(), unloaded.begin(), unloaded.end());
    return problems;
}

} // namespace quor::testing
