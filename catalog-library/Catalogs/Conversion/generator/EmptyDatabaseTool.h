#pragma once

// What the build-time tools share that make the empty catalogs the writers copy: reading their SQL
// texts, and running them into a database that must pass the integrity check and takes the place of
// its output only once it is complete. Each tool reports its failures on the standard error stream
// as "<tool>: <what failed>".
//
// Host tools are built before anything else: this uses only the standard library and SQLite.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

// How a database is filled: `settings` (pragmas) first, outside any transaction, then `texts` in
// order. With `inOneTransaction` the texts run in one transaction of the tool's and the database is
// vacuumed afterwards; without, the texts carry their own transactions.
struct EmptyDatabaseRecipe {
    std::string settings;
    std::vector<std::string> texts;
    bool inOneTransaction = true;
};

class EmptyDatabaseTool {
public:
    explicit EmptyDatabaseTool(std::string_view name) : _name(name) {}

    // Writes "<tool>: <message>" on the standard error stream.
    void report(std::string_view message) const;
    // Writes "usage: <tool> <arguments>" and gives the exit status of a wrong call.
    int usage(std::string_view arguments) const;

    // The whole file; nothing (reported) when it cannot be read.
    std::optional<std::string> readText(const std::filesystem::path& path) const;

    // Fills a new database at `path` (nothing may be there) and checks it on a fresh connection.
    bool fill(const std::filesystem::path& path, const EmptyDatabaseRecipe& recipe) const;
    // Fills "<output>.partial" and renames it to `output` once it is checked; nothing is left behind
    // on a failure.
    bool build(const std::filesystem::path& output, const EmptyDatabaseRecipe& recipe) const;

private:
    std::string _name;
};

} // namespace quor
