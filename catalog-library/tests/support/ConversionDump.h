#pragma once

// Canonical text dumps of what a conversion wrote, for tests that compare a whole output with a
// recorded golden file: every table of a written SQLite catalog with its columns and rows, and every
// item of an output folder with its size and a digest (or, for sidecars, logs and property lists, its
// text). Values that differ from run to run are replaced by placeholders through `DumpMasks`; each
// test says which masks it sets and why. Values of the source are never masked, but for the file
// numbers the file system gives it.

#include "core/Base/Date.h"
#include "database/DatabaseValue.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace quor::testing {

struct CatalogContents;

// The placeholders a dump writes instead of values of the run.
class DumpMasks {
public:
    // Every occurrence of `text` becomes `placeholder` (an absolute path of the run, say).
    void replace(std::string text, std::string placeholder);
    // Canonical UUIDs (8-4-4-4-12 hexadecimal digits, either case) become "<uuid>", except those
    // given here, which come from the source (compared without regard to case).
    void keepUuids(const std::set<std::string>& uuids);
    // From now on UUIDs (but those kept) read "<uuid N>" instead ("<uuid N lower-case>" or "<uuid N
    // mixed-case>" as written), upper- and lower-case forms being one UUID: N counts first those the
    // catalogs hold, in the order their dumps show them (columns masked whole passed over), then the
    // others in the order the masks first see them. So a row or a file that names another row's
    // UUID, or a UUID named twice in a file, still says which.
    void numberUuids(const std::vector<const CatalogContents*>& catalogs);
    // Numbers that, read as seconds since 2001-01-01 (Lightroom's and Photos' time stamps) or since
    // 1970-01-01 (Capture One's and Luminar's), fall between `start` and `end` (one second of slack
    // either side) become "<run-time>", whole numbers as well as reals.
    void setRunInterval(Date start, Date end);
    // Every cell of the table's column that `which` takes (NULL included; without `which`, every
    // cell) reads `placeholder`.
    void maskColumn(std::string table, std::string column, std::string placeholder,
                    std::function<bool(const DatabaseValue&)> which = {});
    // A text cell of the table's column that is exactly `value` reads `placeholder` (a text the
    // replacements could not tell from others).
    void replaceCell(std::string table, std::string column, std::string value, std::string placeholder);

    // The masked text. Without `numberNew`, a UUID that has no number yet reads "<uuid>" (for texts
    // that are not seen in the order of a dump).
    std::string text(std::string_view text, bool numberNew = true) const;
    bool isRunTime(double seconds) const;
    // What a dump writes for the cell, when a column mask or a cell replacement takes it.
    std::optional<std::string> cell(std::string_view table, std::string_view column,
                                    const DatabaseValue& value) const;

private:
    // The text with the replacements made.
    std::string replacedText(std::string_view text) const;

    std::vector<std::pair<std::string, std::string>> _replacements;
    std::set<std::string> _keptUuids;
    // Whether UUIDs are numbered, and each upper-cased UUID's number (handed out as they are seen).
    bool _numbering = false;
    mutable std::map<std::string, std::size_t> _numberedUuids;
    std::optional<std::pair<double, double>> _run;
    // (table, column) → placeholder and the cells it takes.
    std::map<std::pair<std::string, std::string>,
             std::pair<std::string, std::function<bool(const DatabaseValue&)>>>
        _maskedColumns;
    // (table, column, value) → placeholder.
    std::map<std::tuple<std::string, std::string, std::string>, std::string> _replacedCells;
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
    // The file numbers naming masters and videos, with the names of their files.
    std::map<std::string, std::string> fileNumbers;
};
void putFileNumberNamesInOrder(CatalogContents& catalog, const FileNumberOrder& order);

// How a catalog keeps albums and their members, for putAlbumsInFileNumberOrder.
struct AlbumTables {
    // The albums' table, its key and name columns, and the column and value that tell its albums
    // from its other rows.
    std::string table, id, name, kindColumn;
    std::int64_t kind = 0;
    // Album columns handed out in the order the albums are written (an index among their siblings).
    std::vector<std::string> writtenInOrder;
    // The album's column naming its first member (its key photo), if it has one.
    std::optional<std::string> firstMember;
    struct Members {
        // The table of memberships, its columns naming the album and the member.
        std::string table, album, member;
        // Its key, handed out in the order the memberships are written; without one, the rows'
        // order is.
        std::optional<std::string> id;
        // What orders the members of one album when not their key or rows.
        std::optional<std::string> position;
        // Columns that belong to the member rather than to its place.
        std::vector<std::string> ofMember;
    };
    std::vector<Members> members;
    // Where a member's file name is: the table, its column naming the member, the name's column.
    std::string files, fileMember, fileName;
};
// The same for a catalog of another application than Lightroom: the albums named in `order.albums`
// take their keys and `writtenInOrder` values, and their memberships their keys (or rows), in the
// order of the albums' names; in each album named in `order.collections`, the members whose file is
// named in `order.files` come first, in the order of their keys, then the others in the order they
// had, each membership keeping its place; an album whose first member was the old first takes the
// new. Throws std::runtime_error when the catalog lacks a table or column named.
void putAlbumsInFileNumberOrder(CatalogContents& catalog, const AlbumTables& tables,
                                const FileNumberOrder& order);

// Text cells of the table's `column` that are the first character of the same row's `uuidColumn`
// read "<initial of <uuidColumn>>" (as Photos names the folder of an asset's files after the
// asset's UUID): they change with it, and still say so.
void maskUuidInitials(CatalogContents& catalog, std::string_view table, std::string_view column,
                      std::string_view uuidColumn);

struct FileTreeOptions {
    // Items left out of the listing (with what is below them), relative to the root.
    std::set<std::string> leftOut;
    // Leave out SQLite rollback journals and write-ahead logs ("<file>-journal", "<file>-wal").
    bool leaveOutJournals = false;
    // Further extensions listed as text (upper-cased, with the dot: ".PLIST") when the file holds no
    // NUL byte.
    std::set<std::string> textExtensions;
    // After the text of a property list, the text each of its <data> values holds as a raw DEFLATE
    // stream (as Photos keeps its adjustment document), inflated: "data <path> <n> inflated <size>"
    // and its masked lines.
    bool inflatePlistData = false;
    // A folder named by one character, the first of the UUID that begins each of its items' names,
    // is not listed, and reads "<initial>" in its items' paths: which of them exist follows the
    // UUIDs the run drew.
    bool uuidInitialFolders = false;
};
// Every item below `root`, by masked relative path sorted bytewise: "dir <path>"; "file <path> <size>
// sha256:<digest>"; "database <path> <size>" for SQLite files; and for sidecars, reports and logs
// (.xmp, .csv, .log, and the options' text extensions) "text <path> <size>" followed by their masked
// lines, each indented by two spaces (the size reads "masked" when a mask changed the text). Files
// over 64 MiB are not digested.
std::string fileTreeDump(const std::filesystem::path& root, const DumpMasks& masks,
                         const FileTreeOptions& options = {});

// Where a dump differs from its golden text: the line numbers, then a short unified-style excerpt (a
// few lines of context, the first differing lines of each, long lines clipped around the first
// differing column). Nothing when the texts are equal.
std::optional<std::string> goldenDifference(std::string_view golden, std::string_view dump);

} // namespace quor::testing
