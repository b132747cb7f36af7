// A conversion run without widgets: the percentage, the pre-flight questions with scripted answers,
// the log header, the files of the export folder and its clean-up, and whole runs of a rebuilt
// takeout into a folder tree (completion, cancellation, unusable destinations).

#include "app/src/Catalogs/Conversion/ConversionHistoryManager.h"
#include "app/src/DB/CatalogCacheDatabase.h"
#include "app/src/Ports/OpeningFailedAlert.h"
#include "app/src/Support/TextFormat.h"
#include "app/src/UI/Conversion/BrontavelCatalogTypeIOHelper.h"
#include "app/src/UI/Conversion/ConversionModel.h"
#include "app/src/UI/Conversion/ConversionRunController.h"
#include "app/src/UI/Conversion/DestinationFolder.h"
#include "app/src/UI/Conversion/FinishedSummary.h"
#include "app/src/UI/Conversion/RunReport.h"
#include "app/tests/support/AppTestSupport.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"
#include "catalog-library/Catalogs/Conversion/MasterFileFate.h"
#include "catalog-library/Catalogs/Conversion/PairedFiles.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/Catalogs/Conversion/SourceCatalog.h"
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Services/CaptureOneDataHelper.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoCatalogHelper.h"
#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosEntities.h"
#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/Catalogs/Model/HasVolumes.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "catalog-library/tests/Families/LegacyPhotos/LegacyPhotosLibraries.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/FakeCreators.h"
#include "catalog-library/tests/support/PhotoCatalogKit.h"
#include "catalog-library/tests/support/PrivateMount.h"
#include "core/Imaging/CGImage.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/FileSystemOperations.h"
#include "database/Database.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/UserDefaults/UserDefaults.h"
#include "platform/tests/FakeFileLookup.h"
#include "platform/tests/FakeVolumeProvider.h"

#include <gtest/gtest.h>

#include <iostream>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::rebuild2022Takeout;
using testing::RecordingLogger;
using testing::TemporaryFolder;

// --- Percentage --------------------------------------------------------------------------------------

// A CSV text read as RFC 4180 reads it: fields split on commas outside quotes, doubled quotes inside.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty() || !row.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

TEST(PercentProgressTest, TheTextMovesOnlyPastATwentiethOfAPercent) {
    struct Step {
        double value;
        std::optional<std::string> text;
        double current;
    };
    PercentProgress progress;
    const Step steps[] = {
        {0.0, "0.0%", 0.0},     // the first value of a run always shows
        {12.2, "12.2%", 12.2},  //
        {12.31, "12.3%", 12.4}, // the kept value is the tenth not below it
        {12.38, std::nullopt, 12.4}, {12.46, "12.5%", 12.5},
        {12.54, std::nullopt, 12.5}, {60.0, "60.0%", 60.0},
    };
    for (const auto& step : steps) {
        EXPECT_EQ(progress.update(step.value), step.text) << step.value;
        EXPECT_DOUBLE_EQ(progress.current(), step.current) << step.value;
    }
    EXPECT_DOUBLE_EQ(PercentProgress::readingFraction(1.0, 0.5, 0.0), 0.1);
    EXPECT_DOUBLE_EQ(PercentProgress::writingFraction(0.0), 0.2);
    EXPECT_DOUBLE_EQ(PercentProgress::writingFraction(0.5), 0.6);
    EXPECT_DOUBLE_EQ(PercentProgress::writingFraction(1.0), 1.0);
}

// --- Pre-flight questions -----------------------------------------------------------------------

class ScriptedAlerts : public AlertPresenter {
public:
    std::deque<ModalResponse> answers;
    std::vector<AlertRequest> asked;
    ModalResponse runModal(const AlertRequest& request) override {
        asked.push_back(request);
        if (answers.empty())
            return ModalResponse::alertFirstButtonReturn;
        const ModalResponse answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> result;
        for (const auto& request : asked)
            result.push_back(request.messageText);
        return result;
    }
};

constexpr auto first = ModalResponse::alertFirstButtonReturn;
constexpr auto second = ModalResponse::alertSecondButtonReturn;
constexpr auto third = ModalResponse::alertThirdButtonReturn;

class FakeVolume : public FileVolume {
public:
    FakeVolume(std::string url, bool online, std::optional<std::string> volumeUUID = std::nullopt,
               std::optional<std::string> name = std::nullopt)
        : _url(std::move(url)), _online(online), _volumeUUID(std::move(volumeUUID)), _name(std::move(name)) {}
    std::string uuid() const override { return _url; }
    bool isOnline() const override { return _online; }
    std::optional<std::string> fileUrl() const override { return _url; }
    std::optional<std::string> volumeUUID() const override { return _volumeUUID; }
    std::optional<std::string> volumeName() const override { return _name; }

private:
    std::string _url;
    bool _online;
    std::optional<std::string> _volumeUUID;
    std::optional<std::string> _name;
};

// A master at a path, referenced where it lies or kept inside the catalog's own library.
struct PlacedMaster : testing::FakeMaster {
    PlacedMaster(std::string path, bool reference) : FakeMaster(path, fs::path(path).filename().string()) {
        _masterPath = std::move(path);
        _reference = reference;
    }
    bool fileIsReference() const override { return _reference; }
    bool _reference = true;
};

class VolumesReader : public testing::FakeMastersReader, public virtual HasVolumes {
public:
    std::vector<std::shared_ptr<FileVolume>> list;
    std::vector<std::shared_ptr<FileVolume>> volumes() override { return list; }
    std::int64_t masterCount(const FileVolume&) override { return 0; }
    void add(const std::string& path, bool reference = true) {
        _masters.push_back(std::make_shared<PlacedMaster>(path, reference));
    }
};

std::vector<std::string> placeTexts(const PreflightFacts& facts) {
    std::vector<std::string> texts;
    for (const auto& place : facts.unreadableMasters)
        texts.push_back((place.isVolume ? "volume " : "folder ") + place.name + " " +
                        std::to_string(place.referencedCount) + "+" + std::to_string(place.managedCount));
    return texts;
}

TEST(PreflightChecksTest, AVolumeIsOnlineWhenMountedHereAndTheMacStartUpDiskNever) {
    testing::FakeVolumeProvider provider;
    provider.volumes = {testing::FakeVolumeProvider::volume("/", "Root"),
                        testing::FakeVolumeProvider::volume("/media/me/Archive", "Archive")};
    provider.existingFiles = {"/", "/media/me/Archive"};
    const struct {
        std::string url;
        bool readerSaysOnline;
        bool online;
    } cases[] = {
        {"/Volumes/Archive", false, true}, // mounted here under its name
        {"/Volumes/Spare", false, false},  // not mounted
        {"/Volumes/Spare", true, true},    // the reader found it by its identity
        {"/", true, false},                // the Mac start-up disk is not this root
        {"/Users/ann/Pictures", true, false},
        {"/Users", true, false},
        {"/Userspace/x", true, true}, // only the start-up disk's own folders
        {"C:/Photos", false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(volumeIsOnlineHere(c.url, std::nullopt, c.readerSaysOnline, provider), c.online) << c.url;
}

// Each master whose folder is not on this machine is counted at one place: the volume it lies on
// when that volume is not connected, by its name; else the catalog's master folder that holds it.
// A folder that is here counts its masters readable, whatever the reader says of its volume.
TEST(PreflightChecksTest, MastersThatCannotBeReadAreCountedOnceWhereTheAlertNamesThem) {
    const quor::testing::MacMastersAbsent macMastersAbsent;
    TemporaryFolder here;
    const std::string present = (here.path() / "Pictures").string();
    fs::create_directories(present);
    fs::create_directories(here.path() / "media" / "Archive");
    const std::string library = (here.path() / "Old.photoslibrary" / "originals").string();
    testing::FakeVolumeProvider provider;
    provider.volumes = {
        testing::FakeVolumeProvider::volume("/", "Root"),
        testing::FakeVolumeProvider::volume((here.path() / "media" / "Archive").string(), "Archive")};
    VolumesReader reader;
    reader.type = CatalogType::NewApplePhotos;
    // The reader's own volumes: the Mac's start-up disk (which it says is offline), a named disk that
    // is not connected, and one known by its identity only.
    reader.list = {std::make_shared<FakeVolume>("/", false),
                   std::make_shared<FakeVolume>("/Volumes/MacBook Mojave", false, std::nullopt,
                                                std::string("MacBook Mojave")),
                   std::make_shared<FakeVolume>("/Volumes/Photos", false,
                                                std::string("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"))};
    provider.volumes.push_back(testing::FakeVolumeProvider::volume("/media/me/Backup 2", "Backup 2",
                                                                   "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"));
    reader.rootFolderPaths = std::vector<std::string>{library, "/Users/ann/Pictures/", present};
    reader.add(present + "/a.jpg");
    reader.add(present + "/b.jpg");
    reader.add(present + "/inside.heic", false);
    reader.add(library + "/A/1.heic", false);
    reader.add("/Volumes/MacBook Mojave/Users/ann/x.jpg");
    reader.add(library + "/B/2.heic", false);
    reader.add("/Volumes/Spare/2019/y.jpg");
    reader.add("/Volumes/Spare/2020/z.jpg");
    reader.add("/Users/ann/Pictures/Trip/c.jpg");
    reader.add("/Users/ann/Desktop/d.jpg");
    // Mounted here by its name, but the folder is not there.
    reader.add("/Volumes/Archive/2018/e.jpg");
    // Online by its identity under another name: its folder is named, not the disk.
    reader.add("/Volumes/Photos/2017/f.jpg");
    const PreflightFacts facts = gatherPreflightFacts(reader, provider);
    EXPECT_EQ(placeTexts(facts), (std::vector<std::string>{
                                     "folder " + library + " 0+2",
                                     "volume MacBook Mojave 1+0",
                                     "volume Spare 2+0",
                                     "folder /Users/ann/Pictures 1+0",
                                     "folder /Users/ann/Desktop 1+0",
                                     "folder /Volumes/Archive/2018 1+0",
                                     "folder /Volumes/Photos/2017 1+0",
                                 }));
    EXPECT_EQ(facts.readableReferencedMasters, 2);
    EXPECT_EQ(facts.readableManagedMasters, 1);
    EXPECT_EQ(facts.readerCatalogType, CatalogType::NewApplePhotos);

    // A reader without masters says nothing of them.
    testing::FakeCatalogHelper plain;
    EXPECT_TRUE(gatherPreflightFacts(plain).unreadableMasters.empty());
}

// The checks before a run look only at where the masters lie: a takeout's files are not read for
// them (that read is the preparation's, which shows its progress), and every master, in folders that
// are here, counts readable.
TEST(PreflightChecksTest, TheFactsOfATakeoutReadNoneOfItsFiles) {
    TemporaryFolder folder;
    auto reader =
        GooglePhotoCatalogHelper::make((rebuild2022Takeout(folder.path()) / "Google Photos").string(), {});
    ASSERT_TRUE(reader && reader->Load());
    const PreflightFacts facts = gatherPreflightFacts(*reader);
    EXPECT_FALSE(reader->masterFullyLoaded());
    EXPECT_TRUE(facts.unreadableMasters.empty());
    EXPECT_EQ(facts.readableReferencedMasters + facts.readableManagedMasters,
              static_cast<std::int64_t>(reader->masterIds().size()));
    // Its video lies where the takeout keeps it: a reference, by the name the report gives it.
    EXPECT_EQ(facts.referencedVideos, std::vector<std::string>{"Jellyfish.mov"});
}

// Before a run, a destination that keeps videos only as the files it copies names the referenced
// videos it will not carry while copying is off, as the report then lists them.
TEST(PreflightChecksTest, TheVideosADestinationWillNotCarryAreNamedBeforeTheRun) {
    const struct {
        const char* what;
        CatalogType destination;
        ControlState copy;
        ControlState ignoreVideos;
        bool said;
    } cases[] = {
        {"Luminar AI, referencing", CatalogType::LuminarAI, ControlState::off, ControlState::off, true},
        {"Luminar 4, referencing", CatalogType::Luminar4, ControlState::off, ControlState::off, true},
        {"Luminar AI, copying", CatalogType::LuminarAI, ControlState::on, ControlState::off, false},
        {"Luminar AI, videos left out", CatalogType::LuminarAI, ControlState::off, ControlState::on, false},
        {"Lightroom, referencing", CatalogType::Lightroom, ControlState::off, ControlState::off, false},
        {"Capture One, referencing", CatalogType::CaptureOne, ControlState::off, ControlState::off, false},
        {"Folder tree, not copying", CatalogType::FileSystem, ControlState::off, ControlState::off, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto set = paneStartingOptions(c.destination);
        set->fileConvertedName = "Converted";
        set->catalogFolderPath = set->mastersFolderPath = "/out";
        set->copyReferencedMasterFiles.accept(c.copy);
        set->ignoreVideos.accept(c.ignoreVideos);
        PreflightInput in;
        in.sourceCatalogType = CatalogType::GooglePhotos;
        in.catalogTypeDestination = c.destination;
        in.creatorOptions = set->makeCatalogCreatorOptions();
        ASSERT_TRUE(in.creatorOptions);
        in.facts.readerCatalogType = CatalogType::GooglePhotos;
        in.facts.readableReferencedMasters = 3;
        in.facts.referencedVideos = {"Jellyfish.mov", "Beach.mp4"};
        ScriptedAlerts alerts;
        EXPECT_EQ(runPreflightChecks(in, alerts, {}), PreliminaryChecksStatus::OK);
        if (!c.said) {
            EXPECT_TRUE(alerts.asked.empty()) << alerts.asked.front().informativeText;
            continue;
        }
        ASSERT_EQ(alerts.asked.size(), 1u);
        const AlertRequest& notice = alerts.asked[0];
        EXPECT_EQ(notice.messageText, "Some videos will not be carried");
        EXPECT_EQ(notice.style, AlertStyle::warning);
        EXPECT_NE(notice.informativeText.find("keeps videos only as files in its Videos folder"),
                  std::string::npos)
            << notice.informativeText;
        EXPECT_NE(notice.informativeText.find(" \u2022 Jellyfish.mov\n \u2022 Beach.mp4\n"),
                  std::string::npos)
            << notice.informativeText;
        EXPECT_NE(notice.informativeText.find("Turn on copying to carry them"), std::string::npos);
        // Cancel stops the run.
        ScriptedAlerts cancelling;
        cancelling.answers = {second};
        EXPECT_EQ(runPreflightChecks(in, cancelling, {}), PreliminaryChecksStatus::KO);
    }
    // Ten names at most, then the count of the others.
    std::vector<std::string> many;
    for (int i = 1; i <= 12; ++i)
        many.push_back("clip" + std::to_string(i) + ".mov");
    const std::string lines = nameLines(many);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 10);
    EXPECT_NE(lines.find(" \u2022 clip10.mov\n   and 2 more"), std::string::npos) << lines;
}

// The notice of masters that cannot be read says, for the chosen destination and mode, what the
// writer does with them (the writer's own decision: master_file_fate), then with the others; it
// never says they are ignored.
TEST(PreflightChecksTest, TheNoticeOfMastersThatCannotBeReadSaysWhatTheWriterDoesWithThem) {
    PreflightFacts facts;
    facts.readerCatalogType = CatalogType::Lightroom;
    facts.unreadableMasters = {{"MacBook Mojave", true, 2, 0}, {"/Users/ann/Pictures", false, 1, 1}};
    facts.readableReferencedMasters = 3;
    facts.readableManagedMasters = 2;
    const std::string places =
        " \u2022 the disk 'MacBook Mojave' (2 masters)\n \u2022 /Users/ann/Pictures (2 masters)";
    const std::string kept = "The new catalog keeps each of them as a reference to where the catalog has it";
    const std::string notCarried = "A folder tree holds only the files it copies, so they cannot be carried";
    const struct {
        const char* what;
        CatalogType destination;
        std::optional<ControlState> copy, embed;
        std::vector<std::string> says;
        std::vector<std::string> saysNot;
    } cases[] = {
        {"Lightroom, copying",
         CatalogType::Lightroom,
         ControlState::on,
         std::nullopt,
         {kept, places, "Of the masters found here, 5 masters will be copied."},
         {notCarried}},
        {"Capture One, referencing",
         CatalogType::CaptureOne,
         ControlState::off,
         std::nullopt,
         {kept, "Of the masters found here, 2 masters will be copied and 3 masters will be kept as "
                "references where they are."},
         {notCarried}},
        {"Luminar AI, referencing",
         CatalogType::LuminarAI,
         ControlState::off,
         std::nullopt,
         {kept},
         {notCarried}},
        {"Photos, media into the library",
         CatalogType::NewApplePhotos,
         std::nullopt,
         ControlState::on,
         {kept, "5 masters will be copied."},
         {notCarried}},
        {"Photos, media where they are",
         CatalogType::NewApplePhotos,
         std::nullopt,
         ControlState::off,
         {kept, "3 masters will be kept as references where they are"},
         {notCarried}},
        {"Folder tree, copying",
         CatalogType::FileSystem,
         ControlState::on,
         std::nullopt,
         {notCarried, places, "5 masters will be copied"},
         {kept}},
        {"Folder tree, not copying",
         CatalogType::FileSystem,
         ControlState::off,
         std::nullopt,
         {notCarried, places,
          "3 masters referenced by the catalog will not be copied, as copying referenced masters is off"},
         {kept}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto set = paneStartingOptions(c.destination);
        set->fileConvertedName = "Converted";
        set->catalogFolderPath = set->mastersFolderPath = "/out";
        if (c.copy)
            set->copyReferencedMasterFiles.accept(*c.copy);
        if (c.embed)
            set->embedMediaInLibrary.accept(*c.embed);
        PreflightInput in;
        in.sourceCatalogType = CatalogType::Lightroom;
        in.catalogTypeDestination = c.destination;
        in.creatorOptions = set->makeCatalogCreatorOptions();
        ASSERT_TRUE(in.creatorOptions);
        in.facts = facts;
        ScriptedAlerts alerts;
        RecordingLogger log;
        EXPECT_EQ(runPreflightChecks(in, alerts, {}, log.logger.get()), PreliminaryChecksStatus::OK);
        ASSERT_EQ(alerts.asked.size(), 1u);
        const AlertRequest& notice = alerts.asked[0];
        EXPECT_EQ(notice.messageText, "Some masters are not on this computer");
        EXPECT_EQ(notice.style, AlertStyle::warning);
        for (const auto& text : c.says)
            EXPECT_NE(notice.informativeText.find(text), std::string::npos) << notice.informativeText;
        for (const auto& text : c.saysNot)
            EXPECT_EQ(notice.informativeText.find(text), std::string::npos) << notice.informativeText;
        EXPECT_EQ(notice.informativeText.find("gnored"), std::string::npos) << notice.informativeText;
        // Each place once.
        EXPECT_EQ(notice.informativeText.find("MacBook Mojave"),
                  notice.informativeText.rfind("MacBook Mojave"));
        EXPECT_EQ(log.lines(LogLevel::warning),
                  (std::vector<std::string>{
                      "Masters that cannot be read here\nMacBook Mojave (2)\n/Users/ann/Pictures (2)"}));
        // Cancel alone stops the run.
        ScriptedAlerts cancelling;
        cancelling.answers = {second};
        EXPECT_EQ(runPreflightChecks(in, cancelling, {}), PreliminaryChecksStatus::KO);
    }
    // Nothing to say when every master is here, or without the writer's options.
    PreflightInput quiet;
    quiet.catalogTypeDestination = CatalogType::Lightroom;
    quiet.creatorOptions = paneStartingOptions(CatalogType::Lightroom)->makeCatalogCreatorOptions();
    quiet.facts.readableReferencedMasters = 4;
    ScriptedAlerts none;
    EXPECT_EQ(runPreflightChecks(quiet, none, {}), PreliminaryChecksStatus::OK);
    quiet.facts = facts;
    quiet.creatorOptions.reset();
    EXPECT_EQ(runPreflightChecks(quiet, none, {}), PreliminaryChecksStatus::OK);
    EXPECT_TRUE(none.asked.empty());
}

TEST(PreflightChecksTest, TheQuestionsComeInTheirOrderAndTheFirstNoEndsTheChain) {
    using S = PreliminaryChecksStatus;
    const std::uint16_t luminar = CatalogCreatorConstraints::requiresAllVolumesOnlineCanProceed |
                                  CatalogCreatorConstraints::requiresAllMastersSynced |
                                  CatalogCreatorConstraints::requiresCloudAssetsDecision;
    struct Case {
        const char* name;
        PreflightInput input;
        std::vector<ModalResponse> answers;
        std::vector<std::string> titles;
        S verdict;
        bool photoStreams = false;
    };
    auto input = [](CatalogType source, CatalogType destination) {
        PreflightInput in;
        in.sourceCatalogType = source;
        in.catalogTypeDestination = destination;
        return in;
    };
    const std::string unreadable = "Some masters are not on this computer";
    const std::string summary = localized("Alert.Conversion.Preflight.Summary.Title");
    std::vector<Case> cases;
    {
        auto in = input(CatalogType::Lightroom, CatalogType::FileSystem);
        in.previewImportType = PreviewImportType::Never;
        cases.push_back({"A quiet Lightroom to folders", in, {}, {}, S::OK});
    }
    cases.push_back({"A1 cancelled",
                     input(CatalogType::iViewMedia, CatalogType::FileSystem),
                     {second},
                     {localized("Alert.Conversion.IVAppPreFlight.Warning.Title")},
                     S::KO});
    {
        // Check 4 stores unset over A1's OK; check 5 stores OK again.
        auto in = input(CatalogType::MediaPro, CatalogType::NewApplePhotos);
        in.previewImportType = PreviewImportType::Never;
        cases.push_back({"A1 continued",
                         in,
                         {first},
                         {localized("Alert.Conversion.IVAppPreFlight.Warning.Title")},
                         S::OK});
    }
    cases.push_back({"A2 cancelled",
                     input(CatalogType::NewApplePhotos, CatalogType::Lightroom),
                     {second},
                     {localized("Alert.Conversion.PhotosAppPreFlight.Warning.Title")},
                     S::KO});
    {
        auto in = input(CatalogType::Lightroom, CatalogType::CaptureOne);
        in.facts.destinationDataLoadingError = "broken";
        const std::string cameraData = "Capture One's camera data is not on this computer: raw photos get a "
                                       "generic film curve and colour profile, which Capture One lets you "
                                       "change.";
        cases.push_back({"A3 continued", in, {first}, {cameraData}, S::OK});
        in.catalogTypeDestination = CatalogType::CaptureOneSession;
        cases.push_back({"No A3 for sessions", in, {}, {}, S::OK});
    }
    {
        auto in = input(CatalogType::Lightroom, CatalogType::FileSystem);
        in.previewImportType = PreviewImportType::WhenLossy;
        cases.push_back({"A4 aborted",
                         in,
                         {second},
                         {localized("Alert.Conversion.NoPreviewsInSource.Warning.Title")},
                         S::KO});
        in.facts.hasPreviews = true;
        cases.push_back({"WhenLossy with previews", in, {}, {}, S::OK});
        in.previewImportType = PreviewImportType::Always;
        cases.push_back({"A5 review options",
                         in,
                         {second},
                         {localized("Alert.Conversion.MigrateAllPreviewsInSource.Warning.Title")},
                         S::KO});
    }
    {
        auto in = input(CatalogType::NewApplePhotos, CatalogType::Lightroom);
        in.constraints = CatalogCreatorConstraints::requiresCloudAssetsDecision;
        in.facts.cloudSynchronizationActive = true;
        in.facts.canProcessPhotoStreams = true;
        const std::vector<std::string> photosThenCloud = {
            localized("Alert.Conversion.PhotosAppPreFlight.Warning.Title"),
            localized("Alert.Conversion.ShouldHandleICloudAssets.Error.Title")};
        cases.push_back({"Lightroom asks only A7; ignore", in, {first, second}, photosThenCloud, S::OK});
        cases.push_back({"A7 process", in, {first, first}, photosThenCloud, S::OK, true});
        cases.push_back({"A7 abort", in, {first, third}, photosThenCloud, S::KO});
        in.constraints = luminar;
        in.catalogTypeDestination = CatalogType::CaptureOne;
        cases.push_back({"A6 aborted before A7",
                         in,
                         {first, second},
                         {localized("Alert.Conversion.PhotosAppPreFlight.Warning.Title"),
                          localized("Alert.Conversion.RequiresAllMastersSynced.Error.Title")},
                         S::KO});
    }
    {
        // Masters that cannot be read: one notice, whatever the destination's constraints.
        auto in = input(CatalogType::Lightroom, CatalogType::Luminar4);
        in.constraints = luminar;
        in.creatorOptions = paneStartingOptions(CatalogType::Luminar4)->makeCatalogCreatorOptions();
        in.facts.unreadableMasters = {{"Archive", true, 12, 0}};
        cases.push_back({"The masters' notice cancelled", in, {second}, {unreadable}, S::KO});
        cases.push_back({"The masters' notice: any other answer proceeds", in, {third}, {unreadable}, S::OK});
        in.previewImportType = PreviewImportType::WhenLossy;
        cases.push_back({"Two notices in one summary, continued", in, {first}, {summary}, S::OK});
        cases.push_back({"A summary goes on only with Continue", in, {third}, {summary}, S::KO});
    }
    for (const auto& c : cases) {
        ScriptedAlerts alerts;
        alerts.answers.assign(c.answers.begin(), c.answers.end());
        bool photoStreams = false;
        EXPECT_EQ(runPreflightChecks(c.input, alerts, [&] { photoStreams = true; }), c.verdict) << c.name;
        EXPECT_EQ(alerts.titles(), c.titles) << c.name;
        EXPECT_EQ(photoStreams, c.photoStreams) << c.name;
    }
}

// No Capture One is installed here: what its missing camera data means for the catalog is said in
// one line, once, and only for a Capture One catalog written; the loading error goes to the log.
TEST(PreflightChecksTest, ACaptureOneDestinationSaysInOneLineWhatItsMissingCameraDataMeans) {
    const auto text = destinationDataLoadingError(CatalogType::CaptureOne);
    ASSERT_TRUE(text);
    ASSERT_TRUE(CaptureOneDataHelper::shared().loadingError());
    EXPECT_EQ(*text, CaptureOneDataHelper::shared().loadingError()->errorDescription());
    for (const auto other : {CatalogType::Lightroom, CatalogType::CaptureOneSession, CatalogType::FileSystem})
        EXPECT_FALSE(destinationDataLoadingError(other)) << catalog_type::rawValue(other);

    PreflightInput in;
    in.sourceCatalogType = CatalogType::Lightroom;
    in.catalogTypeDestination = CatalogType::CaptureOne;
    in.facts.destinationDataLoadingError = text;
    ScriptedAlerts alerts;
    RecordingLogger log;
    EXPECT_EQ(runPreflightChecks(
                  in, alerts, [] {}, log.logger.get()),
              PreliminaryChecksStatus::OK);
    ASSERT_EQ(alerts.asked.size(), 1u);
    EXPECT_EQ(alerts.asked[0].informativeText, "");
    EXPECT_EQ(alerts.asked[0].messageText.find('\n'), std::string::npos);
    EXPECT_EQ(alerts.asked[0].messageText.find("could not be read"), std::string::npos);
    EXPECT_EQ(alerts.asked[0].messageText.find(*text), std::string::npos);
    EXPECT_EQ(log.lines(LogLevel::info),
              std::vector<std::string>{"Capture One's camera data is not loaded: " + *text});

    // Among other notices it stays one line of the summary.
    in.sourceCatalogType = CatalogType::NewApplePhotos;
    ScriptedAlerts summary;
    EXPECT_EQ(runPreflightChecks(in, summary, [] {}), PreliminaryChecksStatus::OK);
    ASSERT_EQ(summary.asked.size(), 1u);
    const std::string& body = summary.asked[0].informativeText;
    EXPECT_NE(body.find("\n\n" + alerts.asked[0].messageText), std::string::npos) << body;
    EXPECT_EQ(body.substr(body.size() - alerts.asked[0].messageText.size()), alerts.asked[0].messageText);
}

// A Photos library with a disk not connected and a missing folder, into each destination: one warning
// says all that applies before the run, and nothing of an application that cannot run here.
TEST(PreflightChecksTest, APhotosLibraryGetsOneWarningThatSaysWhatAppliesHere) {
    for (CatalogType destination : catalog_type::destinationTypes()) {
        SCOPED_TRACE(catalog_type::description(destination));
        PreflightInput in;
        in.sourceCatalogType = CatalogType::NewApplePhotos;
        in.catalogTypeDestination = destination;
        auto set = paneStartingOptions(destination);
        set->fileConvertedName = "Converted";
        set->catalogFolderPath = set->mastersFolderPath = "/out";
        in.creatorOptions = set->makeCatalogCreatorOptions();
        in.facts.readerCatalogType = CatalogType::NewApplePhotos;
        in.facts.unreadableMasters = {{"Archive", true, 3, 0}, {"/Users/me/Pictures", false, 1, 0}};
        in.facts.destinationDataLoadingError = destinationDataLoadingError(destination);
        ScriptedAlerts alerts;
        EXPECT_EQ(runPreflightChecks(in, alerts, {}), PreliminaryChecksStatus::OK);
        ASSERT_EQ(alerts.asked.size(), 1u);
        const auto& summary = alerts.asked[0];
        EXPECT_EQ(summary.messageText, localized("Alert.Conversion.Preflight.Summary.Title"));
        EXPECT_EQ(summary.style, AlertStyle::warning);
        EXPECT_NE(
            summary.informativeText.find(localized("Alert.Conversion.PhotosAppPreFlight.Warning.Title")),
            std::string::npos);
        if (in.creatorOptions) {
            EXPECT_NE(summary.informativeText.find("the disk 'Archive' (3 masters)"), std::string::npos);
            EXPECT_NE(summary.informativeText.find("/Users/me/Pictures (1 master)"), std::string::npos);
        }
        EXPECT_EQ(summary.informativeText.find("closed"), std::string::npos) << summary.informativeText;
        EXPECT_EQ(summary.informativeText.find("gnored"), std::string::npos) << summary.informativeText;
    }
}

TEST(PreflightChecksTest, AlertsNameTenPlacesAtMostThenCountTheOthers) {
    const auto places = [](int count) {
        std::vector<PreflightMasterPlace> list;
        for (int i = 1; i <= count; ++i)
            list.push_back({"/Volumes/Archive/" + std::to_string(i), false, i, 0});
        return list;
    };
    EXPECT_EQ(masterPlaceLines({}), "");
    EXPECT_EQ(masterPlaceLines(places(1)), " \u2022 /Volumes/Archive/1 (1 master)");
    // A disk is named as a disk, a folder by its path.
    EXPECT_EQ(
        masterPlaceLines({{"Old", true, 0, 1}, {"Photos", true, 2, 1}, {"/home/me/Photos", false, 1, 0}}),
        " \u2022 the disk 'Old' (1 master)\n \u2022 the disk 'Photos' (3 masters)\n"
        " \u2022 /home/me/Photos (1 master)");
    const std::string ten = masterPlaceLines(places(10));
    EXPECT_EQ(std::count(ten.begin(), ten.end(), '\n'), 9);
    EXPECT_EQ(ten.find("more"), std::string::npos);
    const std::string twelve = masterPlaceLines(places(12));
    EXPECT_EQ(twelve.substr(0, ten.size()), ten);
    EXPECT_EQ(twelve.substr(ten.size()), "\n   and 2 more");
}

TEST(RunReportTest, CellsAreQuotedAsCsvAndCatalogTextIsMadeInert) {
    const std::tuple<std::string, bool, std::string> cases[] = {
        {"plain", true, "plain"},
        {"a, b", false, "\"a, b\""},
        {"say \"hi\"", true, "\"say \"\"hi\"\"\""},
        {"two\nlines", true, "\"two\nlines\""},
        {"=SUM(A1)", true, "'=SUM(A1)"},
        {"+1", true, "'+1"},
        {"-1", false, "-1"}, // our own texts are left as they are
        {"@cmd,x", true, "\"'@cmd,x\""},
    };
    for (const auto& [text, fromCatalog, cell] : cases)
        EXPECT_EQ(csvCell(text, fromCatalog), cell) << text;
}

// A photo of a raw + JPEG pair kept as one photo, its second file beside it.
struct KeptPairMaster : testing::FakeMaster {
    using FakeMaster::FakeMaster;
    std::optional<std::string> _pairedFilePath;
    std::optional<std::string> pairedFilePath() const override { return _pairedFilePath; }
};

// Each issue is one row's: of two photos named "IMG_0001.HEIC" only the one the issue was filed for
// has it, and the note of a pair kept as one photo is its second file's row, at that file's path, not
// the row of another photo named as that file is.
TEST(RunReportTest, EachIssueIsTheRowOfOnePhotoOnly) {
    const auto master = [](const std::string& uuid, const std::string& name, const std::string& folder) {
        auto made = std::make_shared<KeptPairMaster>(uuid, name);
        made->_masterPath = folder + "/" + name;
        return made;
    };
    auto pair = master("P", "IMG_0002.NEF", "/Volumes/Card/Pair");
    pair->_pairedFilePath = "/Volumes/Card/Pair/IMG_0002.JPG";
    SourceCatalog source;
    source.setMasters({master("A", "IMG_0001.HEIC", "/Volumes/Card/A"),
                       master("B", "IMG_0001.HEIC", "/Volumes/Card/B"),
                       master("C", "IMG_0002.JPG", "/Volumes/Card/C"), pair});
    CatalogCreatorResult result(4, 4, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    master_file_fate::noteKeptAsOfflineReference(
        result, CatalogObjectProxy::named(CatalogObjectProxy::Kind::master, "IMG_0001.HEIC"),
        "/Volumes/Card/A/IMG_0001.HEIC");
    paired_files::notePairKeptTogether(result, *pair);

    const auto rows = parseCsv(composeRunReport(&source, result));
    std::vector<std::string> lines;
    for (const auto& row : rows)
        if (row.size() >= 4)
            lines.push_back(row[1] + " | " + row[2] + " | " + row[3]);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Catalog Object | Path | Outcome",
                         "IMG_0001.HEIC | /Volumes/Card/A/IMG_0001.HEIC | Issue",
                         "IMG_0001.HEIC | /Volumes/Card/B/IMG_0001.HEIC | OK",
                         "IMG_0002.JPG | /Volumes/Card/C/IMG_0002.JPG | OK",
                         "IMG_0002.NEF | /Volumes/Card/Pair/IMG_0002.NEF | OK",
                         "IMG_0002.JPG | /Volumes/Card/Pair/IMG_0002.JPG | Issue",
                     }));
}

// With the photographer's names (three photos called "IMG_0001.HEIC", two videos "CLIP.MOV", a kept
// pair whose JPEG is named as another photo), an issue filed for a photo is found by the photo it is
// about, not by the first row of its name: each photo's rows hold its own issues and no other's, and
// every row names the photo as the photographer does.
TEST(RunReportTest, EachPhotoOfOneNameHasItsOwnRowsWhateverOrderTheyWereFiledIn) {
    using Proxy = CatalogObjectProxy;
    const auto master = [](const std::string& uuid, const std::string& name, const std::string& folder) {
        auto made = std::make_shared<KeptPairMaster>(uuid, name);
        made->_masterPath = folder + "/" + name;
        return made;
    };
    const auto video = [](const std::string& uuid, const std::string& folder) {
        auto made = std::make_shared<testing::FakeVideo>(uuid);
        made->_videoPath = folder + "/CLIP.MOV";
        return made;
    };
    auto a = master("A", "IMG_0001.HEIC", "/Card/A");
    auto b = master("B", "IMG_0001.HEIC", "/Card/B");
    auto c = master("C", "IMG_0001.HEIC", "/Card/C");
    auto d = master("D", "IMG_0002.JPG", "/Card/D");
    auto pair = master("P", "IMG_0002.NEF", "/Card/Pair");
    pair->_pairedFilePath = "/Card/Pair/IMG_0002.JPG";
    auto bCopy = std::make_shared<testing::FakeVersion>("B2", "B");
    bCopy->_versionName = "Square";
    auto v1 = video("V1", "/Card/V1");
    auto v2 = video("V2", "/Card/V2");
    SourceCatalog source;
    source.setMasters({a, b, c, d, pair});
    source.setVersions({std::make_shared<testing::FakeVersion>("A1", "A", true),
                        std::make_shared<testing::FakeVersion>("B1", "B", true), bCopy,
                        std::make_shared<testing::FakeVersion>("C1", "C", true)});
    source.setVideos({v1, v2});

    // Filed in the order a writer's threads may file them: the last photo of a name first, and one
    // issue of each kind on a photo that is not the first of its name.
    CatalogCreatorResult result(5, 4, 2, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    master_file_fate::noteKeptAsOfflineReference(result, Proxy::of(*c), "/Card/C/IMG_0001.HEIC");
    master_file_fate::noteKeptAsOfflineReference(result, Proxy::of(*b), "/Card/B/IMG_0001.HEIC");
    result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                    CatalogCreatorIssueSubCategory::missingFile(),
                    Proxy::fileOnDisk(Proxy::of(*c), "/Card/C/IMG_0001.HEIC"));
    result.addTaskFailure(task_subjects::photo(bCopy.get(), b.get()), "LRVirtualCopyCreationTask",
                          "the row could not be written");
    result.addTaskFailure(task_subjects::video(*v2), "FileManagerCopyItemTask", "the disk is full");
    paired_files::notePairKeptTogether(result, *pair);
    master_file_fate::noteKeptAsOfflineReference(
        result, Proxy::named(Proxy::Kind::master, "IMG_0002.JPG", {SourceIdentity::Of::pairedFile, "P"}),
        "/Card/Pair/IMG_0002.JPG");

    const auto rows = parseCsv(composeRunReport(&source, result));
    std::vector<std::string> lines;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 7u) << ::testing::PrintToString(row);
        lines.push_back(row[0] + " " + row[1] + " | " + row[2] + " | " + row[3] + " | " + row[6]);
    }
    const std::string offlineB = "Not copied: the file is not at /Card/B/IMG_0001.HEIC; kept as a reference";
    const std::string offlineC = "Not copied: the file is not at /Card/C/IMG_0001.HEIC; kept as a reference";
    const std::string missingC = "Missing Master at path: /Card/C/IMG_0001.HEIC";
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "Object Type Catalog Object | Path | Outcome | Details",
                  "Master IMG_0001.HEIC | /Card/A/IMG_0001.HEIC | OK | ",
                  "Master IMG_0001.HEIC | /Card/B/IMG_0001.HEIC | Issue | " + offlineB,
                  "Master IMG_0001.HEIC | /Card/C/IMG_0001.HEIC | Issue | " + offlineC + "; " + missingC,
                  "Master IMG_0002.JPG | /Card/D/IMG_0002.JPG | OK | ",
                  "Master IMG_0002.NEF | /Card/Pair/IMG_0002.NEF | OK | ",
                  // A version shares its master's fate; a failure of its own is its row alone.
                  "Version IMG_0001.HEIC |  | OK | ",
                  "Version IMG_0001.HEIC |  | Issue | " + offlineB,
                  "Version IMG_0001.HEIC (Square) |  | Issue | " + offlineB +
                      "; The photo 'Square' could not be written: the row could not be written",
                  "Version IMG_0001.HEIC |  | Issue | " + offlineC + "; " + missingC,
                  "Video CLIP.MOV | /Card/V1/CLIP.MOV | OK | ",
                  "Video CLIP.MOV | /Card/V2/CLIP.MOV | Issue | "
                  "The video 'CLIP.MOV' could not be written: the disk is full",
                  // The pair's second file, at its path, holds both its notes.
                  "Master IMG_0002.JPG | /Card/Pair/IMG_0002.JPG | Issue | "
                  "Kept with IMG_0002.NEF as the other file of its RAW+JPEG pair; "
                  "Not copied: the file is not at /Card/Pair/IMG_0002.JPG; kept as a reference",
              }));
}

// What nothing opens is shown with its path; the alert says what is missing: the desktop's opener when
// no executable of its name is on PATH (a folder or a plain file of that name is none), else an
// application for the item, and then it does not blame the opener.
TEST(OpeningFailedAlertTest, TheAlertNamesTheOpenerOnlyWhenItIsMissing) {
    TemporaryFolder folder;
    const fs::path withOpener = folder.path() / "with";
    const fs::path withFolder = folder.path() / "folder";
    const fs::path withPlainFile = folder.path() / "plain";
    const fs::path empty = folder.path() / "empty";
    fs::create_directories(withOpener);
    fs::create_directories(withFolder / desktopOpenerProgram);
    fs::create_directories(empty);
    fs::create_directories(withPlainFile);
    testing::write(withOpener / desktopOpenerProgram, "#!/bin/sh\nexit 4\n");
    fs::permissions(withOpener / desktopOpenerProgram, fs::perms::owner_all);
    testing::write(withPlainFile / desktopOpenerProgram, "not a program");
    fs::permissions(withPlainFile / desktopOpenerProgram, fs::perms::owner_read | fs::perms::owner_write);
    struct Case {
        std::string path;
        bool installed;
    };
    const Case cases[] = {
        {withOpener.string(), true},
        {empty.string() + ":" + withOpener.string(), true},
        {empty.string(), false},
        {withFolder.string() + ":" + empty.string(), false},
        // Only an executable bit makes a program of a file, for root too.
        {withPlainFile.string(), false},
    };
    const std::string report = "/home/ann/Out/Brontavel Export/conversion.log.csv";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        testing::ScopedEnvironment path("PATH", c.path);
        EXPECT_EQ(desktopOpenerInstalled(), c.installed);
        const AlertRequest alert = openingFailedAlert(fs::path(report));
        EXPECT_EQ(alert.copyableText, report);
        EXPECT_NE(alert.informativeText.find(report), std::string::npos) << alert.informativeText;
        EXPECT_EQ(alert.informativeText.find("xdg-open") == std::string::npos, c.installed)
            << alert.informativeText;
    }
}

TEST(RunReportTest, TheHistoryNamesAFailedOrPartRunAsSuch) {
    const auto result = [](std::int64_t masters, std::int64_t videos, std::int64_t albums) {
        CatalogCreatorResult r(4, 4, 1, 1, 2, 0, CatalogCreatorMLUsageState::Off);
        r.setActualCount(masters, CatalogObjectType::master);
        r.setActualCount(videos, CatalogObjectType::videoMaster);
        r.setActualCount(albums, CatalogObjectType::album);
        return r;
    };
    EXPECT_EQ(historyNameOfRun(result(4, 1, 2), "Trip", "Trip [Converted]"), "Trip [Converted]");
    EXPECT_EQ(historyNameOfRun(result(3, 1, 2), "Trip", "Trip [Converted]"), "Trip [Partly converted]");
    EXPECT_EQ(historyNameOfRun(result(4, 1, 1), "Trip", "Trip [Converted]"), "Trip [Partly converted]");
    EXPECT_EQ(historyNameOfRun(result(0, 0, 2), "Trip", "Trip [Converted]"), "Trip [Conversion failed]");
}

TEST(FinishedSummaryTest, CountsWrittenComeFirstThenWhatWasLost) {
    CatalogCreatorResult all(1, 1, 1, 1, 2, 0, CatalogCreatorMLUsageState::Off);
    all.setActualCount(1, CatalogObjectType::master);
    all.setActualCount(1, CatalogObjectType::videoMaster);
    all.setActualCount(2, CatalogObjectType::album);
    const FinishedSummary whole = composeFinishedSummary(all);
    EXPECT_EQ(whole.written, "1 photo, 1 video and 2 albums written");
    EXPECT_TRUE(whole.losses.empty());

    CatalogCreatorResult some(4, 6, 0, 0, 1, 0, CatalogCreatorMLUsageState::Off);
    some.setActualCount(1, CatalogObjectType::master);
    some.setActualCount(2, CatalogObjectType::version);
    master_file_fate::noteKeptAsOfflineReference(
        some, CatalogObjectProxy::named(CatalogObjectProxy::Kind::master, "a.jpg"), "/Volumes/Spare/a.jpg");
    // A missing file no writer kept as a reference is an issue, not a reference.
    some.addIssue(CatalogCreatorIssueCategory::catalogContent, CatalogCreatorIssueSubCategory::missingFile(),
                  CatalogObjectProxy::named(CatalogObjectProxy::Kind::videoMaster, "b.mov"));
    const FinishedSummary part = composeFinishedSummary(some);
    EXPECT_EQ(part.written, "1 photo, 2 versions and 0 albums written");
    EXPECT_EQ(part.losses,
              (std::vector<std::string>{"3 of 4 photos not written", "4 of 6 versions not written",
                                        "1 of 1 album not written",
                                        "1 file not found: kept as a reference to where the source has it",
                                        "2 issues recorded: see the list below and the report"}));

    // What a result counts as faces are the source's people, and the summary calls them so.
    CatalogCreatorResult people(1, 1, 0, 0, 0, 4, CatalogCreatorMLUsageState::Off);
    people.setActualCount(1, CatalogObjectType::master);
    people.setActualCount(3, CatalogObjectType::face);
    const FinishedSummary named = composeFinishedSummary(people);
    EXPECT_EQ(named.written, "1 photo and 3 people written");
    EXPECT_EQ(named.losses, std::vector<std::string>{"1 of 4 people not written"});
    EXPECT_NE(composeLogEnd(people, Date::since1970(0)).find(" albums, 3 of 4 people\n"), std::string::npos)
        << composeLogEnd(people, Date::since1970(0));

    // A destination with no place for people says so, as its writer filed it, on the page and in the
    // report; a row about another kind is no reason for them.
    CatalogCreatorResult noPlace(1, 1, 0, 0, 0, 4, CatalogCreatorMLUsageState::Off);
    noPlace.setActualCount(1, CatalogObjectType::master);
    noPlace.addIssue(CatalogCreatorIssueCategory::catalogContent,
                     CatalogCreatorIssueSubCategory::missingFeatureInDestination(
                         catalog_object_type::localizedName(CatalogObjectType::stack)),
                     CatalogObjectProxy::named(CatalogObjectProxy::Kind::library, "Lightroom"));
    EXPECT_EQ(composeFinishedSummary(noPlace).losses[0], "4 of 4 people not written");
    noPlace.addIssue(CatalogCreatorIssueCategory::catalogContent,
                     CatalogCreatorIssueSubCategory::missingFeatureInDestination(
                         catalog_object_type::localizedName(CatalogObjectType::face)),
                     CatalogObjectProxy::named(CatalogObjectProxy::Kind::library, "Lightroom"));
    noPlace.addLosses(CatalogObjectType::face, 4);
    const FinishedSummary lost = composeFinishedSummary(noPlace);
    EXPECT_EQ(lost.losses,
              (std::vector<std::string>{"4 of 4 people not written (the destination lacks the feature: Face)",
                                        "2 issues recorded: see the list below and the report"}));
    EXPECT_NE(composeRunReport(nullptr, noPlace)
                  .find("Library,Lightroom,,Issue,Content,Missing feature,The destination lacks the "
                        "feature: Face\n"),
              std::string::npos)
        << composeRunReport(nullptr, noPlace);
}

// Only a run that went to its end and wrote photos or videos makes the browser call its source
// converted; the others say on the finished page why they did not convert it.
TEST(FinishedSummaryTest, OnlyARunThatWrotePhotosConvertedItsSource) {
    const auto result = [](std::int64_t masters, std::int64_t videos, std::optional<std::string> failure) {
        CatalogCreatorResult r(4, 4, 1, 1, 0, 0, CatalogCreatorMLUsageState::Off);
        r.setActualCount(masters, CatalogObjectType::master);
        r.setActualCount(videos, CatalogObjectType::videoMaster);
        if (failure)
            r.setFailure(*failure);
        return r;
    };
    const struct {
        CatalogCreatorResult result;
        bool converted;
        std::string headline;
    } cases[] = {
        {result(4, 1, std::nullopt), true, "Export complete"},
        {result(1, 0, std::nullopt), true, "Export complete"},
        {result(0, 1, std::nullopt), true, "Export complete"},
        {result(0, 0, std::nullopt), false, "Nothing was converted: no photo or video was written"},
        {result(2, 0, "No space left on device"), false, "The conversion failed: No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headline);
        EXPECT_EQ(runConvertedSource(c.result), c.converted);
        EXPECT_EQ(finishedHeadline(&c.result), c.headline);
    }
    CatalogCreatorResult nothingExpected(0, 0, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    EXPECT_FALSE(runConvertedSource(nothingExpected));
}

TEST(PreflightChecksTest, SomeSourceKindsAskToGoOnBeforeAnythingElse) {
    // The kinds whose catalogs carry a warning of their own: its title and message keys.
    const std::map<CatalogType, std::pair<std::string, std::string>> warned = {
        {CatalogType::iViewMedia,
         {"Alert.Conversion.IVAppPreFlight.Warning.Title",
          "Alert.Conversion.IVAppPreFlight.Warning.Message"}},
        {CatalogType::MediaPro,
         {"Alert.Conversion.IVAppPreFlight.Warning.Title",
          "Alert.Conversion.IVAppPreFlight.Warning.Message"}},
        {CatalogType::NewApplePhotos,
         {"Alert.Conversion.PhotosAppPreFlight.Warning.Title",
          "Alert.Conversion.PhotosAppPreFlight.Warning.Message"}},
    };
    for (CatalogType source : catalog_type::allCases()) {
        SCOPED_TRACE(catalog_type::untranslatedDescription(source));
        PreflightInput in;
        in.sourceCatalogType = source;
        in.catalogTypeDestination = CatalogType::FileSystem;
        in.previewImportType = PreviewImportType::Never;
        for (const ModalResponse answer : {first, second}) {
            ScriptedAlerts alerts;
            alerts.answers = {answer};
            const auto verdict = runPreflightChecks(in, alerts, {});
            const auto found = warned.find(source);
            if (found == warned.end()) {
                EXPECT_TRUE(alerts.asked.empty());
                EXPECT_EQ(verdict, PreliminaryChecksStatus::OK);
                continue;
            }
            ASSERT_EQ(alerts.asked.size(), 1u);
            EXPECT_EQ(alerts.asked[0].messageText, localized(found->second.first));
            EXPECT_EQ(alerts.asked[0].informativeText, localized(found->second.second));
            // A warning to go on with, not an error.
            EXPECT_EQ(alerts.asked[0].style, AlertStyle::warning);
            EXPECT_EQ(verdict, answer == first ? PreliminaryChecksStatus::OK : PreliminaryChecksStatus::KO);
        }
    }
}

// Copies and a catalog that cannot fit on the destination's disk together are said before the run,
// alone, with their figures and the room free, and the run does not start: the user may choose another
// folder. A run that writes no catalog (a folder tree) is said as its copies. What fits, or a disk or
// an amount that cannot be told, says nothing.
TEST(PreflightChecksTest, ARunThatDoesNotFitOnTheDestinationsDiskStopsBeforeItStarts) {
    const std::string copiesOnly =
        "The disk of '/media/me/Small/Exports' has too little room for the photos and videos this "
        "conversion copies: 15.9 MB to copy, 4 MB free. Choose a folder on a disk with more room.";
    const struct {
        const char* what;
        std::optional<std::int64_t> toCopy, catalog, free;
        ModalResponse answer;
        // The alert's title and text; none: nothing is said.
        std::optional<std::pair<std::string, std::string>> said;
        bool chooserAsked;
    } cases[] = {
        {"copies too large, another folder", 15'900'000, std::nullopt, 4'000'000, first,
         std::pair{"The copies do not fit on this disk", copiesOnly}, true},
        {"copies too large, cancelled", 15'900'000, 0, 4'000'000, second,
         std::pair{"The copies do not fit on this disk", copiesOnly}, false},
        {"the copies fit, not the catalog", 15'900'000, 87'000'000, 41'900'000, first,
         std::pair{"This conversion does not fit on this disk",
                   "The disk of '/media/me/Small/Exports' has too little room for this conversion: 15.9 MB "
                   "to copy and about 87 MB for the new catalog, 41.9 MB free. Choose a folder on a disk "
                   "with more room."},
         true},
        {"a catalog of references alone", 0, 87'000'000, 41'900'000, second,
         std::pair{"This conversion does not fit on this disk",
                   "The disk of '/media/me/Small/Exports' has too little room for this conversion: 0 bytes "
                   "to copy and about 87 MB for the new catalog, 41.9 MB free. Choose a folder on a disk "
                   "with more room."},
         false},
        {"exactly the room", 4'000'000, 11'900'000, 15'900'000, first, std::nullopt, false},
        {"room to spare", 4'000'000, 8'000'000, 41'900'000, first, std::nullopt, false},
        {"free room not told", 15'900'000, 87'000'000, std::nullopt, first, std::nullopt, false},
        {"nothing estimated", std::nullopt, std::nullopt, 4'000'000, first, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PreflightInput in;
        in.sourceCatalogType = CatalogType::GooglePhotos;
        in.catalogTypeDestination = CatalogType::Lightroom;
        in.bytesToCopy = c.toCopy;
        in.catalogBytes = c.catalog;
        in.destinationFolder = fs::path("/media/me/Small/Exports");
        in.facts.destinationFreeBytes = c.free;
        ScriptedAlerts alerts;
        alerts.answers = {c.answer};
        int choosers = 0;
        const auto verdict = runPreflightChecks(in, alerts, {}, nullptr, [&choosers] { ++choosers; });
        EXPECT_EQ(choosers, c.chooserAsked ? 1 : 0);
        if (!c.said) {
            EXPECT_EQ(verdict, PreliminaryChecksStatus::OK);
            EXPECT_TRUE(alerts.asked.empty());
            continue;
        }
        EXPECT_EQ(verdict, PreliminaryChecksStatus::KO);
        ASSERT_EQ(alerts.asked.size(), 1u) << "said alone, before any other notice";
        EXPECT_EQ(alerts.asked[0].messageText, c.said->first);
        EXPECT_EQ(alerts.asked[0].informativeText, c.said->second);
        EXPECT_EQ(alerts.asked[0].buttonTitles,
                  (std::vector<std::string>{"Choose Another Folder…", "Cancel"}));
    }
}

// The room a catalog takes is its versions at its writer's measured size, a quarter more and at least
// 8 MB more; a writer of no catalog (a folder tree) takes none, and no count overflows.
TEST(PreflightChecksTest, TheCatalogsRoomIsItsVersionsAtItsWritersSizeWithAMargin) {
    const std::int64_t lightroom = catalog_families::of(CatalogType::Lightroom).catalogBytesPerVersion;
    ASSERT_GT(lightroom, 0);
    EXPECT_EQ(catalogRoomBytes(CatalogType::Lightroom, 20'000), 20'000 * lightroom * 5 / 4);
    EXPECT_EQ(catalogRoomBytes(CatalogType::Lightroom, 10), 10 * lightroom + 8'000'000);
    EXPECT_EQ(catalogRoomBytes(CatalogType::Lightroom, 0), 8'000'000);
    EXPECT_EQ(catalogRoomBytes(CatalogType::Lightroom, std::numeric_limits<std::int64_t>::max()),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(catalogRoomBytes(CatalogType::FileSystem, 20'000), 0);
    // Every writer of a catalog has its measure.
    for (const CatalogType kind : {CatalogType::CaptureOne, CatalogType::Luminar4, CatalogType::LuminarAI,
                                   CatalogType::NewApplePhotos})
        EXPECT_GT(catalog_families::of(kind).catalogBytesPerVersion, 0) << catalog_type::description(kind);
    // The files a writer puts beside its database (Luminar's edit histories) take room in the catalog,
    // none in its journal: 1,000 edited versions into Luminar AI count about the 58 MB they take.
    const CatalogFamily& luminar = catalog_families::of(CatalogType::LuminarAI);
    ASSERT_GT(luminar.catalogFileBytesPerVersion, 0);
    EXPECT_EQ(catalogRoomBytes(CatalogType::LuminarAI, 1'000),
              1'000 * (luminar.catalogBytesPerVersion + luminar.catalogFileBytesPerVersion) * 5 / 4);
    EXPECT_EQ(catalogJournalBytes(CatalogType::LuminarAI, 1'000), 1'000 * luminar.catalogBytesPerVersion);
    const std::int64_t checked =
        catalogRoomBytes(CatalogType::LuminarAI, 1'000) + catalogJournalBytes(CatalogType::LuminarAI, 1'000);
    EXPECT_LE(checked, 2 * 58'163'200);
    EXPECT_GE(2 * checked, 58'163'200);
}

// Twenty thousand small photos, as a phone's library holds them: 23.3 MB of bytes.
FileRoomTally smallCopies(int count = 20'000, std::uint64_t bytes = 1'166) {
    FileRoomTally files;
    for (int i = 0; i < count; ++i)
        files.add(bytes, "/media/me/Phone/IMG_" + std::to_string(i) + ".JPG");
    return files;
}

DiskFacts diskOf(const char* format, std::uint64_t allocation,
                 std::optional<std::uint64_t> largestFile = std::nullopt) {
    DiskFacts facts;
    facts.formatName = format;
    facts.allocationBytes = allocation;
    facts.largestFileBytes = largestFile;
    return facts;
}

// Every file takes whole blocks of its disk: the room of many small copies is their number of blocks,
// not their bytes, at any block a disk format uses; a block of another size is bounded from above.
TEST(PreflightChecksTest, EachCopyTakesTheWholeBlocksOfItsDisk) {
    const FileRoomTally files = smallCopies();
    EXPECT_EQ(files.count(), 20'000u);
    EXPECT_EQ(files.bytes(), 23'320'000u);
    const std::pair<std::uint64_t, std::uint64_t> rooms[] = {
        {0, 23'320'000},                   // the disk is not known: the bytes
        {512, 20'000 * 3 * 512},           // 1,166 bytes in three sectors
        {4096, 20'000 * 4096},             // ext4, xfs, btrfs, tmpfs, NTFS
        {131'072, 20'000ull * 131'072},    // exFAT's large clusters
        {64 << 20, 20'000ull * (64 << 20)} // the largest block tallied
    };
    for (const auto& [allocation, room] : rooms)
        EXPECT_EQ(files.roomOn(allocation), room) << allocation;
    // A block of no power of two: never less than the files take.
    EXPECT_GE(files.roomOn(3'000), 20'000u * 3'000);
    EXPECT_LE(files.roomOn(3'000), 23'320'000u + 20'000u * 3'000);
    // A file of exactly a block takes one; an empty file still takes one; a file a byte more, two.
    FileRoomTally edges;
    for (const std::uint64_t bytes : {4096u, 0u, 4097u})
        edges.add(bytes, "/x");
    EXPECT_EQ(edges.roomOn(4096), 4u * 4096);
    EXPECT_EQ(edges.largestBytes(), 4097u);
}

// The check before a run counts each copy as the blocks it takes on the chosen folder's disk and, for
// a catalog, what its journal takes more while it is written: 20,000 small copies that fit by their
// bytes do not fit on a 4 KB disk, and fill 2.6 GB of an exFAT disk of 128 KB clusters. A disk that
// cannot be looked at is reckoned by the bytes, as before.
TEST(PreflightChecksTest, TheRoomOfSmallCopiesIsTheBlocksTheyTakeOnTheDisk) {
    const struct {
        const char* what;
        std::optional<DiskFacts> disk;
        std::int64_t catalog, journal, free;
        // The alert's text; none: the run fits.
        std::optional<std::string> said;
    } cases[] = {
        {"a 4 KB disk", diskOf("ext4", 4096), 0, 0, 50'000'000,
         "The disk of '/media/me/Stick/Exports' (ext4) has too little room for the photos and videos this "
         "conversion copies: 23.3 MB to copy, which take 81.9 MB on this disk (at least 4 KB a file), 50 MB "
         "free. Choose a folder on a disk with more room."},
        {"exFAT of 128 KB clusters", diskOf("exFAT", 131'072), 0, 0, 1'000'000'000,
         "The disk of '/media/me/Stick/Exports' (exFAT) has too little room for the photos and videos this "
         "conversion copies: 23.3 MB to copy, which take 2.62 GB on this disk (at least 128 KB a file), 1 GB "
         "free. Choose a folder on a disk with more room."},
        {"a catalog and its journal", diskOf("ext4", 4096), 87'000'000, 70'000'000, 200'000'000,
         "The disk of '/media/me/Stick/Exports' (ext4) has too little room for this conversion: 23.3 MB to "
         "copy, which take 81.9 MB on this disk (at least 4 KB a file) and about 87 MB for the new catalog, "
         "with 70 MB more while it is written, 200 MB free. Choose a folder on a disk with more room."},
        {"room enough for the blocks", diskOf("ext4", 4096), 87'000'000, 70'000'000, 240'000'000,
         std::nullopt},
        {"a disk not looked at", std::nullopt, 0, 0, 50'000'000, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PreflightInput in;
        in.sourceCatalogType = CatalogType::GooglePhotos;
        in.catalogTypeDestination = c.catalog > 0 ? CatalogType::Lightroom : CatalogType::FileSystem;
        in.copiedFiles = smallCopies();
        in.bytesToCopy = static_cast<std::int64_t>(in.copiedFiles->bytes());
        in.catalogBytes = c.catalog;
        in.journalBytes = c.journal;
        in.destinationFolder = fs::path("/media/me/Stick/Exports");
        in.facts.destinationFreeBytes = c.free;
        in.facts.destinationDisk = c.disk;
        ScriptedAlerts alerts;
        const auto verdict = runPreflightChecks(in, alerts, {});
        if (!c.said) {
            EXPECT_EQ(verdict, PreliminaryChecksStatus::OK);
            EXPECT_TRUE(alerts.asked.empty()) << alerts.asked.front().informativeText;
            continue;
        }
        EXPECT_EQ(verdict, PreliminaryChecksStatus::KO);
        ASSERT_EQ(alerts.asked.size(), 1u);
        EXPECT_EQ(alerts.asked[0].informativeText, *c.said);
    }
}

// A file larger than the chosen disk holds (a video of FAT32's 4 GiB or more: its largest file is 4 GiB
// less a byte) is said before the run, alone, naming the file, the disk's format and what to choose
// instead, whatever room the disk has; the largest file the disk holds, and any file on a disk without
// such a bound, pass.
TEST(PreflightChecksTest, AFileTheDiskCannotHoldIsSaidBeforeTheRun) {
    constexpr std::uint64_t fat32Largest = (std::uint64_t{1} << 32) - 1;
    const struct {
        const char* what;
        DiskFacts disk;
        std::uint64_t video;
        bool refused;
    } cases[] = {
        {"4 GiB on FAT32", diskOf("FAT32", 32'768, fat32Largest), fat32Largest + 1, true},
        {"a byte more on FAT32", diskOf("FAT32", 32'768, fat32Largest), fat32Largest + 2, true},
        {"the largest FAT32 holds", diskOf("FAT32", 32'768, fat32Largest), fat32Largest, false},
        {"over 4 GB on exFAT", diskOf("exFAT", 131'072), fat32Largest + 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PreflightInput in;
        in.sourceCatalogType = CatalogType::GooglePhotos;
        in.catalogTypeDestination = CatalogType::FileSystem;
        in.copiedFiles = smallCopies(10);
        in.copiedFiles->add(c.video, "/media/me/Camera/DCIM/CLIP0001.MOV");
        in.bytesToCopy = static_cast<std::int64_t>(in.copiedFiles->bytes());
        in.destinationFolder = fs::path("/media/me/CARD/Exports");
        in.facts.destinationFreeBytes = 60'000'000'000;
        in.facts.destinationDisk = c.disk;
        ScriptedAlerts alerts;
        alerts.answers = {first};
        int choosers = 0;
        const auto verdict = runPreflightChecks(in, alerts, {}, nullptr, [&choosers] { ++choosers; });
        EXPECT_EQ(verdict, c.refused ? PreliminaryChecksStatus::KO : PreliminaryChecksStatus::OK);
        if (!c.refused) {
            EXPECT_TRUE(alerts.asked.empty());
            continue;
        }
        ASSERT_EQ(alerts.asked.size(), 1u);
        EXPECT_EQ(alerts.asked[0].messageText, "A file is too large for this disk");
        EXPECT_EQ(alerts.asked[0].informativeText,
                  "The disk of '/media/me/CARD/Exports' (FAT32) cannot hold files of 4 GiB or more: "
                  "'CLIP0001.MOV' is 4.29 GB. Choose a folder on a disk formatted as exFAT, NTFS or ext4.");
        EXPECT_EQ(alerts.asked[0].buttonTitles,
                  (std::vector<std::string>{"Choose Another Folder…", "Cancel"}));
        EXPECT_EQ(choosers, 1);
    }
}

// A catalog is refused before the run on FAT32 as FUSE serves it, which loses what is added to a
// reopened file; a folder tree goes there, and the kernel's FAT32 takes a catalog.
TEST(PreflightChecksTest, ACatalogIsRefusedBeforeTheRunOnADiskThatLosesWhatIsAddedToItsFiles) {
    DiskFacts fuseFat = diskOf("FAT32", 32'768, (std::uint64_t{1} << 32) - 1);
    fuseFat.format = DiskFormat::fat;
    fuseFat.fuse = true;
    fuseFat.appendsToReopenedFiles = false, fuseFat.growsFilesInPlace = false;
    DiskFacts kernelFat = fuseFat;
    kernelFat.fuse = false;
    kernelFat.appendsToReopenedFiles = true, kernelFat.growsFilesInPlace = true;
    const struct {
        const char* what;
        DiskFacts disk;
        CatalogType destination;
        bool refused;
    } cases[] = {
        {"Lightroom on FAT32 through FUSE", fuseFat, CatalogType::Lightroom, true},
        // "an" before the vowel sound.
        {"Photos on FAT32 through FUSE", fuseFat, CatalogType::NewApplePhotos, true},
        {"a folder tree on FAT32 through FUSE", fuseFat, CatalogType::FileSystem, false},
        {"Lightroom on the kernel's FAT32", kernelFat, CatalogType::Lightroom, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PreflightInput in;
        in.sourceCatalogType = CatalogType::GooglePhotos;
        in.catalogTypeDestination = c.destination;
        in.destinationFolder = fs::path("/media/me/CARD/Exports");
        in.facts.destinationDisk = c.disk;
        ScriptedAlerts alerts;
        alerts.answers = {first};
        int choosers = 0;
        const auto verdict = runPreflightChecks(in, alerts, {}, nullptr, [&choosers] { ++choosers; });
        EXPECT_EQ(verdict == PreliminaryChecksStatus::KO, c.refused);
        if (!c.refused) {
            EXPECT_TRUE(alerts.asked.empty() ||
                        alerts.asked[0].messageText != "This disk cannot hold the catalog");
            continue;
        }
        ASSERT_EQ(alerts.asked.size(), 1u);
        EXPECT_EQ(alerts.asked[0].messageText, "This disk cannot hold the catalog");
        EXPECT_EQ(
            alerts.asked[0].informativeText,
            "The disk of '/media/me/CARD/Exports' (FAT32) cannot keep " +
                std::string(c.destination == CatalogType::NewApplePhotos ? "an Apple Photos"
                                                                         : "a Lightroom") +
                " catalog whole: this computer loses what is added to a file there once it was "
                "reopened. Choose a folder on a disk formatted as exFAT, NTFS or ext4, or convert into a "
                "folder tree, which this disk holds.");
        EXPECT_EQ(alerts.asked[0].buttonTitles,
                  (std::vector<std::string>{"Choose Another Folder…", "Cancel"}));
        EXPECT_EQ(choosers, 1);
    }
}

TEST(PreflightChecksTest, SizesReadAsTheScreensEstimateShowsThem) {
    const std::pair<std::uint64_t, const char*> sizes[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1'000, "1 KB"},
        {4'194'304, "4.2 MB"},
        {15'900'000, "15.9 MB"},
        {999'960, "1 MB"},
        {305'800'000, "305.8 MB"},
        {1'234'567'890, "1.23 GB"},
        {999'999'999, "1 GB"},
        {2'000'000'000'000, "2 TB"},
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(fileSizeText(bytes), text) << bytes;
    EXPECT_EQ(fullDiskText("/media/me/Small", 15'900'000, 4'000'000,
                           TaskSubject{TaskSubject::Kind::fileCopy, "DSC03584.dng"}),
              "The disk of '/media/me/Small' is full: 15.9 MB to copy, 4 MB free. It filled while "
              "'DSC03584.dng' was being copied.");
    EXPECT_EQ(fullDiskText("/media/me/Small", std::nullopt, 4'000'000, std::nullopt),
              "The disk of '/media/me/Small' is full. It filled while the catalog was being written.");
    EXPECT_EQ(fullDiskText("/media/me/Small", 15'900'000, 4'000'000, std::nullopt, 9'000'000),
              "The disk of '/media/me/Small' is full: 15.9 MB to copy and about 9 MB for the new catalog, 4 "
              "MB free. It filled while the catalog was being written.");
    // With the disk known, as the check before the run reckoned it; the format alone without figures.
    const DestinationRoom room =
        destinationRoomOf(23'320'000, smallCopies(), diskOf("ext4", 4096), std::nullopt, std::nullopt);
    EXPECT_EQ(
        fullDiskText("/media/me/Small", room, 50'000'000,
                     TaskSubject{TaskSubject::Kind::fileCopy, "IMG_1.JPG"}),
        "The disk of '/media/me/Small' (ext4) is full: 23.3 MB to copy, which take 81.9 MB on this disk (at "
        "least 4 KB a file), 50 MB free. It filled while 'IMG_1.JPG' was being copied.");
    DestinationRoom formatOnly;
    formatOnly.formatName = "exFAT";
    EXPECT_EQ(
        fullDiskText("/media/me/Small", formatOnly, std::nullopt, std::nullopt),
        "The disk of '/media/me/Small' (exFAT) is full. It filled while the catalog was being written.");
}

// --- The log header -----------------------------------------------------------------------------

TEST(LogHeaderTest, BlocksAppearWithTheirFactsAndTheStartEndsTheText) {
    LogHeaderInput input;
    input.systemRelease = "6.1.0-18-amd64";
    input.physicalMemory = 16'000'000'000;
    input.activeProcessorCount = 8;
    input.processorCount = 8;
    input.catalogLibraryVersion = "CatalogKit Version: 1.0";
    input.optionsDescription = "options\nmore";
    input.sourceCatalogType = CatalogType::FileSystem;
    input.started = Date::since1970(0);
    input.destinationApplication = ApplicationFacts{"Lightroom", "/opt/apps/Lightroom.app", true, "13.1"};

    auto separators = [](const std::string& text) {
        std::size_t count = 0;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            count += line == std::string(81, '-');
        return count;
    };
    const std::string withoutCounts = composeLogHeader(input);
    EXPECT_EQ(separators(withoutCounts), 5u);
    // Every line ends with a line feed, the last too.
    ASSERT_EQ(withoutCounts.back(), '\n');
    EXPECT_EQ(withoutCounts.rfind("Linux 6.1.0-18-amd64\nMemory: 16 GB #Processors: 8/8 \n", 0), 0u);
    // The source's facts are what this computer has; the facts given for the destination are written as
    // given, the application by its name and where it is installed.
    EXPECT_NE(withoutCounts.find("Source Application: File System\nisInstalled: no\nVersion: -"),
              std::string::npos);
    EXPECT_NE(
        withoutCounts.find(
            "Destination Application: Lightroom (/opt/apps/Lightroom.app)\nisInstalled: yes\nVersion: 13.1"),
        std::string::npos);
    const std::string body = withoutCounts.substr(0, withoutCounts.size() - 1);
    const auto lastLine = body.substr(body.rfind('\n') + 1);
    EXPECT_EQ(lastLine, "Started: " + logDateText(input.started));
    EXPECT_NE(withoutCounts.find("Conversion of the library: -\n"), std::string::npos);

    CatalogInfo info;
    info.photoCount = CatalogPhotoCount{3, 4, 5, 2, 20};
    info.videoCount = CatalogVideoCount{1, 2, 3, 7};
    info.albumCount = 9;
    input.sourceInfo = info;
    const std::string withCounts = composeLogHeader(input);
    EXPECT_EQ(separators(withCounts), 6u);
    // 3 raw, 4 JPEG and 5 other masters, 2 of them raw + JPEG pairs: 10 photos, as the summary counts.
    EXPECT_NE(withCounts.find(
                  "Theoretical master count: 10\nTheoretical version count: 20\nTheoretical video count: "
                  "6\nTheoretical video version count: 7\nTheoretical album count: 9\n"),
              std::string::npos);
    info.videoCount.reset();
    input.sourceInfo = info;
    EXPECT_EQ(separators(composeLogHeader(input)), 5u);
}

// Without facts of its own, each block names the kind's application as the browser names the kind,
// says whether it is installed here (none runs on Linux: no, unless a setting names where its bundle
// lies) and its version when it is; a kind no descriptor names (a takeout, a folder tree, the legacy
// library) is named all the same, and is not installed.
TEST(LogHeaderTest, EachApplicationBlockSaysWhatThisComputerHasOfTheKindsApplication) {
    struct Case {
        CatalogType source;
        CatalogType destination;
        std::string sourceBlock;
        std::string destinationBlock;
    };
    const Case cases[] = {
        {CatalogType::GooglePhotos, CatalogType::Lightroom,
         "Source Application: Google Photos\nisInstalled: no\nVersion: -",
         "Destination Application: Lightroom\nisInstalled: no\nVersion: -"},
        {CatalogType::CaptureOne, CatalogType::FileSystem,
         "Source Application: Capture One\nisInstalled: no\nVersion: -",
         "Destination Application: File System\nisInstalled: no\nVersion: -"},
        {CatalogType::ApplePhotos, CatalogType::LuminarAI,
         "Source Application: Apple Photos (legacy)\nisInstalled: no\nVersion: -",
         "Destination Application: Luminar AI\nisInstalled: no\nVersion: -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(catalog_type::untranslatedDescription(c.source));
        LogHeaderInput input;
        input.sourceCatalogType = c.source;
        input.destinationCatalogType = c.destination;
        const std::string header = composeLogHeader(input);
        EXPECT_NE(header.find(c.sourceBlock), std::string::npos) << header;
        EXPECT_NE(header.find(c.destinationBlock), std::string::npos) << header;
    }
}

// The start and the end of a run are written alike: local wall time with its offset, whole seconds.
TEST(LogHeaderTest, TheStartAndTheEndAreWrittenInOneFormat) {
    const std::regex format(R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}[+-]\d{2}:\d{2})");
    for (const double seconds : {0.0, 1700000000.25, 1719835199.999}) {
        SCOPED_TRACE(seconds);
        const std::string text = logDateText(Date::since1970(seconds));
        EXPECT_TRUE(std::regex_match(text, format)) << text;
    }
    CatalogCreatorResult result(5, 6, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    const std::string end = composeLogEnd(result, Date::since1970(1700000000));
    EXPECT_EQ(end.rfind("Ended: " + logDateText(Date::since1970(1700000000)) + "\n", 0), 0u) << end;
    EXPECT_NE(end.find("\nWritten: 0 of 5 masters, 0 of 6 versions, "), std::string::npos) << end;
    ASSERT_FALSE(end.empty());
    EXPECT_EQ(end.back(), '\n');
    EXPECT_EQ(std::count(end.begin(), end.end(), '\n'), 3);
}

// The run's timing (the finished page's notes) is taken again once its finish has written everything to
// the disk: the timing lines say the run's whole time; every other issue stays as it was, in its order.
TEST(LogHeaderTest, TheTimingIsTakenAgainAtTheRunsEnd) {
    const Date start = Date::since1970(1700000000);
    CatalogCreatorResult result(5, 6, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    result.setCreationDate(start.addingTimeInterval(30));
    const auto library = CatalogObjectProxy::named(CatalogObjectProxy::Kind::library, "Takeout");
    result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                    CatalogCreatorIssueSubCategory::info("Before the timing"), library);
    result.timingSummary(start, "Takeout", start.addingTimeInterval(40));
    result.addIssue(CatalogCreatorIssueCategory::taskError,
                    CatalogCreatorIssueSubCategory::info("After the timing"), library);
    const CatalogCreatorResult timed = resultTimedAt(result, start, start.addingTimeInterval(100), "Takeout");
    EXPECT_EQ(timed.summaryLines(CatalogCreatorIssueCategory::timing, true),
              (std::vector<std::string>{"Reading the source took 30 seconds",
                                        "Converting took 1 minute and 10 seconds",
                                        "Total time: 1 minute and 40 seconds"}));
    EXPECT_EQ(timed.issueCategories(), result.issueCategories());
    for (const auto category :
         {CatalogCreatorIssueCategory::catalogContent, CatalogCreatorIssueCategory::taskError})
        EXPECT_EQ(timed.summaryLines(category, false), result.summaryLines(category, false));
}

// --- Files of the export folder -------------------------------------------------------------------

// A run's export folder is made new with its marker, numbered when taken; the run's logs are its own
// files there, which it may write again, never a file or link of anyone else's at their name; a run
// that does not finish takes back its files and the folder, nothing else, and through no link.
TEST(ExportFolderFilesTest, TheRunWritesItsLogsInAFolderOfItsOwnAndTakesBackOnlyWhatItMade) {
    TemporaryFolder folder;
    const fs::path chosen = folder.path() / "Out";
    fs::create_directories(chosen);
    auto first = DestinationFolderChoice::claimExportFolder(chosen, "Lightroom");
    auto second = DestinationFolderChoice::claimExportFolder(chosen, "Lightroom");
    ASSERT_TRUE(first && second);
    EXPECT_EQ((*first)->folder(), chosen / "Brontavel Export");
    EXPECT_EQ((*second)->folder(), chosen / "Brontavel Export-1");
    auto& claim = **first;
    const fs::path run = claim.folder();
    EXPECT_TRUE(unfinished_output::unfinishedPlaceOf(run)) << "refused from the moment it appears";

    EXPECT_FALSE(claim.writeFile("report.csv", "one"));
    EXPECT_FALSE(claim.writeFile("report.csv", "two"));
    EXPECT_EQ(testing::contents(run / "report.csv"), "two");
    // What is at a name and is not the run's stays as it is: the user's file, a link to elsewhere.
    fs::create_directory(folder.path() / "elsewhere");
    testing::write(folder.path() / "elsewhere" / "victim", "kept");
    fs::create_symlink(folder.path() / "elsewhere" / "victim", run / "linked.csv");
    testing::write(run / "mine.txt", "the user's");
    EXPECT_TRUE(claim.writeFile("linked.csv", "new"));
    EXPECT_TRUE(claim.writeFile("mine.txt", "new"));
    EXPECT_EQ(testing::contents(folder.path() / "elsewhere" / "victim"), "kept");
    EXPECT_EQ(testing::contents(run / "mine.txt"), "the user's");

    EXPECT_TRUE(claim.discard());
    EXPECT_EQ(folder.names(run), (std::vector<std::string>{"linked.csv", "mine.txt"}));
    EXPECT_EQ(folder.names(folder.path() / "elsewhere"), (std::vector<std::string>{"victim"}));
    EXPECT_FALSE(unfinished_output::unfinishedPlaceOf(run / "mine.txt"));

    // A folder of the run's with nothing else in it goes whole; a run folder renamed away and replaced
    // by a link is taken back where it went, and the link is not followed.
    auto& other = **second;
    ASSERT_FALSE(other.writeFile(conversionLogFileName, "header"));
    fs::rename(other.folder(), folder.path() / "moved");
    fs::create_directory_symlink(folder.path() / "elsewhere", other.folder());
    EXPECT_TRUE(other.discard());
    EXPECT_FALSE(fs::exists(folder.path() / "moved" / conversionLogFileName));
    EXPECT_EQ(folder.names(folder.path() / "elsewhere"), (std::vector<std::string>{"victim"}));
    EXPECT_TRUE(fs::is_symlink(other.folder()));

    // A chosen "folder" that is a file takes no export folder, and the error names it.
    testing::write(folder.path() / "file", "x");
    const auto refused = DestinationFolderChoice::claimExportFolder(folder.path() / "file", "Lightroom");
    ASSERT_FALSE(refused);
    EXPECT_NE(std::string(refused.error().what()).find((folder.path() / "file").string()), std::string::npos);
}

TEST(ExportFolderFilesTest, WhatTheRunCannotRemoveStaysMarkedUnfinished) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not hold for root";
    TemporaryFolder folder;
    auto claim = DestinationFolderChoice::claimExportFolder(folder.path(), "Lightroom");
    ASSERT_TRUE(claim);
    const fs::path run = (*claim)->folder();
    ASSERT_FALSE((*claim)->writeFile(conversionLogFileName, "header"));
    fs::permissions(run, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE((*claim)->discard());
    fs::permissions(run, fs::perms::owner_all);
    EXPECT_TRUE(fs::exists(run / conversionLogFileName));
    EXPECT_TRUE(unfinished_output::unfinishedPlaceOf(run / conversionLogFileName));
}

// --- Reports to the main queue -------------------------------------------------------------------

TEST(CoalescedDeliveryTest, ABurstWaitsAsOneDeliveryOfItsNewestStateLosingNoCompletion) {
    auto main = std::make_shared<ManualExecutor>();
    setMainExecutor(main);
    std::vector<CatalogCreationState> delivered;
    auto delivery = CoalescedDelivery<CatalogCreationState>::make(
        mergeCreationState, [&](const CatalogCreationState& state) { delivered.push_back(state); });
    for (int i = 1; i <= 1000; ++i) {
        CatalogCreationState state;
        state.mainProgress = i / 1000.0;
        if (i % 100 == 0)
            state.message = "step " + std::to_string(i);
        if (i == 300)
            state.completionStatus = CatalogCreationStateCompletion(CatalogCreationStateCompletion::masters);
        if (i == 301)
            state.completionStatus = CatalogCreationStateCompletion(CatalogCreationStateCompletion::videos);
        if (i == 500)
            state.albumProgress = 0.5;
        delivery->push(state);
    }
    EXPECT_EQ(main->pendingCount(), 1u);
    main->drain();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].mainProgress, 1.0);
    EXPECT_EQ(delivered[0].message, "step 1000");
    EXPECT_EQ(delivered[0].albumProgress, 0.5);
    EXPECT_EQ(delivered[0].completionStatus,
              CatalogCreationStateCompletion(CatalogCreationStateCompletion::masters |
                                             CatalogCreationStateCompletion::videos));
    EXPECT_FALSE(delivered[0].versionProgress);

    // Once delivered, the next report makes a delivery of its own, with only what it says.
    CatalogCreationState last;
    last.versionProgress = 1.0;
    delivery->push(last);
    main->drain();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1], last);
    setMainExecutor(nullptr);
}

TEST(CoalescedDeliveryTest, ReportsFromAnotherThreadArriveInOrderAndTheLastAlways) {
    auto main = std::make_shared<ManualExecutor>();
    setMainExecutor(main);
    constexpr int reports = 20000;
    std::vector<int> delivered;
    auto delivery = CoalescedDelivery<int>::make([](int& pending, const int& newer) { pending = newer; },
                                                 [&](const int& value) { delivered.push_back(value); });
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (int i = 1; i <= reports; ++i)
            delivery->push(i);
        done = true;
    });
    main->runUntil([&] { return done.load(); }, std::chrono::seconds(30));
    producer.join();
    main->drain();
    ASSERT_FALSE(delivered.empty());
    EXPECT_EQ(delivered.back(), reports);
    EXPECT_TRUE(std::is_sorted(delivered.begin(), delivered.end()));
    EXPECT_EQ(std::adjacent_find(delivered.begin(), delivered.end()), delivered.end());
    setMainExecutor(nullptr);
}

// --- Whole runs -------------------------------------------------------------------------------------

class RecordingRunView : public ConversionView, public ConversionRunView {
public:
    // ConversionView
    void prepareLoadingLook(bool) override {}
    void resetSummaryDisplay() override {}
    void placeDroppedCatalogIcon(CatalogType) override {}
    void beginLoadingAppearance(bool) override {}
    void endLoadingAppearance(bool) override {}
    void updateTopBar(const std::optional<CatalogLocation>&) override {}
    void showBottomView(BottomViewType type) override { bottomViews.push_back(type); }
    void resetProgressDisplay() override {}
    void applyConvertButtonLook(const ConvertButtonLook&) override {}
    void setConvertButtonEnabled(bool) override {}
    void applyDisplayMode(ConversionViewMode) override {}
    void showCatalogSummary(const CatalogSummaryDisplay&) override {}
    void showEstimate(const std::optional<EstimateDisplay>& estimate) override {
        estimates.push_back(estimate);
    }
    void showTimeline(const std::vector<CountOnDate>&) override {}
    void clearTimeline() override {}
    void showLoadingError(const LoadingErrorDisplay&) override {}
    // ConversionRunView
    void showEstimatedDuration(const std::string& text) override { projections.push_back(text); }
    void showConversionPage(int index) override { pages.push_back(index); }
    void showMainProgress(double fraction) override { mainProgress.push_back(fraction); }
    void showPartCompleted(int part) override { completedParts.push_back(part); }
    void showPercentText(const std::string& text) override { percents.push_back(text); }
    void showCancelled(const std::string&) override { ++cancelledShown; }
    void showFailed(const std::string& message) override { failures.push_back(message); }
    void chooseAnotherFolder() override { ++choosersOpened; }
    void showSelectedDestinationTab() override { ++tabsShownAgain; }
    void showFinished(const std::string& message) override {
        ++finishedShown;
        finishedMessage = message;
    }
    void showResult(const CatalogCreatorResult&) override { ++results; }
    void showPartStatus(int part, bool countsMatch) override { statuses.emplace_back(part, countsMatch); }
    void showReportAvailable(bool available) override { reportAvailable.push_back(available); }

    std::vector<BottomViewType> bottomViews;
    std::vector<std::optional<EstimateDisplay>> estimates;
    std::vector<std::string> projections;
    std::vector<int> pages;
    std::vector<double> mainProgress;
    std::vector<int> completedParts;
    std::vector<std::string> percents;
    int cancelledShown = 0;
    std::vector<std::string> failures;
    int choosersOpened = 0;
    int tabsShownAgain = 0;
    int finishedShown = 0;
    std::string finishedMessage;
    int results = 0;
    std::vector<std::pair<int, bool>> statuses;
    std::vector<bool> reportAvailable;
};

class CountingNotifier : public UserNotifier {
public:
    std::vector<UserNotification> delivered;
    void deliver(const UserNotification& notification) override { delivered.push_back(notification); }
};

class RecordingWorkspace : public Workspace {
public:
    bool opens = true;
    bool reveals = true;
    std::vector<fs::path> opened;
    std::vector<fs::path> revealed;
    bool open(const fs::path& url) override {
        opened.push_back(url);
        return opens;
    }
    bool activateFileViewerSelecting(const std::vector<fs::path>& urls) override {
        revealed.insert(revealed.end(), urls.begin(), urls.end());
        return reveals;
    }
};

// Fixed unless a test moves it.
class FixedClock : public Clock {
public:
    Date now() const override { return Date::since1970(1700000000 + moved.load()); }
    std::atomic<double> moved{0};
};

class ConversionRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMainExecutor(main);
        defaults = std::make_unique<UserDefaults>(folder.path() / "defaults.json");
        cache =
            std::make_unique<CatalogCacheDatabase>(CatalogCacheConfiguration{folder.path() / "cache.realm"});
        history = std::make_unique<ConversionHistoryManager>(folder.path() / "history.json");
        ConversionScreenServices services;
        services.cache = cache.get();
        services.defaults = defaults.get();
        services.logger = log.logger;
        model = std::make_shared<ConversionScreenModel>(view, services);
        options = std::make_shared<FileSystemConversionOptions>(CatalogType::FileSystem);
        ConversionModel::shared().setConversionOptions(CatalogType::FileSystem, options);
        model->catalogTypeDestination = CatalogType::FileSystem;

        ConversionRunServices run;
        run.alerts = alerts;
        run.notifier = notifier;
        run.workspace = workspace;
        run.clock = clock;
        run.history = history.get();
        run.skipAnalytics = true;
        run.logger = log.logger;
        run.keptReportsFolder = folder.path() / "reports";
        run.beforeExport = [this] { gate(); };
        run.makeCreator = [this](CatalogType destination, const ConversionOptionsProtocol& options) {
            return makeCreator
                       ? makeCreator(destination, options)
                       : BrontavelCatalogTypeExportHelper::shared().catalogCreator(destination, options);
        };
        run.runOnConversionQueue = [this](std::function<void()> body) {
            if (holdRuns)
                held = std::move(body);
            else
                DispatchQueue::global(QualityOfService::userInitiated).async(std::move(body));
        };
        controller = std::make_shared<ConversionRunController>(
            model, std::shared_ptr<ConversionRunView>(std::shared_ptr<void>(), &view), run);
        controller->destinationPageCount = 2;
    }
    void TearDown() override {
        releaseGate();
        if (held)
            runHeldRun();
        main->runUntil([this] { return controller->runsInFlight() == 0; }, std::chrono::seconds(60));
        main->drain();
        controller.reset();
        model.reset();
        main->drain();
        setMainExecutor(nullptr);
        ConversionModel::shared().removeAll();
        // A file system mounted in the test's folder would keep the folder from being removed (a mount
        // point cannot be): it goes first, whether or not the test reached its end.
        for (const fs::path& mounted : smallDisks)
            ::umount2(mounted.c_str(), MNT_DETACH);
    }

    // A small disk of its own (tmpfs `options`, "size=4m") mounted on the chosen folder, until the test
    // ends. Only in a test's own mount namespace (QUOR_RUN_IN_OWN_MOUNT_NAMESPACE).
    bool mountSmallDiskOnChosenFolder(const std::string& options) {
        if (!testing::mountTmpfs(chosen, options))
            return false;
        smallDisks.push_back(chosen);
        return true;
    }

    void useTakeout() { useTakeoutAt(rebuild2022Takeout(folder.path() / "source")); }

    void useTakeoutAt(const fs::path& at) {
        takeout = at;
        useCatalogAt(at, CatalogType::GooglePhotos, "Takeout");
    }
    // The catalog at `at`, loaded as the screen loads it, converted into the folder "chosen".
    void useCatalogAt(const fs::path& at, CatalogType type, const std::string& name) {
        model->sourceCatalogType = type;
        model->acHelper =
            CatalogHelperFactory::getCatalogHelper(at.string(), model->catalogHelperConfiguration());
        ASSERT_TRUE(model->acHelper && model->acHelper->Load());
        model->location = CatalogLocation(CatalogVolume::rootVolume(), type, name, at);
        chosen = folder.path() / "chosen";
        fs::create_directories(chosen);
        model->destinationURL = chosen;
    }
    // Convert twice: the browse step, then the start.
    void pressConvertTwice() {
        controller->convertCatalog();
        EXPECT_EQ(model->idleState.value(), ConversionState::browse);
        EXPECT_EQ(view.pages.back(), 2);
        controller->convertCatalog();
    }
    // The held run from start to end on a thread of its own while the main queue stands still: all it
    // sends there waits.
    void runHeldRun() {
        std::thread([body = std::move(held)] { body(); }).join();
        held = nullptr;
    }
    bool busy() const {
        const auto state = model->idleState.value();
        return state == ConversionState::running || !model->goBackState.value();
    }
    void gate() {
        std::unique_lock lock(gateMutex);
        atGate = true;
        gateChanged.notify_all();
        gateChanged.wait_for(lock, std::chrono::seconds(20), [this] { return gateOpen; });
    }
    void releaseGate() {
        std::lock_guard lock(gateMutex);
        gateOpen = true;
        gateChanged.notify_all();
    }
    bool isAtGate() {
        std::lock_guard lock(gateMutex);
        return atGate;
    }

    TemporaryFolder folder;
    std::shared_ptr<ManualExecutor> main = std::make_shared<ManualExecutor>();
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<CatalogCacheDatabase> cache;
    std::unique_ptr<ConversionHistoryManager> history;
    RecordingLogger log;
    RecordingRunView view;
    std::shared_ptr<ScriptedAlerts> alerts = std::make_shared<ScriptedAlerts>();
    std::shared_ptr<CountingNotifier> notifier = std::make_shared<CountingNotifier>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
    std::shared_ptr<ConversionScreenModel> model;
    std::shared_ptr<FileSystemConversionOptions> options;
    std::shared_ptr<ConversionRunController> controller;
    fs::path takeout;
    fs::path chosen;
    std::mutex gateMutex;
    std::condition_variable gateChanged;
    bool atGate = false;
    bool gateOpen = true;
    // The writer of a run; the application's when empty.
    std::function<std::shared_ptr<CatalogCreator>(CatalogType, const ConversionOptionsProtocol&)> makeCreator;
    // Runs are kept for the test to execute instead of going to the conversion queue.
    bool holdRuns = false;
    std::function<void()> held;
    // The file systems the test mounted, unmounted when it ends.
    std::vector<fs::path> smallDisks;
};

// A takeout reader that counts its loads (each one scans the whole takeout again).
class CountingTakeoutReader final : public GooglePhotoCatalogHelper {
public:
    static std::shared_ptr<CountingTakeoutReader> make(const fs::path& path,
                                                       const CatalogHelperConfiguration& configuration) {
        auto root = makeRoot(path.string());
        if (!root)
            return nullptr;
        return std::shared_ptr<CountingTakeoutReader>(
            new CountingTakeoutReader(std::move(*root), configuration));
    }
    bool Load(CatalogLoadingHint hint) override {
        ++loads;
        return GooglePhotoCatalogHelper::Load(hint);
    }
    std::atomic<int> loads{0};

private:
    CountingTakeoutReader(Root root, CatalogHelperConfiguration configuration)
        : GooglePhotoCatalogHelper(std::move(root), std::move(configuration)) {}
};

// A legacy library with raw + JPEG pairs (8 master rows, 3 pairs: 5 photos as the browser shows it):
// a folder tree copies both files of each pair, so the log's end, the finished page and the report
// count the 8 files it wrote. Its master on a disk that is not mounted is left out.
TEST_F(ConversionRunTest, TheLogTheFinishedPageAndTheReportCountEachFileOfALegacyLibrarysPairs) {
    const fs::path library = testing::pairedLegacyLibrary(folder);
    useCatalogAt(library, CatalogType::ApplePhotos, "Paired");
    auto* masters = dynamic_cast<HasMasters*>(model->acHelper.get());
    ASSERT_NE(masters, nullptr);
    for (const auto& master : masters->masters(nullptr)) {
        const auto listed = std::dynamic_pointer_cast<ApplePhotosMasterDefinition>(master);
        ASSERT_TRUE(listed);
        for (const auto& file : {listed->masterPath(), listed->pairedFilePath()})
            if (file && fs::path(*file).string().rfind(library.string(), 0) == 0) {
                fs::create_directories(fs::path(*file).parent_path());
                testing::write(*file, "placeholder");
            }
    }
    ASSERT_EQ(model->acHelper->getInfo().photoCount->totalMasterCount(), 5);

    pressConvertTwice();
    ASSERT_TRUE(main->runUntil([this] { return model->idleState.value() == ConversionState::finished; },
                               std::chrono::seconds(60)))
        << ::testing::PrintToString(log.lines()) << ::testing::PrintToString(alerts->titles());
    ASSERT_TRUE(main->runUntil([this] { return view.results == 1 && controller->runsInFlight() == 0; }));
    main->drain();
    const auto result = controller->catalogCreatorResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->masterCount().expected, 8);
    EXPECT_EQ(result->masterCount().actual, 7) << "the master on the disk that is not mounted is left out";

    const auto exportFolder = controller->runFolder();
    ASSERT_TRUE(exportFolder);
    const std::string logText = testing::contents(*exportFolder / conversionLogFileName);
    EXPECT_NE(logText.find("\nTheoretical master count: 5\n"), std::string::npos) << logText;
    EXPECT_NE(logText.find("\nWritten: 7 of 8 masters, "), std::string::npos) << logText;
    // The source converted is named as its row names it, not installed here.
    EXPECT_NE(logText.find("\nSource Application: Apple Photos (legacy)\nisInstalled: no\n"),
              std::string::npos)
        << logText;
    const FinishedSummary finished = composeFinishedSummary(*result);
    EXPECT_EQ(finished.written.rfind("7 photos", 0), 0u) << finished.written;
    ASSERT_FALSE(finished.losses.empty());
    EXPECT_EQ(finished.losses[0], "1 of 8 photos not written");
    const auto rows = parseCsv(testing::contents(*exportFolder / "conversion.log.csv"));
    const auto masterRows = std::count_if(rows.begin(), rows.end(), [](const auto& row) {
        return !row.empty() && row[0] == catalog_object_type::localizedName(CatalogObjectType::master);
    });
    EXPECT_EQ(masterRows, 8);
}

TEST_F(ConversionRunTest, TheCatalogPickedIsLoadedOnceThroughTheChecksTheStartAndThePreparation) {
    useTakeout();
    const auto reader = CountingTakeoutReader::make(takeout, model->catalogHelperConfiguration());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(reader->reload()); // as the screen loads the catalog picked
    model->acHelper = reader;
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil([this] { return model->idleState.value() == ConversionState::finished; },
                               std::chrono::seconds(60)))
        << ::testing::PrintToString(log.lines());
    ASSERT_TRUE(main->runUntil([this] { return controller->runsInFlight() == 0; }));
    EXPECT_EQ(reader->loads, 1);
}

// What a killed run left in the chosen folder (its export folder, marked unfinished) stays as it is, and
// the next conversion completes into an export folder of its own beside it, finished: no marker, no stamp.
TEST_F(ConversionRunTest, TheNextConversionAfterAKilledOneCompletesIntoItsNewFolder) {
    useTakeout();
    {
        auto killed = DestinationFolderChoice::claimExportFolder(chosen, "File System");
        ASSERT_TRUE(killed);
        ASSERT_FALSE((*killed)->writeFile(conversionLogFileName, "the killed run's header"));
        (*killed)->abandon(); // what a kill leaves
    }
    const fs::path leftover = chosen / "Brontavel Export";
    const auto before = folder.names(leftover);
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil([this] { return model->idleState.value() == ConversionState::finished; },
                               std::chrono::seconds(60)))
        << ::testing::PrintToString(log.lines());
    ASSERT_TRUE(
        main->runUntil([this] { return view.finishedShown == 1 && controller->runsInFlight() == 0; }));
    main->drain();
    EXPECT_EQ(controller->runFolder(), chosen / "Brontavel Export-1");
    EXPECT_EQ(folder.names(leftover), before);
    EXPECT_TRUE(unfinished_output::unfinishedPlaceOf(leftover / conversionLogFileName));
    for (const auto& entry : fs::recursive_directory_iterator(chosen / "Brontavel Export-1")) {
        EXPECT_NE(entry.path().filename(), unfinished_output::markerName) << entry.path();
        EXPECT_NE(entry.path().filename(), unfinished_output::stampName) << entry.path();
    }
    EXPECT_FALSE(unfinished_output::unfinishedPlaceOf(chosen / "Brontavel Export-1" / conversionLogFileName));
}

TEST_F(ConversionRunTest, ATakeoutRunFillsItsExportFolderRecordsHistoryAndFinishes) {
    useTakeout();
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil([this] { return model->idleState.value() == ConversionState::finished; },
                               std::chrono::seconds(60)))
        << ::testing::PrintToString(log.lines()) << ::testing::PrintToString(alerts->titles());
    ASSERT_TRUE(main->runUntil(
        [this] { return view.results == 1 && view.finishedShown == 1 && controller->runsInFlight() == 0; }));
    main->drain();

    const auto exportFolder = controller->runFolder();
    ASSERT_TRUE(exportFolder);
    EXPECT_EQ(exportFolder->parent_path(), chosen);
    const auto names = folder.names(*exportFolder);
    EXPECT_NE(std::find(names.begin(), names.end(), conversionLogFileName), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "conversion.log.csv"), names.end());
    EXPECT_GE(names.size(), 3u) << "the tree is written beside the two files";
    const std::string header = testing::contents(*exportFolder / conversionLogFileName);
    EXPECT_EQ(header.rfind("Linux ", 0), 0u);
    EXPECT_NE(header.find("Theoretical master count: "), std::string::npos);
    // The log goes on to the run's end, its last line ended like the others, its two times alike.
    EXPECT_EQ(header.back(), '\n');
    const auto started = header.find("\nStarted: ");
    const auto ended = header.find("\nEnded: ");
    ASSERT_NE(ended, std::string::npos) << header;
    EXPECT_LT(started, ended);
    EXPECT_EQ(header.substr(ended + 8, header.find('\n', ended + 1) - ended - 8),
              header.substr(started + 10, header.find('\n', started + 1) - started - 10))
        << "the fixed clock gives both times: one format writes them alike";
    EXPECT_NE(header.find("\nWritten: ", ended), std::string::npos) << header.substr(ended);

    const auto event = history->event(*model->location);
    ASSERT_TRUE(event);
    ASSERT_EQ(event->to.size(), 1u);
    EXPECT_EQ(event->to[0].type, CatalogType::FileSystem);
    ASSERT_EQ(notifier->delivered.size(), 1u);
    EXPECT_TRUE(model->goBackState.value());
    EXPECT_TRUE(controller->openableURL());
    EXPECT_FALSE(controller->coordinator());
    EXPECT_FALSE(model->acHelper);
    EXPECT_EQ(view.bottomViews.back(), BottomViewType::BottomViewFinished);
    ASSERT_FALSE(view.percents.empty());
    EXPECT_EQ(view.percents.back(), "100.0%");
    // Each part's status follows its own counts; the report written can be opened.
    const auto result = controller->catalogCreatorResult();
    ASSERT_TRUE(result);
    const auto met = [](const CatalogCreatorResult::Count& count) { return count.actual == count.expected; };
    EXPECT_EQ(view.statuses, (std::vector<std::pair<int, bool>>{{0, met(result->masterCount())},
                                                                {1, met(result->versionCount())},
                                                                {2, met(result->videoCount())},
                                                                {3, met(result->facesCount())},
                                                                {4, met(result->albumsCount())}}));
    EXPECT_EQ(view.reportAvailable, std::vector<bool>{true});
    // The report, as a CSV reader reads it: the header, then one row per master, version and video.
    const auto rows = parseCsv(testing::contents(*exportFolder / "conversion.log.csv"));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Object Type", "Catalog Object", "Path", "Outcome",
                                                 "Category", "Issue Type", "Details"}));
    std::map<std::string, std::int64_t> kinds;
    for (std::size_t row = 1; row < rows.size(); ++row) {
        ASSERT_EQ(rows[row].size(), rows[0].size()) << row;
        ++kinds[rows[row][0]];
    }
    EXPECT_EQ(kinds[catalog_object_type::localizedName(CatalogObjectType::master)],
              result->masterCount().expected);
    EXPECT_EQ(kinds[catalog_object_type::localizedName(CatalogObjectType::version)],
              result->versionCount().expected);
    // The takeout's video has its row, at its path, as every photo has.
    ASSERT_EQ(result->videoCount().expected, 1);
    EXPECT_EQ(kinds[catalog_object_type::localizedName(CatalogObjectType::videoMaster)], 1);
    const auto video = std::find_if(rows.begin(), rows.end(), [](const auto& row) {
        return row[0] == catalog_object_type::localizedName(CatalogObjectType::videoMaster);
    });
    ASSERT_NE(video, rows.end());
    EXPECT_EQ((*video)[1], "Jellyfish.mov");
    EXPECT_EQ(fs::path((*video)[2]).filename(), "Jellyfish.mov");

    // The result actions: the report opens (shown when nothing opens it), the result is shown.
    const fs::path report = *exportFolder / "conversion.log.csv";
    controller->openBuildLogs();
    workspace->opens = false;
    controller->openBuildLogs();
    controller->showConvertedCatalogInFinder();
    EXPECT_EQ(workspace->opened, (std::vector<fs::path>{report, report}));
    EXPECT_EQ(workspace->revealed, (std::vector<fs::path>{report, *controller->openableURL()}));

    // A desktop that opens and shows nothing: each action shows the path instead, to be copied.
    const std::size_t before = alerts->asked.size();
    workspace->reveals = false;
    controller->openBuildLogs();
    controller->openRunFolder();
    controller->showConvertedCatalogInFinder();
    const std::vector<fs::path> shown = {report, *exportFolder, *controller->openableURL()};
    ASSERT_EQ(alerts->asked.size(), before + shown.size());
    for (std::size_t index = 0; index < shown.size(); ++index) {
        const AlertRequest& alert = alerts->asked[before + index];
        EXPECT_EQ(alert.messageText, "This could not be opened");
        EXPECT_EQ(alert.copyableText, shown[index].string());
        EXPECT_NE(alert.informativeText.find(shown[index].string()), std::string::npos)
            << alert.informativeText;
    }
    workspace->opens = workspace->reveals = true;
    workspace->opened.clear();

    fs::remove(report);
    controller->openBuildLogs(); // a missing report: nothing to open
    EXPECT_TRUE(workspace->opened.empty());

    // Done leaves the screen.
    int left = 0;
    model->completionHandler = [&] { ++left; };
    controller->convertCatalog();
    EXPECT_EQ(left, 1);
}

// A takeout without a single photo converts into no tree at all: the run's folder holds its logs and
// no empty folder, the page says nothing was converted, and the history does not make the browser mark
// the takeout converted.
TEST_F(ConversionRunTest, ARunThatWritesNoPhotoSaysSoAndLeavesTheSourceUnconverted) {
    const fs::path empty = folder.path() / "empty" / "Takeout";
    fs::create_directories(empty / "Google Photos" / "Photos from 2020");
    useTakeoutAt(empty);
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil([this] { return view.finishedShown == 1 && controller->runsInFlight() == 0; },
                               std::chrono::seconds(60)))
        << ::testing::PrintToString(log.lines()) << ::testing::PrintToString(alerts->titles());
    main->drain();
    EXPECT_EQ(view.finishedMessage, "Nothing was converted: no photo or video was written");
    EXPECT_FALSE(history->event(*model->location));
    const auto exportFolder = controller->runFolder();
    ASSERT_TRUE(exportFolder);
    EXPECT_EQ(folder.names(*exportFolder),
              (std::vector<std::string>{conversionLogFileName, "conversion.log.csv"}));
}

TEST_F(ConversionRunTest, TheLightroom5CatalogConvertsIntoCaptureOneThroughThePanesOptions) {
    const fs::path source = folder.path() / "source";
    fs::create_directories(source);
    const fs::path catalog = source / "Catalog.lrcat";
    fs::copy_file(fs::path(QUOR_TEST_DATA_DIR) / "lr5_test_catalog_1.lrcat", catalog);
    const fs::path pictures = source / "Pictures" / "2013";
    const fs::path exports = source / "fb_vaasa";
    {
        Database db(catalog);
        db.execute("UPDATE AgLibraryRootFolder SET absolutePath = ? WHERE id_local = 17",
                   {pictures.string() + "/"});
        db.execute("UPDATE AgLibraryRootFolder SET absolutePath = ? WHERE id_local = 60",
                   {exports.string() + "/"});
    }
    for (const auto& file : {pictures / "12-01 (MO) Pre-party Phoelix" / "_MAX7667.NEF",
                             pictures / "12-01 (MO) Pre-party Phoelix" / "_MAX7674.NEF",
                             exports / "_MAX3047.jpg", exports / "_MAX3065.jpg"}) {
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(CGImage::blank(64, 48)->writeJPEG(file, false, false, 0.8));
    }
    model->sourceCatalogType = CatalogType::Lightroom;
    model->acHelper =
        CatalogHelperFactory::getCatalogHelper(catalog.string(), model->catalogHelperConfiguration());
    ASSERT_TRUE(model->acHelper && model->acHelper->Load());
    model->location =
        CatalogLocation(CatalogVolume::rootVolume(), CatalogType::Lightroom, "Catalog", catalog);
    // The pane's option set, as the destination tab leaves it.
    auto captureOne = std::make_shared<CaptureOneConversionOptions>(CatalogType::CaptureOne);
    ConversionModel::shared().setConversionOptions(CatalogType::CaptureOne, captureOne);
    model->catalogTypeDestination = CatalogType::CaptureOne;
    chosen = folder.path() / "chosen";
    fs::create_directories(chosen);
    model->destinationURL = chosen;
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil(
        [this] {
            return model->idleState.value() == ConversionState::finished && view.finishedShown >= 1 &&
                   controller->runsInFlight() == 0;
        },
        std::chrono::seconds(120)))
        << ::testing::PrintToString(log.lines()) << ::testing::PrintToString(alerts->titles());
    main->drain();
    // No Capture One here: its camera data's line came once, and the run went on.
    const auto titles = alerts->titles();
    EXPECT_EQ(
        std::count(titles.begin(), titles.end(), localized("Alert.Conversion.C1AppPreFlight.CameraData")), 1);

    const auto exportFolder = controller->runFolder();
    ASSERT_TRUE(exportFolder);
    EXPECT_TRUE(fs::is_regular_file(*exportFolder / "conversion.log.csv"));
    std::size_t databases = 0;
    for (const auto& entry : fs::recursive_directory_iterator(*exportFolder)) {
        databases += entry.path().extension() == ".cocatalogdb";
        EXPECT_FALSE(entry.path().string().ends_with("-wal") || entry.path().string().ends_with("-shm"))
            << entry.path();
    }
    EXPECT_EQ(databases, 1u);
    const auto result = controller->catalogCreatorResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->masterCount().actual, 4);
    EXPECT_EQ(result->versionCount().actual, 4);
}

TEST_F(ConversionRunTest, TheLightroom5CatalogConvertsIntoLuminarAIThroughThePanesOptions) {
    const fs::path source = folder.path() / "source";
    fs::create_directories(source);
    const fs::path catalog = source / "Catalog.lrcat";
    fs::copy_file(fs::path(QUOR_TEST_DATA_DIR) / "lr5_test_catalog_1.lrcat", catalog);
    const fs::path pictures = source / "Pictures" / "2013";
    const fs::path exports = source / "fb_vaasa";
    {
        Database db(catalog);
        db.execute("UPDATE AgLibraryRootFolder SET absolutePath = ? WHERE id_local = 17",
                   {pictures.string() + "/"});
        db.execute("UPDATE AgLibraryRootFolder SET absolutePath = ? WHERE id_local = 60",
                   {exports.string() + "/"});
    }
    for (const auto& file : {pictures / "12-01 (MO) Pre-party Phoelix" / "_MAX7667.NEF",
                             pictures / "12-01 (MO) Pre-party Phoelix" / "_MAX7674.NEF",
                             exports / "_MAX3047.jpg", exports / "_MAX3065.jpg"}) {
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(CGImage::blank(64, 48)->writeJPEG(file, false, false, 0.8));
    }
    model->sourceCatalogType = CatalogType::Lightroom;
    model->acHelper =
        CatalogHelperFactory::getCatalogHelper(catalog.string(), model->catalogHelperConfiguration());
    ASSERT_TRUE(model->acHelper && model->acHelper->Load());
    model->location =
        CatalogLocation(CatalogVolume::rootVolume(), CatalogType::Lightroom, "Catalog", catalog);
    // The pane's option set, as the destination tab leaves it.
    auto luminar = std::make_shared<LuminarConversionOptions>(CatalogType::LuminarAI);
    ConversionModel::shared().setConversionOptions(CatalogType::LuminarAI, luminar);
    model->catalogTypeDestination = CatalogType::LuminarAI;
    chosen = folder.path() / "chosen";
    fs::create_directories(chosen);
    model->destinationURL = chosen;
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil(
        [this] {
            return model->idleState.value() == ConversionState::finished && view.finishedShown >= 1 &&
                   controller->runsInFlight() == 0;
        },
        std::chrono::seconds(120)))
        << ::testing::PrintToString(log.lines()) << ::testing::PrintToString(alerts->titles());
    main->drain();

    const auto exportFolder = controller->runFolder();
    ASSERT_TRUE(exportFolder);
    EXPECT_TRUE(fs::is_regular_file(*exportFolder / "conversion.log.csv"));
    std::vector<fs::path> catalogs;
    for (const auto& entry : fs::recursive_directory_iterator(*exportFolder)) {
        if (entry.path().extension() == ".luminarai")
            catalogs.push_back(entry.path());
        EXPECT_FALSE(entry.path().string().ends_with("-wal") || entry.path().string().ends_with("-shm"))
            << entry.path();
    }
    ASSERT_EQ(catalogs.size(), 1u);
    const auto result = controller->catalogCreatorResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->masterCount().actual, 4);
    EXPECT_EQ(result->versionCount().actual, 4);
    {
        Configuration configuration;
        configuration.readonly = true;
        Database db(catalogs.front(), configuration);
        EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM images").value_or(-1), 4);
    }
    // No Luminar runs here: opening the result shows the catalog in the file manager.
    controller->openConvertedCatalog();
    ASSERT_FALSE(workspace->revealed.empty());
    EXPECT_EQ(fs::weakly_canonical(workspace->revealed.back()), fs::weakly_canonical(catalogs.front()));
}

TEST_F(ConversionRunTest, ATakeoutConvertedAgainIntoLightroomAddsASecondHistoryEntry) {
    useTakeout();
    const auto finishRun = [this] {
        pressConvertTwice();
        return main->runUntil(
            [this] {
                return model->idleState.value() == ConversionState::finished && view.finishedShown >= 1 &&
                       controller->runsInFlight() == 0;
            },
            std::chrono::seconds(120));
    };
    ASSERT_TRUE(finishRun()) << ::testing::PrintToString(log.lines());
    main->drain();

    // The same source again, now into a Lightroom catalog in another folder.
    view.finishedShown = 0;
    model->idleState.accept(ConversionState::idle);
    model->acHelper =
        CatalogHelperFactory::getCatalogHelper(takeout.string(), model->catalogHelperConfiguration());
    ASSERT_TRUE(model->acHelper && model->acHelper->Load());
    auto lightroom = std::make_shared<LightroomConversionOptions>(CatalogType::Lightroom);
    ConversionModel::shared().setConversionOptions(CatalogType::Lightroom, lightroom);
    model->catalogTypeDestination = CatalogType::Lightroom;
    chosen = folder.path() / "chosen-lightroom";
    fs::create_directories(chosen);
    model->destinationURL = chosen;
    ASSERT_TRUE(finishRun()) << ::testing::PrintToString(log.lines())
                             << ::testing::PrintToString(alerts->titles());
    main->drain();

    const auto exportFolder = controller->runFolder();
    ASSERT_TRUE(exportFolder);
    EXPECT_EQ(exportFolder->parent_path(), chosen);
    bool hasCatalog = false;
    for (const auto& entry : fs::recursive_directory_iterator(*exportFolder))
        hasCatalog = hasCatalog || entry.path().extension() == ".lrcat";
    EXPECT_TRUE(hasCatalog) << "a Lightroom catalog is written in the run's folder";

    // Read back from the file, as the next start of the application would.
    ConversionHistoryManager reread(folder.path() / "history.json");
    ASSERT_TRUE(reread.load());
    const auto event = reread.event(*model->location);
    ASSERT_TRUE(event);
    ASSERT_EQ(event->to.size(), 2u);
    EXPECT_EQ(event->to[0].type, CatalogType::FileSystem);
    EXPECT_EQ(event->to[1].type, CatalogType::Lightroom);
}

TEST_F(ConversionRunTest, ARunsReportsReachTheScreenAsFewDeliveriesEndingInTheLastState) {
    useTakeout();
    holdRuns = true;
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil([this] { return held != nullptr; }));
    main->drain();
    view.mainProgress.clear();
    view.percents.clear();
    view.completedParts.clear();
    runHeldRun();
    // The run's finish writes to the disk off the main thread, then completes the run on it.
    main->runUntil([this] { return controller->runsInFlight() == 0; }, std::chrono::seconds(60));
    main->drain();

    ASSERT_EQ(model->idleState.value(), ConversionState::finished) << ::testing::PrintToString(log.lines());
    ASSERT_EQ(view.finishedShown, 1);
    // At most one delivery for the reading and one for the writing, however many reports each made,
    // the last one complete; no part's completion is lost in the merging.
    EXPECT_LE(view.mainProgress.size(), 2u);
    ASSERT_FALSE(view.mainProgress.empty());
    EXPECT_EQ(view.mainProgress.back(), 1.0);
    ASSERT_FALSE(view.percents.empty());
    EXPECT_EQ(view.percents.back(), "100.0%");
    auto completed = view.completedParts;
    std::sort(completed.begin(), completed.end());
    EXPECT_EQ(completed, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(ConversionRunTest, ARunEndingAfterItsScreenClosedLeavesTheScreenAlone) {
    useTakeout();
    holdRuns = true;
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil([this] { return held != nullptr; }));
    main->drain();
    const auto shown = view.bottomViews;
    runHeldRun();
    model->detachView();
    main->runUntil([this] { return controller->runsInFlight() == 0; }, std::chrono::seconds(60));
    main->drain();
    EXPECT_EQ(view.bottomViews, shown);
    EXPECT_EQ(model->idleState.value(), ConversionState::finished);
    const auto exportFolder = controller->runFolder();
    ASSERT_TRUE(exportFolder);
    EXPECT_TRUE(fs::is_regular_file(*exportFolder / conversionLogFileName));
}

// On a clock moved by hand: once the writer's first items are done, the run's projected duration,
// measured on them, replaces the estimate; the finished run leaves this machine's pace, at which the
// next estimate is made. A cancelled run measures nothing.
TEST_F(ConversionRunTest, ARunProjectsItsDurationAndLeavesThisMachinesPaceForTheNextEstimate) {
    useTakeout();
    // 6,000 versions at the assumed pace: 3 seconds.
    model->masterCatalogFileSize = CatalogFileSize{};
    model->videosCatalogFileSize = CatalogFileSize{};
    model->versionsCount = 6'000;
    model->refreshEstimatedSize();
    ASSERT_EQ(view.estimates.size(), 1u);
    ASSERT_EQ(view.estimates.back()->durationText, "3s");
    const auto toTheGate = [this] {
        {
            std::lock_guard lock(gateMutex);
            gateOpen = atGate = false;
        }
        pressConvertTwice();
        ASSERT_TRUE(main->runUntil([this] { return isAtGate(); }, std::chrono::seconds(30)));
        main->drain();
    };

    // A run cancelled ten minutes in leaves the pace as it was.
    toTheGate();
    clock->moved = 600;
    controller->cancelConversion();
    releaseGate();
    ASSERT_TRUE(main->runUntil([this] { return controller->runsInFlight() == 0 && !busy(); },
                               std::chrono::seconds(60)));
    main->drain();
    ASSERT_EQ(model->idleState.value(), ConversionState::idle);
    EXPECT_EQ(conversion_speed::machineFactor(*defaults, CatalogType::FileSystem), 1.0);

    const auto runTo = [this](double share, double at) {
        clock->moved = 600 + at;
        controller->updatePace(share);
    };
    clock->moved = 600;
    toTheGate();
    // The writer's reports: its first at 1 second, a tenth of its work in the next second.
    runTo(0, 1);
    runTo(0.04, 1.5);
    EXPECT_TRUE(view.projections.empty()) << "too few items to tell";
    runTo(0.1, 2);
    ASSERT_EQ(view.projections.size(), 1u);
    EXPECT_EQ(view.projections[0], "11s") << "2 seconds so far and 9 for the rest of the writing";
    runTo(0.2, 3);
    EXPECT_EQ(view.projections.size(), 1u) << "the same projection is not shown again";

    clock->moved = 606;
    releaseGate();
    ASSERT_TRUE(main->runUntil(
        [this] { return model->idleState.value() == ConversionState::finished && view.results == 1; },
        std::chrono::seconds(60)));
    main->drain();
    EXPECT_NEAR(conversion_speed::machineFactor(*defaults, CatalogType::FileSystem), 2.0, 1e-9)
        << "6 seconds for an estimate of 3";
    model->refreshEstimatedSize();
    EXPECT_EQ(view.estimates.back()->durationText, "6s");
}

TEST_F(ConversionRunTest, AFailedRunLeavesThisMachinesPaceAsItWas) {
    useTakeout();
    // 6,000 versions at the assumed pace: 3 seconds.
    model->masterCatalogFileSize = CatalogFileSize{};
    model->videosCatalogFileSize = CatalogFileSize{};
    model->versionsCount = 6'000;
    model->refreshEstimatedSize();
    ASSERT_EQ(view.estimates.back()->durationText, "3s");
    gateOpen = false;
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil([this] { return isAtGate(); }, std::chrono::seconds(30)));
    main->drain();
    // The destination vanishes under the run a second in: every write would fail, and the run ends.
    const auto exportFolder = controller->runFolder();
    ASSERT_TRUE(exportFolder);
    fs::remove_all(*exportFolder);
    clock->moved = 1;
    releaseGate();
    ASSERT_TRUE(main->runUntil([this] { return controller->runsInFlight() == 0 && !busy(); },
                               std::chrono::seconds(60)));
    main->drain();
    const auto result = controller->catalogCreatorResult();
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->failure()) << result->csvReport();
    EXPECT_EQ(conversion_speed::machineFactor(*defaults, CatalogType::FileSystem), 1.0)
        << "a second for an estimate of 3";
    // The ended run's coordinator and writer are let go of, as a finished run's are: kept, they and the
    // run held each other, and the source with them, for the life of the program.
    EXPECT_FALSE(controller->coordinator());
    EXPECT_FALSE(controller->catalogCreator());
    EXPECT_EQ(model->idleState.value(), ConversionState::idle);
    model->refreshEstimatedSize();
    EXPECT_EQ(view.estimates.back()->durationText, "3s");
}

// The estimate before each run of a sequence, on a clock moved by hand: the first at the assumed pace;
// after a finished run at the pace it measured, for its destination only; a cancelled or failed run
// stopped short of its work and changes nothing.
TEST_F(ConversionRunTest, TheEstimateBeforeARunIsMadeAtThePaceOfTheLastFinishedRunIntoItsDestination) {
    enum class End { finishes, isCancelled, fails };
    const struct {
        const char* what;
        End end;
        double took;
        // The estimate shown after the run, of the folder tree and of a Lightroom catalog.
        const char* folderTree;
        const char* lightroom;
    } runs[] = {
        {"a run that took twice its estimate", End::finishes, 6, "6s", "3s"},
        {"a run cancelled ten minutes in", End::isCancelled, 600, "6s", "3s"},
        {"a run that failed a second in", End::fails, 1, "6s", "3s"},
        {"a run that took half its estimate", End::finishes, 1.5, "2s", "3s"},
        // A run that took next to nothing (its files copied as holes, say) measures at most the bound.
        {"a run that took a hundredth of its estimate", End::finishes, 0.03, "1s", "3s"},
    };
    const auto estimateOf = [this](CatalogType destination) {
        model->catalogTypeDestination = destination;
        // 6,000 versions and nothing to copy: 3 seconds at the assumed pace.
        model->masterCatalogFileSize = CatalogFileSize{};
        model->videosCatalogFileSize = CatalogFileSize{};
        model->versionsCount = 6'000;
        model->refreshEstimatedSize();
        const auto shown = view.estimates.empty() || !view.estimates.back()
                               ? std::string("none")
                               : view.estimates.back()->durationText;
        model->catalogTypeDestination = CatalogType::FileSystem;
        return shown;
    };
    ConversionModel::shared().setConversionOptions(
        CatalogType::Lightroom, std::make_shared<LightroomConversionOptions>(CatalogType::Lightroom));
    useTakeout();
    EXPECT_EQ(estimateOf(CatalogType::FileSystem), "3s") << "before the first run";
    EXPECT_EQ(estimateOf(CatalogType::Lightroom), "3s") << "before the first run";
    double now = 0;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        useTakeoutAt(takeout);
        model->idleState.accept(ConversionState::idle);
        estimateOf(CatalogType::FileSystem);
        {
            std::lock_guard lock(gateMutex);
            gateOpen = atGate = false;
        }
        clock->moved = now;
        pressConvertTwice();
        ASSERT_TRUE(main->runUntil([this] { return isAtGate(); }, std::chrono::seconds(30)));
        main->drain();
        now += run.took;
        clock->moved = now;
        if (run.end == End::isCancelled)
            controller->cancelConversion();
        if (run.end == End::fails) {
            // The destination vanishes under the run: every write would fail, and the run ends.
            const auto exportFolder = controller->runFolder();
            ASSERT_TRUE(exportFolder);
            fs::remove_all(*exportFolder);
        }
        releaseGate();
        ASSERT_TRUE(main->runUntil([this] { return controller->runsInFlight() == 0 && !busy(); },
                                   std::chrono::seconds(60)));
        main->drain();
        const auto result = controller->catalogCreatorResult();
        ASSERT_TRUE(result);
        ASSERT_EQ(result->failure().has_value(), run.end == End::fails) << result->csvReport();
        EXPECT_EQ(estimateOf(CatalogType::FileSystem), run.folderTree);
        EXPECT_EQ(estimateOf(CatalogType::Lightroom), run.lightroom);
    }
}

TEST_F(ConversionRunTest, CancellingAGatedRunTakesBackOnlyItsOwnFolderOnce) {
    useTakeout();
    // An earlier run's output in the chosen folder stays as it is.
    fs::create_directories(chosen / "Earlier");
    testing::write(chosen / "Earlier" / conversionLogFileName, "earlier header");
    testing::write(chosen / "Earlier" / "photo.jpg", "x");
    gateOpen = false;
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil([this] { return isAtGate(); }, std::chrono::seconds(30)));
    const auto exportFolder = controller->runFolder();
    ASSERT_TRUE(exportFolder);
    ASSERT_TRUE(fs::exists(*exportFolder / conversionLogFileName));

    controller->convertCatalog();   // running: the button cancels
    controller->cancelConversion(); // a second press does nothing more
    releaseGate();
    ASSERT_TRUE(main->runUntil([this] { return controller->runsInFlight() == 0 && !busy(); },
                               std::chrono::seconds(60)));
    main->drain();

    // Back on the options of the destination's tab, the folder still chosen.
    EXPECT_EQ(model->idleState.value(), ConversionState::idle);
    EXPECT_EQ(view.bottomViews.back(), BottomViewType::BottomViewOptions);
    EXPECT_EQ(view.tabsShownAgain, 1);
    EXPECT_EQ(model->destinationURL, chosen);
    EXPECT_FALSE(fs::exists(*exportFolder)) << ::testing::PrintToString(log.lines());
    EXPECT_EQ(folder.names(chosen / "Earlier"),
              (std::vector<std::string>{conversionLogFileName, "photo.jpg"}));
    EXPECT_EQ(notifier->delivered.size(), 1u);
    EXPECT_EQ(view.cancelledShown, 1);
    EXPECT_FALSE(history->event(*model->location));
}

// A writer that fails (a full disk): its alert is shown, the run takes back what it made and ends as a
// cancellation does, on the options of the destination's tab; Next and CONVERT start the next run;
// once that one has run, nothing of the failed run is held any more (its writer, coordinator and
// reader go).
TEST_F(ConversionRunTest, AFailedRunEndsOnTheOptionsAndKeepsNothingOfItself) {
    useTakeout();
    std::weak_ptr<CatalogCreator> made;
    makeCreator = [&made](CatalogType, const ConversionOptionsProtocol&) -> std::shared_ptr<CatalogCreator> {
        // As every writer does, it takes back the folder it was given when its run fails.
        auto failing = std::make_shared<testing::DiscardingFileCreator>();
        failing->buildTasks = [](ConversionCoordinator&) {
            throw RunEndingFailure("No space left on device");
        };
        made = failing;
        return failing;
    };
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil(
        [this] {
            return controller->runsInFlight() == 0 && !busy() && !alerts->asked.empty() &&
                   model->idleState.value() == ConversionState::idle;
        },
        std::chrono::seconds(60)))
        << int(model->idleState.value());
    main->drain();
    ASSERT_EQ(alerts->asked.size(), 1u);
    EXPECT_NE(alerts->asked[0].informativeText.find("No space left on device"), std::string::npos)
        << alerts->asked[0].informativeText;
    EXPECT_EQ(model->idleState.value(), ConversionState::idle);
    EXPECT_EQ(view.bottomViews.back(), BottomViewType::BottomViewOptions);
    EXPECT_EQ(view.tabsShownAgain, 1);
    EXPECT_EQ(model->destinationURL, chosen);
    EXPECT_TRUE(folder.names(chosen).empty());
    EXPECT_FALSE(history->event(*model->location));

    makeCreator = nullptr;
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil(
        [this] {
            return controller->runsInFlight() == 0 && model->idleState.value() == ConversionState::finished;
        },
        std::chrono::seconds(60)));
    main->drain();
    EXPECT_TRUE(made.expired()) << "the failed run is still held";
}

// A run into a disk too small for its copies: the alert before it names both figures, the run never
// starts (nothing is made on the small disk), and the folder chooser opens for another folder.
// A disk too small for the takeout's copies (into a folder tree), or one that holds the copies but not
// the Lightroom catalog beside them: the run is stopped before it starts, with the figures.
TEST_F(ConversionRunTest, ARunThatDoesNotFitOnItsDiskIsStoppedBeforeItStarts) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    const struct {
        const char* what;
        CatalogType destination;
        const char* title;
    } cases[] = {
        {"the copies do not fit", CatalogType::FileSystem, "The copies do not fit on this disk"},
        {"the copies fit, not the catalog", CatalogType::Lightroom,
         "This conversion does not fit on this disk"},
    };
    useTakeout();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto set = paneStartingOptions(c.destination);
        set->copyReferencedMasterFiles.accept(ControlState::on);
        ConversionModel::shared().setConversionOptions(c.destination, set);
        model->catalogTypeDestination = c.destination;
        const CopyableFilesSize sizes = copyableFilesSize(*model->acHelper);
        model->masterCatalogFileSize = sizes.masters;
        model->videosCatalogFileSize = sizes.videos;
        model->refreshEstimatedSize();
        ASSERT_TRUE(model->estimatedCopyBytes && model->estimatedCatalogBytes);
        ASSERT_GT(*model->estimatedCopyBytes, 4 * 1024 * 1024) << "the takeout's copies";
        ASSERT_EQ(*model->estimatedCatalogBytes > 0, c.destination != CatalogType::FileSystem);
        // 4 MB, less than the copies; or a megabyte more than they take, less than the catalog's room.
        const std::int64_t megabytes =
            c.destination == CatalogType::FileSystem ? 4 : *model->estimatedCopyBytes / (1024 * 1024) + 2;
        ASSERT_LT(megabytes * 1024 * 1024, *model->estimatedCopyBytes + *model->estimatedCatalogBytes);
        ASSERT_TRUE(mountSmallDiskOnChosenFolder("size=" + std::to_string(megabytes) + "m"));
        for (const ModalResponse answer : {first, second}) {
            SCOPED_TRACE(answer == first ? "another folder" : "cancelled");
            alerts->asked.clear();
            alerts->answers = {answer};
            const int choosers = view.choosersOpened;
            pressConvertTwice();
            ASSERT_TRUE(main->runUntil(
                [this] {
                    return controller->runsInFlight() == 0 &&
                           model->idleState.value() == ConversionState::browse;
                },
                std::chrono::seconds(30)));
            main->drain();
            ASSERT_EQ(alerts->asked.size(), 1u);
            EXPECT_EQ(alerts->asked[0].messageText, c.title);
            const std::string& text = alerts->asked[0].informativeText;
            EXPECT_NE(text.find("'" + chosen.string() + "'"), std::string::npos) << text;
            const std::string copies =
                fileSizeText(static_cast<std::uint64_t>(*model->estimatedCopyBytes)) + " to copy";
            const std::string catalog =
                fileSizeText(static_cast<std::uint64_t>(*model->estimatedCatalogBytes)) +
                " for the new catalog";
            EXPECT_NE(text.find(copies), std::string::npos) << text;
            EXPECT_EQ(text.find(catalog) != std::string::npos, c.destination != CatalogType::FileSystem)
                << text;
            EXPECT_NE(text.find(" free."), std::string::npos) << text;
            EXPECT_EQ(view.choosersOpened, choosers + (answer == first ? 1 : 0));
            EXPECT_TRUE(folder.names(chosen).empty()) << "nothing was started on the small disk";
            EXPECT_TRUE(model->goBackState.value());
            EXPECT_TRUE(view.failures.empty());
            // Back on the folder page as before Convert: Convert asks again.
            model->idleState.accept(ConversionState::idle);
        }
        ::umount2(chosen.c_str(), MNT_DETACH);
    }
}

// What the disk answers in place of the chosen folder's own format, while it lives.
struct DiskFactsOverridden {
    explicit DiskFactsOverridden(DiskFacts facts) {
        setDiskFactsOverride([facts](const DiskFacts&, int) { return std::optional<DiskFacts>(facts); });
    }
    ~DiskFactsOverridden() { setDiskFactsOverride({}); }
};

// Small photos that are only sizes: every file under "/phone" is 1,166 bytes.
class SmallPhotosLookup : public FileLookup {
public:
    bool isRegularFile(const fs::path& path) const override {
        return onPhone(path) || FileLookup::isRegularFile(path);
    }
    bool isFolder(const fs::path& path) const override {
        return path == "/phone" || FileLookup::isFolder(path);
    }
    bool isPresent(const fs::path& path) const override {
        return onPhone(path) || path == "/phone" || FileLookup::isPresent(path);
    }
    std::optional<std::uintmax_t> fileSize(const fs::path& path) const override {
        return onPhone(path) ? std::optional<std::uintmax_t>(1'166) : FileLookup::fileSize(path);
    }

private:
    static bool onPhone(const fs::path& path) { return path.parent_path() == "/phone"; }
};

// A folder of the photos a run copies; the source's kind asks to go on before anything else, which is
// declined: a run that passes the check of its room stops there.
std::shared_ptr<VolumesReader> photosReader(const std::vector<std::string>& paths) {
    auto reader = std::make_shared<VolumesReader>();
    reader->type = CatalogType::iViewMedia;
    for (const auto& path : paths)
        reader->add(path, false);
    return reader;
}

// 20,000 small copies that fit by their bytes on the chosen folder's disk, as the application reckons
// them from the files it finds: a disk of 4 KB blocks (a tmpfs of 64 MB) has no room for them, nor
// does an exFAT disk of 128 KB clusters of 1 GB; the same 1 GB with 4 KB blocks has. The check reads
// the disk's format from the chosen folder itself.
TEST_F(ConversionRunTest, TheCheckBeforeARunCountsTheBlocksOfTwentyThousandSmallCopies) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    const SmallPhotosLookup lookup;
    const ScopedFileLookup installed(lookup);
    std::vector<std::string> paths;
    for (int i = 0; i < 20'000; ++i)
        paths.push_back("/phone/IMG_" + std::to_string(i) + ".JPG");
    DiskFacts exfat;
    exfat.format = DiskFormat::exfat;
    exfat.formatName = "exFAT";
    exfat.allocationBytes = 131'072;
    const struct {
        const char* what;
        const char* size;
        std::optional<DiskFacts> disk;
        // What the copies take there, as the alert says it; none: they fit.
        const char* said;
    } cases[] = {
        {"a 64 MB disk of 4 KB blocks", "64m", std::nullopt,
         "(tmpfs) has too little room for the photos and videos this conversion copies: 23.3 MB to copy, "
         "which take 81.9 MB on this disk (at least 4 KB a file)"},
        {"a 1 GB exFAT disk of 128 KB clusters", "1g", exfat,
         "(exFAT) has too little room for the photos and videos this conversion copies: 23.3 MB to copy, "
         "which take 2.62 GB on this disk (at least 128 KB a file)"},
        {"a 1 GB disk of 4 KB blocks", "1g", std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model->acHelper = photosReader(paths);
        model->sourceCatalogType = CatalogType::iViewMedia;
        model->location =
            CatalogLocation(CatalogVolume::rootVolume(), CatalogType::iViewMedia, "Phone", "/phone");
        chosen = folder.path() / "chosen";
        fs::create_directories(chosen);
        model->destinationURL = chosen;
        const CopyableFilesSize sizes = copyableFilesSize(*model->acHelper);
        model->masterCatalogFileSize = sizes.masters;
        model->videosCatalogFileSize = sizes.videos;
        model->refreshEstimatedSize();
        ASSERT_EQ(model->estimatedCopyBytes, 23'320'000);
        ASSERT_TRUE(mountSmallDiskOnChosenFolder(std::string("size=") + c.size));
        std::optional<DiskFactsOverridden> overridden;
        if (c.disk)
            overridden.emplace(*c.disk);
        alerts->asked.clear();
        alerts->answers = {second};
        pressConvertTwice();
        ASSERT_TRUE(main->runUntil(
            [this] {
                return controller->runsInFlight() == 0 && model->idleState.value() == ConversionState::browse;
            },
            std::chrono::seconds(30)));
        main->drain();
        ASSERT_EQ(alerts->asked.size(), 1u);
        if (c.said) {
            EXPECT_EQ(alerts->asked[0].messageText, "The copies do not fit on this disk");
            EXPECT_NE(alerts->asked[0].informativeText.find(c.said), std::string::npos)
                << alerts->asked[0].informativeText;
        } else {
            EXPECT_EQ(alerts->asked[0].messageText,
                      localized("Alert.Conversion.IVAppPreFlight.Warning.Title"))
                << "the check of the room passed: the next question is asked";
        }
        EXPECT_TRUE(folder.names(chosen).empty()) << "nothing was started on the disk";
        model->idleState.accept(ConversionState::idle);
        ::umount2(chosen.c_str(), MNT_DETACH);
    }
}

// A video over 4 GB (a sparse file, as big as it says and taking nothing) is refused before a run into
// a FAT32 disk, with the text naming the disk's format and the file; nothing is made there.
TEST_F(ConversionRunTest, AFileOverFourGigabytesIsRefusedBeforeARunOntoFat32) {
    const fs::path video = folder.path() / "camera" / "CLIP0001.MOV";
    fs::create_directories(video.parent_path());
    { std::ofstream made(video); }
    fs::resize_file(video, (std::uintmax_t{1} << 32) + 1);
    model->acHelper = photosReader({video.string()});
    model->sourceCatalogType = CatalogType::iViewMedia;
    model->location =
        CatalogLocation(CatalogVolume::rootVolume(), CatalogType::iViewMedia, "Camera", video.parent_path());
    chosen = folder.path() / "chosen";
    fs::create_directories(chosen);
    model->destinationURL = chosen;
    const CopyableFilesSize sizes = copyableFilesSize(*model->acHelper);
    model->masterCatalogFileSize = sizes.masters;
    model->videosCatalogFileSize = sizes.videos;
    model->refreshEstimatedSize();
    DiskFacts fat32;
    fat32.format = DiskFormat::fat;
    fat32.formatName = "FAT32";
    fat32.allocationBytes = 32'768;
    fat32.largestFileBytes = (std::uint64_t{1} << 32) - 1;
    const DiskFactsOverridden overridden(fat32);
    alerts->answers = {second};
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil(
        [this] {
            return controller->runsInFlight() == 0 && model->idleState.value() == ConversionState::browse;
        },
        std::chrono::seconds(30)));
    main->drain();
    ASSERT_EQ(alerts->asked.size(), 1u);
    EXPECT_EQ(alerts->asked[0].messageText, "A file is too large for this disk");
    EXPECT_EQ(alerts->asked[0].informativeText, "The disk of '" + chosen.string() +
                                                    "' (FAT32) cannot hold files of 4 GiB or more: "
                                                    "'CLIP0001.MOV' is 4.29 GB. Choose a folder on a disk "
                                                    "formatted as exFAT, NTFS or ext4.");
    EXPECT_TRUE(folder.names(chosen).empty());
}

// A run is over once its finish wrote everything to the disk: while the disk takes its time (the
// finish held before its flush) the run still runs, nothing says it completed, nothing records it, and
// going back waits; then the log's Ended line is the time the finish ended, the history and the
// notification come, and the page's timing is taken again.
TEST_F(ConversionRunTest, TheRunEndsOnceItsFinishWroteEverythingToTheDisk) {
    useTakeout();
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool released = false;
    DestinationClaim::setStepHook([&](std::string_view step) {
        if (step != "sync")
            return;
        std::unique_lock lock(mutex);
        held = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
    });
    const auto release = [&] {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    };
    struct Unhooked {
        std::function<void()> release;
        ~Unhooked() {
            release();
            DestinationClaim::setStepHook({});
        }
    } unhooked{release};
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil(
        [&] {
            std::lock_guard lock(mutex);
            return held;
        },
        std::chrono::seconds(60)));
    main->drain();
    EXPECT_EQ(model->idleState.value(), ConversionState::running);
    EXPECT_FALSE(model->goBackState.value());
    EXPECT_EQ(view.finishedShown, 0);
    EXPECT_EQ(view.results, 0);
    EXPECT_FALSE(history->event(*model->location));
    EXPECT_TRUE(notifier->delivered.empty());
    const auto exportFolder = controller->runFolder();
    ASSERT_TRUE(exportFolder);
    EXPECT_EQ(testing::contents(*exportFolder / conversionLogFileName).find("\nEnded: "), std::string::npos);
    EXPECT_FALSE(fs::exists(*exportFolder / "conversion.log.csv"));

    clock->moved = 90;
    release();
    ASSERT_TRUE(main->runUntil(
        [this] {
            return model->idleState.value() == ConversionState::finished && controller->runsInFlight() == 0;
        },
        std::chrono::seconds(60)));
    main->drain();
    EXPECT_EQ(view.finishedShown, 1);
    EXPECT_TRUE(model->goBackState.value());
    EXPECT_TRUE(history->event(*model->location));
    EXPECT_EQ(notifier->delivered.size(), 1u);
    const std::string log = testing::contents(*exportFolder / conversionLogFileName);
    EXPECT_NE(log.find("\nEnded: " + logDateText(Date::since1970(1700000090)) + "\n"), std::string::npos)
        << log;
    // The finished page's timing was taken again at the finish's end (its own clock is the machine's).
    const auto result = controller->catalogCreatorResult();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->summaryLines(CatalogCreatorIssueCategory::timing, true).size(), 3u);
}

// The estimate before a run counts its finish at the speed an earlier finish measured of the chosen
// folder's disk, and so does the projection while it runs: 20 MB onto a disk that took 2 MB a second
// add 10 seconds to both.
TEST_F(ConversionRunTest, TheEstimateCountsTheFinishAtItsDisksMeasuredSpeed) {
    useTakeout();
    model->masterCatalogFileSize = CatalogFileSize{0, 20'000'000, false};
    model->videosCatalogFileSize = CatalogFileSize{};
    model->versionsCount = 6'000;
    model->refreshEstimatedSize();
    ASSERT_EQ(view.estimates.back()->durationText, "3s") << "a disk no finish has measured";
    const std::string disk = model->diskKeyOf(chosen);
    ASSERT_FALSE(disk.empty());
    model->recordFlush(disk, 100'000'000, 50);
    model->refreshEstimatedSize();
    EXPECT_EQ(view.estimates.back()->durationText, "13s");

    gateOpen = false;
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil([this] { return isAtGate(); }, std::chrono::seconds(30)));
    main->drain();
    clock->moved = 1;
    controller->updatePace(0);
    clock->moved = 2;
    controller->updatePace(0.1);
    ASSERT_FALSE(view.projections.empty());
    EXPECT_EQ(view.projections.back(), "21s")
        << "2 seconds so far, 9 for the rest of the writing, 10 for the finish";
    releaseGate();
    ASSERT_TRUE(main->runUntil([this] { return controller->runsInFlight() == 0 && !busy(); },
                               std::chrono::seconds(60)));
}

// A run that meets a full disk says so in the photographer's words, with the figures of its start and
// the photo whose copy did not fit, in its alert and on the page behind it.
TEST_F(ConversionRunTest, AFullDiskIsToldWithTheCopyUnderWayAndTheFigures) {
    useTakeout();
    model->masterCatalogFileSize = CatalogFileSize{15'900'000, 0, false};
    model->videosCatalogFileSize = CatalogFileSize{};
    options->copyReferencedMasterFiles.accept(ControlState::on);
    model->refreshEstimatedSize();
    makeCreator = [](CatalogType, const ConversionOptionsProtocol&) -> std::shared_ptr<CatalogCreator> {
        auto full = std::make_shared<testing::DiscardingFileCreator>();
        full->buildTasks = [](ConversionCoordinator&) {
            throw RunEndingFailure(
                "FileSystem error [Failed to copy a file] for '/Volumes/Card/DCIM/C0042.dng': "
                "No space left on device",
                true, TaskSubject{TaskSubject::Kind::fileCopy, "DSC03584.dng"});
        };
        return full;
    };
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil(
        [this] {
            return controller->runsInFlight() == 0 && !busy() && !alerts->asked.empty() &&
                   model->idleState.value() == ConversionState::idle;
        },
        std::chrono::seconds(60)));
    main->drain();
    ASSERT_EQ(alerts->asked.size(), 1u);
    // The disk is named with its format, whatever this machine's temporary folder lies on.
    // The run's own files (its folder, marker, lists, report and log) are counted beside the copies.
    const std::regex words(
        "The disk of '" + chosen.string() +
        "' \\([^)]+\\) is full: 15\\.9 MB to copy, [0-9.]+ KB for 16 files written beside them, [0-9.]+ "
        "(bytes|KB|MB|GB|TB|PB) free\\. It filled while "
        "'DSC03584\\.dng' was being copied\\.( The run needs [0-9.]+ (bytes|KB|MB|GB|TB|PB) more room "
        "there\\.)? Its report is in '([^']+)'\\.");
    std::smatch told;
    ASSERT_TRUE(std::regex_match(alerts->asked[0].informativeText, told, words))
        << alerts->asked[0].informativeText;
    EXPECT_EQ(alerts->asked[0].informativeText.find("FileSystem error"), std::string::npos);
    ASSERT_EQ(view.failures.size(), 1u) << "the page behind the alert shows the failure";
    EXPECT_EQ(view.failures[0], "The conversion failed: " + alerts->asked[0].informativeText);
    EXPECT_TRUE(folder.names(chosen).empty());
    // The report went with the run's folder: the one it names is in the application's folder, with
    // the log, and the page offers it.
    const fs::path report = told[told.size() - 1].str();
    EXPECT_EQ(report.parent_path().parent_path(), folder.path() / "reports");
    EXPECT_EQ(report.filename(), CatalogCreatorResult::reportFileName);
    // Its first row after the header is the failure, in the words the photographer was told.
    const std::string reportText = testing::contents(report);
    const std::size_t firstRow = reportText.find('\n') + 1;
    EXPECT_NE(reportText.substr(firstRow, reportText.find('\n', firstRow) - firstRow)
                  .find("is full: 15.9 MB to copy"),
              std::string::npos)
        << reportText;
    EXPECT_NE(testing::contents(report.parent_path() / conversionLogFileName).find("\nEnded: "),
              std::string::npos);
    EXPECT_EQ(controller->buildLogs(), report);
    ASSERT_FALSE(view.reportAvailable.empty());
    EXPECT_TRUE(view.reportAvailable.back());
}

// A run whose export folder cannot be marked finished (its disk turns read-only as the run lets go of
// its marker) has failed: the finished page says so, its source is not marked converted, and what it
// wrote stays refused as unfinished rather than read as a finished catalog.
// A run's log on a disk a photographer carries, mounted on the chosen folder as this system mounts it:
// written whole, from its first line to its Ended line, and so it reads once the disk was taken out and
// put back (a FUSE process holds what it was given until then).
class ConversionRunOnCarriedDiskTest : public ConversionRunTest {
protected:
    void expectLogWholeOn(testing::CarriedFormat format) {
        useTakeout();
        testing::CarriedDisk disk;
        std::string why;
        if (!disk.make(format, folder.path() / "disk.img", chosen, "64M", &why))
            GTEST_SKIP() << why;
        smallDisks.push_back(chosen);
        pressConvertTwice();
        ASSERT_TRUE(main->runUntil(
            [this] {
                return model->idleState.value() == ConversionState::finished &&
                       controller->runsInFlight() == 0;
            },
            std::chrono::seconds(60)))
            << ::testing::PrintToString(alerts->titles());
        main->drain();
        EXPECT_EQ(view.failures, std::vector<std::string>{});
        const auto exportFolder = controller->runFolder();
        ASSERT_TRUE(exportFolder);
        const fs::path logFile = *exportFolder / conversionLogFileName;
        const std::string log = testing::contents(logFile);
        EXPECT_EQ(log.rfind("Linux ", 0), 0u) << log;
        EXPECT_NE(log.find("\nStarted: "), std::string::npos) << log;
        EXPECT_NE(log.find("\nEnded: "), std::string::npos) << log;
        EXPECT_EQ(log.back(), '\n');
        EXPECT_FALSE(unfinished_output::unfinishedPlaceOf(logFile));
        disk.unmount();
        ASSERT_TRUE(disk.mount());
        EXPECT_EQ(testing::contents(logFile), log) << "the log after the disk was put back";
        disk.unmount();
    }
};

// Into a catalog on FAT32 through FUSE, the run is stopped before it starts with the disk named, and
// nothing is written there.
TEST_F(ConversionRunOnCarriedDiskTest, ACatalogIsRefusedOnFAT32BeforeAnythingIsWritten) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    useTakeout();
    testing::CarriedDisk disk;
    std::string why;
    if (!disk.make(testing::CarriedFormat::fat32, folder.path() / "disk.img", chosen, "64M", &why))
        GTEST_SKIP() << why;
    smallDisks.push_back(chosen);
    ConversionModel::shared().setConversionOptions(CatalogType::Lightroom,
                                                   paneStartingOptions(CatalogType::Lightroom));
    model->catalogTypeDestination = CatalogType::Lightroom;
    alerts->answers = {second};
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil(
        [this] {
            return controller->runsInFlight() == 0 && model->idleState.value() == ConversionState::browse;
        },
        std::chrono::seconds(30)));
    main->drain();
    ASSERT_EQ(alerts->asked.size(), 1u) << ::testing::PrintToString(alerts->titles());
    EXPECT_EQ(alerts->asked[0].messageText, "This disk cannot hold the catalog");
    EXPECT_EQ(alerts->asked[0].informativeText.rfind(
                  "The disk of '" + chosen.string() + "' (FAT32) cannot keep a ", 0),
              0u)
        << alerts->asked[0].informativeText;
    EXPECT_TRUE(folder.names(chosen).empty());
    disk.unmount();
}

// A takeout holding a video over 4 GB (a sparse file), into a folder tree on FAT32: the run is stopped
// before it starts with the disk and the file named, and nothing is written there.
TEST_F(ConversionRunOnCarriedDiskTest, AFileOver4GBIsRefusedBeforeAFAT32Run) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    const fs::path takeout = rebuild2022Takeout(folder.path() / "source");
    fs::path video;
    for (const auto& entry : fs::recursive_directory_iterator(takeout)) {
        const std::string extension = entry.path().extension().string();
        if (entry.is_regular_file() && extension == ".mov") {
            video = entry.path();
            break;
        }
    }
    ASSERT_FALSE(video.empty()) << "the takeout's video";
    fs::resize_file(video, (std::uint64_t{1} << 32) + 1);
    useTakeoutAt(takeout);
    testing::CarriedDisk disk;
    std::string why;
    if (!disk.make(testing::CarriedFormat::fat32, folder.path() / "disk.img", chosen, "64M", &why))
        GTEST_SKIP() << why;
    smallDisks.push_back(chosen);
    // The sizes as the screen takes them from the source before the run.
    const CopyableFilesSize sizes = copyableFilesSize(*model->acHelper);
    model->masterCatalogFileSize = sizes.masters;
    model->videosCatalogFileSize = sizes.videos;
    model->refreshEstimatedSize();
    alerts->answers = {second};
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil(
        [this] {
            return controller->runsInFlight() == 0 && model->idleState.value() == ConversionState::browse;
        },
        std::chrono::seconds(30)))
        << ::testing::PrintToString(alerts->titles());
    main->drain();
    ASSERT_EQ(alerts->asked.size(), 1u) << ::testing::PrintToString(alerts->titles());
    EXPECT_EQ(alerts->asked[0].messageText, "A file is too large for this disk");
    EXPECT_EQ(alerts->asked[0].informativeText.rfind("The disk of '" + chosen.string() +
                                                         "' (FAT32) cannot hold files of 4 GiB or more: '" +
                                                         video.filename().string() + "' is 4.29 GB.",
                                                     0),
              0u)
        << alerts->asked[0].informativeText;
    EXPECT_TRUE(folder.names(chosen).empty());
    disk.unmount();
}

TEST_F(ConversionRunOnCarriedDiskTest, ARunsLogIsWrittenWholeOnExFAT) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    expectLogWholeOn(testing::CarriedFormat::exfat);
}

TEST_F(ConversionRunOnCarriedDiskTest, ARunsLogIsWrittenWholeOnNTFS) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    expectLogWholeOn(testing::CarriedFormat::ntfsWindowsNames);
}

TEST_F(ConversionRunOnCarriedDiskTest, ARunsLogIsWrittenWholeOnFAT32) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    expectLogWholeOn(testing::CarriedFormat::fat32);
}

// A carried disk that another program fills once the run has begun to write there: the run fails
// saying the disk is full, what filled it and how much more room the run needs; its report, which the
// disk cannot hold (it went with the run's folder), is in the application's folder, named in the words
// and offered on the page; the photographer's file that filled the disk is as it was.
class FullCarriedDiskRunTest : public ConversionRunTest {
protected:
    void TearDown() override {
        RunDestination::setFileMadeHook({});
        DestinationClaim::setStepHook({});
        ConversionRunTest::TearDown();
    }
    // `counted`: the screen counted the copies' bytes before the run (a disk whose driver answers no
    // room at all, as fusefat does, has its run start uncounted).
    void expectFullDiskToldWithItsReport(testing::CarriedFormat format, bool counted, const char* size) {
        useTakeout();
        options->copyReferencedMasterFiles.accept(ControlState::on);
        if (counted) {
            // The copies' bytes as the screen counts them of the source it loaded: its files.
            std::uint64_t sourceBytes = 0;
            for (const auto& entry : fs::recursive_directory_iterator(takeout))
                if (entry.is_regular_file())
                    sourceBytes += entry.file_size();
            model->masterCatalogFileSize = CatalogFileSize{sourceBytes, 0, false};
            model->videosCatalogFileSize = CatalogFileSize{};
            model->refreshEstimatedSize();
        }
        testing::CarriedDisk disk;
        std::string why;
        if (!disk.make(format, folder.path() / "disk.img", chosen, size, &why))
            GTEST_SKIP() << why;
        smallDisks.push_back(chosen);
        const fs::path filler = chosen / "video export.bin";
        testing::DiskFiller fill(filler);
        RunDestination::setFileMadeHook([&](const fs::path&) { fill(); });
        pressConvertTwice();
        ASSERT_TRUE(main->runUntil(
            [this] {
                return controller->runsInFlight() == 0 && !busy() && !view.failures.empty() &&
                       model->idleState.value() != ConversionState::running;
            },
            std::chrono::seconds(60)))
            << (alerts->asked.empty() ? std::string() : alerts->asked.back().informativeText);
        main->drain();
        RunDestination::setFileMadeHook({});
        ASSERT_TRUE(fill.filled());
        ASSERT_EQ(view.failures.size(), 1u);
        EXPECT_EQ(view.finishedShown, 0) << view.finishedMessage;
        const std::string told = view.failures[0];
        // What the disk lacks is told where the run's room was counted.
        const std::regex words(
            "The conversion failed: The disk of '" + chosen.string() +
            "' \\([^)]+\\) is full(: .*)?\\. It filled while '[^']+' was being copied\\. " +
            (counted ? "The run needs [0-9.]+ (KB|MB) more room there\\. " : "") +
            "Its report is in '([^']+)'\\.");
        std::smatch match;
        ASSERT_TRUE(std::regex_match(told, match, words)) << told;
        const fs::path report = match[match.size() - 1].str();
        EXPECT_EQ(report.parent_path().parent_path(), folder.path() / "reports");
        const std::string rows = testing::contents(report);
        EXPECT_NE(rows.find("is full"), std::string::npos) << rows;
        EXPECT_NE(rows.find("\nMaster,"), std::string::npos) << "a row for each photo of the source";
        EXPECT_EQ(controller->buildLogs(), report);
        // Nothing of the run's stays on the disk; the file that filled it does.
        EXPECT_EQ(folder.names(chosen), std::vector<std::string>{filler.filename().string()});
        disk.unmount();
    }
};

TEST_F(FullCarriedDiskRunTest, OnExFAT) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    expectFullDiskToldWithItsReport(testing::CarriedFormat::exfat, true, "128M");
}

TEST_F(FullCarriedDiskRunTest, OnFAT32) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    expectFullDiskToldWithItsReport(testing::CarriedFormat::fat32, false, "33M");
}

// A disk that fills as the run's finish flushes what it wrote (another program's file): everything of
// the run is there and the run completes, but its report and log did not fit beside it: they are in
// the application's folder, and the photographer is told where, how much they needed and why.
TEST_F(FullCarriedDiskRunTest, AReportTheDiskCannotTakeIsKeptElsewhereAndSaid) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    useTakeout();
    ASSERT_TRUE(mountSmallDiskOnChosenFolder("size=128m"));
    const fs::path filler = chosen / "video export.bin";
    std::atomic<bool> filled{false};
    DestinationClaim::setStepHook([&](std::string_view step) {
        if (step == "sync" && !filled.exchange(true)) {
            EXPECT_TRUE(testing::fillDiskWith(filler));
        }
    });
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil(
        [this] {
            return model->idleState.value() == ConversionState::finished && controller->runsInFlight() == 0;
        },
        std::chrono::seconds(60)))
        << ::testing::PrintToString(alerts->titles());
    main->drain();
    DestinationClaim::setStepHook({});
    ASSERT_TRUE(filled);
    EXPECT_EQ(view.failures, std::vector<std::string>{});
    ASSERT_EQ(alerts->asked.size(), 1u) << ::testing::PrintToString(alerts->titles());
    EXPECT_EQ(alerts->asked[0].messageText, "The report could not be written beside the conversion");
    const auto runFolder = controller->runFolder();
    ASSERT_TRUE(runFolder);
    const std::regex words("What the conversion wrote is whole, but '" + runFolder->string() +
                           "' could not take its report and log \\([0-9.]+ (bytes|KB)\\): No space left on "
                           "device\\. Its report is in '([^']+)'\\.");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(alerts->asked[0].informativeText, match, words))
        << alerts->asked[0].informativeText;
    const fs::path report = match[match.size() - 1].str();
    EXPECT_NE(testing::contents(report).find("\nMaster,"), std::string::npos);
    EXPECT_NE(testing::contents(report.parent_path() / conversionLogFileName).find("\nEnded: "),
              std::string::npos);
    EXPECT_EQ(controller->buildLogs(), report);
    ASSERT_FALSE(view.reportAvailable.empty());
    EXPECT_TRUE(view.reportAvailable.back());
    EXPECT_TRUE(fs::is_regular_file(filler));
}

// A disk made at a given block or cluster size in an image file and mounted on a folder (inside the
// test's own mount namespace) as this system mounts it: exFAT through exfat-fuse on a loop device,
// NTFS through ntfs-3g, FAT32 through fusefat (which answers 1 KB a block to statfs whatever its
// clusters), ext4 on a loop device.
class DiskAtItsCluster {
public:
    struct Kind {
        const char* name;
        const char* maker; // formats the image named at its end
        std::uint64_t cluster;
    };
    // False, and why, when the image cannot be made or mounted here.
    bool make(const Kind& kind, const fs::path& image, const fs::path& at, std::uint64_t bytes,
              std::string* why) {
        _at = at;
        if (std::system(fmt::format("rm -f '{0}' && truncate -s {1} '{0}' && {2} '{0}' >/dev/null 2>&1",
                                    image.string(), bytes, kind.maker)
                            .c_str()) != 0) {
            *why = fmt::format("no {} image here", kind.name);
            return false;
        }
        std::string device = image.string();
        const std::string name = kind.name;
        if (name == "exFAT" || name == "ext4") {
            _loop = testing::attachedLoopDevice(image);
            if (_loop.empty()) {
                *why = "no loop device here";
                return false;
            }
            device = _loop;
        }
        const std::string command =
            name == "exFAT" ? fmt::format("mount.exfat-fuse '{}' '{}'", device, at.string())
            // On one thread, as `CarriedDisk` mounts it (fusefat's threads share one device offset).
            : name == "FAT32" ? fmt::format("fusefat -s -o rw+ '{}' '{}'", device, at.string())
            : name == "NTFS"  ? fmt::format("ntfs-3g '{}' '{}'", device, at.string())
                              : fmt::format("mount '{}' '{}'", device, at.string());
        _mounted = std::system((command + " >/dev/null 2>&1").c_str()) == 0;
        if (!_mounted)
            *why = fmt::format("no {} disk here", kind.name);
        return _mounted;
    }
    void unmount() {
        if (_mounted && ::umount2(_at.c_str(), 0) != 0)
            ::umount2(_at.c_str(), MNT_DETACH);
        _mounted = false;
        testing::detachLoopDevice(_loop);
    }
    ~DiskAtItsCluster() { unmount(); }

private:
    fs::path _at;
    std::string _loop;
    bool _mounted = false;
};

const DiskAtItsCluster::Kind disksAtTheirClusters[] = {
    {"exFAT", "mkfs.exfat -c 128K", 131'072},
    {"NTFS", "mkntfs -F -Q -q -c 4096", 4'096},
    {"ext4", "mkfs.ext4 -q -F -b 4096 -m 0", 4'096},
    {"FAT32", "mkfs.vfat -F 32 -s 64", 32'768},
};

class FreeSpaceTableTest : public ConversionRunTest {
protected:
    static constexpr int photos = 3'000;
    static constexpr std::uint64_t photoBytes = 1'466;

    // The writer's options with its sidecars on where it writes them.
    void chooseWriter(CatalogType destination) {
        model->catalogTypeDestination = destination;
        if (destination == CatalogType::FileSystem) {
            options->exportSideCarXMP.accept(ControlState::on);
            return;
        }
        auto set = paneStartingOptions(destination);
        set->exportSideCarXMP.accept(destination == CatalogType::Lightroom ? ControlState::on
                                                                           : ControlState::off);
        ConversionModel::shared().setConversionOptions(destination, set);
    }
    // The photos as a Lightroom catalog; into Lightroom, which converts no Lightroom catalog into
    // another, the same photos read as a folder of photos.
    void useSourceFor(const testing::PhotoCatalog& source, CatalogType destination) {
        if (destination == CatalogType::Lightroom)
            useCatalogAt(source.pictures, CatalogType::FileSystem, "Pictures");
        else
            useCatalogAt(source.catalog, CatalogType::Lightroom, "Source");
    }
    // The sizes and the versions as the screen takes them from the source before the run.
    void estimate(std::int64_t versions) {
        model->versionsCount = versions;
        const CopyableFilesSize sizes = copyableFilesSize(*model->acHelper);
        model->masterCatalogFileSize = sizes.masters;
        model->videosCatalogFileSize = sizes.videos;
        model->refreshEstimatedSize();
        ASSERT_TRUE(model->estimatedCopyFiles && model->estimatedBesideFiles);
    }
};

// 3,000 small photos with what their writer writes beside each (a folder tree's and Lightroom's XMP
// sidecars, Photos' derivatives and library files) onto the disks photographers carry, each at its own
// cluster (read from the disk itself where statfs says otherwise, as fusefat does): a disk on which the
// copies alone would fit but not what the run writes beside them refuses the run before it starts, with
// the figures of both as the disk takes them; a disk that holds it all lets the run complete.
TEST_F(FreeSpaceTableTest, TheRoomOfEverythingARunWritesIsCountedAtTheDisksCluster) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    fs::create_directories(folder.path() / "source");
    const auto source = testing::makePhotoCatalog(folder.path() / "source", photos, photoBytes);
    for (const auto& kind : disksAtTheirClusters) {
        for (const CatalogType destination :
             {CatalogType::FileSystem, CatalogType::Lightroom, CatalogType::NewApplePhotos}) {
            SCOPED_TRACE(fmt::format("{} onto {}", catalog_type::description(destination), kind.name));
            useSourceFor(source, destination);
            chooseWriter(destination);
            estimate(photos);
            const std::uint64_t copies =
                static_cast<std::uint64_t>(photos) *
                std::max(kind.cluster, (photoBytes + kind.cluster - 1) / kind.cluster * kind.cluster);
            const std::uint64_t catalog = static_cast<std::uint64_t>(std::max<std::int64_t>(
                model->estimatedCatalogBytes.value_or(0) + model->estimatedJournalBytes.value_or(0), 0));
            const std::uint64_t beside = model->estimatedBesideFiles->roomOn(kind.cluster);
            const std::uint64_t records = std::string(kind.name) == "NTFS" ? 1'024u : 0u;
            const std::uint64_t oldCount = copies + catalog;
            const std::uint64_t whole = oldCount + beside + model->estimatedBesideFiles->count() * records +
                                        static_cast<std::uint64_t>(photos) * records;
            // What the check counted before it counted the files beside the copies fits; the whole
            // does not: the disk's free room halfway, its image made once more at the size that
            // leaves that much free once the disk's own structures took theirs.
            DiskAtItsCluster disk;
            std::string why;
            const std::int64_t wanted = static_cast<std::int64_t>((oldCount + whole) / 2);
            std::int64_t image = wanted + (8 << 20);
            std::optional<std::int64_t> free;
            for (int attempt = 0; attempt < 3; ++attempt) {
                if (!disk.make(kind, folder.path() / "disk.img", chosen, static_cast<std::uint64_t>(image),
                               &why))
                    GTEST_SKIP() << why;
                free = volumeAvailableCapacity(chosen.string());
                ASSERT_TRUE(free);
                if (static_cast<std::uint64_t>(*free) >= oldCount &&
                    static_cast<std::uint64_t>(*free) < whole)
                    break;
                disk.unmount();
                image += wanted - *free;
            }
            if (!(oldCount <= static_cast<std::uint64_t>(*free) &&
                  static_cast<std::uint64_t>(*free) < whole)) {
                ADD_FAILURE() << "the disk is not set between the copies and the whole: " << *free
                              << " free, " << oldCount << " and " << whole;
                disk.unmount();
                continue;
            }
            alerts->asked.clear();
            alerts->answers = {second};
            model->idleState.accept(ConversionState::idle);
            pressConvertTwice();
            ASSERT_TRUE(main->runUntil(
                [this] {
                    return controller->runsInFlight() == 0 &&
                           model->idleState.value() == ConversionState::browse;
                },
                std::chrono::seconds(60)))
                << ::testing::PrintToString(alerts->titles());
            main->drain();
            ASSERT_EQ(alerts->asked.size(), 1u) << ::testing::PrintToString(alerts->titles());
            // FAT32 through FUSE keeps no catalog whole: that refusal comes first.
            if (std::string(kind.name) == "FAT32" && destination != CatalogType::FileSystem) {
                EXPECT_EQ(alerts->asked[0].messageText, "This disk cannot hold the catalog");
                disk.unmount();
                continue;
            }
            const std::string copiesText = fmt::format(
                "{} to copy, which take {} on this disk (at least {} KB a file), ",
                fileSizeText(static_cast<std::uint64_t>(photos) * photoBytes),
                fileSizeText(copies + static_cast<std::uint64_t>(photos) * records), kind.cluster / 1024);
            EXPECT_NE(alerts->asked[0].informativeText.find("' (" + std::string(kind.name) +
                                                            ") has too little room"),
                      std::string::npos)
                << alerts->asked[0].informativeText;
            EXPECT_NE(alerts->asked[0].informativeText.find(copiesText), std::string::npos)
                << alerts->asked[0].informativeText;
            EXPECT_NE(alerts->asked[0].informativeText.find(
                          fmt::format("{} for {} files written beside them",
                                      fileSizeText(beside + model->estimatedBesideFiles->count() * records),
                                      model->estimatedBesideFiles->count())),
                      std::string::npos)
                << alerts->asked[0].informativeText;
            EXPECT_NE(alerts->asked[0].informativeText.find(fileSizeText(static_cast<std::uint64_t>(*free)) +
                                                            " free"),
                      std::string::npos)
                << alerts->asked[0].informativeText;
            // Nothing written there (ext4 has its own lost+found).
            for (const auto& name : folder.names(chosen))
                EXPECT_EQ(name, "lost+found");
            disk.unmount();
        }
    }
}

// The estimate counts the previews a run brings of a source that keeps them: into a folder tree with every
// version's preview asked for, 3,000 pictures more, each a whole block (375 MB more of an exFAT disk); with
// the pane's default (none), not one.
TEST_F(FreeSpaceTableTest, EveryVersionsPreviewBroughtIsCountedAWholeBlock) {
    fs::create_directories(folder.path() / "source");
    const auto source = testing::makePhotoCatalog(folder.path() / "source", photos, photoBytes);
    useCatalogAt(source.catalog, CatalogType::Lightroom, "Source");
    chooseWriter(CatalogType::FileSystem);
    estimate(photos);
    const FileRoomTally without = *model->estimatedBesideFiles;
    options->previewImportType.accept(PreviewImportType::Always);
    estimate(photos);
    const FileRoomTally with = *model->estimatedBesideFiles;
    EXPECT_EQ(with.count() - without.count(), static_cast<std::uint64_t>(photos));
    EXPECT_EQ(with.roomOn(131'072) - without.roomOn(131'072), static_cast<std::uint64_t>(photos) * 131'072);
}

// The same onto disks that hold it all, fewer photos (the figure per file is the same): the run
// completes, and what it took of the disk is what the check counted, not more, and not far less.
class RoomThatFitsTest : public FreeSpaceTableTest {
protected:
    void expectCompletesInTheRoomCounted(const DiskAtItsCluster::Kind& kind, CatalogType destination,
                                         int fewer = 300) {
        fs::create_directories(folder.path() / "source");
        const auto source = testing::makePhotoCatalog(folder.path() / "source", fewer, photoBytes);
        useSourceFor(source, destination);
        chooseWriter(destination);
        estimate(fewer);
        DiskFacts facts;
        facts.formatName = kind.name;
        facts.format = std::string(kind.name) == "NTFS" ? DiskFormat::ntfs : DiskFormat::other;
        facts.allocationBytes = kind.cluster;
        const DestinationRoom room = destinationRoomOf(
            model->estimatedCopyBytes, model->estimatedCopyFiles, facts, model->estimatedCatalogBytes,
            model->estimatedJournalBytes, model->estimatedBesideFiles);
        const auto counted = static_cast<std::uint64_t>(room.total());
        DiskAtItsCluster disk;
        std::string why;
        if (!disk.make(kind, folder.path() / "disk.img", chosen, counted + counted / 5 + (24u << 20), &why))
            GTEST_SKIP() << why;
        const auto freeBefore = volumeAvailableCapacity(chosen.string());
        ASSERT_TRUE(freeBefore);
        pressConvertTwice();
        ASSERT_TRUE(main->runUntil(
            [this] {
                return controller->runsInFlight() == 0 &&
                       model->idleState.value() != ConversionState::running;
            },
            std::chrono::seconds(120)))
            << ::testing::PrintToString(alerts->titles()) << ::testing::PrintToString(view.failures);
        main->drain();
        EXPECT_EQ(model->idleState.value(), ConversionState::finished)
            << ::testing::PrintToString(alerts->titles())
            << (alerts->asked.empty() ? std::string() : ": " + alerts->asked.back().informativeText);
        EXPECT_EQ(view.failures, std::vector<std::string>{});
        // The sidecars counted were written, one beside each copy.
        if (destination == CatalogType::FileSystem || destination == CatalogType::Lightroom) {
            int sidecars = 0;
            for (const auto& entry : fs::recursive_directory_iterator(chosen))
                sidecars += entry.path().extension() == ".xmp" ? 1 : 0;
            EXPECT_EQ(sidecars, fewer);
        }
        const auto freeAfter = volumeAvailableCapacity(chosen.string());
        ASSERT_TRUE(freeAfter);
        const auto took = static_cast<std::uint64_t>(*freeBefore - *freeAfter);
        EXPECT_LE(took, counted) << "counted " << roomFigures(room);
        // What the files take is the most of it (the catalog's figure holds a margin of its own).
        EXPECT_GE(took,
                  static_cast<std::uint64_t>(room.copyRoom.value_or(0) + room.besideRoom.value_or(0)) / 2)
            << "counted " << roomFigures(room);
        std::cout << kind.name << ", " << catalog_type::description(destination) << ": took " << took
                  << " of the disk, counted " << counted << " (" << roomFigures(room) << ")\n";
        disk.unmount();
    }
};

TEST_F(RoomThatFitsTest, AFolderTreeOnExFAT) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    expectCompletesInTheRoomCounted(disksAtTheirClusters[0], CatalogType::FileSystem);
}

TEST_F(RoomThatFitsTest, AFolderTreeOnNTFS) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    expectCompletesInTheRoomCounted(disksAtTheirClusters[1], CatalogType::FileSystem);
}

TEST_F(RoomThatFitsTest, AFolderTreeOnExt4) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    expectCompletesInTheRoomCounted(disksAtTheirClusters[2], CatalogType::FileSystem);
}

TEST_F(RoomThatFitsTest, AFolderTreeOnFAT32) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    // Fewer still: every file is a slow round trip through fusefat.
    expectCompletesInTheRoomCounted(disksAtTheirClusters[3], CatalogType::FileSystem, 60);
}

TEST_F(RoomThatFitsTest, APhotosLibraryOnExFAT) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    expectCompletesInTheRoomCounted(disksAtTheirClusters[0], CatalogType::NewApplePhotos);
}

TEST_F(RoomThatFitsTest, APhotosLibraryOnExt4) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    expectCompletesInTheRoomCounted(disksAtTheirClusters[2], CatalogType::NewApplePhotos);
}

TEST_F(RoomThatFitsTest, ALightroomCatalogWithSidecarsOnExFAT) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    expectCompletesInTheRoomCounted(disksAtTheirClusters[0], CatalogType::Lightroom);
}

TEST_F(RoomThatFitsTest, ALightroomCatalogWithSidecarsOnNTFS) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    expectCompletesInTheRoomCounted(disksAtTheirClusters[1], CatalogType::Lightroom);
}

TEST_F(RoomThatFitsTest, ALightroomCatalogWithSidecarsOnExt4) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    expectCompletesInTheRoomCounted(disksAtTheirClusters[2], CatalogType::Lightroom);
}

// The previews a run brings as pictures of their own, beside what else it writes: one a version when
// every version's preview is asked for and the source keeps previews, each at least a whole block of the
// disk (3,000 of them take 375 MB more of an exFAT disk at 128 KB a cluster); none when the previews are
// not asked for, when only those of versions whose edits do not carry over are (the run's conversion
// tells which), when the source keeps none, or into Photos, which brings none. A Lightroom catalog's
// previews folder is written empty: it adds no file of its own.
TEST(RoomCountedTest, EveryVersionsPreviewBroughtAsAPictureTakesAWholeBlock) {
    constexpr std::int64_t versions = 3'000;
    FileRoomTally copies;
    for (std::int64_t n = 0; n < versions; ++n)
        copies.add(1'466, "/Pictures/IMG_" + std::to_string(n) + ".jpg");
    struct Row {
        CatalogType destination;
        PreviewImportType previews;
        bool sourceKeepsPreviews;
        std::uint64_t more;
    };
    const Row rows[] = {
        {CatalogType::Lightroom, PreviewImportType::Always, true, versions},
        {CatalogType::FileSystem, PreviewImportType::Always, true, versions},
        {CatalogType::CaptureOne, PreviewImportType::Always, true, versions},
        {CatalogType::Luminar4, PreviewImportType::Always, true, versions},
        {CatalogType::Lightroom, PreviewImportType::Never, true, 0},
        {CatalogType::Lightroom, PreviewImportType::WhenLossy, true, 0},
        {CatalogType::Lightroom, PreviewImportType::WhenApproximateOrLossy, true, 0},
        {CatalogType::Lightroom, PreviewImportType::Always, false, 0},
        {CatalogType::NewApplePhotos, PreviewImportType::Always, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(fmt::format("{}, previews {}{}", catalog_type::description(row.destination),
                                 static_cast<int>(row.previews),
                                 row.sourceKeepsPreviews ? "" : ", a source without previews"));
        auto options = paneStartingOptions(row.destination)->makeCatalogCreatorOptions();
        ASSERT_TRUE(options);
        options->previewImportType = PreviewImportType::Never;
        const FileRoomTally without =
            besideFilesOf(row.destination, *options, copies, versions, row.sourceKeepsPreviews);
        options->previewImportType = row.previews;
        const FileRoomTally with =
            besideFilesOf(row.destination, *options, copies, versions, row.sourceKeepsPreviews);
        EXPECT_EQ(with.count() - without.count(), row.more);
        EXPECT_EQ(with.roomOn(131'072) - without.roomOn(131'072), row.more * 131'072);
        EXPECT_EQ(with.roomOn(4'096) - without.roomOn(4'096), row.more * 4'096);
    }
}

TEST_F(ConversionRunTest, ARunWhoseFolderCannotBeMarkedFinishedHasFailed) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    useTakeout();
    ASSERT_TRUE(mountSmallDiskOnChosenFolder("size=64m"));
    bool turned = false;
    DestinationClaim::setStepHook([&](std::string_view step) {
        if (step == "commit" && !turned)
            turned = testing::remountTmpfs(chosen, "size=64m", MS_RDONLY);
    });
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil([this] { return controller->runsInFlight() == 0 && !busy(); },
                               std::chrono::seconds(60)));
    main->drain();
    DestinationClaim::setStepHook({});
    ASSERT_TRUE(turned);
    EXPECT_NE(view.finishedMessage.find("could not be marked as finished"), std::string::npos)
        << view.finishedMessage;
    EXPECT_TRUE(notifier->delivered.empty()) << "a failed run is told as complete";
    EXPECT_FALSE(history->event(*model->location));
    const auto exportFolder = controller->runFolder();
    ASSERT_TRUE(exportFolder);
    EXPECT_TRUE(unfinished_output::unfinishedPlaceOf(*exportFolder));
}

TEST_F(ConversionRunTest, ADestinationThatTakesNoExportFolderWritesNothing) {
    useTakeout();
    // A chosen "folder" that is a file (a read-only folder fails the same way, for non-root users).
    fs::remove(chosen);
    testing::write(chosen, "not a folder");
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil([this] { return controller->runsInFlight() == 0 && !alerts->asked.empty(); },
                               std::chrono::seconds(30)));
    main->drain();
    EXPECT_EQ(testing::contents(chosen), "not a folder");
    EXPECT_EQ(alerts->asked.back().messageText, "The conversion cannot write into this folder");
    EXPECT_TRUE(model->goBackState.value());
    EXPECT_FALSE(controller->runFolder());
    EXPECT_FALSE(history->event(*model->location));
}

// A folder chosen inside what a killed run left is refused as what it is, never as an unexpected error
// nor as a conversion that stopped; after OK the screen is back on the folder page, nothing to cancel,
// and another folder converts.
TEST_F(ConversionRunTest, AFolderInsideALeftoverIsRefusedAsWhatItIs) {
    useTakeout();
    auto killed = DestinationClaim::claimNewFolder(chosen, "Brontavel Export", "Folder");
    const fs::path leftover = killed->folder();
    killed->abandon();
    killed.reset();
    model->destinationURL = leftover;
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil(
        [this] { return controller->runsInFlight() == 0 && !alerts->asked.empty() && !busy(); },
        std::chrono::seconds(30)));
    main->drain();
    ASSERT_EQ(alerts->asked.size(), 1u) << ::testing::PrintToString(alerts->titles());
    EXPECT_EQ(alerts->asked[0].messageText, "This folder holds an unfinished conversion");
    EXPECT_EQ(alerts->asked[0].informativeText.rfind("The conversion stopped:", 0), std::string::npos);
    EXPECT_NE(alerts->asked[0].informativeText.find(leftover.filename().string()), std::string::npos)
        << alerts->asked[0].informativeText;
    EXPECT_NE(model->idleState.value(), ConversionState::running);
    EXPECT_TRUE(model->goBackState.value());
    EXPECT_FALSE(controller->runFolder());
    EXPECT_EQ(fs::directory_iterator(leftover)->path().filename(), unfinished_output::markerName)
        << "nothing written into the leftover";

    // The next step: another folder, which converts.
    alerts->asked.clear();
    const fs::path other = folder.path() / "other";
    fs::create_directories(other);
    model->destinationURL = other;
    model->idleState.accept(ConversionState::idle);
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil(
        [this] {
            return controller->runsInFlight() == 0 && model->idleState.value() == ConversionState::finished;
        },
        std::chrono::seconds(60)))
        << ::testing::PrintToString(alerts->titles());
}

// A retry into the folder in which a killed run left its export folder writes beside it, into
// "Brontavel Export-1", and says so before it starts, naming the leftover; the run then completes there.
TEST_F(ConversionRunTest, ARetryBesideALeftoverSaysWhereItWritesAndNamesTheLeftover) {
    useTakeout();
    auto killed = DestinationClaim::claimNewFolder(chosen, "Brontavel Export", "Folder");
    const fs::path leftover = killed->folder();
    killed->abandon();
    killed.reset();
    pressConvertTwice();
    ASSERT_TRUE(main->runUntil(
        [this] {
            return controller->runsInFlight() == 0 && model->idleState.value() == ConversionState::finished;
        },
        std::chrono::seconds(60)))
        << ::testing::PrintToString(alerts->titles());
    main->drain();
    ASSERT_EQ(alerts->asked.size(), 1u) << ::testing::PrintToString(alerts->titles());
    EXPECT_EQ(alerts->asked[0].messageText, "A conversion did not finish in this folder");
    const std::string& text = alerts->asked[0].informativeText;
    EXPECT_EQ(
        text.rfind("This conversion is written into '" + (chosen / "Brontavel Export-1").string() + "'", 0),
        0u)
        << text;
    EXPECT_NE(text.find(leftover.string()), std::string::npos) << text;
    EXPECT_EQ(controller->runFolder(), chosen / "Brontavel Export-1");
    EXPECT_TRUE(unfinished_output::unfinishedPlaceOf(leftover)) << "the leftover is left as it was";
}

// A No to the questions before a run: nothing started, so nothing is cancelled or told of; the screen
// is back on the folder page with its folder, and Convert asks again.
TEST_F(ConversionRunTest, ANoFromThePreflightReturnsToTheFolderPageAndConvertAsksAgain) {
    useTakeout();
    model->sourceCatalogType = CatalogType::iViewMedia; // asks A1
    alerts->answers = {second};
    pressConvertTwice();
    // The facts are gathered off the main thread, then the question is asked on it.
    ASSERT_TRUE(
        main->runUntil([this] { return controller->runsInFlight() == 0 && alerts->asked.size() == 1; }));
    main->drain();
    EXPECT_EQ(model->idleState.value(), ConversionState::browse);
    EXPECT_TRUE(model->goBackState.value());
    EXPECT_EQ(model->preliminariesChecker.value(), PreliminaryChecksStatus::KO);
    EXPECT_EQ(model->destinationURL, chosen);
    EXPECT_EQ(view.pages.back(), 2);
    EXPECT_EQ(view.cancelledShown, 0);
    EXPECT_TRUE(notifier->delivered.empty());
    EXPECT_TRUE(folder.names(chosen).empty());

    // The old KO does not reach the next start: it is reset before the questions.
    alerts->answers = {second};
    controller->convertCatalog();
    ASSERT_TRUE(
        main->runUntil([this] { return controller->runsInFlight() == 0 && alerts->asked.size() == 2; }));
    main->drain();
    EXPECT_EQ(model->idleState.value(), ConversionState::browse);
    EXPECT_TRUE(notifier->delivered.empty());
    EXPECT_TRUE(folder.names(chosen).empty());
}

// Cancel pressed while the facts for the questions are still gathered: no question is asked, and the
// screen is back on the folder page.
TEST_F(ConversionRunTest, CancelBeforeTheQuestionsReturnsToTheFolderPageWithoutAsking) {
    useTakeout();
    model->sourceCatalogType = CatalogType::iViewMedia; // would ask A1
    alerts->answers = {first};
    pressConvertTwice();
    EXPECT_EQ(model->idleState.value(), ConversionState::running);
    controller->cancelConversion();
    EXPECT_EQ(model->idleState.value(), ConversionState::browse);
    ASSERT_TRUE(main->runUntil([this] { return controller->runsInFlight() == 0; }));
    main->drain();
    EXPECT_TRUE(alerts->asked.empty());
    EXPECT_EQ(model->idleState.value(), ConversionState::browse);
    EXPECT_EQ(view.cancelledShown, 0);
    EXPECT_TRUE(notifier->delivered.empty());
    EXPECT_TRUE(folder.names(chosen).empty());
}

} // namespace
} // namespace quor
