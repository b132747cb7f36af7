#pragma once

// Canonical text dumps of what a conversion wrote, for tests that compare a whole output with a
// recorded golden file: every table of a written SQLite catalog with its columns and rows, and every
// item of an output folder with its size and a digest (or, for sidecars and logs, its text). Values
// that differ from run to run are replaced by placeholders through `DumpMasks`; each test says which
// masks it sets and why. Values of the source are never masked.

#include "core/Base/Date.h"
#include "database/DatabaseValue.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor::testing {

// The placeholders a dump writes instead of values of the run.
class DumpMasks {
public:
    // Every occurrence of `text` becomes `placeholder` (an absolute path of the run, say).
    void replace(std::string text, std::string placeholder);
    // Canonical UUIDs (8-4-4-4-12 hexadecimal digits, either case) become "<uuid>", except those
    // given here, which come from the source (compared without regard to case).
    void keepUuids(const std::set<std::string>& uuids);
    // Real numbers read as seconds since 2001-01-01 (Lightroom's time stamps) that fall between
    // `start` and `end` (one second of slack either side) become "<run-time>".
    void setRunInterval(Date start, Date end);

    std::string text(std::string_view text) const;
    bool isRunTime(double secondsSinceReferenceDate) const;

private:
    std::vector<std::pair<std::string, std::string>> _replacements;
    std::set<std::string> _keptUuids;
    std::optional<std::pair<double, double>> _run;
};

// The text of `text` for a dump line: quoted, with backslash escapes for the quote, the backslash,
// line breaks, tabs and other control characters, so that every value stays on its line.
std::string escapedText(std::string_view text);

// One table of a catalog, as read.
struct DumpTable {
    std::string name;
    std::vector<std::string> columns;
    // The single primary-key column (the rowid's alias, or a key declared without a type), whose
    // order the rows are listed in.
    std::optional<std::size_t> rowidColumn;
    std::vector<std::vector<DatabaseValue>> rows;

    std::optional<std::size_t> column(std::string_view name) const;
    // Lists the rows by that column again (after a test renumbered them).
    void sortByRowid();
};

struct CatalogContents {
    // By table name, bytewise.
    std::vector<DumpTable> tables;

    DumpTable* table(std::string_view name);
    const DumpTable* table(std::string_view name) const;
};

// Every table of the SQLite file (opened read-only), sorted by name, its rows in rowid order.
CatalogContents readCatalog(const std::filesystem::path& file);
// The canonical UUIDs held in the catalog's texts, upper-cased: what a written catalog may carry over.
std::set<std::string> uuidsIn(const CatalogContents& catalog);
// "# table <name> (<n> rows)", "columns a|b|…", then one line per row: NULL, integers, reals (with a
// decimal point), 'texts', packed or plain XMP as xmp'…', other blobs as x'hex' (up to 64 bytes) or
// their length and MD5.
std::string catalogDump(const CatalogContents& catalog, const DumpMasks& masks);

// A takeout reader names each album by the file number of its folder, and each master that has no
// side file, or whose title and time another file took first, by the file number of its file; a
// Lightroom writer lists both in the order of those names, and file numbers are the file system's to
// give. This puts a written catalog into the order it takes when those numbers rise with the names:
//   - the collections named as `albums` take their ids, their members' ids and the change counters of
//     both, as the writer hands them out, in the order of the collections' names;
//   - in each collection named in `collections`, the members whose master file is named in `files`
//     come first, in the order of their image ids, then the other members in the order they had; each
//     membership row keeps its id, position and change counter; only its image (and pick) may change.
// Throws std::runtime_error when the catalog lacks the collection tables.
struct FileNumberOrder {
    std::set<std::string> albums;
    std::set<std::string> collections;
    std::set<std::string> files;
};
void putFileNumberNamesInOrder(CatalogContents& catalog, const FileNumberOrder& order);

struct FileTreeOptions {
    // Items left out of the listing (with what is below them), relative to the root.
    std::set<std::string> leftOut;
    // Leave out SQLite rollback journals and write-ahead logs ("<file>-journal", "<file>-wal").
    bool leaveOutJournals = false;
};
// Every item below `root`, by relative path sorted bytewise: "dir <path>"; "file <path> <size>
// sha256:<digest>"; "database <path> <size>" for SQLite files; and for sidecars, reports and logs
// (.xmp, .csv, .log) "text <path> <size>" followed by their masked lines, each indented by two spaces
// (the size reads "masked" when a mask changed the text). Files over 64 MiB are not digested.
std::string fileTreeDump(const std::filesystem::path& root, const DumpMasks& masks,
                         const FileTreeOptions& options = {});

// Where a dump differs from its golden text: the line numbers, then a short unified-style excerpt (a
// few lines of context, the first differing lines of each, long lines clipped around the first
// differing column). Nothing when the texts are equal.
std::optional<std::string> goldenDifference(std::string_view golden, std::string_view dump);

} // namespace quor::testing
