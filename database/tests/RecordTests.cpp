#include "database/DatabaseQueue.h"
#include "database/IdentifierAllowList.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <array>
#include <optional>
#include <string>

using namespace quor;

namespace {

struct AgLibraryFile {
    static constexpr std::string_view databaseTableName = "AgLibraryFile";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column baseName{"baseName", "NOT NULL DEFAULT ''"};
        static constexpr Column importHash{"importHash"};
        static constexpr Column pick{"pick", "INTEGER"};
        static constexpr std::array all{id_local, baseName, importHash, pick};
    };
    std::int64_t id_local = 0;
    std::string baseName;
    std::optional<std::string> importHash;
    double pick = 0;

    static AgLibraryFile fromRow(const Row& row) {
        return {row.get<std::int64_t>(Columns::id_local), row.get<std::string>(Columns::baseName),
                row.get<std::optional<std::string>>(Columns::importHash), row.get<double>(Columns::pick)};
    }
    void bind(RecordValues& values) const {
        values.set(Columns::id_local, id_local);
        values.set(Columns::baseName, baseName);
        values.set(Columns::importHash, importHash);
        values.set(Columns::pick, pick);
    }
    bool operator==(const AgLibraryFile&) const = default;
};

// A record that binds a column its declaration does not list.
struct Undeclared {
    static constexpr std::string_view databaseTableName = "AgLibraryFile";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr std::array all{id_local};
    };
    static Undeclared fromRow(const Row&) { return {}; }
    void bind(RecordValues& values) const {
        values.set(Columns::id_local, 1);
        values.set(Column{"extra"}, 2);
    }
};

// A record that binds its optional column only when it has a value, and an undeclared one on demand.
struct SparseFile {
    static constexpr std::string_view databaseTableName = "AgLibraryFile";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column baseName{"baseName", "NOT NULL DEFAULT ''"};
        static constexpr Column importHash{"importHash"};
        static constexpr std::array all{id_local, baseName, importHash};
    };
    std::int64_t id_local = 0;
    std::optional<std::string> importHash;
    bool bindUndeclared = false;

    static SparseFile fromRow(const Row&) { return {}; }
    void bind(RecordValues& values) const {
        values.set(Columns::id_local, id_local);
        if (importHash)
            values.set(Columns::importHash, *importHash);
        if (bindUndeclared)
            values.set(Column{"extra"}, 1);
    }
};

// A record that binds its second column under a declared name of its choice, or under a name held
// in a text of its own (at the same address from row to row when the record lies in the same place).
struct ChosenColumn {
    static constexpr std::string_view databaseTableName = "ChosenFile";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column baseName{"baseName"};
        static constexpr Column importHash{"importHash"};
        static constexpr Column importDate{"importDate"};
        static constexpr std::array all{id_local, baseName, importHash, importDate};
    };
    std::int64_t id_local = 0;
    std::string column;
    bool fromOwnText = false;

    static ChosenColumn fromRow(const Row&) { return {}; }
    void bind(RecordValues& values) const {
        values.set(Columns::id_local, id_local);
        const Column& declared = column == "baseName"     ? Columns::baseName
                                 : column == "importHash" ? Columns::importHash
                                                          : Columns::importDate;
        values.set(fromOwnText ? Column{column} : declared, "v" + std::to_string(id_local));
    }
};

// A record whose binding inserts another record of its type first, on the same connection.
struct NestingFile {
    static constexpr std::string_view databaseTableName = "AgLibraryFile";
    struct Columns {
        static constexpr Column id_local{"id_local", "INTEGER", true};
        static constexpr Column baseName{"baseName", "NOT NULL DEFAULT ''"};
        static constexpr std::array all{id_local, baseName};
    };
    std::int64_t id_local = 0;
    std::string baseName;
    Database* insertsFirst = nullptr;

    static NestingFile fromRow(const Row&) { return {}; }
    void bind(RecordValues& values) const {
        values.set(Columns::id_local, id_local);
        if (insertsFirst)
            insertsFirst->insert(NestingFile{id_local + 100, baseName + " inside"});
        values.set(Columns::baseName, baseName);
    }
};

static_assert(Record<AgLibraryFile>);

} // namespace

TEST(Record, FixtureSchemaAndStatementsComeFromTheDeclaration) {
    EXPECT_EQ(createTableSQL<AgLibraryFile>(),
              "CREATE TABLE \"AgLibraryFile\" (\"id_local\" INTEGER, \"baseName\" NOT NULL DEFAULT '', "
              "\"importHash\", \"pick\" INTEGER, PRIMARY KEY (\"id_local\"))");
    EXPECT_EQ(selectAllSQL<AgLibraryFile>(),
              "SELECT \"id_local\", \"baseName\", \"importHash\", \"pick\" FROM \"AgLibraryFile\"");
}

TEST(Record, InsertFetchAndUpdateRoundTrip) {
    DatabaseQueue queue(Database::inMemoryPath);
    queue.write([](Database& db) {
        db.execute(createTableSQL<AgLibraryFile>());
        // A catalog's extra columns are never read by the record.
        db.execute("ALTER TABLE AgLibraryFile ADD COLUMN unknownToUs TEXT");
        EXPECT_EQ(db.insert(AgLibraryFile{1, "IMG_0001", std::nullopt, 1.0}), 1);
        EXPECT_EQ(db.insert(AgLibraryFile{10, "IMG_0002", "h2", 0.0}), 10);
        EXPECT_TRUE(db.update(AgLibraryFile{1, "IMG_0001-renamed", "h1", 1.0}));
        EXPECT_FALSE(db.update(AgLibraryFile{99, "nobody", std::nullopt, 0.0}));
        // The key is the record's own field: an existing one makes the insert fail.
        try {
            db.insert(AgLibraryFile{10, "again", std::nullopt, 0.0});
            ADD_FAILURE() << "a duplicate key must fail";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.extendedResultCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
        }
    });
    const auto files = queue.read([](Database& db) { return db.fetchAll<AgLibraryFile>(); });
    EXPECT_EQ(files,
              (std::vector<AgLibraryFile>{{1, "IMG_0001-renamed", "h1", 1.0}, {10, "IMG_0002", "h2", 0.0}}));

    const auto one = queue.read([](Database& db) {
        return db.fetchOne<AgLibraryFile>(
            SQLLiteral{selectAllSQL<AgLibraryFile>() + " WHERE baseName = ?", {"IMG_0002"}});
    });
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->id_local, 10);

    std::vector<std::int64_t> visited;
    queue.read([&](Database& db) {
        db.forEach<AgLibraryFile>(selectAllSQL<AgLibraryFile>() + " ORDER BY id_local", {},
                                  [&](AgLibraryFile file) {
                                      visited.push_back(file.id_local);
                                      return false; // stop after the first
                                  });
    });
    EXPECT_EQ(visited, std::vector<std::int64_t>{1});
}

TEST(Record, MisdeclaredRecordsAndMissingColumnsAreReported) {
    DatabaseQueue queue(Database::inMemoryPath);
    queue.inDatabase([](Database& db) {
        EXPECT_EQ(db.missingColumns<AgLibraryFile>(),
                  (std::vector<std::string>{"id_local", "baseName", "importHash", "pick"}));
        EXPECT_FALSE(db.tableExists("AgLibraryFile"));
        db.execute("CREATE TABLE aglibraryfile (ID_LOCAL INTEGER PRIMARY KEY, baseName TEXT)");
        EXPECT_TRUE(db.tableExists("AgLibraryFile"));
        EXPECT_EQ(db.missingColumns<AgLibraryFile>(), (std::vector<std::string>{"importHash", "pick"}));
        try {
            db.insert(Undeclared{});
            FAIL() << "an undeclared column must be refused";
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.resultCode(), SQLITE_MISUSE);
        }
        EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM aglibraryfile"), 0);
    });
}

TEST(IdentifierAllowList, OnlyListedNamesReachTheSQLAndTheyAreQuoted) {
    const IdentifierAllowList tables{"Adobe_images", "AgLibraryFile", "odd\"name"};
    EXPECT_EQ(tables.quoted("Adobe_images"), "\"Adobe_images\"");
    EXPECT_EQ(tables.quoted("odd\"name"), "\"odd\"\"name\"");
    for (const char* refused : {"adobe_images", "Adobe_images; DROP TABLE x", "", "AgLibraryFile\""}) {
        try {
            (void)tables.quoted(refused);
            ADD_FAILURE() << refused;
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.resultCode(), SQLITE_AUTH);
        }
    }

    DatabaseQueue queue(Database::inMemoryPath);
    queue.inDatabase([&](Database& db) {
        db.execute("CREATE TABLE " + tables.quoted("odd\"name") + " (x)");
        EXPECT_TRUE(db.tableExists("odd\"name"));
        EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM " + tables.quoted("odd\"name")), 0);
    });
    EXPECT_THROW(quoteIdentifier(std::string("a\0b", 3)), DatabaseError);
}

TEST(Record, InsertsOfOneTypeWithChangingColumnListsEachWriteTheirOwnColumns) {
    DatabaseQueue queue(Database::inMemoryPath);
    queue.write([](Database& db) {
        db.execute(createTableSQL<AgLibraryFile>());
        // The text of one list is kept between rows; a row binding another list must not reuse it.
        db.insert(SparseFile{1, "h1"});
        db.insert(SparseFile{2, std::nullopt});
        db.insert(SparseFile{3, "h3"});
        db.insert(SparseFile{4, "h4"});
        // A list checked before is no licence for a list with an undeclared column.
        EXPECT_THROW(db.insert(SparseFile{5, "h5", true}), DatabaseError);
        db.insert(SparseFile{6, std::nullopt});
    });
    const auto rows = queue.read([](Database& db) {
        std::vector<std::pair<std::int64_t, std::optional<std::string>>> found;
        db.forEachRow(
            "SELECT id_local, importHash FROM AgLibraryFile ORDER BY id_local", {}, [&](const Row& row) {
                found.emplace_back(row.get<std::int64_t>(0), row.get<std::optional<std::string>>(1));
            });
        return found;
    });
    EXPECT_EQ(rows, (std::vector<std::pair<std::int64_t, std::optional<std::string>>>{
                        {1, "h1"}, {2, std::nullopt}, {3, "h3"}, {4, "h4"}, {6, std::nullopt}}));
}

// Each thread keeps one list of values per record type from row to row; an insert made while that list
// is being bound gets a list of its own, and neither row loses or borrows the other's values.
TEST(Record, AnInsertMadeWhileARowIsBoundKeepsBothRowsWhole) {
    DatabaseQueue queue(Database::inMemoryPath);
    queue.write([](Database& db) {
        db.execute(createTableSQL<AgLibraryFile>());
        db.insert(NestingFile{1, "first"});
        db.insert(NestingFile{2, "outer", &db});
        db.insert(NestingFile{3, "last"});
    });
    const auto rows = queue.read([](Database& db) {
        std::vector<std::string> found;
        db.forEachRow(
            "SELECT id_local, baseName FROM AgLibraryFile ORDER BY id_local", {}, [&](const Row& row) {
                found.push_back(std::to_string(row.get<std::int64_t>(0)) + " " + row.get<std::string>(1));
            });
        return found;
    });
    EXPECT_EQ(rows, (std::vector<std::string>{"1 first", "2 outer", "3 last", "102 outer inside"}));
}

// The kept text of a list is reused only for the same names, whether they come from the declaration
// or from a text of the record's own that may hold another name of the same length at the same address.
TEST(Record, InsertsReuseTheirTextOnlyForTheSameColumnNames) {
    DatabaseQueue queue(Database::inMemoryPath);
    queue.write([](Database& db) {
        db.execute(createTableSQL<ChosenColumn>());
        struct Step {
            std::int64_t id;
            const char* column;
            bool fromOwnText;
        };
        const Step steps[] = {
            {1, "baseName", false},   {2, "importHash", false}, {3, "importDate", false},
            {4, "importDate", false}, {5, "importHash", true},  {6, "importDate", true},
            {7, "importDate", true},  {8, "importDate", false}, {9, "importHash", false},
            {10, "baseName", true},   {11, "baseName", false},  {12, "importHash", true},
        };
        for (const auto& step : steps) {
            // Built in the same place each time, so that its own text lies at the same address.
            ChosenColumn record{step.id, step.column, step.fromOwnText};
            db.insert(record);
            // Statements run between rows may evict the cached INSERT.
            if (step.id % 5 == 0)
                db.clearStatementCache();
        }
        // A name of its own that the declaration lacks is still refused after a reused text.
        EXPECT_THROW(db.insert(ChosenColumn{13, "importTime", true}), DatabaseError);
    });
    const auto rows = queue.read([](Database& db) {
        std::vector<std::string> found;
        db.forEachRow("SELECT id_local, baseName, importHash, importDate FROM ChosenFile ORDER BY id_local",
                      {}, [&](const Row& row) {
                          std::string text = std::to_string(row.get<std::int64_t>(0));
                          for (int column = 1; column <= 3; ++column)
                              text += " " + row.get<std::optional<std::string>>(column).value_or("-");
                          found.push_back(text);
                      });
        return found;
    });
    EXPECT_EQ(rows, (std::vector<std::string>{"1 v1 - -", "2 - v2 -", "3 - - v3", "4 - - v4", "5 - v5 -",
                                              "6 - - v6", "7 - - v7", "8 - - v8", "9 - v9 -", "10 v10 - -",
                                              "11 v11 - -", "12 - v12 -"}));
}
