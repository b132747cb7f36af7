/*
 * Generates a Photos library for tests by copying the schema and rows of an empty one into a new
 * database, with entity numbers moved to those of the chosen numbering. The constructor works out
 * _numbers first, because table names, column names and Z_ENT values all derive from it.
 * Afterwards the row helpers go through insert(), which fills in the entity number, and return
 * keys that other helpers take: album() and asset() feed addToAlbum(), keyword() feeds tag(). They
 * need the open connection behind db(), so they must run before close().
 */
#include "catalog-library/tests/support/PhotosLibraryBuilder.h"

#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosEntities.h"
#include "core/tests/support/TemporaryFolder.h"
#include "database/IdentifierAllowList.h"
#include "platform/PropertyList/PropertyList.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <stdexcept>

namespace quor::testing {

namespace fs = std::filesystem;

namespace {

// One row of Z_PRIMARYKEY. A super of 0 means that the entity has no parent; max is carried over
// as read.
struct EntityRow {
    std::int64_t number;
    std::string name;
    std::int64_t super;
    std::int64_t max;
};

// One row of sqlite_master, whose type is "table", "index", "trigger" or "view".
struct SchemaItem {
    std::string type;
    std::string name;
    std::string sql;
};

// The cast matters because toupper() is undefined for negative char values, which bytes above 127
// can be.
std::string upper(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The numbers a numbering moves entities to, in the order the moves are made.
std::vector<std::pair<std::string, std::int64_t>> targets(PhotosNumbering numbering) {
    // The constructor gives each listed entity its number and hands that entity's former number to
    // the previous holder. The ventura list is empty, so the source's own numbers stay.
    switch (numbering) {
    case PhotosNumbering::ventura:
        return {};
    case PhotosNumbering::bigSur:
        return {{"AdditionalAssetAttributes", 1}, {"Asset", 3}, {"Album", 26}, {"Keyword", 36}};
    case PhotosNumbering::monterey:
        return {{"AdditionalAssetAttributes", 1}, {"Asset", 3}, {"Album", 27}, {"Keyword", 38}};
    case PhotosNumbering::catalina:
        // GenericAsset must already have a number when this list is applied, which the constructor
        // sees to.
        return {{"AdditionalAssetAttributes", 1},
                {"GenericAsset", 34},
                {"Asset", 35},
                {"Album", 26},
                {"Keyword", 37}};
    }
    // Reached by a value that no case names; it moves nothing, like ventura.
    return {};
}

// Rewrites the names of a schema statement: numbered names by `renumber`, the asset table by
// `assetTable` where a table is named (after TABLE, ON, INTO or REFERENCES). String literals stay.
std::string rewrite(const std::string& sql, const std::function<std::int64_t(std::int64_t)>& renumber,
                    const std::string& assetTable) {
    // The three shapes of numbered names, for example Z_5ASSETS, Z_FOK_5ASSETS and Z5_ASSET. A
    // pattern must match the whole word, so a longer name such as Z_5ASSETS_INDEX stays as it is.
    // If renumber turns 5 into 26, Z_5ASSETS becomes Z_26ASSETS.
    static const std::regex joined(R"(^Z_(\d+)([A-Z]+)$)");
    static const std::regex ordered(R"(^Z_FOK_(\d+)([A-Z]+)$)");
    static const std::regex relationship(R"(^Z(\d+)_([A-Z]+)$)");
    const auto renamed = [&](const std::string& word, const std::string& previous) -> std::string {
        std::smatch match;
        if (std::regex_match(word, match, joined))
            return fmt::format("Z_{}{}", renumber(std::stoll(match[1])), match[2].str());
        if (std::regex_match(word, match, ordered))
            return fmt::format("Z_FOK_{}{}", renumber(std::stoll(match[1])), match[2].str());
        if (std::regex_match(word, match, relationship))
            return fmt::format("Z{}_{}", renumber(std::stoll(match[1])), match[2].str());
        // ZASSET is also a column name, so the word before it decides. In "ON ZASSET (ZASSET)" the
        // first is the table and is renamed; the second follows ZASSET and stays.
        if (word == "ZASSET" &&
            (previous == "TABLE" || previous == "ON" || previous == "INTO" || previous == "REFERENCES"))
            return assetTable;
        return word;
    };
    // Walks the statement once, piece by piece. Spaces and punctuation are copied without changing
    // previous, so "the word before" means the last name or keyword, whatever stands between.
    std::string result;
    std::string previous;
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        // A doubled quote needs no special case: 'it''s' is copied as two literals side by side,
        // which gives the same text.
        if (c == '\'') {
            const auto end = sql.find('\'', i + 1);
            const auto stop = end == std::string::npos ? sql.size() : end + 1;
            result.append(sql, i, stop - i);
            i = stop;
        } else if (c == '"') {
            // The name is matched without its double quotes, which are then put back.
            const auto end = sql.find('"', i + 1);
            const std::string inner = sql.substr(i + 1, end - i - 1);
            result += '"' + renamed(inner, previous) + '"';
            // Keeps the name as it was read, not as it was rewritten, so the test for ZASSET does
            // not depend on the numbering.
            previous = upper(inner);
            i = end + 1;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            std::size_t j = i;
            while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_'))
                ++j;
            const std::string word = sql.substr(i, j - i);
            result += renamed(word, previous);
            previous = upper(word);
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            // A piece that starts with a digit is copied whole, so the letters in 0x1F are not
            // taken for a name.
            std::size_t j = i;
            while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_'))
                ++j;
            result.append(sql, i, j - i);
            i = j;
        } else {
            result += c;
            i += 1;
        }
    }
    return result;
}

// The defaults with the given values: a given column replaces its default.
PhotosLibraryBuilder::Values merged(PhotosLibraryBuilder::Values defaults,
                                    PhotosLibraryBuilder::Values given) {
    // Columns without a default are added at the end. Defaults {ZKIND 0, ZHIDDEN 0} with {ZHIDDEN
    // 1, ZWIDTH 640} give ZKIND 0, ZHIDDEN 1, ZWIDTH 640. If a column is given twice, the later
    // value wins.
    for (auto& entry : given) {
        const auto found = std::find_if(defaults.begin(), defaults.end(),
                                        [&](const auto& existing) { return existing.first == entry.first; });
        if (found != defaults.end())
            found->second = std::move(entry.second);
        else
            defaults.push_back(std::move(entry));
    }
    return defaults;
}

// Replaces an existing file. A failed open leaves the stream in a failed state, so the one check
// after the write covers it too.
void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace

// Takes only the files directly inside "database"; subfolders and the rest of the library are left
// out. Files of the same name are overwritten, others at the destination stay.
void copyPhotosLibrary(const fs::path& source, const fs::path& destination) {
    fs::create_directories(destination / "database");
    for (const auto& entry : fs::directory_iterator(source / "database"))
        if (entry.is_regular_file())
            fs::copy_file(entry.path(), destination / "database" / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
}

// Works in a fixed order: read the schema and entities, settle the numbers, create the renamed
// tables, copy the rows, then change the entity numbers stored in them. The connection stays open
// for the row helpers.
PhotosLibraryBuilder::PhotosLibraryBuilder(const fs::path& folder, const fs::path& emptyLibrary,
                                           PhotosNumbering numbering, std::string name, bool withIndexes)
    : _library(folder / (name + ".photoslibrary")), _numbering(numbering) {
    // The real library is read on a private copy of its three files: opening it would change them.
    TemporaryFolder scratch("quor-photos-builder");
    copyPhotosLibrary(emptyLibrary, scratch.path() / "Empty.photoslibrary");
    const fs::path sourceDatabase = scratch.path() / "Empty.photoslibrary" / "database" / "Photos.sqlite";

    std::vector<SchemaItem> schema;
    std::vector<EntityRow> entities;
    std::set<std::string> virtualTables;
    {
        // The block closes this connection before the same file is attached to the new database
        // further down.
        Database source(sourceDatabase);
        // SQLite's automatic indexes have no SQL and come back with their tables, so they are
        // skipped. Rowid order puts a table before its indexes.
        source.forEachRow(
            "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid", {},
            [&](const Row& row) {
                schema.push_back({row.get<std::string>(0), row.get<std::string>(1), row.get<std::string>(2)});
            });
        source.forEachRow("SELECT Z_ENT, Z_NAME, Z_SUPER, Z_MAX FROM Z_PRIMARYKEY ORDER BY Z_ENT", {},
                          [&](const Row& row) {
                              entities.push_back({row.get<std::int64_t>(0), row.get<std::string>(1),
                                                  row.get<std::int64_t>(2), row.get<std::int64_t>(3)});
                          });
    }
    // Collected before anything is created, because isShadow() needs the full set of virtual
    // tables.
    for (const auto& item : schema)
        if (upper(item.sql).starts_with("CREATE VIRTUAL TABLE"))
            virtualTables.insert(item.name);

    // The numbering: moves made one after the other, each swapping with the entity that held the
    // number, so every number stays unique.
    std::map<std::string, std::int64_t> old;
    std::int64_t largest = 0;
    for (const auto& entity : entities) {
        old[entity.name] = entity.number;
        // Numbers from 16000 up do not count. With entities 1 to 80 and one at 16001, largest is
        // 80 and GenericAsset starts at 81.
        if (entity.number < 16000)
            largest = std::max(largest, entity.number);
    }
    _numbers = old;
    // The source has no number to move for this entity, so it gets a free one first; the swaps
    // below then apply to it as to the others.
    if (numbering == PhotosNumbering::catalina)
        _numbers["GenericAsset"] = largest + 1;
    // With A 1, B 2 and C 3, moving C to 1 gives A the 3 and leaves B alone. The targets within
    // one list differ, so a later move does not push out an entity that an earlier one placed. An
    // entity already at its target changes nothing.
    for (const auto& [entityName, target] : targets(numbering)) {
        const std::int64_t current = _numbers.at(entityName);
        for (auto& [otherName, number] : _numbers)
            if (otherName != entityName && number == target)
                number = current;
        _numbers[entityName] = target;
    }
    std::map<std::int64_t, std::int64_t> moved; // old number → new number
    for (const auto& [entityName, number] : old)
        moved[number] = _numbers.at(entityName);
    const std::int64_t oldAsset = old.at("Asset");
    const auto renumber = [&](std::int64_t number) -> std::int64_t {
        // Relationships to assets name the root asset entity.
        if (numbering == PhotosNumbering::catalina && number == oldAsset)
            return _numbers.at("GenericAsset");
        // A number that belongs to no entity is kept.
        const auto found = moved.find(number);
        return found == moved.end() ? number : found->second;
    };
    const std::string assetTableName = assetTable();

    // The version file starts as a copy of the empty library's; setLibrarySchemaVersion() replaces
    // it.
    fs::create_directories(_library / "database");
    fs::copy_file(emptyLibrary / "database" / "DataModelVersion.plist",
                  _library / "database" / "DataModelVersion.plist", fs::copy_options::overwrite_existing);
    _db = std::make_unique<Database>(database());
    Database& db = *_db;

    // Tables and indexes, in the order the library made them; the virtual table makes its own shadow
    // tables.
    std::vector<std::pair<std::string, std::string>> copied; // (old name, new name)
    // SQLite names shadow tables after their virtual table, as in T_data for T. Creating them
    // again would fail, since CREATE VIRTUAL TABLE has already made them.
    const auto isShadow = [&](const std::string& table) {
        return std::any_of(virtualTables.begin(), virtualTables.end(),
                           [&](const std::string& v) { return table.starts_with(v + "_"); });
    };
    db.execute("BEGIN");
    for (const auto& item : schema) {
        // Names starting with "sqlite_" are reserved and cannot be created by a statement. Since
        // triggers are left out, the inserts here and in the row helpers set none off.
        if (item.name.starts_with("sqlite_") || item.type == "trigger" || item.type == "view")
            continue;
        if (item.type == "index" && !withIndexes)
            continue;
        if (item.type == "table" && isShadow(item.name))
            continue;
        db.execute(rewrite(item.sql, renumber, assetTableName));
        // Virtual tables are created but their rows are not copied, and Z_PRIMARYKEY is filled
        // separately below. ZASSET needs its own case because rewrite() renames it only after a
        // word such as TABLE, and a bare name has none before it.
        if (item.type == "table" && !virtualTables.count(item.name) && item.name != "Z_PRIMARYKEY")
            copied.emplace_back(item.name, item.name == "ZASSET"
                                               ? assetTableName
                                               : rewrite(item.name, renumber, assetTableName));
    }
    db.execute("COMMIT");

    // The rows of the empty library, then the entity numbers the numbering gives them.
    db.execute("ATTACH DATABASE ? AS source", {sourceDatabase.string()});
    db.execute("BEGIN");
    // SELECT * matches columns by position. That works because the new table comes from the same
    // statement with only names changed, so the columns keep their number and order.
    for (const auto& [from, to] : copied)
        db.execute(fmt::format("INSERT INTO main.{} SELECT * FROM source.{}", quoteIdentifier(to),
                               quoteIdentifier(from)));
    for (const auto& entity : entities) {
        // 0 means no parent and is kept. Other parents follow their entity to its new number.
        std::int64_t super = entity.super == 0 ? 0 : renumber(entity.super);
        // In this numbering Asset becomes a child of GenericAsset, whatever parent the source gave
        // it.
        if (entity.name == "Asset" && numbering == PhotosNumbering::catalina)
            super = _numbers.at("GenericAsset");
        db.execute("INSERT INTO Z_PRIMARYKEY (Z_ENT, Z_NAME, Z_SUPER, Z_MAX) VALUES (?, ?, ?, ?)",
                   {_numbers.at(entity.name), entity.name, super, entity.max});
    }
    // GenericAsset was not among the entities read, so its row is written by hand, without a
    // parent.
    if (numbering == PhotosNumbering::catalina)
        db.execute(
            "INSERT INTO Z_PRIMARYKEY (Z_ENT, Z_NAME, Z_SUPER, Z_MAX) VALUES (?, 'GenericAsset', 0, 0)",
            {_numbers.at("GenericAsset")});
    // Built from moved and not from renumber(), which differ for catalina: asset rows get Asset's
    // own number, 35, while relationship names carry GenericAsset's, 34.
    std::string cases;
    for (const auto& [from, to] : moved)
        if (from != to)
            cases += fmt::format(" WHEN {} THEN {}", from, to);
    // A single CASE changes all numbers at once. With 3 and 34 swapped, two updates in a row would
    // turn 3 into 34 and then straight back into 3. If nothing moved there is no WHEN, and the
    // statement would not be valid SQL.
    if (!cases.empty()) {
        for (const auto& [from, to] : copied) {
            const auto columns = db.columnNames(to);
            // Join tables without a Z_ENT column need no change here; their numbers are in their
            // names.
            if (std::find(columns.begin(), columns.end(), "Z_ENT") != columns.end())
                db.execute(fmt::format("UPDATE {} SET Z_ENT = CASE Z_ENT{} ELSE Z_ENT END",
                                       quoteIdentifier(to), cases));
        }
        // ACHANGE refers to entities through ZENTITY, so that column needs the same mapping.
        if (db.tableExists("ACHANGE"))
            db.execute(fmt::format("UPDATE ACHANGE SET ZENTITY = CASE ZENTITY{} ELSE ZENTITY END", cases));
    }
    db.execute("COMMIT");
    // Comes after COMMIT, as SQLite cannot detach a database that a transaction is using, and
    // before scratch goes out of scope.
    db.execute("DETACH DATABASE source");
}

PhotosLibraryBuilder::~PhotosLibraryBuilder() = default;

// The row helpers reach the database through here, so they throw too once close() has been called.
Database& PhotosLibraryBuilder::db() {
    if (!_db)
        throw std::logic_error("the generated library is closed");
    return *_db;
}

// Destroying the Database ends the connection. Helpers that only work out names or numbers, such
// as entity() and assetTable(), can still be called, as they read _numbers and _numbering.
void PhotosLibraryBuilder::close() {
    _db.reset();
}

void PhotosLibraryBuilder::walMode() {
    db().forEachRow("PRAGMA journal_mode = WAL", {}, [](const Row&) { return false; });
}

// Gives the number after the moves, so Album is 26 for bigSur and 27 for monterey. An unknown name
// throws; the constructor adds GenericAsset for catalina only.
std::int64_t PhotosLibraryBuilder::entity(std::string_view name) const {
    const auto found = _numbers.find(std::string(name));
    if (found == _numbers.end())
        throw std::invalid_argument("no entity " + std::string(name));
    return found->second;
}

std::string PhotosLibraryBuilder::assetTable() const {
    return _numbering == PhotosNumbering::catalina ? "ZGENERICASSET" : "ZASSET";
}

// The number that relationship columns to assets carry: 34 for catalina, 3 for bigSur and
// monterey. It matches what renumber() puts into the names in the constructor.
std::int64_t PhotosLibraryBuilder::assetRootEntity() const {
    return _numbering == PhotosNumbering::catalina ? entity("GenericAsset") : entity("Asset");
}

// Z_26ASSETS for bigSur and Z_27ASSETS for monterey, the same name that rewrite() gave the table.
std::string PhotosLibraryBuilder::albumAssetsTable() const {
    return fmt::format("Z_{}ASSETS", entity("Album"));
}

std::string PhotosLibraryBuilder::albumAssetsAlbumColumn() const {
    return fmt::format("Z_{}ALBUMS", entity("Album"));
}

// Uses the root entity and not Asset, so catalina gives Z_34ASSETS although asset rows there have
// entity 35.
std::string PhotosLibraryBuilder::albumAssetsAssetColumn() const {
    return fmt::format("Z_{}ASSETS", assetRootEntity());
}

std::string PhotosLibraryBuilder::keywordsTable() const {
    return fmt::format("Z_{}KEYWORDS", entity("AdditionalAssetAttributes"));
}

std::string PhotosLibraryBuilder::keywordsAttributesColumn() const {
    return fmt::format("Z_{}ASSETATTRIBUTES", entity("AdditionalAssetAttributes"));
}

// Z_36KEYWORDS for bigSur, Z_38KEYWORDS for monterey. Only the number tells it from
// keywordsTable(), which is Z_1KEYWORDS in both.
std::string PhotosLibraryBuilder::keywordsKeywordColumn() const {
    return fmt::format("Z_{}KEYWORDS", entity("Keyword"));
}

// Callers write ZASSET in any numbering and the real table name is put in here. The result is the
// new row's id, which the other helpers use as its Z_PK.
std::int64_t PhotosLibraryBuilder::insert(std::string_view table, Values values) {
    const std::string name = table == "ZASSET" ? assetTable() : std::string(table);
    const auto has = [&](std::string_view column) {
        return std::any_of(values.begin(), values.end(),
                           [&](const auto& entry) { return entry.first == column; });
    };
    const auto columns = db().columnNames(name);
    const bool entityTable = std::find(columns.begin(), columns.end(), "Z_ENT") != columns.end();
    // A Z_ENT given by the caller wins. Otherwise the entity is found from the table name, and the
    // first match counts. Entities that share ZGENERICALBUM cannot be told apart this way, so
    // album() and importSession() pass theirs.
    if (entityTable && !has("Z_ENT")) {
        std::optional<std::string> entityName;
        if (table == "ZASSET")
            entityName = "Asset";
        for (const auto structure : new_apple_photos_structure::allCases())
            if (!entityName &&
                upper(std::string(new_apple_photos_structure::tableName(structure))) == upper(name))
                entityName =
                    std::string(new_apple_photos_entity::name(new_apple_photos_structure::entity(structure)));
        if (entityName && _numbers.count(*entityName))
            values.emplace_back("Z_ENT", _numbers.at(*entityName));
    }
    if (entityTable && !has("Z_OPT"))
        values.emplace_back("Z_OPT", 1);
    // Names, marks and arguments grow in the same loop, so the nth mark belongs to the nth column.
    std::string names;
    std::string marks;
    StatementArguments arguments;
    for (const auto& [column, value] : values) {
        names += (names.empty() ? "" : ", ") + quoteIdentifier(column);
        marks += marks.empty() ? "?" : ", ?";
        arguments.append(value);
    }
    db().execute(fmt::format("INSERT INTO {} ({}) VALUES ({})", quoteIdentifier(name), names, marks),
                 arguments);
    return db().lastInsertedRowID();
}

PhotosLibraryBuilder::Asset PhotosLibraryBuilder::asset(std::string uuid, std::int64_t kind, Values values) {
    Values row{{"ZUUID", std::move(uuid)}, {"ZKIND", kind},         {"ZKINDSUBTYPE", 0},
               {"ZTRASHEDSTATE", 0},       {"ZVISIBILITYSTATE", 0}, {"ZHIDDEN", 0}};
    Asset made;
    // The two rows point at each other, so the asset goes in first to get a key, the attributes
    // row refers to it, and an update then sets the link back. The update asks for assetTable()
    // because it does not pass through insert().
    made.key = insert("ZASSET", merged(std::move(row), std::move(values)));
    made.attributes = insert("ZADDITIONALASSETATTRIBUTES", {{"ZASSET", made.key}});
    db().execute(fmt::format("UPDATE {} SET ZADDITIONALATTRIBUTES = ? WHERE Z_PK = ?", assetTable()),
                 {made.attributes, made.key});
    return made;
}

std::int64_t PhotosLibraryBuilder::album(std::string uuid, std::optional<std::string> title,
                                         std::int64_t kind, Values values) {
    // Kinds 4000 and 3999 are stored as Folder, other kinds as Album. The choice follows the kind
    // argument, so a ZKIND in values changes the column but not the entity; a Z_ENT in values
    // replaces it.
    Values row{{"ZUUID", std::move(uuid)},
               {"ZTITLE", std::move(title)},
               {"ZKIND", kind},
               {"ZTRASHEDSTATE", 0},
               {"Z_ENT", entity(kind == 4000 || kind == 3999 ? "Folder" : "Album")}};
    return insert("ZGENERICALBUM", merged(std::move(row), std::move(values)));
}

// Shares its table with albums and folders, so only ZKIND and Z_ENT mark the row as an import
// session.
std::int64_t PhotosLibraryBuilder::importSession(std::string uuid, std::optional<double> creationDate) {
    return insert("ZGENERICALBUM", {{"ZUUID", std::move(uuid)},
                                    {"ZKIND", 1506},
                                    {"ZTRASHEDSTATE", 0},
                                    {"ZCREATIONDATE", creationDate},
                                    {"Z_ENT", entity("ImportSession")}});
}

// Expects the key from album() and the key field from asset(), not its attributes field.
void PhotosLibraryBuilder::addToAlbum(std::int64_t album, std::int64_t asset) {
    insert(albumAssetsTable(), {{albumAssetsAlbumColumn(), album}, {albumAssetsAssetColumn(), asset}});
}

std::int64_t PhotosLibraryBuilder::keyword(std::optional<std::string> uuid,
                                           std::optional<std::string> title) {
    return insert("ZKEYWORD", {{"ZUUID", std::move(uuid)}, {"ZTITLE", std::move(title)}});
}

// Takes the attributes field of an Asset, not its key. Both are plain integers, so the compiler
// does not notice a mix-up.
void PhotosLibraryBuilder::tag(std::int64_t assetAttributes, std::int64_t keywordKey) {
    insert(keywordsTable(),
           {{keywordsAttributesColumn(), assetAttributes}, {keywordsKeywordColumn(), keywordKey}});
}

std::int64_t PhotosLibraryBuilder::person(std::optional<std::string> uuid,
                                          std::optional<std::string> displayName, std::int64_t verifiedType) {
    return insert("ZPERSON", {{"ZPERSONUUID", std::move(uuid)},
                              {"ZDISPLAYNAME", std::move(displayName)},
                              {"ZVERIFIEDTYPE", verifiedType}});
}

// The asset is an Asset's key and personKey comes from person(); both may be left out for a face
// without that link.
std::int64_t PhotosLibraryBuilder::face(std::optional<std::string> uuid, std::optional<std::int64_t> asset,
                                        std::optional<std::int64_t> personKey, std::optional<double> centerX,
                                        std::optional<double> centerY, std::optional<double> size) {
    return insert("ZDETECTEDFACE", {{"ZUUID", std::move(uuid)},
                                    {"ZASSET", asset},
                                    {"ZPERSON", personKey},
                                    {"ZCENTERX", centerX},
                                    {"ZCENTERY", centerY},
                                    {"ZSIZE", size}});
}

std::int64_t PhotosLibraryBuilder::volume(std::optional<std::string> uuid, std::optional<std::string> name,
                                          std::optional<std::string> volumeUuid) {
    return insert("ZFILESYSTEMVOLUME", {{"ZUUID", std::move(uuid)},
                                        {"ZNAME", std::move(name)},
                                        {"ZVOLUMEUUIDSTRING", std::move(volumeUuid)}});
}

// Sets only the two links. rawAlternate() and primaryResource() also fill the columns that tell
// the kinds of resource apart.
std::int64_t PhotosLibraryBuilder::resource(std::int64_t asset, std::optional<std::int64_t> volumeKey) {
    return insert("ZINTERNALRESOURCE", {{"ZASSET", asset}, {"ZFILESYSTEMVOLUME", volumeKey}});
}

// The given values replace these defaults column by column, so a test can change one and keep the
// rest.
std::int64_t PhotosLibraryBuilder::rawAlternate(std::int64_t asset, Values values) {
    return insert("ZINTERNALRESOURCE", merged({{"ZASSET", asset},
                                               {"ZRESOURCETYPE", 4},
                                               {"ZDATASTORESUBTYPE", 17},
                                               {"ZVERSION", 0},
                                               {"ZRECIPEID", 0},
                                               {"ZUTICONFORMANCEHINT", 2},
                                               {"ZSIDECARINDEX", 0}},
                                              std::move(values)));
}

// Differs from rawAlternate() in ZRESOURCETYPE and ZDATASTORESUBTYPE, and sets neither
// ZUTICONFORMANCEHINT nor ZSIDECARINDEX.
std::int64_t PhotosLibraryBuilder::primaryResource(std::int64_t asset, Values values) {
    return insert("ZINTERNALRESOURCE", merged({{"ZASSET", asset},
                                               {"ZRESOURCETYPE", 0},
                                               {"ZDATASTORESUBTYPE", 1},
                                               {"ZVERSION", 0},
                                               {"ZRECIPEID", 0}},
                                              std::move(values)));
}

// Linked in both directions like an asset and its attributes: the bookmark needs the resource's
// key first, and the resource then gets the bookmark's.
std::int64_t PhotosLibraryBuilder::bookmark(std::int64_t resource, std::string pathRelativeToVolume) {
    const auto key =
        insert("ZFILESYSTEMBOOKMARK",
               {{"ZRESOURCE", resource}, {"ZPATHRELATIVETOVOLUME", std::move(pathRelativeToVolume)}});
    db().execute("UPDATE ZINTERNALRESOURCE SET ZFILESYSTEMBOOKMARK = ? WHERE Z_PK = ?", {key, resource});
    return key;
}

// There is no WHERE, so the plist of whatever rows Z_METADATA holds is replaced.
void PhotosLibraryBuilder::setMetadataPlist(std::optional<Bytes> plist) {
    db().execute("UPDATE Z_METADATA SET Z_PLIST = ?", {plist});
}

// Replaces the whole plist, so keys copied from the empty library are gone and only these two
// remain. As version is a PropertyValue, a test can also store one of another kind than a number.
void PhotosLibraryBuilder::setModelVersion(PropertyValue version) {
    PropertyValue::Dictionary dictionary;
    dictionary["PLModelVersion"] = std::move(version);
    dictionary["NSStoreType"] = PropertyValue("SQLite");
    setMetadataPlist(PropertyList::write(PropertyValue(std::move(dictionary)), PropertyList::Format::binary));
}

// Gives an empty string when no value is found.
std::string PhotosLibraryBuilder::metadataUuid() {
    return db().fetchValue<std::string>("SELECT Z_UUID FROM Z_METADATA").value_or("");
}

// Writes the version file and not the database, so it also works after close(). The copied file is
// replaced as a whole.
void PhotosLibraryBuilder::setLibrarySchemaVersion(PropertyValue version) {
    PropertyValue::Dictionary dictionary;
    dictionary["LibrarySchemaVersion"] = std::move(version);
    dictionary["MetaSchemaVersion"] = PropertyValue(3);
    writeFile(_library / "database" / "DataModelVersion.plist",
              PropertyList::write(PropertyValue(std::move(dictionary)), PropertyList::Format::xml));
}

} // namespace quor::testing
