/*
 * Checks a written Photos library by plain queries and gathers every breach as a line of text, so
 * one run shows them all. The entity numbers and row counters are read from Z_PRIMARYKEY first,
 * because the join tables' names are built from those numbers. Then come the references column by
 * column, the counters against the tables, the trigger names against the caller's set, and
 * SQLite's own integrity check. An empty answer means that each check made has held.
 */
#include "catalog-library/tests/support/PhotosLibraryInvariants.h"

#include "database/Database.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>

namespace quor::testing {
namespace {

// One relationship to check: a value in `column` of `table` must be the Z_PK of a row in `target`.
struct Reference {
    std::string table;
    std::string column;
    std::string target;
};

// Goes through unsigned char because std::toupper is undefined for negative values, which a plain
// char can hold.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Only the schema's name is folded to upper case, so `column` must be passed in upper case to
// match.
bool hasColumn(Database& db, const std::string& table, const std::string& column) {
    for (const auto& name : db.columnNames(table))
        if (upper(name) == column)
            return true;
    return false;
}

} // namespace

std::set<std::string> photosTriggerNames(Database& db) {
    std::set<std::string> names;
    db.forEachRow("SELECT name FROM sqlite_master WHERE type = 'trigger'", {}, [&](const Row& row) {
        names.insert(row.get<std::string>(0));
        return true;
    });
    return names;
}

// `triggers` is the exact set of names to find, as photosTriggerNames() answers it for the library
// compared with.
std::vector<std::string> photosLibraryInvariantViolations(Database& db,
                                                          const std::set<std::string>& triggers) {
    std::vector<std::string> violations;
    std::map<std::string, std::int64_t> number;
    std::map<std::string, std::int64_t> counter;
    std::map<std::string, std::int64_t> super;
    db.forEachRow("SELECT Z_NAME, Z_ENT, Z_MAX, Z_SUPER FROM Z_PRIMARYKEY", {}, [&](const Row& row) {
        const auto name = row.get<std::string>(0);
        number[name] = row.get<std::int64_t>(1);
        // A NULL counter reads as 0, and so does a NULL Z_SUPER below, which makes that entity a
        // root.
        counter[name] = row.get<std::optional<std::int64_t>>(2).value_or(0);
        super[name] = row.get<std::optional<std::int64_t>>(3).value_or(0);
        return true;
    });
    // An entity the library does not list gets number 0, so its join table is looked for under a
    // name such as Z_0ASSETS and skipped when there is none.
    auto n = [&](const std::string& name) { return std::to_string(number[name]); };

    // With Album 28 and Asset 3, the album join is Z_28ASSETS with the columns Z_28ALBUMS and
    // Z_3ASSETS.
    std::vector<Reference> references{
        {"ZASSET", "ZADDITIONALATTRIBUTES", "ZADDITIONALASSETATTRIBUTES"},
        {"ZASSET", "ZEXTENDEDATTRIBUTES", "ZEXTENDEDATTRIBUTES"},
        {"ZASSET", "ZIMPORTSESSION", "ZGENERICALBUM"},
        {"ZASSET", "ZCOMPUTEDATTRIBUTES", "ZCOMPUTEDASSETATTRIBUTES"},
        {"ZASSET", "ZMASTER", "ZCLOUDMASTER"},
        {"ZASSET", "ZMOMENT", "ZMOMENT"},
        {"ZADDITIONALASSETATTRIBUTES", "ZASSET", "ZASSET"},
        {"ZADDITIONALASSETATTRIBUTES", "ZUNMANAGEDADJUSTMENT", "ZUNMANAGEDADJUSTMENT"},
        {"ZEXTENDEDATTRIBUTES", "ZASSET", "ZASSET"},
        {"ZUNMANAGEDADJUSTMENT", "ZASSETATTRIBUTES", "ZADDITIONALASSETATTRIBUTES"},
        {"ZINTERNALRESOURCE", "ZASSET", "ZASSET"},
        {"ZINTERNALRESOURCE", "ZFILESYSTEMBOOKMARK", "ZFILESYSTEMBOOKMARK"},
        {"ZINTERNALRESOURCE", "ZFILESYSTEMVOLUME", "ZFILESYSTEMVOLUME"},
        {"ZINTERNALRESOURCE", "ZUNIFORMTYPEIDENTIFIER", "ZUNIFORMTYPEIDENTIFIER"},
        {"ZFILESYSTEMBOOKMARK", "ZRESOURCE", "ZINTERNALRESOURCE"},
        {"ZGENERICALBUM", "ZPARENTFOLDER", "ZGENERICALBUM"},
        {"ZGENERICALBUM", "ZKEYASSET", "ZASSET"},
        {"Z_" + n("Album") + "ASSETS", "Z_" + n("Album") + "ALBUMS", "ZGENERICALBUM"},
        {"Z_" + n("Album") + "ASSETS", "Z_" + n("Asset") + "ASSETS", "ZASSET"},
        {"Z_" + n("GenericAlbum") + "ALBUMLISTS", "Z_" + n("GenericAlbum") + "ALBUMS", "ZGENERICALBUM"},
        {"Z_" + n("GenericAlbum") + "ALBUMLISTS", "Z_" + n("AlbumList") + "ALBUMLISTS", "ZALBUMLIST"},
        {"Z_" + n("AdditionalAssetAttributes") + "KEYWORDS",
         "Z_" + n("AdditionalAssetAttributes") + "ASSETATTRIBUTES", "ZADDITIONALASSETATTRIBUTES"},
        {"Z_" + n("AdditionalAssetAttributes") + "KEYWORDS", "Z_" + n("Keyword") + "KEYWORDS", "ZKEYWORD"},
    };
    for (const auto& reference : references) {
        // Library layouts differ, so a relationship whose table or column is absent is passed over
        // and is no violation.
        if (!db.tableExists(reference.table) || !hasColumn(db, reference.table, reference.column))
            continue;
        // Without the target table no value can name a row, so the second query reports each one
        // that is not NULL. In the first, 0 is tested on its own and is reported even if a row 0
        // existed. rowid identifies the row in join tables too, which have no Z_PK.
        const bool targetExists = db.tableExists(reference.target);
        // Table and column names are the constants above and the library's own entity numbers.
        const auto sql =
            targetExists
                ? fmt::format("SELECT rowid, {1} FROM {0} WHERE {1} IS NOT NULL AND ({1} = 0 OR {1} NOT "
                              "IN (SELECT Z_PK FROM {2}))",
                              reference.table, reference.column, reference.target)
                : fmt::format("SELECT rowid, {1} FROM {0} WHERE {1} IS NOT NULL", reference.table,
                              reference.column);
        db.forEachRow(sql, {}, [&](const Row& row) {
            const auto value = row.get<std::optional<std::int64_t>>(1).value_or(-1);
            violations.push_back(fmt::format(
                "{}.{} of row {} is {}, {}", reference.table, reference.column, row.get<std::int64_t>(0),
                value, value == 0 ? "which names no row" : "no row of " + reference.target));
            return true;
        });
    }

    // Core Data keeps derived entities in their root's table, so only roots, with Z_SUPER 0, are
    // compared with a table of their own name. A counter of 5 with a largest Z_PK of 7 is a
    // violation; a counter of 9 is not, as deleted rows leave it ahead.
    for (const auto& [name, max] : counter) {
        if (super[name] != 0)
            continue;
        const auto table = "Z" + upper(name);
        if (!db.tableExists(table) || !hasColumn(db, table, "Z_PK"))
            continue;
        const auto largest =
            db.fetchValue<std::int64_t>(fmt::format("SELECT max(Z_PK) FROM {}", table)).value_or(0);
        if (max < largest)
            violations.push_back(fmt::format("Z_PRIMARYKEY.Z_MAX of {} is {}, below {}'s largest Z_PK {}",
                                             name, max, table, largest));
    }

    const auto present = photosTriggerNames(db);
    // Compared by name, so one trigger swapped for another is a violation even though both sizes
    // agree.
    if (present != triggers)
        violations.push_back(
            fmt::format("the library has {} triggers, not the {} expected", present.size(), triggers.size()));
    // SQLite answers a single "ok" row, or one row for each problem found, and each of those
    // becomes a violation.
    db.forEachRow("PRAGMA integrity_check", {}, [&](const Row& row) {
        const auto answer = row.get<std::string>(0);
        if (answer != "ok")
            violations.push_back("integrity_check: " + answer);
        return true;
    });
    return violations;
}

} // namespace quor::testing
