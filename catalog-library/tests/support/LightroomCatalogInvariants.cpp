/*
 * Runs SELECT queries over a catalog database and returns each broken rule as a line of text, so
 * an empty vector means that no check found anything. One function drives the checks in a fixed
 * order: ids, entity counter, references, variables, stacks, packed XMP. The table list read at
 * the start feeds both the id pass and the reference pass, and the highest id met in the first is
 * what the counter is compared with. Referencing tables or columns that the catalog lacks are
 * skipped, while the queries on fixed tables need those tables to exist.
 */
#include "catalog-library/tests/support/LightroomCatalogInvariants.h"

#include "catalog-library/Metadata/MetaUtilities.h"
#include "database/Database.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string_view>

namespace quor::testing {
namespace {

// One "column points to row" rule: a value in table.column must be found in target.targetColumn.
// The fields are views, so they must refer to text that outlives the entry, as the string literals
// below do.
struct Reference {
    std::string_view table;
    std::string_view column;
    std::string_view target;
    // No entry in the list below overrides this, so every lookup there goes to the target's
    // id_local.
    std::string_view targetColumn = "id_local";
};

// The reference columns of the tables the writer fills.
constexpr Reference kReferences[] = {
    {"AgLibraryFolder", "rootFolder", "AgLibraryRootFolder"},
    {"AgLibraryFile", "folder", "AgLibraryFolder"},
    {"Adobe_images", "rootFile", "AgLibraryFile"},
    {"Adobe_images", "masterImage", "Adobe_images"},
    {"Adobe_images", "developSettingsIDCache", "Adobe_imageDevelopSettings"},
    {"Adobe_imageDevelopSettings", "image", "Adobe_images"},
    {"Adobe_imageDevelopBeforeSettings", "developSettings", "Adobe_imageDevelopSettings"},
    {"Adobe_AdditionalMetadata", "image", "Adobe_images"},
    {"Adobe_imageProperties", "image", "Adobe_images"},
    {"AgSourceColorProfileConstants", "image", "Adobe_images"},
    {"AgMetadataSearchIndex", "image", "Adobe_images"},
    {"AgLibraryIPTC", "image", "Adobe_images"},
    {"AgHarvestedDNGMetadata", "image", "Adobe_images"},
    {"AgHarvestedIptcMetadata", "image", "Adobe_images"},
    {"AgHarvestedExifMetadata", "image", "Adobe_images"},
    {"AgVideoInfo", "image", "Adobe_images"},
    {"AgLibraryImageFaceProcessHistory", "image", "Adobe_images"},
    {"Adobe_libraryImageFaceProcessHistory", "image", "Adobe_images"},
    {"AgLibraryCollection", "parent", "AgLibraryCollection"},
    {"AgLibraryCollectionImage", "collection", "AgLibraryCollection"},
    {"AgLibraryCollectionImage", "image", "Adobe_images"},
    {"AgLibraryCollectionChangeCounter", "collection", "AgLibraryCollection"},
    {"AgLibraryCollectionImageChangeCounter", "collectionImage", "AgLibraryCollectionImage"},
    {"AgLibraryCollectionImageChangeCounter", "collection", "AgLibraryCollection"},
    {"AgLibraryCollectionImageChangeCounter", "image", "Adobe_images"},
    {"AgLibraryCollectionLabel", "collection", "AgLibraryCollection"},
    {"AgLibraryKeyword", "parent", "AgLibraryKeyword"},
    {"AgLibraryKeywordImage", "image", "Adobe_images"},
    {"AgLibraryKeywordImage", "tag", "AgLibraryKeyword"},
    {"AgLibraryImportImage", "image", "Adobe_images"},
    {"AgLibraryImportImage", "import", "AgLibraryImport"},
    {"AgLibraryFolderStackImage", "stack", "AgLibraryFolderStack"},
    {"AgLibraryFolderStackImage", "image", "Adobe_images"},
    {"AgLibraryFolderStackData", "stack", "AgLibraryFolderStack"},
    {"AgLibraryFolderStackData", "stackParent", "Adobe_images"},
    {"AgLibraryCollectionStack", "collection", "AgLibraryCollection"},
    {"AgLibraryCollectionStackImage", "stack", "AgLibraryCollectionStack"},
    {"AgLibraryCollectionStackImage", "collection", "AgLibraryCollection"},
    {"AgLibraryCollectionStackImage", "image", "Adobe_images"},
    {"AgLibraryCollectionStackData", "stack", "AgLibraryCollectionStack"},
    {"AgLibraryCollectionStackData", "stackParent", "Adobe_images"},
    {"AgHarvestedIptcMetadata", "cityRef", "AgInternedIptcCity"},
    {"AgHarvestedIptcMetadata", "countryRef", "AgInternedIptcCountry"},
    {"AgHarvestedIptcMetadata", "creatorRef", "AgInternedIptcCreator"},
    {"AgHarvestedIptcMetadata", "isoCountryCodeRef", "AgInternedIptcIsoCountryCode"},
    {"AgHarvestedIptcMetadata", "jobIdentifierRef", "AgInternedIptcJobIdentifier"},
    {"AgHarvestedIptcMetadata", "locationRef", "AgInternedIptcLocation"},
    {"AgHarvestedIptcMetadata", "stateRef", "AgInternedIptcState"},
    {"AgHarvestedExifMetadata", "cameraModelRef", "AgInternedExifCameraModel"},
    {"AgHarvestedExifMetadata", "cameraSNRef", "AgInternedExifCameraSN"},
    {"AgHarvestedExifMetadata", "lensRef", "AgInternedExifLens"},
    {"AgLibraryFace", "image", "Adobe_images"},
    {"AgLibraryFace", "cluster", "AgLibraryFaceCluster"},
    {"AgLibraryFaceData", "face", "AgLibraryFace"},
    {"AgLibraryKeywordFace", "face", "AgLibraryFace"},
    {"AgLibraryKeywordFace", "tag", "AgLibraryKeyword"},
};

// A reference kept as a value in Adobe_variablesTable, under this name, instead of in a column of
// its own. The value may be stored as a number or as text, so it goes through wholeNumber before
// the lookup.
struct VariableReference {
    std::string_view name;
    std::string_view target;
};
constexpr VariableReference kVariableReferences[] = {
    {"lastImportID", "AgLibraryImport"},
    {"AgLibraryKeyword_rootTagID", "AgLibraryKeyword"},
};

// Compares without regard to ASCII case because SQLite resolves column names that way: "ID_LOCAL"
// and "id_local" are the same column to a query.
bool hasColumn(Database& db, std::string_view table, std::string_view column) {
    const auto columns = db.columnNames(table);
    return std::any_of(columns.begin(), columns.end(), [&](const std::string& name) {
        // The length test has to come first: std::equal reads name.size() characters from column
        // and would run past its end if column were shorter.
        return name.size() == column.size() &&
               std::equal(name.begin(), name.end(), column.begin(),
                          [](char a, char b) { return std::tolower(a) == std::tolower(b); });
    });
}

// A whole number from an integer, a real without fraction or a text of digits; nothing else.
std::optional<std::int64_t> wholeNumber(const DatabaseValue& value) {
    const auto& storage = value.storage();
    if (const auto* integer = std::get_if<std::int64_t>(&storage))
        return *integer;
    // The finiteness test keeps infinity and NaN away from the cast, which has no defined result
    // for them. 42.0 gives 42, 42.5 falls through to nullopt.
    if (const auto* real = std::get_if<double>(&storage))
        if (std::isfinite(*real) && std::trunc(*real) == *real)
            return static_cast<std::int64_t>(*real);
    // Text is parsed as a double, so "42", "42.0" and "1e3" are accepted as 42, 42 and 1000. Whole
    // numbers are exact up to 2^53.
    if (const auto* text = std::get_if<std::string>(&storage)) {
        try {
            // std::stod stops at the first character it can't use and reports how many it read.
            // For "42x" that is 2 of 3, so the text is refused rather than taken as 42. Empty or
            // non-numeric text throws and ends up at nullopt as well.
            std::size_t used = 0;
            const double number = std::stod(*text, &used);
            if (used == text->size() && std::trunc(number) == number)
                return static_cast<std::int64_t>(number);
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

// Leaves out SQLite's own tables, such as sqlite_sequence, which hold no catalog rows. Sorting by
// name keeps the order of the violations stable from run to run and decides which table counts as
// the first owner of a shared id.
std::vector<std::string> userTables(Database& db) {
    std::vector<std::string> tables;
    db.forEachRow(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name", {},
        [&](const Row& row) {
            tables.push_back(row.get<std::string>(0));
            // The callback's result steers the iteration: true asks for the next row, false ends
            // it, as the single-value lookups further down do.
            return true;
        });
    return tables;
}

// Quoting lets a table or column whose name is an SQL keyword, such as "import" or "text", be used
// in a query. A quote inside the identifier isn't doubled, so names must not contain one.
std::string sqlName(std::string_view identifier) {
    return "\"" + std::string(identifier) + "\"";
}

} // namespace

// Collects violations and carries on after each, so one call reports problems of several kinds
// together. Adobe_variablesTable, Adobe_AdditionalMetadata and the two stack data tables are
// queried without an existence test, so the catalog must contain them.
std::vector<std::string> lightroomCatalogInvariantViolations(Database& db) {
    std::vector<std::string> violations;
    const auto tables = userTables(db);

    // Identities.
    std::map<std::int64_t, std::string> owners;
    // Keeps the table next to the id so that the counter check can name the row. It stays empty
    // when no table has a row with an id_local, and the comparison is then skipped.
    std::optional<std::pair<std::int64_t, std::string>> highest;
    // Used with regex_match, so the whole id_global must be the word followed by digits; a longer
    // text that merely contains the placeholder isn't reported.
    static const std::regex placeholder("(ADOBEVARIABLESTABLE|AGPHOTOPROPERTYSPEC)[0-9]+");
    for (const auto& table : tables) {
        if (!hasColumn(db, table, "id_local"))
            continue;
        // Not every table with an id_local also has an id_global. The flag shapes the query and
        // must guard the read of column 1 too, which exists only when the flag is set.
        const bool global = hasColumn(db, table, "id_global");
        const std::string sql =
            "SELECT id_local" + std::string(global ? ", id_global" : "") + " FROM " + sqlName(table);
        db.forEachRow(sql, {}, [&](const Row& row) {
            const auto id = row.get<std::int64_t>(0);
            // emplace leaves an existing entry alone, so the first table seen stays the owner. If
            // AgLibraryFile and AgLibraryFolder both use id 7, the violation names
            // AgLibraryFolder, the later one, and mentions AgLibraryFile as the other user.
            const auto [owner, inserted] = owners.emplace(id, table);
            if (!inserted)
                violations.push_back(fmt::format("{} id_local {}: used twice (also by a row of {})", table,
                                                 id, owner->second));
            if (!highest || id > highest->first)
                highest = std::make_pair(id, table);
            if (global) {
                const auto text = row.get<std::string>(1);
                if (std::regex_match(text, placeholder))
                    violations.push_back(fmt::format(
                        "{} id_local {}: id_global still holds the placeholder {}", table, id, text));
            }
            return true;
        });
    }

    // The counter.
    std::optional<DatabaseValue> counterValue;
    db.forEachRow("SELECT value FROM Adobe_variablesTable WHERE name = 'Adobe_entityIDCounter'", {},
                  [&](const Row& row) {
                      counterValue = row.get<DatabaseValue>(0);
                      return false;
                  });
    // A missing variable and one whose value isn't a whole number both give nullopt here and lead
    // to the same violation.
    const auto counter = counterValue ? wholeNumber(*counterValue) : std::nullopt;
    // The counter may equal the highest id: with counter 100, id 100 passes and id 101 is
    // reported. Only the highest id is named, even if several lie above the counter.
    if (!counter)
        violations.push_back("Adobe_variablesTable Adobe_entityIDCounter: no whole-number counter");
    else if (highest && highest->first > *counter)
        violations.push_back(fmt::format("{} id_local {}: above the entity counter {}", highest->second,
                                         highest->first, *counter));

    // References.
    const std::set<std::string> present(tables.begin(), tables.end());
    // Scans the set instead of calling find, because find is case-sensitive and SQLite table names
    // are not.
    const auto exists = [&](std::string_view table) {
        return std::any_of(present.begin(), present.end(), [&](const std::string& name) {
            return name.size() == table.size() &&
                   std::equal(name.begin(), name.end(), table.begin(),
                              [](char a, char b) { return std::tolower(a) == std::tolower(b); });
        });
    };
    for (const auto& reference : kReferences) {
        if (!exists(reference.table) || !hasColumn(db, reference.table, reference.column))
            continue;
        // Tables keyed by another column, such as AgLibraryCollectionChangeCounter with its
        // collection key, have no id_local. The rowid identifies the row in the message instead.
        const bool hasId = hasColumn(db, reference.table, "id_local");
        const std::string rowName = hasId ? "r.id_local" : "r.rowid";
        // Empty when the target table is absent. The NOT EXISTS clause is then dropped, so each
        // value other than NULL, 0 and -1 counts as a violation instead of the query naming an
        // unknown table.
        const std::string target = exists(reference.target) ? sqlName(reference.target) : std::string();
        // For AgLibraryFile.folder this selects r.id_local and r."folder" where the folder isn't
        // NULL, 0 or -1 and no row t of "AgLibraryFolder" has that id. Each row returned is
        // therefore a violation.
        const std::string sql = "SELECT " + rowName + ", r." + sqlName(reference.column) + " FROM " +
                                sqlName(reference.table) + " r WHERE r." + sqlName(reference.column) +
                                " IS NOT NULL AND r." + sqlName(reference.column) + " NOT IN (0, -1)" +
                                (target.empty() ? std::string()
                                                : " AND NOT EXISTS (SELECT 1 FROM " + target + " t WHERE t." +
                                                      sqlName(reference.targetColumn) + " = r." +
                                                      sqlName(reference.column) + ")");
        db.forEachRow(sql, {}, [&](const Row& row) {
            violations.push_back(fmt::format("{} {} {}: {} {} names no row of {}", reference.table,
                                             hasId ? "id_local" : "rowid", row.get<std::int64_t>(0),
                                             reference.column, row.get<std::string>(1), reference.target));
            return true;
        });
    }
    for (const auto& variable : kVariableReferences) {
        std::optional<DatabaseValue> value;
        db.forEachRow("SELECT value FROM Adobe_variablesTable WHERE name = ?", {std::string(variable.name)},
                      [&](const Row& row) {
                          value = row.get<DatabaseValue>(0);
                          return false;
                      });
        // An absent variable is fine; only one that is present must hold a usable id.
        if (!value)
            continue;
        const auto id = wholeNumber(*value);
        if (!id) {
            violations.push_back(fmt::format("Adobe_variablesTable {}: not a row id", variable.name));
            continue;
        }
        // 0 stands for "no row", so there is nothing to look up.
        if (*id == 0)
            continue;
        const auto found = db.fetchValue<std::int64_t>(
            "SELECT count(*) FROM " + sqlName(variable.target) + " WHERE id_local = ?", {*id});
        if (!found || *found == 0)
            violations.push_back(fmt::format("Adobe_variablesTable {}: {} names no row of {}", variable.name,
                                             *id, variable.target));
    }

    // Stacks.
    db.forEachRow("SELECT stack, count(*) FROM AgLibraryFolderStackData GROUP BY stack HAVING count(*) > 1",
                  {}, [&](const Row& row) {
                      // HAVING has already kept only stacks with more than one data row, so each
                      // row that arrives here is a violation.
                      violations.push_back(fmt::format("AgLibraryFolderStackData stack {}: {} data rows",
                                                       row.get<std::int64_t>(0), row.get<std::int64_t>(1)));
                      return true;
                  });
    // Grouped by the pair, not by the stack alone: stack 5 may have one data row in collection 10
    // and another in collection 11, but not two in collection 10.
    db.forEachRow(
        "SELECT stack, collection, count(*) FROM AgLibraryCollectionStackData GROUP BY stack, collection "
        "HAVING count(*) > 1",
        {}, [&](const Row& row) {
            violations.push_back(
                fmt::format("AgLibraryCollectionStackData stack {} collection {}: {} data rows",
                            row.get<std::int64_t>(0), row.get<std::int64_t>(1), row.get<std::int64_t>(2)));
            return true;
        });

    // Packed XMP.
    db.forEachRow(
        "SELECT id_local, xmp FROM Adobe_AdditionalMetadata WHERE typeof(xmp) = 'blob'", {},
        [&](const Row& row) {
            const auto blob = row.get<Bytes>(1);
            // XMP stored as plain text in a blob starts with its tag and has no length prefix, so
            // it is skipped. The size test comes first because the view reads 10 bytes.
            if (blob.size() < 11 ||
                std::string_view(reinterpret_cast<const char*>(blob.data()), 10) == "<x:xmpmeta")
                return true;
            // The first four bytes form a big-endian length: 00 00 01 2C gives 1 * 256 + 44 = 300.
            // Each byte is widened before the shift, so the top one can't overflow an int.
            const std::size_t declared = (std::size_t(blob[0]) << 24) | (std::size_t(blob[1]) << 16) |
                                         (std::size_t(blob[2]) << 8) | std::size_t(blob[3]);
            const auto text = meta_utilities::xmpData(blob);
            // Output equal to the input means that nothing was inflated; the message then gives 0
            // bytes.
            if (text == blob || text.size() != declared)
                violations.push_back(fmt::format(
                    "Adobe_AdditionalMetadata id_local {}: the XMP inflates to {} bytes, its prefix says {}",
                    row.get<std::int64_t>(0), text == blob ? 0 : text.size(), declared));
            return true;
        });
    return violations;
}

} // namespace quor::testing
