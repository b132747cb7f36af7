#pragma once

// The schema of a real Capture One 16.8 catalog (tests/data/capture-one), for the tests that hold our
// catalogs against it: its text, an empty database made from it, and the copy of a catalog we wrote
// into such a database row by row with every constraint on.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quor::testing {

// A new database file at `path` holding the schema and nothing else.
void makeCaptureOneRealSchemaDatabase(const std::filesystem::path& path, const std::string& schema);

// Copies every row of the written catalog's database into a new database of the schema at `scratch`,
// foreign keys enforced, table by table in an order that writes a row's parents first (the columns
// both have; ZENTITIES is the schema's). The answer lists what the schema refused or lacks:
// "<table> row <n>: <error>" per refused row, "<table>: no such table" for a table of ours with rows
// that the schema does not have, "<table>.<column>: no such column…" for a column of ours it lacks, and
// the foreign-key check's complaints at the end; empty when all went in.
std::vector<std::string> copyIntoCaptureOneRealSchema(const std::filesystem::path& written,
                                                      const std::filesystem::path& scratch,
                                                      const std::string& schema);

#ifdef QUOR_TEST_DATA_DIR
// The SQL text of the real schema (tables, indexes and ZENTITIES rows); the test data folder is known
// to the test program only.
inline std::string captureOneRealSchemaText() {
    std::ifstream file(std::filesystem::path(QUOR_TEST_DATA_DIR) / "capture-one" /
                       "capture-one-16.8-catalog-schema.sql");
    if (!file)
        throw std::runtime_error("the real Capture One schema is missing from tests/data");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void makeCaptureOneRealSchemaDatabase(const std::filesystem::path& path) {
    makeCaptureOneRealSchemaDatabase(path, captureOneRealSchemaText());
}

inline std::vector<std::string> copyIntoCaptureOneRealSchema(const std::filesystem::path& written,
                                                             const std::filesystem::path& scratch) {
    return copyIntoCaptureOneRealSchema(written, scratch, captureOneRealSchemaText());
}
#endif

} // namespace quor::testing
