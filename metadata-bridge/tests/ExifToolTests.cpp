/*
 * Checks the exiftool bridge from its text functions up to real writes. Marker search, reply
 * parsing, command text, file-name checks and degree texts are compared with literal strings.
 * Process handling runs against a small bash script that answers with ready markers, so that odd,
 * broken and missing replies can be provoked at will. The fixture tests use the real exiftool on
 * generated JPEGs, mostly read the result back through a separate exiftool call, and are skipped
 * where the tools are not installed.
 */
#include "core/tests/support/Commands.h"
#include "metadata-bridge/ExifTool.h"
#include "metadata-bridge/ExifToolLib.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

// POSIX leaves it to the program to declare this; posix_spawn below needs it to hand the
// environment to the child.
extern char** environ;

namespace quor {
namespace {

namespace fs = std::filesystem;

// The destructor does the removal, so the folder also goes when a failed ASSERT returns early from
// a test.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer rather
        // than a literal.
        std::string pattern = (fs::temp_directory_path() / "quor-exiftool-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(folder); }
    fs::path folder;
};

// Makes a path one word for the shell. Inside single quotes `$`, `@`, double quotes and
// backslashes are plain text; only a single quote needs care, so a'b becomes 'a'\''b': close,
// escaped quote, reopen.
std::string quoted(const std::string& path) {
    std::string out = "'";
    for (char c : path) {
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    return out + "'";
}

// Both programs are needed, since ffmpeg draws the test image and exiftool tags it.
bool hasExifTool() {
    return ::access("/usr/bin/exiftool", X_OK) == 0 && ::access("/usr/bin/ffmpeg", X_OK) == 0;
}

// A stand-in for exiftool that speaks its stay-open protocol; `onExecute` is the shell code run for
// each "-execute#####" line, with $n the command number.
fs::path fakeExifTool(const fs::path& folder, const std::string& onExecute) {
    const fs::path script = folder / "fake-exiftool";
    std::ofstream out(script);
    // Arguments arrive one per line. `-stay_open` takes the following line as its value, and
    // `false` merely sets a flag: the script leaves at the next execute line, after running its
    // code. For `-execute00001`, n is 00001 with its zeros kept. Other lines match no case and are
    // ignored.
    out << "#!/bin/bash\n"
           "while IFS= read -r line; do\n"
           "  case \"$line\" in\n"
           "    -stay_open) IFS= read -r value; [ \"$value\" = false ] && stop=1 ;;\n"
           "    -execute*) n=${line#-execute}\n"
        << onExecute
        << "\n"
           "      [ -n \"$stop\" ] && exit 0 ;;\n"
           "  esac\n"
           "done\n";
    // Closing flushes the script and drops the write handle; Linux refuses to execute a file that
    // is still open for writing.
    out.close();
    fs::permissions(script, fs::perms::owner_all);
    return script;
}

// The marker goes to both stdout and stderr, as the framing text asks of exiftool. Another test
// skips the six leading spaces by offset, so the indentation must keep its length.
constexpr const char* answer =
    "      printf 'reply %s\\n{ready%s}\\n' \"$n\" \"$n\"; printf '{ready%s}\\n' \"$n\" >&2";

TEST(ExifToolMarkers, RecognisedOnlyWhenComplete) {
    struct Case {
        std::string bytes;
        std::optional<int> number;
        std::size_t end;
    };
    // `end` is the offset just past the line ending: 4 bytes of text, 12 of marker and 1 line feed
    // give 17, or 18 with CRLF. Number 0 does not count as a marker, so in the last case the
    // search passes over the first 13 bytes and ends at 26.
    const std::vector<Case> cases = {
        {"text{ready00012}\n", 12, 17},          {"text{ready00012}\r\nmore", 12, 18},
        {"{ready00000}\n", std::nullopt, 0},     {"{ready0a012}\n", std::nullopt, 0},
        {"{ready00012]\n", std::nullopt, 0},     {"{ready00012}x", std::nullopt, 0},
        {"{ready00012}\r", std::nullopt, 0},     {"{ready0001", std::nullopt, 0},
        {"{ready00000}\n{ready00007}\n", 7, 26},
    };
    for (const auto& c : cases) {
        const auto marker = ExifToolPipe::findMarker(c.bytes, 0);
        // A missing marker and an unexpected one are compared through the same optional, so both
        // kinds of case share this line.
        EXPECT_EQ(marker ? std::optional<int>(marker->number) : std::nullopt, c.number) << c.bytes;
        if (marker) {
            EXPECT_EQ(marker->end, c.end) << c.bytes;
        }
    }
}

TEST(ExifToolPipeReader, FindsMarkersCutAtAnyByteAndAfterCRLF) {
    const std::string reply = "first reply\n{ready00042}\r\nsecond\n{ready00043}\n";
    const std::size_t markerStart = reply.find("{ready00042}");
    // Marker and CRLF take 14 bytes, so offsets 0 to 13 cut before the marker, at each place
    // inside it, and between CR and LF. At least the line feed is still unsent each time.
    for (std::size_t cut = markerStart; cut <= markerStart + 13; ++cut) {
        // A running child, so that the reader does not give up on a quiet pipe; made before the pipe,
        // so that it cannot hold the pipe open.
        auto child = std::make_shared<ExifToolChild>();
        char sleepProgram[] = "/bin/sleep";
        char seconds[] = "30";
        char* arguments[] = {sleepProgram, seconds, nullptr};
        ASSERT_EQ(::posix_spawn(&child->pid, "/bin/sleep", nullptr, nullptr, arguments, environ), 0);
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        ExifToolPipe reader;
        reader.init(fds[0], child, 16);
        ASSERT_EQ(::write(fds[1], reply.data(), cut), static_cast<ssize_t>(cut));
        // 0 means that no complete marker has come yet while the child still runs. The bytes read
        // so far must be kept, or the next call could not join the two halves.
        EXPECT_EQ(reader.readUntilReady(), 0) << cut;
        ASSERT_EQ(::write(fds[1], reply.data() + cut, reply.size() - cut),
                  static_cast<ssize_t>(reply.size() - cut));
        EXPECT_EQ(reader.readUntilReady(), 42) << cut;
        EXPECT_EQ(reader.reply(), "first reply\n");
        // The second reply came in with the same write as the end of the first, so this passes
        // only if bytes after a marker are kept for the next call. Its text must not include the
        // first reply.
        EXPECT_EQ(reader.readUntilReady(), 43) << cut;
        EXPECT_EQ(reader.reply(), "second\n");
        ::close(fds[1]);
        // The child is still alive here, so it is the closed write end that turns the result from
        // 0 into -1.
        EXPECT_EQ(reader.readUntilReady(), -1) << "a closed stream without a reply";
        ::kill(child->pid, SIGKILL);
        ::waitpid(child->pid, nullptr, 0);
    }
}

TEST(ExifToolReplies, ParsesTheArrayForm) {
    const std::string reply = "Array(Array(\n"
                              "  \"SourceFile\" => \"/tmp/a b.jpg\",\n"
                              "  \"EXIF:IFD0:Camera::Make\" => Array(\n"
                              "    \"desc\" => \"Make\",\n"
                              "    \"id\" => 271,\n"
                              "    \"val\" => \"Canon\"\n"
                              "  ),\n"
                              "  \"XMP:XMP-dc:Image:Copy2:Title\" => Array(\n"
                              "    \"desc\" => \"Title\",\n"
                              "    \"num\" => \"raw\\tvalue\\x41\\xZZ\",\n"
                              "    \"val\" => \"a \\\"q\\\" \\\\ b\"\n"
                              "  )\n"
                              "));\n";
    // The result is a linked list in reply order. SourceFile comes first as a plain value, then
    // one node for each nested array.
    const auto list = ExifTool::parseReply(reply);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->name, "SourceFile");
    EXPECT_EQ(list->printValue, "/tmp/a b.jpg");
    const TagInfo* make = list->next.get();
    ASSERT_TRUE(make);
    // The key is split at its colons: the last part is the tag name and the parts before it are
    // the groups, by position. The empty part between Camera and Make is the fourth group.
    EXPECT_EQ(make->groups[0], "EXIF");
    EXPECT_EQ(make->groups[1], "IFD0");
    EXPECT_EQ(make->groups[2], "Camera");
    EXPECT_EQ(make->name, "Make");
    EXPECT_EQ(make->id, "271");
    EXPECT_EQ(make->printValue, "Canon");
    // Without a `num` entry the numeric value falls back to the printed one.
    EXPECT_EQ(make->numericValue, "Canon");
    const TagInfo* title = make->next.get();
    ASSERT_TRUE(title);
    // A Copy2 part in the key becomes the copy number.
    EXPECT_EQ(title->copyNumber, 2);
    EXPECT_EQ(title->name, "Title");
    EXPECT_EQ(title->printValue, "a \"q\" \\ b");
    // Escapes are decoded: `\t` is a tab and `\x41` is A. `\xZZ` has no hex digits, so it gives a
    // zero byte and the two letters stay as text.
    EXPECT_EQ(title->numericValue, std::string("raw\tvalueA") + std::string(1, '\0') + "ZZ");
    EXPECT_FALSE(title->next);

    // An array without entries gives no list at all, which differs from the cut reply below, where
    // the node begun before the break is returned.
    EXPECT_FALSE(ExifTool::parseReply("Array(\n));\n"));
    const auto cut = ExifTool::parseReply("  \"A:B:C::Name\" => Array(\n    \"val\n");
    ASSERT_TRUE(cut) << "a malformed line keeps what was built";
    EXPECT_EQ(cut->name, "Name");
}

TEST(ExifToolCommands, WriteTextEscapesValuesAndRefusesUnsafeNames) {
    TagInfo first;
    first.name = "Comment";
    first.printValue = std::string("two\nlines\r& ") + std::string(1, '\0');
    first.next = std::make_unique<TagInfo>();
    first.next->name = "GPSAltitude";
    first.next->next = std::make_unique<TagInfo>();
    first.next->next->name = "SourceFile";
    first.next->next->printValue = "x";
    // One argument per line, so a raw line feed in a value would start a new argument; it is sent
    // as `&#10;`, and `-ex` tells exiftool that values are XML-escaped. An empty value writes
    // `-GPSAltitude=`, which deletes the tag. The SourceFile entry leaves no line.
    EXPECT_EQ(ExifTool::writeCommandText("/p/a.jpg", &first, "-overwrite_original"),
              "-charset\nfilename=utf8\n/p/a.jpg\n-Comment=two&#10;lines&#13;&amp; "
              "&#00;\n-GPSAltitude=\n-ex\n-sep\n, \n"
              "-overwrite_original\n");
    // With no tags to write, `-ex` is absent as well.
    EXPECT_EQ(ExifTool::writeCommandText("/p/a.jpg", nullptr, std::nullopt),
              "-charset\nfilename=utf8\n/p/a.jpg\n-sep\n, \n");
    // `-echo4` prints the marker on stderr once the command is done, while the numbered execute
    // makes exiftool print it on stdout. The number is padded to five digits.
    EXPECT_EQ(ExifTool::framing(7), "\n-echo4\n{ready00007}\n-execute00007\n");

    // A relative name could be read as an option, as with `-if.jpg`, and a line break would split
    // the argument. The explicit length 4 keeps the zero byte inside the string.
    for (const std::string& name : std::vector<std::string>{"relative.jpg", "-if.jpg", "/a\nb.jpg",
                                                            "/a\rb.jpg", std::string("/a\0b", 4), ""})
        EXPECT_FALSE(ExifTool::acceptableFileName(name)) << name;
    // Spaces, quotes, `$`, `@` and backslashes may pass because the names go to exiftool as
    // argument lines, not through a shell.
    for (const std::string name : {"/tmp/a $b @c \"d\" \\e.jpg", "/tmp/é.jpg"})
        EXPECT_TRUE(ExifTool::acceptableFileName(name)) << name;
}

TEST(ExifToolClient, TalksToAStandIn) {
    TempFolder temp;
    ExifTool tool(fakeExifTool(temp.folder, answer).string());
    ASSERT_GT(tool.childPid(), 0);
    // Both commands are sent before any reply is read, so numbering from 1 and replies in order of
    // sending are tested together.
    const int first = tool.command(std::string_view("-ver"));
    const int second = tool.command(std::string_view("-ver"));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(tool.complete(10), 1);
    EXPECT_EQ(tool.stdoutReply(), "reply 00001\n");
    EXPECT_EQ(tool.complete(10), 2);
    // A refused name has its own negative code, apart from the -1 of a lost process.
    EXPECT_EQ(tool.extractInfo("relative.jpg", std::nullopt), -5);
    EXPECT_EQ(tool.command(std::nullopt), 0);
}

TEST(ExifToolClient, SkipsAZeroMarkerAndReportsAnExitMidReply) {
    TempFolder temp;
    {
        // Prints a zero marker ahead of the regular answer. The reader must go on to marker 1 and
        // leave the zero marker in the text as ordinary output.
        ExifTool tool(fakeExifTool(temp.folder, "      printf 'x{ready00000}\\n'; " + std::string(answer + 6))
                          .string());
        ASSERT_EQ(tool.command(std::string_view("-ver")), 1);
        EXPECT_EQ(tool.complete(10), 1);
        EXPECT_EQ(tool.stdoutReply(), "x{ready00000}\nreply 00001\n");
    }
    {
        // The script leaves without a marker, so waiting out the limit of 30 would be pointless;
        // the 20 second bound below shows that the exit itself is noticed.
        ExifTool tool(fakeExifTool(temp.folder, "      printf 'half a reply'; exit 3").string());
        ASSERT_EQ(tool.command(std::string_view("-ver")), 1);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(tool.complete(30), -1);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        // Once the process is gone, a further command reports -1 instead of a number.
        EXPECT_EQ(tool.command(std::string_view("-ver")), -1);
    }
}

TEST(ExifToolClient, AHangingProgramIsKilledWithinTheTimeLimit) {
    TempFolder temp;
    const fs::path file = temp.folder / "photo.jpg";
    std::ofstream(file) << "not really";
    std::ostringstream out, err;
    // `exec` turns the shell itself into sleep, so the process that is killed is the one that
    // hangs. A sleep started as a child of the shell would survive the kill and keep the output
    // pipes open.
    ExifToolLib bridge(fakeExifTool(temp.folder, "      exec sleep 1000 </dev/null").string(), out, err);
    bridge.setTimeLimitScale(0.03); // about 0.3 s
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(bridge.writeGPSData(1.0, 2.0, file.string()));
    // The bound is loose to suit slow machines, yet far below the 1000 seconds that the program
    // would sleep.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_FALSE(bridge.hasRunningProcess());
}

TEST(ExifToolGPSTexts, DegreesMinutesSecondsBothWays) {
    const ExifToolGPSMetaData gps(-33.5, 151.25, -2);
    // The sign moves into the reference and the number stays positive: -33.5 is 33 degrees and 0.5
    // × 60 = 30 minutes, south. The decimal getters must put the sign back, for the altitude too.
    EXPECT_EQ(gps.latitude, "33 deg 30' 0.000000\" S");
    EXPECT_EQ(gps.longitude, "151 deg 15' 0.000000\" E");
    EXPECT_EQ(gps.altitude, "2.000");
    EXPECT_EQ(gps.altitudeRef, "Below Sea Level");
    EXPECT_DOUBLE_EQ(*gps.decimalLatitude(), -33.5);
    EXPECT_DOUBLE_EQ(*gps.decimalAltitude(), -2);

    // Zero counts as north, east and above sea level.
    const ExifToolGPSMetaData zero(0, 0, 0);
    EXPECT_EQ(zero.latitudeRef, "N");
    EXPECT_EQ(zero.longitudeRef, "E");
    EXPECT_EQ(zero.altitudeRef, "Above Sea Level");

    ExifToolGPSMetaData read;
    read.latitude = "48 deg 30' 36\" S";
    // 30 / 60 + 36 / 3600 = 0.51, so the text reads as 48.51, negative for south.
    EXPECT_NEAR(*read.decimalLatitude(), -48.51, 1e-9);
    read.latitude = "48 deg 30' 36\" S x";
    // Text after the reference makes the whole coordinate invalid; it is not cut off and ignored.
    // The altitude below does accept its unit.
    EXPECT_FALSE(read.decimalLatitude());
    read.altitude = "12.5 m";
    read.altitudeRef = "Above Sea Level";
    EXPECT_DOUBLE_EQ(*read.decimalAltitude(), 12.5);
    read.altitudeRef = "Below Sea Level";
    EXPECT_DOUBLE_EQ(*read.decimalAltitude(), -12.5);
}

class RealExifTool : public ::testing::Test {
protected:
    // Skipping in SetUp keeps the test body from running, so the bodies may take both tools for
    // granted.
    void SetUp() override {
        if (!hasExifTool())
            GTEST_SKIP() << "exiftool or ffmpeg is not installed";
    }
    fs::path jpeg(const std::string& name) {
        const fs::path file = temp.folder / name;
        const fs::path plain = temp.folder / "plain.jpg";
        // The image is made once per test and copied for each name. It starts with an altitude of
        // 120 so that a write without altitude can be seen to remove it. `-Orientation#=6` sets
        // the raw number instead of its printed text.
        if (!fs::exists(plain)) {
            EXPECT_EQ(
                std::system(("ffmpeg -loglevel error -f lavfi -i color=c=red:s=64x48 -frames:v 1 " +
                             quoted(plain.string()) +
                             " && exiftool -q -overwrite_original -GPSAltitude=120 "
                             "-GPSAltitudeRef=0 -Orientation#=6 -ExifImageWidth=64 -ExifImageHeight=48 " +
                             quoted(plain.string()))
                                .c_str()),
                0);
        }
        fs::copy_file(plain, file, fs::copy_options::overwrite_existing);
        return file;
    }
    // Reads through a fresh exiftool process, independent of the bridge under test. With `-n` the
    // GPS group gives unsigned degrees and a separate letter, which is why southern latitudes are
    // compared as positive numbers. The JSON is an array with one object per file.
    nlohmann::json readBack(const fs::path& file) {
        return nlohmann::json::parse(
            testing::commandOutput("exiftool -n -j -GPS:all " + quoted(file.string())))[0];
    }
    TempFolder temp;
};

TEST_F(RealExifTool, BurnsGPSInPlaceAndReadsItBack) {
    std::ostringstream out, err;
    ExifToolLib bridge(*ExifToolLib::exifToolPath(), out, err);
    const fs::path file = jpeg("photo.jpg");
    ASSERT_TRUE(bridge.writeGPSData(-33.8688, 151.2093, file.string()));
    auto gps = readBack(file);
    EXPECT_NEAR(gps["GPSLatitude"].get<double>(), 33.8688, 1e-6);
    EXPECT_EQ(gps["GPSLatitudeRef"], "S");
    EXPECT_NEAR(gps["GPSLongitude"].get<double>(), 151.2093, 1e-6);
    EXPECT_FALSE(gps.contains("GPSAltitude")) << "the altitude already in the file is removed";
    // Remembered so that the second write can be shown to use the same process.
    const pid_t process = bridge.client()->childPid();

    ASSERT_TRUE(bridge.writeGPSData(48.858093, 2.294113, -35, file.string()));
    gps = readBack(file);
    // Depth is stored as a positive 35 with reference 1, below sea level.
    EXPECT_NEAR(gps["GPSAltitude"].get<double>(), 35, 1e-6);
    EXPECT_EQ(gps["GPSAltitudeRef"], 1);
    EXPECT_EQ(bridge.client()->childPid(), process) << "one process serves the bridge";

    // By default exiftool keeps a backup with `_original` added to the name; none may be left
    // beside the photo.
    for (const auto& entry : fs::directory_iterator(temp.folder))
        EXPECT_EQ(entry.path().string().find("_original"), std::string::npos) << entry.path();

    const auto read = bridge.readGPSFrom(file.string());
    ASSERT_TRUE(read);
    EXPECT_NEAR(*read->decimalLatitude(), 48.858093, 1e-5);
    const auto properties = bridge.readPropertiesFrom(file.string());
    ASSERT_TRUE(properties);
    EXPECT_EQ(properties->fileWidth, 64);
    EXPECT_EQ(properties->exifOrientation, 6);
}

// Written into a new file: the source keeps its bytes, and an output that is there already (anyone's
// file, the source itself) is never replaced; names are handed over only when safe.
TEST_F(RealExifTool, BurnsGPSIntoANewFileAndNeverOverAnother) {
    std::ostringstream out, err;
    ExifToolLib bridge(*ExifToolLib::exifToolPath(), out, err);
    const fs::path file = jpeg("photo.jpg");
    // Whole files are compared as bytes, so any change to the source would show, not just one in
    // its tags.
    const auto bytesOf = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string source = bytesOf(file);
    const fs::path burnt = temp.folder / "burnt.jpg";
    ASSERT_TRUE(bridge.writeGPSDataInto(-33.8688, 151.2093, 35.0, file.string(), burnt.string()));
    const auto gps = readBack(burnt);
    EXPECT_NEAR(gps["GPSLatitude"].get<double>(), 33.8688, 1e-6);
    EXPECT_EQ(gps["GPSLatitudeRef"], "S");
    EXPECT_NEAR(gps["GPSAltitude"].get<double>(), 35, 1e-6);
    EXPECT_EQ(bytesOf(file), source);

    const fs::path theirs = temp.folder / "theirs.jpg";
    std::ofstream(theirs) << "someone's file";
    struct Refused {
        const char* name;
        std::string from;
        std::string to;
    };
    // Each case must fail without touching what is there; the checks after the loop compare both
    // existing files with their earlier bytes.
    for (const auto& refused : std::vector<Refused>{
             {"an output that is there", file.string(), theirs.string()},
             {"the source itself", file.string(), file.string()},
             {"a relative output", file.string(), "burnt2.jpg"},
             {"a line feed in the output", file.string(), (temp.folder / "a\nb.jpg").string()}}) {
        SCOPED_TRACE(refused.name);
        EXPECT_FALSE(bridge.writeGPSDataInto(1, 2, std::nullopt, refused.from, refused.to));
    }
    EXPECT_EQ(bytesOf(theirs), "someone's file");
    EXPECT_EQ(bytesOf(file), source);
    EXPECT_FALSE(fs::exists(temp.folder / "a\nb.jpg"));
}

TEST_F(RealExifTool, NamesAreRefusedOrPassedSafely) {
    std::ostringstream out, err;
    ExifToolLib bridge(*ExifToolLib::exifToolPath(), out, err);
    // This name holds characters special to a shell, and an option-like part. It must reach
    // exiftool unchanged, and `quoted` protects it in the helper's own commands.
    const fs::path odd = jpeg("a $HOME @x \"q\" \\b -if.jpg");
    ASSERT_TRUE(bridge.writeGPSData(10, 20, odd.string()));
    EXPECT_NEAR(readBack(odd)["GPSLatitude"].get<double>(), 10, 1e-6);

    // The files really exist under these names, so a false result comes from the name and not from
    // a missing file.
    for (const std::string name : {"line\nfeed.jpg", "carriage\rreturn.jpg"}) {
        const fs::path file = jpeg(name);
        const auto before = fs::last_write_time(file);
        EXPECT_FALSE(bridge.writeGPSData(10, 20, file.string())) << name;
        EXPECT_EQ(fs::last_write_time(file), before);
        EXPECT_FALSE(readBack(file).contains("GPSLatitude"));
    }
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(temp.folder))
        names.insert(entry.path().filename().string());
    // An exact set also catches strays, such as a file named after half of a split name, or a
    // backup.
    EXPECT_EQ(names, (std::set<std::string>{"plain.jpg", "a $HOME @x \"q\" \\b -if.jpg", "line\nfeed.jpg",
                                            "carriage\rreturn.jpg"}));
    EXPECT_FALSE(bridge.writeGPSData(10, 20, (temp.folder / "missing.jpg").string()));
    // exiftool answers a failed write too; only its count of updated files makes it a success.
    const fs::path notAnImage = temp.folder / "text.jpg";
    std::ofstream(notAnImage) << "not an image";
    EXPECT_FALSE(bridge.writeGPSData(10, 20, notAnImage.string()));
}

TEST_F(RealExifTool, APoolReusesItsProcesses) {
    // The pool holds a single bridge, so the second acquire depends on the first one being given
    // back.
    ObjectPool<ExifToolLib> pool({std::make_shared<ExifToolLib>()});
    const fs::path file = jpeg("pooled.jpg");
    auto bridge = pool.acquire(1);
    ASSERT_TRUE(bridge);
    ASSERT_TRUE(bridge->writeGPSData(1, 2, file.string()));
    const pid_t process = bridge->client()->childPid();
    std::promise<ItemState> released;
    pool.release(bridge, true, [&](ItemState state) { released.set_value(state); });
    // Waiting on the future makes sure that the release has finished before the next acquire,
    // whichever thread runs the callback.
    EXPECT_EQ(released.get_future().get(), ItemState::reused);
    bridge = pool.acquire(1);
    ASSERT_TRUE(bridge);
    ASSERT_TRUE(bridge->writeGPSData(3, 4, file.string()));
    // An equal process id shows that exiftool was neither stopped nor started again between the
    // two uses.
    EXPECT_EQ(bridge->client()->childPid(), process);
}

} // namespace
} // namespace quor
