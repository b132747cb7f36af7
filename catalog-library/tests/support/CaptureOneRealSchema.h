#pragma once

// The schema of a real Capture One 16.8 catalog (tests/data/capture-one), for the tests that hold our
// catalogs against it: its text, an empty database made from it, and the copy of a catalog we wrote
// into such a database row by row with every constraint on.

#include <filesystem>
#include <string>
#include <vector>

namespace quor::testing {

// The SQL text of the real schema (tables, indexes and ZENTITIES rows).
std::string captureOneRealSchemaText();

// A new database file at `path` holding the real schema and nothing else.
void makeCaptureOneRealSchemaDatabase(const std::filesystem::path& path);

// Copies every row of the written catalog's database into a new real-schema database at `scratch`,
// foreign keys enforced, table by table in an order that writes a row's parents first (the columns
// both have; ZENTITIES is the real one's). The answer lists what the real schema refused or lacks:
// "<table>: <error>" per refused row, "<table>: no such table" for a table of ours with rows that the
// real schema does not have, and the foreign-key check's complaints at the end; empty when all went in.
std::vector<std::string> copyIntoCaptureOneRealSchema(const std::filesystem::path& written,
                                                      const std::filesystem::path& scratch);

} // namespace quor::testing
