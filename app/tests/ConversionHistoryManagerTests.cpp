/*
 * Runs the conversion history against real files in a temporary folder and checks both what the
 * manager answers and what it leaves on disk. A manager loads its file on construction, answers
 * lookups from memory under a normalized path, and rewrites the file when a conversion is
 * recorded, so some tests open a second manager on the same path to see what was really saved.
 * Hand-written JSON covers damaged and unusual files, and a forked child covers a save that dies
 * halfway.
 */
#include "app/src/Catalogs/Conversion/ConversionHistoryManager.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "support/AppTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace quor;
using namespace quor::testing;
namespace fs = std::filesystem;

namespace {

// Stands still until a test assigns current, so dates can be compared exactly. The start value
// ends in .25, which a double holds without rounding, so it survives being written as JSON and
// read back.
class ManualClock final : public Clock {
public:
    Date now() const override { return current; }
    Date current = Date::sinceReferenceDate(700000000.25);
};

CatalogLocation location(CatalogType type, std::optional<std::string> path, std::string name = "A") {
    return CatalogLocation(CatalogVolume("11111111-2222-3333-4444-555555555555", "Photos", std::nullopt),
                           type, std::move(name), path ? std::optional<fs::path>(*path) : std::nullopt);
}

// The template for hand-written files: kind 2 at /Volumes/Photos/A.lrcat. Some tests edit it by
// searching for exact text such as "type": 2 with its one space, so other spacing here would make
// those searches miss.
const std::string locationJSON =
    R"({"volume": {"_volumeURL": "file:///Volumes/Photos", "_name": "Photos", "_localizedName": "Photos",
        "_volumeUUID": "U", "_isOnline": true, "_originalFileURL": "file:///"}, "type": 2, "name": "A",
        "url": "file:///Volumes/Photos/A.lrcat"})";

// Arguments are pasted in as raw JSON, so a text value must bring its own quotes. An empty from or
// to drops the key altogether, which is not the same as passing [] for an empty list.
std::string eventJSON(const std::string& from, const std::string& to, const std::string& date,
                      const std::string& status) {
    std::string text = "{";
    if (!from.empty())
        text += "\"from\": " + from + ", ";
    if (!to.empty())
        text += "\"to\": " + to + ", ";
    text += "\"conversionDate\": " + date + ", \"conversionStatus\": " + status + "}";
    return text;
}

class HistoryTest : public ::testing::Test {
protected:
    // The quor folder does not exist at first; the manager's constructor makes it. A test that
    // writes the file by hand must create the folder beforehand.
    fs::path file() const { return folder.path() / "quor" / "history.json"; }

    TemporaryFolder folder;
    RecordingLogger log;
    ManualClock clock;
};

} // namespace

TEST_F(HistoryTest, TheFirstConversionCreatesTheFile) {
    ConversionHistoryManager history(file(), log.logger);
    // A missing file is a normal first start, not an error: nothing is logged, and no file appears
    // until something is recorded.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(history.event(location(CatalogType::Aperture, "/Volumes/Photos/A.aplibrary")), std::nullopt);

    const auto source = location(CatalogType::Aperture, "/Volumes/Photos/A.aplibrary");
    EXPECT_TRUE(history.recordConversion(
        source, location(CatalogType::Lightroom, "/Volumes/Out/A.lrcat", "A"), clock));
    EXPECT_EQ(modeOf(file()), 0600u);
    EXPECT_EQ(modeOf(file().parent_path()), 0700u);

    const std::string text = contents(file());
    // Slashes are escaped, and nowhere written bare.
    EXPECT_NE(text.find(R"("\/Volumes\/Photos\/A.aplibrary")"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"/"), std::string::npos);
    const auto json = nlohmann::json::parse(text);
    const auto& event = json.at("/Volumes/Photos/A.aplibrary");
    EXPECT_EQ(event.at("conversionDate").get<double>(), 700000000.25);
    EXPECT_EQ(event.at("conversionStatus"), 0);
    EXPECT_EQ(event.at("from").at("url"), "file:///Volumes/Photos/A.aplibrary");
    EXPECT_EQ(event.at("to").size(), 1u);

    // Read back by a new manager.
    ConversionHistoryManager again(file(), log.logger);
    // The second manager shares only the file with the first, so a match proves that writing and
    // reading agree, down to the quarter second in the date.
    const auto found = again.event(source);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->conversionDate, clock.current);
    EXPECT_EQ(found->to.at(0).url, fs::path("/Volumes/Out/A.lrcat"));
    EXPECT_EQ(found->conversionStatus, ConversionStatus::ok);
}

// Keys are normalized alike when storing and when looking up. /Volumes/Photos/x/../A.lrcat loses
// x/.. and becomes /Volumes/Photos/A.lrcat, the key stored first; a dot, a doubled slash and a
// slash at the end vanish too.
TEST_F(HistoryTest, OnePathWrittenSeveralWaysIsOneEntry) {
    // The key of a ~ path depends on HOME, so the test fixes it to get the same result on every
    // machine.
    ScopedEnvironment home("HOME", "/home/ann");
    ConversionHistoryManager history(file(), log.logger);
    history.setEvent(ConversionHistoryEvent{
        location(CatalogType::Lightroom, "/Volumes/Photos/A.lrcat"), {}, Date(), ConversionStatus::ok});
    for (const char* path : {"/Volumes/Photos/./A.lrcat", "/Volumes/Photos/x/../A.lrcat",
                             "/Volumes//Photos/A.lrcat", "/Volumes/Photos/A.lrcat/"})
        EXPECT_TRUE(history.event(location(CatalogType::Lightroom, path)).has_value()) << path;
    EXPECT_EQ(ConversionHistoryManager::historyKey(location(CatalogType::Lightroom, "~/Pictures/B.lrcat")),
              "/home/ann/Pictures/B.lrcat");
    // No platform rule strips "/private".
    EXPECT_EQ(ConversionHistoryManager::historyKey(location(CatalogType::Lightroom, "/private/tmp/C.lrcat")),
              "/private/tmp/C.lrcat");
}

TEST_F(HistoryTest, ALocationWithoutURLIsNeitherStoredNorFound) {
    ConversionHistoryManager history(file(), log.logger);
    // No URL means no key. The event is dropped without a failure, and the save below still
    // succeeds with a file that has no entries.
    history.setEvent(ConversionHistoryEvent{
        location(CatalogType::Lightroom, std::nullopt), {}, Date(), ConversionStatus::ok});
    EXPECT_EQ(history.event(location(CatalogType::Lightroom, std::nullopt)), std::nullopt);
    EXPECT_TRUE(history.save());
    EXPECT_EQ(nlohmann::json::parse(contents(file())).size(), 0u);
}

// A source keeps one entry with a list of destinations. Recording the same kind again replaces
// that kind's destination, while another kind is added behind it.
TEST_F(HistoryTest, OneDestinationPerKind) {
    ConversionHistoryManager history(file(), log.logger);
    const auto source = location(CatalogType::Aperture, "/Volumes/Photos/A.aplibrary");
    const Date first = clock.current;
    history.recordConversion(source, location(CatalogType::Lightroom, "/Volumes/Out/1/A.lrcat", "first"),
                             clock);
    // An hour later, 700003600.25, so the date check below can tell the two recordings apart: the
    // entry keeps the date of the first one although its destination is replaced.
    clock.current = first.addingTimeInterval(3600);
    history.recordConversion(source, location(CatalogType::Lightroom, "/Volumes/Out/2/A.lrcat", "second"),
                             clock);
    auto event = history.event(source);
    ASSERT_TRUE(event.has_value());
    ASSERT_EQ(event->to.size(), 1u);
    EXPECT_EQ(event->to[0].name, "second");
    EXPECT_EQ(event->conversionDate, first);

    history.recordConversion(source, location(CatalogType::CaptureOne, "/Volumes/Out/A.cocatalog", "c1"),
                             clock);
    event = ConversionHistoryManager(file(), log.logger).event(source);
    ASSERT_EQ(event->to.size(), 2u);
    EXPECT_EQ(event->to[0].type, CatalogType::Lightroom);
    EXPECT_EQ(event->to[1].type, CatalogType::CaptureOne);
}

TEST_F(HistoryTest, AnUndecodableFileLoadsAsAnEmptyHistory) {
    const std::string good = eventJSON(locationJSON, "[" + locationJSON + "]", "1.5", "2");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"status 3", eventJSON(locationJSON, "[]", "1", "3")},
        {"no destinations", eventJSON(locationJSON, "", "1", "0")},
        {"date not a number", eventJSON(locationJSON, "[]", "\"yesterday\"", "0")},
        {"kind 15",
         eventJSON(std::string(locationJSON).replace(locationJSON.find("\"type\": 2"), 9, "\"type\": 15"),
                   "[]", "1", "0")},
        {"not a file URL",
         eventJSON(std::string(locationJSON)
                       .replace(locationJSON.find("file:///Volumes/Photos/A"), 24, "https://x/A"),
                   "[]", "1", "0")},
        {"damaged text", "{\"/a\": {"},
    };
    for (const auto& [name, event] : cases) {
        TemporaryFolder here;
        RecordingLogger lines;
        const fs::path path = here.path() / "history.json";
        // One good entry beside the bad one: decoding is all or nothing.
        write(path, "{\"/good\": " + good + ", \"/bad\": " + event + "}");
        ConversionHistoryManager history(path, lines.logger);
        EXPECT_FALSE(history.event(location(CatalogType::Lightroom, "/Volumes/Photos/A.lrcat")).has_value())
            << name;
        const auto logged = lines.lines();
        // First the detailed line with the file's URL and the cause, then the general one. The
        // wording of the cause is left open by starts_with.
        ASSERT_EQ(logged.size(), 2u) << name;
        EXPECT_TRUE(logged[0].starts_with(
            "Error: ERROR WHILE TRYING TO LOAD HISTORY FILE history.json URL >>>>> file://" + path.string() +
            " with error: "))
            << logged[0];
        EXPECT_EQ(logged[1],
                  "Error: The history.json could not be loaded because of an error. Continuing without.");

        // The unreadable file is set aside, whole, before the first save replaces it.
        const std::string before = contents(path);
        EXPECT_TRUE(history.recordConversion(location(CatalogType::Aperture, "/Volumes/Photos/B.aplibrary"),
                                             location(CatalogType::Lightroom, "/Volumes/Out/B.lrcat"),
                                             clock));
        const auto names = here.names();
        // Exactly two names: the new history and the old one set aside, with no working file left
        // behind by the save.
        ASSERT_EQ(names.size(), 2u) << name;
        EXPECT_EQ(names[0], "history.json");
        EXPECT_TRUE(names[1].starts_with("history.json.unreadable-"));
        EXPECT_EQ(contents(here.path() / names[1]), before);
    }
}

// Counterpart of the failing cases: a destination may lack its URL, kind 200 reads as
// CatalogType::FileSystem, a date may be a whole number, and a key need not be a path. The empty
// log shows that the file was accepted.
TEST_F(HistoryTest, DecodingAcceptsWhatTheFormatAllows) {
    auto parsed = nlohmann::json::parse(locationJSON);
    parsed.erase("url");
    const std::string withoutURL = parsed.dump();
    std::string folders = locationJSON;
    folders.replace(folders.find("\"type\": 2"), 9, "\"type\": 200");
    fs::create_directories(file().parent_path());
    write(file(), "{\"/Volumes/Photos/A.lrcat\": " +
                      eventJSON(locationJSON, "[" + withoutURL + ", " + folders + "]", "12", "1") +
                      ", \"unknown\": " + eventJSON(locationJSON, "[]", "0", "0") + "}");
    ConversionHistoryManager history(file(), log.logger);
    EXPECT_TRUE(log.lines().empty());
    const auto event = history.event(location(CatalogType::Lightroom, "/Volumes/Photos/A.lrcat"));
    ASSERT_TRUE(event.has_value());
    EXPECT_EQ(event->conversionStatus, ConversionStatus::aborted);
    EXPECT_EQ(event->conversionDate, Date::sinceReferenceDate(12));
    ASSERT_EQ(event->to.size(), 2u);
    EXPECT_EQ(event->to[0].url, std::nullopt);
    EXPECT_EQ(event->to[1].type, CatalogType::FileSystem);
}

TEST_F(HistoryTest, AFailedWriteIsReportedAndKeepsTheOldFile) {
    ConversionHistoryManager history(file(), log.logger);
    // The constructor made this folder and a save does not make it again, so the write that
    // follows has nowhere to go.
    fs::remove_all(file().parent_path());
    EXPECT_FALSE(history.recordConversion(location(CatalogType::Aperture, "/Volumes/Photos/A.aplibrary"),
                                          location(CatalogType::Lightroom, "/Volumes/Out/A.lrcat"), clock));
    ASSERT_EQ(log.lines(LogLevel::error).size(), 1u);
    EXPECT_TRUE(log.lines(LogLevel::error)[0].starts_with("The history file could not be written: "));

    // Without a location the history lives in memory, silently.
    RecordingLogger quiet;
    ConversionHistoryManager memoryOnly(std::nullopt, quiet.logger);
    const auto source = location(CatalogType::Aperture, "/Volumes/Photos/A.aplibrary");
    // The result tells whether the file was written, not whether the event was kept: it is false
    // here, yet the lookup below finds the event.
    EXPECT_FALSE(
        memoryOnly.recordConversion(source, location(CatalogType::Lightroom, "/Volumes/Out/A.lrcat"), clock));
    EXPECT_TRUE(memoryOnly.event(source).has_value());
    EXPECT_TRUE(quiet.lines().empty());

    // A folder that cannot be made: the two error lines, and memory only.
    RecordingLogger blocked;
    write(folder.path() / "plain-file", "x");
    ConversionHistoryManager noFolder(folder.path() / "plain-file" / "quor" / "history.json", blocked.logger);
    EXPECT_EQ(noFolder.url(), std::nullopt);
    EXPECT_EQ(blocked.lines(),
              (std::vector<std::string>{
                  "Error: The enclosing directory for the file history.json could not be resolved.",
                  "Error: The history.json could not be loaded because of an error. Continuing without."}));
}

TEST_F(HistoryTest, ASaveKilledBeforeTheRenameLeavesTheOldFileWhole) {
    const auto first = location(CatalogType::Aperture, "/Volumes/Photos/A.aplibrary");
    {
        ConversionHistoryManager history(file(), log.logger);
        ASSERT_TRUE(
            history.recordConversion(first, location(CatalogType::Lightroom, "/Volumes/Out/A.lrcat"), clock));
    }
    const std::string before = contents(file());

    // SIGKILL cannot be caught, so the save has to die in a process of its own while the test
    // lives on to inspect the file.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        ConversionHistoryManager history(file(), nullptr);
        // The new text is written and flushed; the process dies before the rename.
        history.setBeforeReplaceHook([](const fs::path&) { ::raise(SIGKILL); });
        history.recordConversion(location(CatalogType::Aperture, "/Volumes/Photos/B.aplibrary"),
                                 location(CatalogType::Lightroom, "/Volumes/Out/B.lrcat"), ManualClock());
        ::_exit(0); // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Checked before WTERMSIG, which is meaningful only for a process ended by a signal. It also
    // shows that the hook ran, since a child whose save went through would have left with
    // _exit(0).
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);

    EXPECT_EQ(contents(file()), before);
    // Loading has to cope with whatever the killed save left in the folder: the first event is
    // there, the second is not, and no error is logged.
    ConversionHistoryManager after(file(), log.logger);
    EXPECT_TRUE(after.event(first).has_value());
    EXPECT_FALSE(after.event(location(CatalogType::Aperture, "/Volumes/Photos/B.aplibrary")).has_value());
    EXPECT_TRUE(log.lines(LogLevel::error).empty());
}

// All threads share one manager, and each recording changes the history and rewrites the file. The
// sources run from 0-0 to 3-9, 4 times 10 distinct keys, so a single lost update would leave fewer
// than 40 entries.
TEST_F(HistoryTest, ConcurrentRecordsAllReachTheFile) {
    ConversionHistoryManager history(file(), log.logger);
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while threads run; what is captured by
    // reference outlives them, as they are joined below.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                history.recordConversion(
                    location(CatalogType::Aperture, fmt::format("/Volumes/Photos/{}-{}.aplibrary", t, i)),
                    location(CatalogType::Lightroom, "/Volumes/Out/X.lrcat"), clock);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(nlohmann::json::parse(contents(file())).size(), 40u);
    EXPECT_TRUE(log.lines(LogLevel::error).empty());
}
