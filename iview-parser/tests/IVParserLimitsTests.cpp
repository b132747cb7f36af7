// How every status of a parse comes about, with what was reported before it kept; the limits that end a
// hostile structure (cycles, shared nodes, deep nesting, lengths past the file, over-long paths, a read
// budget); files on disk, the log lines, and two parses of one file at once.

#include "iview-parser/IVParser.h"
#include "iview-parser/tests/support/IvcWriter.h"

#include "core/Base/Logger.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <new>
#include <thread>

#include <sys/stat.h>

namespace quor {
namespace {

using ivc::Report;

// Owns its reports, so it stays usable after the recorder and the parser that filled it are gone.
struct Parsed {
    IVParseResult result;
    std::vector<Report> reports;
};

// The recorder is local, so its reports are moved out once the parse has ended. A null logger is
// the default; tests that look at log lines pass their own.
Parsed parse(std::shared_ptr<const ByteSource> source, std::shared_ptr<Logger> logger = nullptr) {
    ivc::Recorder recorder;
    Parsed parsed;
    parsed.result = IVParser(std::move(source), "test.ivc", std::move(logger)).parseWithDelegate(recorder);
    parsed.reports = std::move(recorder.reports);
    return parsed;
}

// Wraps the bytes in a memory source and hands over to the overload above, so both ways of calling
// run the same parse.
Parsed parse(const Bytes& bytes, std::shared_ptr<Logger> logger = nullptr) {
    return parse(std::make_shared<MemoryByteSource>(bytes), std::move(logger));
}

std::size_t count(const std::vector<Report>& reports, std::string_view name) {
    return static_cast<std::size_t>(
        std::count_if(reports.begin(), reports.end(), [&](const Report& r) { return r.name == name; }));
}

// Leaves everything but the name at its default; tests add files, subfolders or cycles afterwards.
ivc::Folder folderNamed(std::string name) {
    ivc::Folder folder;
    folder.name = std::move(name);
    return folder;
}

// Bytes written by hand, big-endian.
struct Raw {
    // Open to the tests on purpose of use: its size gives the next offset, and Raw raw{bytes}
    // starts from a finished file that set32 then patches.
    Bytes b;
    Raw& u8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    // Shifts by 24, 16, 8 and 0, so 0x01020304 is appended as 01 02 03 04. Like the other
    // appenders it returns the object, so that calls can be chained in file order.
    Raw& u32(std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(static_cast<std::uint8_t>(v >> s));
        return *this;
    }
    Raw& text(std::string_view t) {
        b.insert(b.end(), t.begin(), t.end());
        return *this;
    }
    Raw& zeros(std::size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    Raw& bytes(const Bytes& more) {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    // Overwrites four bytes in place, so the size and all later offsets stay as they were. A
    // position outside the bytes throws std::out_of_range through at().
    void set32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.at(at + i) = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    }
};

// A "025i" file of one chunk; `fill` writes its data after the header and the chunk's tag and length.
Bytes oneChunk(std::uint32_t fileCount, const char (&tag)[5], const Bytes& data,
               std::optional<std::uint32_t> length = std::nullopt) {
    // The file count lies at 0, the format tag at 4, the chunk's tag at 8, its length at 12 and
    // its data at 16; the trailer follows the data. Passing `length` changes only the stated
    // length, not the bytes written, which is how the tests make a chunk claim more than it has.
    Raw raw;
    raw.u32(fileCount).text("025i");
    const auto first = static_cast<std::uint32_t>(raw.b.size());
    // The tag parameter is an array of five with its closing NUL; the explicit 4 keeps that NUL
    // out of the file.
    raw.text(std::string_view(tag, 4))
        .u32(length.value_or(static_cast<std::uint32_t>(data.size())))
        .bytes(data);
    // The trailer repeats the format tag and gives the offset of the first chunk, here 8.
    raw.text("025i").u32(first);
    return raw.b;
}

// A folder node with an 8-bit name, one file each, and its subfolder offsets.
Bytes folderNode(std::string_view name, std::uint32_t uid, const std::vector<std::uint32_t>& subfolders) {
    // The size of a node depends on the length of its name and the number of its subfolders, not
    // on the offset values. Callers use this to measure nodes with zero offsets before the real
    // ones are known.
    const Bytes file = ivc::utf16BigEndian("f.jpg");
    Raw raw;
    // Five words after the magic put the file count at offset 20 and the subfolder count at 24.
    // The limit tests patch these headers by offset, so a change of the layout here must be
    // followed there.
    raw.text("fldr").u32(0).u32(0).u32(static_cast<std::uint32_t>(name.size())).u32(0).u32(1);
    raw.u32(static_cast<std::uint32_t>(subfolders.size())).zeros(12).text(name);
    raw.u32(uid).u32(static_cast<std::uint32_t>(file.size())).bytes(file);
    for (const std::uint32_t offset : subfolders)
        raw.u32(offset);
    return raw.b;
}

// MARK: Statuses

// A byte source in memory that runs out of memory when one position is read.
class ExhaustedSource : public ByteSource {
public:
    ExhaustedSource(Bytes bytes, std::uint64_t failAt) : _bytes(std::move(bytes)), _failAt(failAt) {}
    std::uint64_t size() const override { return _bytes.size(); }
    std::int64_t readAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t n) const override {
        // Compares the start of the read only: a read that begins earlier and runs across the
        // position succeeds. The position must therefore be one at which the parser begins a read.
        if (offset == _failAt)
            throw std::bad_alloc();
        return MemoryByteSource(std::span<const std::uint8_t>(_bytes)).readAt(offset, buffer, n);
    }

private:
    Bytes _bytes;
    std::uint64_t _failAt;
};

TEST(IVParserStatuses, EachStatusComesFromItsFaultAndKeepsWhatWasReportedBefore) {
    // Each case builds and parses its file when `run` is called. `kept` counts only the names it
    // lists, and a count of 0 states that the name must not have been reported.
    struct Case {
        std::string name;
        std::function<Parsed()> run;
        IVStatus open;
        IVStatus read;
        // Reports expected before the failure, by name.
        std::vector<std::pair<std::string, std::size_t>> kept;
    };
    const auto twoItems = [] {
        ivc::Catalog catalog;
        catalog.userFields = {"Client"};
        // The order of the chunks decides what a failure leaves behind: a fault in the folders
        // comes after the user field was reported and before any label, and a fault in the cells
        // comes after both other chunks.
        catalog.order = {ivc::Chunk::userFields, ivc::Chunk::folders, ivc::Chunk::cells};
        for (std::uint32_t uid : {1u, 2u}) {
            ivc::Item item;
            item.uid = uid;
            item.label = 2;
            item.iptc = {{537, "kept"}};
            catalog.items.push_back(item);
        }
        return catalog;
    };
    const std::vector<Case> cases = {
        {"a whole catalog",
         [&] { return parse(ivc::write(twoItems()).bytes); },
         IVStatus::ok,
         IVStatus::ok,
         {{"UF_Definition", 1}, {"INFO_Label", 2}, {"IPTC_Keyword", 2}}},
        {"no such file",
         [] {
             ivc::Recorder recorder;
             Parsed parsed;
             parsed.result = IVParser("/nonexistent/quor/catalog.ivc").parseWithDelegate(recorder);
             return parsed;
         },
         IVStatus::cannotOpen,
         IVStatus::notOpen,
         {}},
        {"another trailer tag",
         [&] {
             auto catalog = twoItems();
             catalog.faults.trailerMismatch = true;
             return parse(ivc::write(catalog).bytes);
         },
         IVStatus::trailerMismatch,
         IVStatus::notOpen,
         {}},
        {"a block past the end",
         [&] {
             auto catalog = twoItems();
             // Only the second item is broken. Its label comes from the cell and is reported
             // before its block is read, hence two labels, but only the first item's keyword.
             catalog.items[1].infoPosition = 0xFFFFFF00u;
             return parse(ivc::write(catalog).bytes);
         },
         IVStatus::ok,
         IVStatus::shortRead,
         {{"UF_Definition", 1}, {"INFO_Label", 2}, {"IPTC_Keyword", 1}}},
        {"an IPTC section before the start of the file",
         [&] {
             auto catalog = twoItems();
             // The second item's block is still read, so both widths are reported; the seek to its
             // IPTC section then fails, which leaves the keyword of the first item alone.
             catalog.items[1].displacement = -1'000'000;
             return parse(ivc::write(catalog).bytes);
         },
         IVStatus::ok,
         IVStatus::seekFailed,
         {{"INFO_Label", 2}, {"INFO_Width", 2}, {"IPTC_Keyword", 1}}},
        {"a folder node without its magic",
         [&] {
             auto catalog = twoItems();
             // With a root folder in the catalog there is a node whose magic can be damaged. The
             // folder chunk precedes the cells, so no label is reported.
             catalog.root = folderNamed("<root>");
             Bytes bytes = ivc::write(catalog).bytes;
             const auto magic =
                 std::search(bytes.begin(), bytes.end(), std::begin("fldr"), std::end("fldr") - 1);
             *magic = 'F';
             return parse(bytes);
         },
         IVStatus::ok,
         IVStatus::notAFolderNode,
         {{"UF_Definition", 1}, {"INFO_Label", 0}}},
        {"no memory for the cells",
         [&] {
             const ivc::Written written = ivc::write(twoItems());
             const auto at = std::search(written.bytes.begin(), written.bytes.end(), std::begin("CELL"),
                                         std::end("CELL") - 1) -
                             written.bytes.begin();
             // Eight bytes past the start of the chunk, after its tag and length, the cells begin.
             // The std::bad_alloc thrown there must come back as a status and not leave the parser
             // as an exception.
             return parse(
                 std::make_shared<ExhaustedSource>(written.bytes, static_cast<std::uint64_t>(at) + 8));
         },
         IVStatus::ok,
         IVStatus::noMemory,
         {{"UF_Definition", 1}, {"INFO_Label", 0}}},
        {"a cell chunk one byte long",
         [&] {
             auto catalog = twoItems();
             // A single byte too many rejects the whole chunk: neither of the two cells is
             // reported, although both are present.
             catalog.faults.cellLengthDelta = 1;
             return parse(ivc::write(catalog).bytes);
         },
         IVStatus::ok,
         IVStatus::cellLengthMismatch,
         {{"UF_Definition", 1}, {"INFO_Label", 0}}},
        {"a format of another version",
         [] {
             // The chunk is empty, so the file has 24 bytes: 8 of header, 8 of chunk header and 8
             // of trailer. The format tag at offset 4 is then replaced.
             Bytes bytes = oneChunk(0, "CELL", {});
             std::copy_n("040i", 4, bytes.begin() + 4);
             Raw raw{bytes};
             raw.zeros(4); // the trailer tag of other formats lies 12 bytes before the end
             // With the four added bytes the file is 28 long, so 12 before the end is offset 16,
             // where the old trailer tag stood. Both tags now agree: the open succeeds, and it is
             // the read that refuses the format.
             std::copy_n("040i", 4, raw.b.end() - 12);
             return parse(raw.b);
         },
         IVStatus::ok,
         IVStatus::notOpen,
         {}},
        {"a budget spent on cells that all name one block",
         [] {
             Raw raw;
             const std::uint32_t cells = 3000;
             raw.u32(cells).text("025i").zeros(1024);
             raw.text("CELL").u32(cells * 12);
             // Twelve bytes a cell: the offset of the block, a UID, the label and three zeros. All
             // cells name the one block at offset 8, so a small file asks for 3000 reads of 1024
             // bytes.
             for (std::uint32_t i = 0; i < cells; ++i)
                 raw.u32(8).u32(i + 1).u8(0x01).zeros(3);
             // The first chunk starts after the 8 header bytes and the block of 1024, at 1032.
             raw.text("025i").u32(8 + 1024);
             return parse(raw.b);
         },
         IVStatus::ok,
         IVStatus::limitExceeded,
         {}},
    };
    for (const Case& c : cases) {
        // The file is built and parsed here, one case at a time; the case name in each message
        // tells which one failed.
        const Parsed parsed = c.run();
        EXPECT_EQ(parsed.result.openStatus, c.open) << c.name;
        EXPECT_EQ(parsed.result.readStatus, c.read) << c.name;
        for (const auto& [name, n] : c.kept) {
            EXPECT_EQ(count(parsed.reports, name), n) << c.name << " " << name;
        }
    }
}

// The file is large enough for its own size, and not the fixed 1 MiB, to make up most of the
// budget.
TEST(IVParserLimits, AMillionCellsNamingOneBlockStopAtTheBudget) {
    Raw raw;
    const std::uint32_t cells = 1'000'000;
    raw.u32(cells).text("025i").zeros(1024);
    raw.text("CELL").u32(cells * 12);
    for (std::uint32_t i = 0; i < cells; ++i)
        raw.u32(8).u32(i + 1).u8(0).zeros(3);
    raw.text("025i").u32(8 + 1024);
    // Counts and stores nothing, as tens of thousands of blocks are reported in full before the
    // budget ends. The comparison yields 0 or 1, which is added to the count.
    struct Counter : IVParserDelegate {
        std::size_t widths = 0;
        void parsedElement(const IVField& field) override { widths += field.name == "INFO_Width"; }
    } counter;
    const IVParseResult result =
        IVParser(std::make_shared<MemoryByteSource>(raw.b), "cells.ivc").parseWithDelegate(counter);
    EXPECT_EQ(result.readStatus, IVStatus::limitExceeded);
    // Four times the 12 MB file and 1 MiB, 12 MB of it the cells: about 36,000 blocks of 1024 bytes.
    EXPECT_GT(counter.widths, 30'000u);
    // The upper bound also shows that the cells themselves are charged: 49,052,768 bytes of budget
    // less 12,000,000 of cells leave about 36,180 blocks, while without that charge there would be
    // about 47,900.
    EXPECT_LT(counter.widths, 40'000u);
}

// Reads the same file as the budget case among the statuses, but looks at how far the parse came.
TEST(IVParserStatuses, ABudgetThatRunsOutKeepsTheCellsReadUntilThen) {
    Raw raw;
    const std::uint32_t cells = 3000;
    raw.u32(cells).text("025i").zeros(1024);
    raw.text("CELL").u32(cells * 12);
    for (std::uint32_t i = 0; i < cells; ++i)
        raw.u32(8).u32(i + 1).u8(0x01).zeros(3);
    raw.text("025i").u32(8 + 1024);
    const Parsed parsed = parse(raw.b);
    EXPECT_EQ(parsed.result.readStatus, IVStatus::limitExceeded);
    // The budget is four times the file and 1 MiB: about a thousand blocks of 1024 bytes here.
    const std::size_t labels = count(parsed.reports, "INFO_Label");
    // The file has 37,048 bytes, so the budget is 4 * 37,048 + 1,048,576 = 1,196,768. Less 36,000
    // for the cells, that pays for 1133 whole blocks, well short of the 3000 asked for.
    EXPECT_GT(labels, 1000u);
    EXPECT_LT(labels, 1200u);
    // The label is reported from the cell before its block is read. The cell at which the budget
    // runs out has therefore given its label but no width.
    EXPECT_EQ(count(parsed.reports, "INFO_Width"), labels - 1);
}

// MARK: Limits

TEST(IVParserLimits, AFolderNodeNamedAgainIsReadOnce) {
    // The child is completed before it goes into the root's list, since the list takes a copy and
    // later changes to `child` would be lost.
    ivc::Folder child = folderNamed("Child");
    child.files = {{2, "b.jpg"}};
    child.cycleToRoot = true; // its second subfolder entry is the root again
    ivc::Folder root = folderNamed("<root>");
    root.files = {{1, "a.jpg"}};
    root.folders = {child};
    root.cycleToRoot = true;
    ivc::Catalog catalog;
    catalog.root = root;
    const auto memory = std::make_shared<MemoryLogDestination>();
    auto logger = std::make_shared<Logger>("test");
    logger->addDestination(memory);
    const Parsed parsed = parse(ivc::write(catalog).bytes, logger);
    EXPECT_EQ(parsed.result.readStatus, IVStatus::ok);
    // One file in the root and one in the child: each node has been read exactly once, in spite of
    // the two entries that lead back to the root.
    EXPECT_EQ(count(parsed.reports, "PATH_FileTree"), 2u);
    const auto lines = memory->messages();
    // Two entries name the root again, but the line is expected once: it is logged once a parse,
    // not once an entry.
    EXPECT_EQ(
        std::count(lines.begin(), lines.end(), "a folder node named twice in the folder tree is read once"),
        1);
}

TEST(IVParserLimits, NodesSharedByTwoEntriesEachAreReadOnceNotOnceAPath) {
    // 40 nodes, each naming the next twice: read along every path, 2^40 files.
    std::vector<Bytes> nodes;
    // Subfolder offsets count from the start of the chunk's data, so the root node lies at 0 and
    // not at its position in the file.
    std::uint32_t offset = 0;
    std::vector<std::uint32_t> offsets;
    for (int i = 0; i < 40; ++i) {
        offsets.push_back(offset);
        offset += static_cast<std::uint32_t>(folderNode("d", 0, {0, 0}).size());
    }
    Bytes data;
    for (int i = 0; i < 40; ++i) {
        // The last node has no successor and names the root twice instead. That keeps all nodes
        // equal in size and adds a cycle at the bottom.
        const std::vector<std::uint32_t> next =
            i + 1 < 40 ? std::vector<std::uint32_t>{offsets[i + 1], offsets[i + 1]}
                       : std::vector<std::uint32_t>{0, 0};
        const Bytes node = folderNode("d", static_cast<std::uint32_t>(i), next);
        data.insert(data.end(), node.begin(), node.end());
    }
    const Parsed parsed = parse(oneChunk(0, "FSM!", data));
    EXPECT_EQ(parsed.result.readStatus, IVStatus::ok);
    // Each node holds one file, so the count of paths equals the count of nodes read.
    EXPECT_EQ(count(parsed.reports, "PATH_FileTree"), 40u);
}

TEST(IVParserLimits, FoldersAndTreesNestedAHundredThousandDeepStopAt256Levels) {
    constexpr int deep = 100'000;
    Bytes folders;
    std::uint32_t offset = 0;
    for (int i = 0; i < deep; ++i) {
        // Nodes with one subfolder are all of one size, so the next node lies at offset + size.
        // The last node has none and is shorter, which moves nothing, as no node follows it.
        const std::uint32_t size = static_cast<std::uint32_t>(folderNode("d", 0, {0}).size());
        const Bytes node = folderNode("d", static_cast<std::uint32_t>(i),
                                      i + 1 < deep ? std::vector<std::uint32_t>{offset + size}
                                                   : std::vector<std::uint32_t>{});
        folders.insert(folders.end(), node.begin(), node.end());
        offset += size;
    }
    const Parsed inFolders = parse(oneChunk(0, "FSM!", folders));
    // Going past the depth limit is no error: deeper nodes are left out and the parse still ends
    // with ok.
    EXPECT_EQ(inFolders.result.readStatus, IVStatus::ok);
    // The root and 256 levels below it.
    EXPECT_EQ(count(inFolders.reports, "PATH_FileTree"), 257u);

    // 100,000 descents, then one item: the walk ends at the 256th.
    Bytes tree(deep, 1);
    const Bytes name = ivc::utf16BigEndian("x");
    Raw item;
    item.u8(2).u32(0).u32(static_cast<std::uint32_t>(name.size())).bytes(name);
    // The item lies behind all 100,000 descents, so it can only be reported by a walk that ignores
    // the limit. The empty reports below rest on this.
    tree.insert(tree.end(), item.b.begin(), item.b.end());
    // The same tree serves both chunks; here a byte of 1 goes in front of it.
    Bytes userFields{1};
    userFields.insert(userFields.end(), tree.begin(), tree.end());
    const Parsed inUserFields = parse(oneChunk(0, "USF3", userFields));
    EXPECT_EQ(inUserFields.result.readStatus, IVStatus::ok);
    EXPECT_TRUE(inUserFields.reports.empty());

    Raw sets;
    // The stated length is the tree and the byte of 1 in front of it, hence size() + 1. A length
    // that did not match would end the parse for another reason than the depth.
    sets.u8(0).u32(162).u8(0).u8(0).u32(static_cast<std::uint32_t>(tree.size() + 1)).u8(1).bytes(tree);
    const Parsed inSets = parse(oneChunk(0, "CMRS", sets.b));
    EXPECT_EQ(inSets.result.readStatus, IVStatus::ok);
    EXPECT_TRUE(inSets.reports.empty());
}

TEST(IVParserLimits, LengthsOfFourGibibytesEndInAShortReadWithoutReadingThem) {
    ivc::Item item;
    item.uid = 4;
    item.iptc = {{537, "kept"}};
    item.url = "u";
    item.atoms = {ivc::Atom::int16(ivc::exifAtomCode(0x8827), 100)};
    ivc::Catalog catalog;
    catalog.items = {item};
    // One intact file is written once; the cases below patch copies of it, so each differs from it
    // in a single word.
    const ivc::Written written = ivc::write(catalog);
    // The item's block follows the file count and the format tag, 4 bytes each. Section lengths
    // are addressed from here.
    const std::size_t block = 8;

    // `reports` is the count of all reports of the parse, not of one name, so it shows exactly
    // where the parse stopped.
    struct Case {
        std::string name;
        std::function<Bytes()> bytes;
        IVStatus status;
        std::size_t reports; // reported before the end
    };
    // The lengths claim up to 4 GiB while the files hold a few bytes. A parser that trusted them
    // would try to allocate or read that much before noticing the end.
    const std::vector<Case> cases = {
        {"a cell chunk", [] { return oneChunk(1, "CELL", Bytes(12, 0), 0xFFFFFFFFu); }, IVStatus::shortRead,
         0},
        {"a user-field chunk", [] { return oneChunk(0, "USF3", {1}, 0xFFFFFFFFu); }, IVStatus::shortRead, 0},
        {"a set chunk", [] { return oneChunk(0, "CMRS", {0}, 0xFFFFFFFFu); }, IVStatus::shortRead, 0},
        {"the files of a folder",
         [] {
             Bytes node = folderNode("d", 1, {});
             Raw raw{node};
             // Offset 20 is the file count of the node, 1 before the change. Not even the one file
             // that is present gets reported.
             raw.set32(20, 0xFFFFFFFFu);
             return oneChunk(0, "FSM!", raw.b);
         },
         IVStatus::shortRead, 0},
        {"a folder's name",
         [] {
             Raw raw{folderNode("d", 1, {})};
             // Offset 8 is the second zero word after the magic; the length of the 8-bit name at
             // offset 12 stays as written.
             raw.set32(8, 0xFFFFFFFFu);
             return oneChunk(0, "FSM!", raw.b);
         },
         IVStatus::shortRead, 0},
        {"an IPTC section",
         [&] {
             Raw raw{written.bytes};
             // The IPTC section is the first to be read after the block, so the 12 reports are
             // those of the cell and the block.
             raw.set32(block + 1016, 0xFFFFFFFFu);
             return raw.b;
         },
         IVStatus::shortRead, 12},
        {"an atom section",
         [&] {
             Raw raw{written.bytes};
             // One report more than with a broken IPTC section: the keyword was read before the
             // atoms failed.
             raw.set32(block + 1008, 0xFFFFFFFFu);
             return raw.b;
         },
         IVStatus::shortRead, 13},
        {"a URL section",
         [&] {
             Raw raw{written.bytes};
             raw.set32(block + 1020, 0xFFFFFFFFu);
             return raw.b;
         },
         // The atom section then lies past the end too; it is read before the URL.
         IVStatus::shortRead, 13},
        {"an atom within its section",
         [&] {
             Raw raw{written.bytes};
             // This is 8 + 1024 + 5 + 4 + 2 = 1043: header, block, five bytes of record header,
             // the four of "kept" and the two of "u" in UTF-16.
             const std::size_t atoms = block + 1024 + 5 + 4 + 2; // after the IPTC record and the URL
             raw.set32(atoms, 0xFFFFFFF0u);
             return raw.b;
         },
         // The atom runs past its section: the atoms end, the URL is still reported.
         IVStatus::ok, 14},
    };
    for (const Case& c : cases) {
        const Parsed parsed = parse(c.bytes());
        EXPECT_EQ(parsed.result.readStatus, c.status) << c.name;
        EXPECT_EQ(parsed.reports.size(), c.reports) << c.name;
    }
}

TEST(IVParserLimits, PathsLongerThanTheirLimitSkipTheirItemWithALogLine) {
    // Longer than both limits, 10,239 for folders and 10,279 for files and sets, so the one name
    // exceeds each of them whatever comes before it in the path.
    const std::string longName(10'300, 'n');
    ivc::Folder longFolder = folderNamed(longName);
    longFolder.files = {{1, "lost.jpg"}};
    ivc::Folder ok = folderNamed("Kept");
    // The long name stands between two good files, which shows that skipping it does not disturb
    // the reading of the next.
    ok.files = {{2, "a.jpg"}, {3, longName}, {4, "b.jpg"}};
    ivc::Folder root = folderNamed("<root>");
    root.folders = {longFolder, ok};

    ivc::SetTree tree;
    // The long set holds UID 5 and its child UID 6; neither may appear, so a set that is skipped
    // takes its subtree with it. "Next" shows that the walk goes on at the same level.
    tree.top.push_back({longName, {5}, {{"Child", {6}, {}}}});
    tree.top.push_back({"Next", {7}, {}});

    ivc::Catalog catalog;
    catalog.root = root;
    catalog.setTrees = {tree};
    const auto memory = std::make_shared<MemoryLogDestination>();
    auto logger = std::make_shared<Logger>("test");
    logger->addDestination(memory);
    const Parsed parsed = parse(ivc::write(catalog).bytes, logger);
    EXPECT_EQ(parsed.result.readStatus, IVStatus::ok);
    // The whole list is compared, order included: UIDs 1, 3, 5 and 6 are gone. The name of the
    // root folder is not part of the paths.
    EXPECT_EQ(parsed.reports, (std::vector<Report>{Report::ofText(2, "PATH_FileTree", "/Kept/a.jpg"),
                                                   Report::ofText(4, "PATH_FileTree", "/Kept/b.jpg"),
                                                   Report::ofText(7, "PATH_SetTree", "/Next")}));
    const auto lines = memory->messages();
    for (const char* line : {"a folder whose path is longer than 10,239 bytes is skipped",
                             "a file whose path is longer than 10,279 bytes is skipped",
                             "a set whose path is longer than 10,279 bytes is skipped"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
}

// MARK: Files, log lines and threads

TEST(IVParserFiles, AParseOfAFileLogsItsOpenReadAndClose) {
    // The folder must outlive every parser that opens a path in it, so it is declared first.
    quor::testing::TemporaryFolder folder("quor-iview");
    const auto path = folder.file("Catalog.ivc");
    ivc::Catalog catalog;
    catalog.items = {ivc::Item{}, ivc::Item{}};
    catalog.items[1].uid = 9;
    const ivc::Written written = ivc::write(catalog);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the parser opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(written.bytes.data()),
               static_cast<std::streamsize>(written.bytes.size()));

    const auto memory = std::make_shared<MemoryLogDestination>();
    auto logger = std::make_shared<Logger>("test");
    logger->addDestination(memory);
    ivc::Recorder recorder;
    const IVParser parser(path, logger);
    const IVParseResult result = parser.parseWithDelegate(recorder);
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(recorder.reports, written.expected.reports);
    const std::string p = path.string();
    // Compared in full and in order, before getInfo is called, so the list holds the lines of this
    // one parse only.
    EXPECT_EQ(memory->messages(), (std::vector<std::string>{p + " [open status = 0, file count = 2]",
                                                            p + " [read status = 0]", p + " [close]"}));
    EXPECT_EQ(parser.getInfo().fileCount, 2);
    EXPECT_EQ(parser.getInfo().format, kIVFormat025);

    // A folder is no catalog file.
    const IVParseResult ofFolder = IVParser(folder.path()).parseWithDelegate(recorder);
    // The recorder is used again here, which does no harm, as only the statuses are looked at from
    // now on.
    EXPECT_EQ(ofFolder.openStatus, IVStatus::cannotOpen);
    EXPECT_EQ(ofFolder.readStatus, IVStatus::notOpen);
    // Nor is a FIFO, and its open does not wait for a writer: parsed on a thread of its own, so that an
    // open that waits fails the test within 30 s instead of hanging it.
    const auto fifo = folder.path() / "Pipe.mpcatalog";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // The promise is shared and the path is copied into the thread, because a detached thread that
    // hangs in the open outlives this test and its local variables.
    auto opened = std::make_shared<std::promise<IVStatus>>();
    auto status = opened->get_future();
    std::thread([fifo, opened] {
        ivc::Recorder reports;
        opened->set_value(IVParser(fifo).parseWithDelegate(reports).openStatus);
    }).detach();
    // Must be an ASSERT: it leaves the test on a timeout, whereas get() below would wait without
    // end.
    ASSERT_EQ(status.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(status.get(), IVStatus::cannotOpen);
}

TEST(IVParserFiles, TwoThreadsParsingOneFileGetTheSameReports) {
    quor::testing::TemporaryFolder folder("quor-iview");
    const auto path = folder.file("Catalog.mpcatalog");
    // With 2000 items the parses take long enough to have a chance to overlap.
    const ivc::Written written = ivc::write(ivc::large(2000, kIVFormat030));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(written.bytes.data()),
               static_cast<std::streamsize>(written.bytes.size()));
    ivc::Recorder first;
    ivc::Recorder second;
    IVParseResult a;
    IVParseResult b;
    // Each thread has its own parser, recorder and result, so the file on disk is the only thing
    // they share in this test.
    std::thread one([&] { a = IVParser(path).parseWithDelegate(first); });
    std::thread two([&] { b = IVParser(path).parseWithDelegate(second); });
    // Both joins must come before the checks, since results and recorders are written by the
    // threads without a lock.
    one.join();
    two.join();
    EXPECT_TRUE(a.succeeded());
    EXPECT_TRUE(b.succeeded());
    EXPECT_EQ(first.reports.size(), written.expected.reports.size());
    // EXPECT_TRUE on the comparison prints no reports when it fails; the size check above gives
    // the first hint. Comparing with the expected list as well rules out two parses that agree on
    // the same wrong result.
    EXPECT_TRUE(first.reports == second.reports);
    EXPECT_TRUE(first.reports == written.expected.reports);
}

} // namespace
} // namespace quor
