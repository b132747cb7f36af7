// The catalog parser on a generated catalog of 100,000 items with about forty fields each (a folder
// tree naming every file, two user fields, a cell per item, its INFO block with ten IPTC records,
// twelve atoms and a source URL), written once to a private temporary folder and removed at exit.
//
// BM_ParserAgainstNaiveReads times, in every iteration, the parser and then the naive way of reading
// the same catalog, one unbuffered read call per field record (each fixed INFO field, each section
// length, each record's and atom's header and its text, each cell, each folder entry), converting texts
// the same way; the counters give the ratio naive / parser of each alternating pair (min, median,
// max). BM_ParserAgainstSequentialRead does the same against one sequential read of the file in
// 1 MiB blocks (reported, no target).
//
// BM_HostileFile parses, in a child process each, the files a hostile catalog can be: a folder node
// naming itself, a million cells naming one INFO block, a 4 GiB length, folders and coded trees nested
// 100,000 deep; the counters give the child's time, its resident memory at the start of the parse and
// its peak during it (the parent's pages included).

#include "iview-parser/IVParser.h"
#include "iview-parser/IVTextConversion.h"
#include "iview-parser/tests/support/IvcWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quor;

constexpr std::size_t kItems = 100'000;

// Owns the folder on disk: the constructor creates it and the destructor deletes it with
// everything in it.
class BenchFolder {
public:
    BenchFolder() {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. The string must be writable, because mkdtemp replaces
        // the six X characters in place.
        std::string pattern = (fs::path(tmp && *tmp ? tmp : "/tmp") / "ivc-parser-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        path = pattern;
    }
    ~BenchFolder() {
        // The error_code overload reports a failed removal here instead of throwing out of a
        // destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

// Created on the first call and destroyed at normal exit. A forked child inherits the object, so
// it must not run static destructors, or it would delete the folder its parent still uses.
const BenchFolder& folder() {
    static const BenchFolder f;
    return f;
}

void save(const fs::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What the benchmarks need to know of the generated file. The field count comes from the writer's
// own list of expected reports, so it checks both readers independently.
struct Catalog {
    fs::path path;
    std::size_t fields = 0;
    std::size_t bytes = 0;
};

// Generated on first use and then shared. The hostile benchmark does not call this, so the large
// catalog is not built before its children are forked. Only the path and two numbers stay in
// memory afterwards.
const Catalog& catalog() {
    static const Catalog c = [] {
        Catalog made;
        made.path = folder().path / "Large.ivc";
        const ivc::Written written = ivc::write(ivc::large(kItems, kIVFormat025));
        save(made.path, written.bytes);
        made.fields = written.expected.reports.size();
        made.bytes = written.bytes.size();
        return made;
    }();
    return c;
}

// Does as little as a delegate can, so that the time measured is the parser's; DoNotOptimize keeps
// the compiler from dropping the making of the value.
class Counter : public IVParserDelegate {
public:
    void parsedElement(const IVField& field) override {
        ++count;
        benchmark::DoNotOptimize(field.value);
    }
    std::size_t count = 0;
};

// Builds a new parser on each call, so its set-up falls within the timed span. A failed parse
// throws, so it cannot pass for a fast one.
std::size_t parseWithParser(const fs::path& path) {
    Counter counter;
    const IVParseResult result = IVParser(path).parseWithDelegate(counter);
    if (!result.succeeded())
        throw std::runtime_error("the parse failed");
    return counter.count;
}

// MARK: The naive peer: one read call per field record

class NaiveReader {
public:
    explicit NaiveReader(const fs::path& path) : _fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (_fd < 0)
            throw std::runtime_error("cannot open the catalog");
    }
    ~NaiveReader() { ::close(_fd); }

    // Follows the file from its end: the last four bytes hold the position of the first chunk, and
    // the chunks follow one another until the tag from the header turns up again. Chunks with
    // other tags are skipped by their length.
    std::size_t parse() {
        const off_t size = ::lseek(_fd, 0, SEEK_END);
        std::uint8_t header[8];
        read(0, header, 8);
        _count = u32(header);
        _tag = u32(header + 4);
        std::uint8_t last[4];
        read(size - 4, last, 4);
        std::int64_t at = u32(last);
        for (;;) {
            std::uint8_t chunk[8];
            // The tag is read alone because the closing tag has no length field after it.
            read(at, chunk, 4);
            if (u32(chunk) == _tag)
                break;
            read(at + 4, chunk + 4, 4);
            const std::uint32_t tag = u32(chunk);
            const std::uint32_t length = u32(chunk + 4);
            const std::int64_t data = at + 8;
            if (tag == ivTag("FSM!"))
                folder(data, data, "");
            else if (tag == ivTag("USF3"))
                userFields(data, length);
            else if (tag == ivTag("CELL"))
                cells(data, length);
            // The length counts from the data, not from the chunk's own eight-byte header.
            at = data + length;
        }
        return _fields;
    }

private:
    // Big-endian whatever the host: 00 00 04 08 gives 1032. The casts keep the shifts unsigned,
    // since a top byte of 0x80 or more would not fit a signed int.
    static std::uint32_t u32(const std::uint8_t* p) {
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
    }
    // Each call is one system call at an absolute offset, which is the cost this reader is there
    // to show. A short count throws, so reading past the end of the file stops the run.
    void read(std::int64_t at, std::uint8_t* into, std::size_t count) {
        if (::pread(_fd, into, count, at) != static_cast<ssize_t>(count))
            throw std::runtime_error("short read");
    }
    std::uint32_t readU32(std::int64_t at) {
        std::uint8_t b[4];
        read(at, b, 4);
        return u32(b);
    }
    // The view lies in the converter's output buffer and lasts until the next call, so a caller
    // that needs the text longer copies it into a string.
    std::string_view readText(std::int64_t at, std::size_t length, bool utf16) {
        _buffer.resize(length);
        read(at, _buffer.data(), length);
        return utf16 ? _text.utf16(_buffer) : _text.macRoman(_buffer);
    }
    void field() { ++_fields; }

    // Reads one node and then its subfolders. After 40 fixed bytes come the UTF-16 name, the 8-bit
    // name, an extra part, the file UIDs, the file name lengths, the names themselves and the
    // subfolder offsets. Those offsets count from the start of the chunk's data, so `chunk` is
    // passed down unchanged while `at` moves.
    void folder(std::int64_t chunk, std::int64_t at, const std::string& parent) {
        std::uint8_t node[40];
        read(at, node, 40);
        const std::uint32_t l16 = u32(node + 8), l8 = u32(node + 12), extra = u32(node + 16);
        const std::uint32_t files = u32(node + 20), folders = u32(node + 24);
        std::int64_t p = at + 40;
        std::string name = l16 ? std::string(readText(p, l16, true)) : std::string();
        p += l16 + l8 + extra;
        // The root contributes nothing to the path: a folder "a" below it becomes "/a", and "b"
        // inside that becomes "/a/b".
        const std::string path = name.empty() || name == "<root>" ? std::string() : parent + "/" + name;
        std::vector<std::uint32_t> lengths(files);
        // The two tables lie one after the other, not interleaved. With three files, the second
        // one has its UID at p + 4 and its length at p + 16.
        for (std::uint32_t i = 0; i < files; ++i) {
            readU32(p + 4 * i); // the file's UID
            lengths[i] = readU32(p + 4 * (files + i));
        }
        p += 8 * static_cast<std::int64_t>(files);
        for (std::uint32_t i = 0; i < files; ++i) {
            const std::string file = path + "/" + std::string(readText(p, lengths[i], true));
            benchmark::DoNotOptimize(file.data());
            field();
            p += lengths[i];
        }
        // Stepping over each name has brought p to the offset table; the names vary in length, so
        // there is no shorter way to it.
        for (std::uint32_t i = 0; i < folders; ++i)
            folder(chunk, chunk + readU32(p + 4 * i), path);
    }

    void userFields(std::int64_t at, std::uint32_t length) {
        // One byte precedes the entries. Each entry is nine bytes, the last four being the text's
        // size, and then the text: a size of 10 moves p on by 19.
        std::int64_t p = at + 1;
        while (p < at + length) {
            std::uint8_t op[9];
            read(p, op, 9);
            const std::uint32_t size = u32(op + 5);
            readText(p + 9, size, true);
            field();
            p += 9 + size;
        }
    }

    void cells(std::int64_t at, std::uint32_t length) {
        for (std::int64_t p = at; p < at + length; p += 12) {
            std::uint8_t cell[12];
            read(p, cell, 12);
            // The two halves of byte 8 are separate fields, each counted only when it is not zero:
            // 0x11 counts twice, 0x10 once.
            if (cell[8] & 0x0F)
                field();
            if (cell[8] >> 4)
                field();
            block(u32(cell));
        }
    }

    // Reads the block at absolute position b: first the fixed fields, then the sections that start
    // 1024 bytes in, shifted by the displacement. The number of field() calls must match what the
    // writer expects, or the benchmark reports a wrong count.
    void block(std::int64_t b) {
        // One read per value, even for neighbours such as 352 and 356; merging them would spoil
        // the comparison.
        for (const std::size_t offset : {352, 356, 360, 364, 372, 856, 332, 836, 840, 852, 860}) {
            readU32(b + static_cast<std::int64_t>(offset));
            field();
        }
        std::uint8_t two[2];
        read(b + 830, two, 2);
        field();
        // These two texts store their length in the byte before them, and an empty one is not
        // counted as a field.
        for (const std::size_t offset : {960, 928}) {
            std::uint8_t length;
            read(b + static_cast<std::int64_t>(offset), &length, 1);
            if (length) {
                readText(b + static_cast<std::int64_t>(offset) + 1, length, false);
                field();
            }
        }
        readText(b + 920, 4, false);
        field();
        const std::uint32_t atoms = readU32(b + 1008);
        // Signed, so a negative value places the sections before b + 1024.
        const auto displacement = static_cast<std::int32_t>(readU32(b + 1012));
        const std::uint32_t iptc = readU32(b + 1016);
        const std::uint32_t url = readU32(b + 1020);
        const std::int64_t iptcAt = b + 1024 + displacement;
        for (std::int64_t p = iptcAt; p < iptcAt + iptc;) {
            std::uint8_t record[5];
            read(p, record, 5);
            // The length is the last two bytes of the record's header, high byte first: 01 2C is
            // 300, so the next record starts 305 bytes on.
            const std::uint32_t length = (std::uint32_t{record[3]} << 8) | record[4];
            readText(p + 5, length, false);
            field();
            p += 5 + length;
        }
        // The atoms come after both the IPTC records and the URL, although the URL is read last.
        const std::int64_t atomsAt = iptcAt + iptc + url;
        for (std::int64_t p = atomsAt; p < atomsAt + atoms;) {
            std::uint8_t atom[8];
            read(p, atom, 8);
            const std::uint32_t size = u32(atom);
            // An atom's size includes its eight-byte header: a size of 20 leaves 12 bytes of
            // content.
            _buffer.resize(size - 8);
            read(p + 8, _buffer.data(), size - 8);
            field();
            p += size;
        }
        if (url) {
            // At most 1024 bytes of the URL are read, while the atoms' position above uses its
            // full stored length.
            readText(iptcAt + iptc, std::min<std::uint32_t>(url, 1024), false);
            field();
        }
    }

    int _fd;
    std::uint32_t _count = 0;
    std::uint32_t _tag = 0;
    std::size_t _fields = 0;
    IVTextConverter _text;
    std::vector<std::uint8_t> _buffer;
};

std::size_t parseNaively(const fs::path& path) {
    return NaiveReader(path).parse();
}

std::size_t readSequentially(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<std::uint8_t> block(1 << 20);
    std::size_t total = 0;
    // Ends at the end of the file or on an error. If the file could not be opened, the total stays
    // 0 and the caller's byte check reports it.
    for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;)
        total += static_cast<std::size_t>(got);
    ::close(fd);
    return total;
}

double seconds(const std::chrono::steady_clock::time_point& a,
               const std::chrono::steady_clock::time_point& b) {
    return std::chrono::duration<double>(b - a).count();
}

// Takes the ratios by value because it sorts them, and needs at least one. With nine, the median
// is index 4. The two times are totals over the run and come out as means per iteration.
void ratioCounters(benchmark::State& state, std::vector<double> ratios, double parserSeconds,
                   double peerSeconds) {
    std::sort(ratios.begin(), ratios.end());
    const double n = static_cast<double>(ratios.size());
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_max"] = ratios.back();
    state.counters["parser_ms"] = parserSeconds * 1000 / n;
    state.counters["peer_ms"] = peerSeconds * 1000 / n;
    state.counters["fields"] = static_cast<double>(catalog().fields);
    state.counters["MB"] = static_cast<double>(catalog().bytes) / 1e6;
}

// Alternating pairs: the parser, then the naive reads; ratio naive time / parser time.
void BM_ParserAgainstNaiveReads(benchmark::State& state) {
    // Fetched before the loop, so that generating the catalog is not timed.
    const Catalog& c = catalog();
    std::vector<double> ratios;
    double parserTotal = 0;
    double naiveTotal = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const std::size_t parsed = parseWithParser(c.path);
        const auto t1 = std::chrono::steady_clock::now();
        const std::size_t naive = parseNaively(c.path);
        const auto t2 = std::chrono::steady_clock::now();
        // Both readers must report as many fields as the writer expected; a reader that skipped
        // some would look faster than it is.
        if (parsed != c.fields || naive != c.fields)
            state.SkipWithError("a field count is wrong");
        parserTotal += seconds(t0, t1);
        naiveTotal += seconds(t1, t2);
        // Above 1 the parser is faster: 0.6 s against 0.2 s gives 3.
        ratios.push_back(seconds(t1, t2) / seconds(t0, t1));
        // Only the parser's share becomes the benchmark's own time; the peer shows up in the
        // counters alone.
        state.SetIterationTime(seconds(t0, t1));
    }
    ratioCounters(state, ratios, parserTotal, naiveTotal);
}

// Alternating pairs: the parser, then one sequential read of the file; ratio parser time / read time.
void BM_ParserAgainstSequentialRead(benchmark::State& state) {
    const Catalog& c = catalog();
    std::vector<double> ratios;
    double parserTotal = 0;
    double readTotal = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const std::size_t parsed = parseWithParser(c.path);
        const auto t1 = std::chrono::steady_clock::now();
        const std::size_t bytes = readSequentially(c.path);
        const auto t2 = std::chrono::steady_clock::now();
        if (parsed != c.fields || bytes != c.bytes)
            state.SkipWithError("a count is wrong");
        parserTotal += seconds(t0, t1);
        readTotal += seconds(t1, t2);
        // The other way round from the naive benchmark: here the parser's time is on top, so lower
        // is better and 1 would mean parsing costs no more than reading.
        ratios.push_back(seconds(t0, t1) / seconds(t1, t2));
        state.SetIterationTime(seconds(t0, t1));
    }
    ratioCounters(state, ratios, parserTotal, readTotal);
}

// MARK: Hostile files

void put32(Bytes& b, std::uint32_t v) {
    // High byte first. The counter is signed because the loop ends when it drops from 0 to -8.
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(static_cast<std::uint8_t>(v >> s));
}

// The array reference accepts only four-letter literals: four characters and the terminator.
void putTag(Bytes& b, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(tag[i]));
}

// Builds a whole catalog around one chunk: header, chunk, closing tag and the position of the
// first chunk, which is 8. The length is passed apart from the data so that a file can claim more
// than it holds. With 12 bytes of data the file has 36, and the closing tag stands at 28.
Bytes oneChunk(std::uint32_t count, const char (&tag)[5], const Bytes& data, std::uint32_t length) {
    Bytes b;
    put32(b, count);
    putTag(b, "025i");
    const auto first = static_cast<std::uint32_t>(b.size());
    putTag(b, tag);
    put32(b, length);
    b.insert(b.end(), data.begin(), data.end());
    putTag(b, "025i");
    put32(b, first);
    return b;
}

// A node with one file and an 8-bit name of one letter. Subfolder offsets count from the start of
// the chunk's data.
Bytes folderNode(std::uint32_t uid, const std::vector<std::uint32_t>& subfolders) {
    const Bytes file = ivc::utf16BigEndian("f.jpg");
    Bytes b;
    putTag(b, "fldr");
    // These nine values complete the 40 fixed bytes: no UTF-16 name, an 8-bit name of one byte, no
    // extra part, one file, then the number of subfolders.
    for (const std::uint32_t v :
         {0u, 0u, 1u, 0u, 1u, static_cast<std::uint32_t>(subfolders.size()), 0u, 0u, 0u})
        put32(b, v);
    b.push_back('d');
    put32(b, uid);
    put32(b, static_cast<std::uint32_t>(file.size()));
    b.insert(b.end(), file.begin(), file.end());
    for (const std::uint32_t offset : subfolders)
        put32(b, offset);
    return b;
}

Bytes hostile(int kind) {
    switch (kind) {
    case 0: { // a folder node whose subfolder is itself, twice
        // Offset 0 is the node itself. Because it is named twice, a reader that followed every
        // entry would double its work at each level: over a million visits at level 20.
        return oneChunk(0, "FSM!", folderNode(1, {0, 0}),
                        static_cast<std::uint32_t>(folderNode(1, {0, 0}).size()));
    }
    case 1: { // a million cells naming one INFO block
        constexpr std::uint32_t cells = 1'000'000;
        Bytes b;
        put32(b, cells);
        putTag(b, "025i");
        // The shared block is 1024 zero bytes at position 8, directly after the header, so the
        // cell chunk starts at 1032, the position written at the end.
        b.insert(b.end(), 1024, 0);
        putTag(b, "CELL");
        put32(b, cells * 12);
        for (std::uint32_t i = 0; i < cells; ++i) {
            put32(b, 8);
            put32(b, i + 1);
            // The first of these bytes is byte 8 of the cell, with both halves set.
            put32(b, 0x11000000);
        }
        putTag(b, "025i");
        put32(b, 8 + 1024);
        return b;
    }
    case 2: // a cell chunk of 4 GiB in a file of a few bytes
        // Count and data agree on one cell of 12 bytes; only the length is out of line, so a
        // reader that allocated by it would ask for 4 GiB.
        return oneChunk(1, "CELL", Bytes(12, 0), 0xFFFFFFFFu);
    case 3: { // folders nested 100,000 deep
        Bytes data;
        // Node i starts at i * size, so each can name the next before that one exists. The last
        // node has no subfolder and is shorter, which moves nothing because no node follows it.
        // The depth is far past iv_limits::folderDepth, which is 256.
        const auto size = static_cast<std::uint32_t>(folderNode(0, {0}).size());
        for (std::uint32_t i = 0; i < 100'000; ++i) {
            const Bytes node = folderNode(i, i + 1 < 100'000 ? std::vector<std::uint32_t>{(i + 1) * size}
                                                             : std::vector<std::uint32_t>{});
            data.insert(data.end(), node.begin(), node.end());
        }
        return oneChunk(0, "FSM!", data, static_cast<std::uint32_t>(data.size()));
    }
    default: { // a set tree nested 100,000 deep
        Bytes data{0};
        put32(data, 162);
        data.push_back(0);
        data.push_back(0);
        // Matches the bytes that follow, a single 1 and then 100,000 more, so the stored length is
        // true and only the depth is extreme.
        put32(data, 100'001);
        data.push_back(1);
        data.insert(data.end(), 100'000, 1);
        return oneChunk(0, "CMRS", data, static_cast<std::uint32_t>(data.size()));
    }
    }
}

// The resident memory of this process in KiB: now ("VmRSS") or at its peak ("VmHWM").
double residentKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The key is passed with its colon and must start the line. The number parser skips the
    // padding before the figure and stops at the unit after it. Without such a line the result is
    // 0.
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(std::string(key).size() + 1));
    return 0;
}

void BM_HostileFile(benchmark::State& state) {
    const fs::path path = folder().path / ("hostile-" + std::to_string(state.range(0)) + ".ivc");
    // Written once before the loop, so building the file counts neither in the time nor in a
    // child's memory growth.
    save(path, hostile(static_cast<int>(state.range(0))));
    double seconds = 0;
    double peakMiB = 0;
    double baseMiB = 0;
    int status = 0;
    for (auto _ : state) {
        int channel[2];
        if (::pipe(channel) != 0)
            throw std::runtime_error("no pipe");
        const auto start = std::chrono::steady_clock::now();
        // A child per parse gives each one its own memory peak, and a crash there leaves the
        // benchmark running to report it.
        const pid_t child = ::fork();
        if (child == 0) {
            // The peak is counted from here: what the parse itself adds to the process.
            std::ofstream("/proc/self/clear_refs") << "5";
            const double base = residentKiB("VmRSS:");
            Counter counter;
            const IVParseResult result = IVParser(path).parseWithDelegate(counter);
            // The peak is read while the parse result is still alive, so what it holds is
            // included.
            const double figures[2] = {base, residentKiB("VmHWM:")};
            // Both ways out use _exit, which skips the static destructors and so leaves the shared
            // folder in place. Code 100 means the figures could not be sent; otherwise the code is
            // the parse status.
            if (::write(channel[1], figures, sizeof figures) != sizeof figures)
                ::_exit(100);
            ::_exit(static_cast<int>(result.readStatus));
        }
        ::close(channel[1]);
        double figures[2] = {0, 0};
        // The parent has closed its own write end by now, so a child that dies before writing
        // makes this read return 0 instead of blocking forever.
        const bool got = ::read(channel[0], figures, sizeof figures) == sizeof figures;
        ::close(channel[0]);
        int wait = 0;
        ::waitpid(child, &wait, 0);
        // Covers the fork, the child's memory readings and its exit as well as the parse.
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!got)
            state.SkipWithError("the child did not report");
        seconds = std::max(seconds, s);
        // The starting memory and the status are those of the last iteration, while the time and
        // the peak are the highest of all.
        baseMiB = figures[0] / 1024;
        peakMiB = std::max(peakMiB, figures[1] / 1024);
        // -1 stands for a child that did not exit by itself, such as one ended by a signal after
        // running out of stack.
        status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
        state.SetIterationTime(s);
    }
    state.counters["max_seconds"] = seconds;
    state.counters["start_MiB"] = baseMiB;
    state.counters["peak_MiB"] = peakMiB;
    state.counters["status"] = status;
}

} // namespace

// The hostile files first, while this process is small: a child starts from its parent's pages.
BENCHMARK(BM_HostileFile)
    ->ArgName("file")
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
// Manual time goes with the SetIterationTime calls. An odd number of iterations makes the median
// one of the measured ratios.
BENCHMARK(BM_ParserAgainstNaiveReads)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(BM_ParserAgainstSequentialRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
