// The line reader against `wc -l` on the same 100 MB text file, made once in a private temporary
// folder and removed at exit. Both read the file from the page cache; `wc -l` runs as a child
// process, so its figure includes starting it (about a millisecond).
//
// BM_LineReaderOverWcL times both in every iteration and reports their ratio (reader time over
// `wc -l` time) as the counter "ratio", for lines returned as new strings (reuse:0) and for lines
// read into one reused string (reuse:1).

#include "core/Streams/StreamReader.h"
#include "platform/Process/Process.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t fileSize = 100 * 1024 * 1024;

// A 100 MB file of lines between 1 and 160 bytes long (about 80 on average), mostly ASCII with some
// accented letters, like the text files catalogs keep beside their databases.
class TextFile {
public:
    TextFile() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            (fs::path(tmp && *tmp ? tmp : "/tmp") / "line-stream-reader-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        folder = pattern;
        path = folder / "lines.txt";

        std::ofstream out(path, std::ios::binary);
        std::string chunk;
        std::uint64_t state = 0x9E3779B97F4A7C15ull;
        std::size_t written = 0;
        while (written < fileSize) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            const std::size_t length = 1 + state % 160;
            std::string line = "IMG_" + std::to_string(state % 100000) + ".NEF;";
            while (line.size() < length)
                line += (state >> (line.size() % 48)) % 11 == 0 ? "é" : "photo ";
            line.resize(length);
            if ((static_cast<unsigned char>(line.back()) & 0xC0) == 0xC0) // keep whole UTF-8 letters
                line.back() = 'e';
            line += '\n';
            chunk += line;
            written += line.size();
            ++lines;
            if (chunk.size() > (1u << 20)) {
                out << chunk;
                chunk.clear();
            }
        }
        out << chunk;
        bytes = written;
    }

    ~TextFile() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    fs::path folder;
    fs::path path;
    std::int64_t lines = 0;
    std::size_t bytes = 0;
};

const TextFile& textFile() {
    static const TextFile file;
    return file;
}

// Every line of the file, each as a new string (`reuse` false) or into one reused string.
std::int64_t readWithLineReader(const TextFile& file, bool reuse) {
    const auto reader = quor::StreamReader::make(file.path);
    if (!reader)
        throw std::runtime_error("cannot open the text file");
    std::int64_t lines = 0;
    if (reuse) {
        std::string line;
        while (reader->nextLine(line) != quor::StreamReader::LineStatus::end) {
            benchmark::DoNotOptimize(line.data());
            ++lines;
        }
    } else {
        while (auto line = reader->nextLine()) {
            benchmark::DoNotOptimize(line);
            ++lines;
        }
    }
    return lines;
}

std::int64_t countWithWc(const TextFile& file) {
    quor::Process wc("wc", {"-l", file.path.string()});
    wc.standardOutput = quor::Process::Stream::pipe;
    wc.run();
    const std::string output = wc.standardOutputHandle().readToEnd();
    wc.waitUntilExit();
    return std::stoll(output);
}

void checkCount(benchmark::State& state, std::int64_t counted, std::int64_t expected) {
    if (counted != expected)
        state.SkipWithError("the line count is wrong");
}

// Argument 0: every line as a new string; 1: into one reused string.
void BM_LineReader100MB(benchmark::State& state) {
    const TextFile& file = textFile();
    for (auto _ : state)
        checkCount(state, readWithLineReader(file, state.range(0) != 0), file.lines);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.bytes));
    state.counters["lines"] = static_cast<double>(file.lines);
}

void BM_WcL100MB(benchmark::State& state) {
    const TextFile& file = textFile();
    for (auto _ : state)
        checkCount(state, countWithWc(file), file.lines);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.bytes));
}

// Both in one iteration, alternating, so that both see the same machine state.
void BM_LineReaderOverWcL(benchmark::State& state) {
    const TextFile& file = textFile();
    double readerSeconds = 0;
    double wcSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        checkCount(state, readWithLineReader(file, state.range(0) != 0), file.lines);
        const auto middle = std::chrono::steady_clock::now();
        checkCount(state, countWithWc(file), file.lines);
        const auto end = std::chrono::steady_clock::now();
        const double reader = std::chrono::duration<double>(middle - start).count();
        readerSeconds += reader;
        wcSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(reader);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["reader_ms"] = readerSeconds * 1000 / iterations;
    state.counters["wc_ms"] = wcSeconds * 1000 / iterations;
    state.counters["ratio"] = wcSeconds > 0 ? readerSeconds / wcSeconds : 0;
}

} // namespace

BENCHMARK(BM_LineReader100MB)->ArgName("reuse")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WcL100MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineReaderOverWcL)
    ->ArgName("reuse")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
