// The end of a conversion on a slow disk, in the conversion screen as the program builds it: while
// the run's finish writes what it wrote to the disk (held at its flush, as a cheap USB stick holds it
// for half a minute), the window answers, the progress page says what is left, and CANCEL is taken or,
// once the run commits, refused in words; no click meant for CANCEL presses DONE, and the log's end is
// taken after the flush; a finish whose end the disk does not confirm fails in words, its output kept
// whole. The same of a writer that waits for the disk in its own last phase (a
// database writer's closing flush): a cancel then is said in words until the disk has what was
// written, and the disk's speed is measured on that wait.

#include "app/src/DB/CatalogCacheDatabase.h"
#include "app/src/Ports/Clock.h"
#include "app/src/UI/Conversion/BrontavelCatalogTypeIOHelper.h"
#include "app/src/UI/Conversion/ConversionModel.h"
#include "app/src/UI/Conversion/ConversionRunSupport.h"
#include "app/src/UI/Conversion/Views/ConversionDestinationController.h"
#include "app/src/UI/Conversion/Views/ConversionTabViews.h"
#include "app/src/UI/Conversion/Views/ConversionViewController.h"
#include "app/src/UI/Conversion/Views/DestinationTabBar.h"
#include "app/tests/views/support/EventLoop.h"
#include "app/tests/views/support/ModalDriver.h"
#include "app/tests/views/support/SampleCatalogs.h"
#include "catalog-library/Catalogs/Conversion/CreatorRun.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "catalog-library/tests/support/FakeCreators.h"
#include "platform/UserDefaults/UserDefaults.h"
#include "ui-controls/FlatButton/FlatButton.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;

using testing::runUntil;

struct TempFolder {
    fs::path path;
    TempFolder() {
        char pattern[] = "/tmp/quor-finish-test-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// A clock the test moves by hand.
class MovedClock : public Clock {
public:
    Date now() const override { return Date::since1970(1700000000 + moved.load()); }
    std::atomic<double> moved{0};
};

// Holds a run's finish at one of its steps, on the thread that runs it, as a disk that takes its time
// would: "sync" before its flush, "commit" once it asked to commit. Never for more than 20 s, so that
// a finish held on the window's own thread fails the test instead of hanging it.
class HeldFinishStep {
public:
    explicit HeldFinishStep(std::string step) : _step(std::move(step)) {
        DestinationClaim::setStepHook([this](std::string_view step) {
            if (step != _step)
                return;
            std::unique_lock lock(_mutex);
            _held = true;
            _thread = std::this_thread::get_id();
            _changed.notify_all();
            _changed.wait_for(lock, std::chrono::seconds(20), [this] { return _released; });
        });
    }
    ~HeldFinishStep() {
        release();
        DestinationClaim::setStepHook({});
    }
    bool isHeld() const {
        std::lock_guard lock(_mutex);
        return _held;
    }
    std::thread::id thread() const {
        std::lock_guard lock(_mutex);
        return _thread;
    }
    void release() {
        std::lock_guard lock(_mutex);
        _released = true;
        _changed.notify_all();
    }

private:
    std::string _step;
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _held = false;
    bool _released = false;
    std::thread::id _thread;
};

// A writer whose last phase waits for the disk as a database writer's closing flush does: it says that
// it wraps up its catalog, then that `written` bytes are on their way to the disk, and holds there, on
// the run's thread, until the test lets it go (a slow stick taking them), then that nothing is left.
// Its end message names the run it belongs to.
class WriterHeldAtItsFlush : public testing::FakeFileCreator {
public:
    WriterHeldAtItsFlush(std::uint64_t written, std::string name)
        : _written(written), _name(std::move(name)) {
        // One photo written, so that a run that ends well is a conversion.
        buildTasks = [](ConversionCoordinator& coordinator) {
            coordinator.add(std::make_shared<testing::FakeFileTask>(
                                "photo", [](auto&, auto&) { return BasicTaskResult::make(true, 1, 1, 0); }),
                            CoordinatorTaskType::coreTask);
        };
    }
    ~WriterHeldAtItsFlush() override { release(); }

    bool isHeld() const {
        std::lock_guard lock(_mutex);
        return _held;
    }
    void release() {
        std::lock_guard lock(_mutex);
        _released = true;
        _changed.notify_all();
    }
    std::string endMessage() const { return _name + " completed"; }

protected:
    CreatorRunMessages exportMessages() const override { return {_name + " starts", endMessage()}; }
    void runPhases(CreatorRun& run) override {
        testing::FakeFileCreator::runPhases(run);
        run.publish(messageState("Wrapping up the catalog…"));
        run.publish(diskFlushState(_written, _written));
        {
            std::unique_lock lock(_mutex);
            _held = true;
            _changed.notify_all();
            _changed.wait_for(lock, std::chrono::seconds(20), [this] { return _released; });
        }
        run.publish(diskFlushState(_written / 4, _written));
        run.publish(diskFlushState(0, _written));
    }

private:
    std::uint64_t _written;
    std::string _name;
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _held = false;
    bool _released = false;
};

std::string contents(const fs::path& path) {
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), {}};
}

// The line of `text` that starts with `start`, without it.
std::string lineAfter(const std::string& text, const std::string& start) {
    const auto at = text.find("\n" + start);
    if (at == std::string::npos)
        return {};
    const auto from = at + 1 + start.size();
    return text.substr(from, text.find('\n', from) - from);
}

struct FinishFixture : ::testing::Test {
    TempFolder home;
    UserDefaults defaults{home.path / "defaults.json"};
    CatalogCacheDatabase cache{CatalogCacheConfiguration{home.path / "cache.realm"}};
    std::shared_ptr<MovedClock> clock = std::make_shared<MovedClock>();
    std::unique_ptr<ConversionViewController> screen;
    fs::path chosen = home.path / "Out";
    int leaves = 0;
    // The writer of the next runs; the program's own when empty.
    std::function<std::shared_ptr<CatalogCreator>(CatalogType, const ConversionOptionsProtocol&)> makeCreator;

    FinishFixture() {
        ConversionModel::shared().removeAll();
        BrontavelCatalogTypeExportHelper::shared().allow(CatalogType::FileSystem);
        ConversionScreenServices services;
        services.cache = &cache;
        services.defaults = &defaults;
        ConversionRunServices run;
        run.clock = clock;
        run.makeCreator = [this](CatalogType destination, const ConversionOptionsProtocol& options) {
            return makeCreator
                       ? makeCreator(destination, options)
                       : BrontavelCatalogTypeExportHelper::shared().catalogCreator(destination, options);
        };
        screen = std::make_unique<ConversionViewController>(nullptr, services, run);
        screen->resize(1200, 800);
        screen->show();
        screen->completionHandler = [this] { ++leaves; };
        fs::create_directories(chosen);
    }
    ~FinishFixture() override {
        runUntil([this] {
            return screen->model().loadsInFlight() == 0 && screen->runController().runsInFlight() == 0;
        });
        screen.reset();
        ConversionModel::shared().removeAll();
    }

    // Runs the window's events for `milliseconds`, noting every text the progress label shows meanwhile.
    std::vector<std::string> labelsFor(int milliseconds) {
        std::vector<std::string> seen;
        runUntil(
            [&] {
                const std::string text = progressText().toStdString();
                if (seen.empty() || seen.back() != text)
                    seen.push_back(text);
                return false;
            },
            milliseconds);
        return seen;
    }

    // A takeout into a folder tree in `chosen`, the run started; its finish is held by the test.
    void startTakeoutRun() {
        const fs::path takeout = testing::rebuildTakeout(home.path / "takeout");
        screen->sourceCatalogType = CatalogType::GooglePhotos;
        screen->updateLoadingAppearance();
        screen->setCatalogToConvert(
            CatalogLocation(CatalogVolume::rootVolume(), CatalogType::GooglePhotos, "Takeout", takeout),
            ConversionViewMode::Conversion, false);
        ASSERT_TRUE(runUntil([this] { return screen->model().loadsInFlight() == 0; }));
        screen->destinations()
            ->tabBar()
            ->findChild<QPushButton*>(QString::number(catalog_type::rawValue(CatalogType::FileSystem)))
            ->click();
        ASSERT_TRUE(
            runUntil([this] { return screen->model().catalogTypeDestination == CatalogType::FileSystem; }));
        QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
        ASSERT_TRUE(
            runUntil([this] { return screen->model().idleState.value() == ConversionState::browse; }));
        screen->model().destinationURL = chosen;
        screen->model().setConvertButtonEnabled(true);
        QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
    }
    bool runEnded(ConversionState state) const {
        return screen->model().idleState.value() == state && screen->runController().runsInFlight() == 0;
    }
    QString progressText() const { return screen->mainProgressLabel()->text(); }
};

// While the finish writes to the disk the window is the user's: events and timers run, the page says
// that the run is writing to the disk, with CANCEL. CANCEL then is taken, in words, and once the disk
// has taken what was written the run takes it all back and ends as a cancelled run does, on the
// options, the screen still there: nothing pressed the button of a page that never came.
TEST_F(FinishFixture, ACancelWhileTheDiskWritesIsTakenInWordsAndTakesTheRunBack) {
    HeldFinishStep hold("sync");
    startTakeoutRun();
    ASSERT_TRUE(runUntil([&] { return hold.isHeld(); }, 60000));
    EXPECT_NE(hold.thread(), std::this_thread::get_id()) << "the finish runs on the window's thread";
    bool fired = false;
    QTimer::singleShot(0, screen.get(), [&fired] { fired = true; });
    EXPECT_TRUE(runUntil([&] { return fired; }, 5000)) << "a timer fires while the disk writes";
    EXPECT_TRUE(runUntil([&] { return progressText().startsWith("Writing to the disk"); }, 5000))
        << progressText().toStdString();
    EXPECT_EQ(screen->bottomTabView()->currentIndex(), static_cast<int>(BottomViewType::BottomViewProgress));
    EXPECT_EQ(screen->model().idleState.value(), ConversionState::running);
    EXPECT_EQ(screen->convertButton()->title(), "CANCEL");
    ASSERT_TRUE(screen->convertButton()->isEnabled());
    const auto exportFolder = screen->runController().runFolder();
    ASSERT_TRUE(exportFolder);

    QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(progressText(), "Cancelling once the disk has taken what was written");
    EXPECT_FALSE(screen->convertButton()->isEnabled());
    EXPECT_EQ(screen->model().idleState.value(), ConversionState::running);

    hold.release();
    ASSERT_TRUE(runUntil([&] {
        return runEnded(ConversionState::idle) &&
               screen->bottomTabView()->currentIndex() == static_cast<int>(BottomViewType::BottomViewOptions);
    }));
    EXPECT_EQ(leaves, 0) << "the screen was left";
    EXPECT_FALSE(fs::exists(*exportFolder));
    EXPECT_TRUE(fs::is_empty(chosen));
    EXPECT_EQ(screen->convertButton()->title(), "Next");
}

// A copy another program changed while the run wrote (its rights, as a sync or tagging tool may set
// them) is no longer provably the run's: the take-back of a cancel keeps it, and the cancelled page and
// the alert say so, naming it, as the report does; the rest of the run goes.
TEST_F(FinishFixture, ACancelThatKeepsATouchedCopySaysOnTheScreenAndInTheAlertWhatItKept) {
    HeldFinishStep hold("sync");
    startTakeoutRun();
    ASSERT_TRUE(runUntil([&] { return hold.isHeld(); }, 60000));
    const auto exportFolder = screen->runController().runFolder();
    ASSERT_TRUE(exportFolder);
    fs::path touched;
    for (const auto& entry : fs::recursive_directory_iterator(*exportFolder))
        if (entry.is_regular_file() && entry.path().extension() == ".jpg") {
            touched = entry.path();
            break;
        }
    ASSERT_FALSE(touched.empty());
    fs::permissions(touched, fs::perms::owner_read);

    QString alert;
    testing::ModalDriver driver;
    driver.expect("alert", [&alert](QWidget* window) {
        for (const QLabel* label : window->findChildren<QLabel*>())
            alert += label->text() + "\n";
        testing::clickButton("alertButton0")(window);
    });
    QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
    hold.release();
    ASSERT_TRUE(runUntil([&] { return runEnded(ConversionState::idle) && driver.seen().size() == 1; }));
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
    const std::string kept = "kept: 1 files changed by another program during the run";
    EXPECT_TRUE(progressText().startsWith("Cancelled")) << progressText().toStdString();
    EXPECT_NE(progressText().toStdString().find(kept), std::string::npos) << progressText().toStdString();
    EXPECT_NE(progressText().toStdString().find(touched.string()), std::string::npos)
        << progressText().toStdString();
    EXPECT_NE(alert.toStdString().find(kept), std::string::npos) << alert.toStdString();
    EXPECT_NE(alert.toStdString().find(touched.string()), std::string::npos) << alert.toStdString();
    EXPECT_TRUE(fs::is_regular_file(touched));
    EXPECT_FALSE(fs::exists(*exportFolder / conversionLogFileName)) << "the run's own files went";
}

// A click whose press CANCEL took and whose release comes once the run completed presses nothing: DONE
// takes only a click of its own. The run's end is the end of its finish: the log's Ended line is taken
// after the flush.
TEST_F(FinishFixture, AClickPressedOnCancelAndLetGoOnDonePressesNothing) {
    HeldFinishStep hold("sync");
    startTakeoutRun();
    ASSERT_TRUE(runUntil([&] { return hold.isHeld(); }, 60000));
    QTest::mousePress(screen->convertButton(), Qt::LeftButton);
    // The disk takes a minute and a half to write what the run wrote.
    clock->moved = 90;
    hold.release();
    ASSERT_TRUE(runUntil(
        [&] { return runEnded(ConversionState::finished) && screen->convertButton()->title() == "DONE"; }));
    EXPECT_EQ(progressText(), "Export complete");
    QTest::mouseRelease(screen->convertButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(leaves, 0) << "the click meant for CANCEL pressed DONE";
    EXPECT_EQ(screen->bottomTabView()->currentIndex(), static_cast<int>(BottomViewType::BottomViewFinished));

    const auto exportFolder = screen->runController().runFolder();
    ASSERT_TRUE(exportFolder);
    const std::string log = contents(*exportFolder / conversionLogFileName);
    EXPECT_EQ(lineAfter(log, "Started: "), logDateText(Date::since1970(1700000000)));
    EXPECT_EQ(lineAfter(log, "Ended: "), logDateText(Date::since1970(1700000090))) << log;

    // DONE's own click leaves the screen.
    QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
    EXPECT_EQ(leaves, 1);
}

// Once the finish asked to commit, the output is finished a moment later: CANCEL then is refused in
// words, and the run completes.
TEST_F(FinishFixture, ACancelAsTheRunCommitsIsRefusedInWords) {
    HeldFinishStep hold("commit");
    startTakeoutRun();
    ASSERT_TRUE(runUntil([&] { return hold.isHeld(); }, 60000));
    EXPECT_EQ(screen->convertButton()->title(), "CANCEL");
    QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(progressText(), "Too late to cancel: the conversion is being completed");
    hold.release();
    ASSERT_TRUE(runUntil([&] { return runEnded(ConversionState::finished); }));
    EXPECT_EQ(leaves, 0);
    EXPECT_EQ(progressText(), "Export complete");
    const auto exportFolder = screen->runController().runFolder();
    ASSERT_TRUE(exportFolder);
    EXPECT_TRUE(fs::is_regular_file(*exportFolder / "conversion.log.csv"));
    EXPECT_FALSE(fs::exists(*exportFolder / unfinished_output::markerName));
}

// The disk does not confirm the removal of the run's hidden files after its commit (a stick failing as
// the run ends): the run is not said to be complete. Its finished page says the failure in words that
// say the output is whole and where, the folder whose flush failed and why, and what to do; nothing of
// the output is taken back: its copies, log and report stay, finished, readable, its catalog shown.
TEST_F(FinishFixture, AFinishWhoseEndTheDiskDoesNotConfirmFailsInWordsAndKeepsTheOutput) {
    std::mutex mutex;
    std::vector<fs::path> asked;
    DestinationClaim::setRemovalFlushFault([&](const fs::path& folder) {
        std::lock_guard lock(mutex);
        asked.push_back(folder);
        return std::make_error_code(std::errc::io_error);
    });
    struct Unhooked {
        ~Unhooked() { DestinationClaim::setRemovalFlushFault({}); }
    } unhooked;
    startTakeoutRun();
    ASSERT_TRUE(runUntil([&] { return runEnded(ConversionState::finished); }, 60000));
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
    const auto exportFolder = screen->runController().runFolder();
    ASSERT_TRUE(exportFolder);
    fs::path failing;
    {
        std::lock_guard lock(mutex);
        ASSERT_FALSE(asked.empty()) << "the finish flushed no removal";
        failing = asked.front();
    }
    const std::string page = progressText().toStdString();
    EXPECT_EQ(
        page.rfind("The conversion failed: What the conversion wrote is whole, in " + exportFolder->string(),
                   0),
        0u)
        << page;
    for (const std::string& said :
         std::vector<std::string>{"hidden files from " + failing.string(), "(Input/output error)",
                                  "Eject the disk properly", "run the conversion again into another folder"})
        EXPECT_NE(page.find(said), std::string::npos) << said << "\n" << page;
    EXPECT_EQ(screen->bottomTabView()->currentIndex(), static_cast<int>(BottomViewType::BottomViewFinished));
    EXPECT_EQ(screen->convertButton()->title(), "DONE");

    // The output as the run committed it: whole, its log ended, its report there, no marker, readable.
    EXPECT_TRUE(fs::is_regular_file(*exportFolder / "conversion.log.csv"));
    EXPECT_FALSE(lineAfter(contents(*exportFolder / conversionLogFileName), "Ended: ").empty());
    EXPECT_FALSE(fs::exists(*exportFolder / unfinished_output::markerName));
    EXPECT_FALSE(unfinished_output::unfinishedPlaceOf(*exportFolder));
    std::size_t photos = 0;
    for (const auto& entry : fs::recursive_directory_iterator(*exportFolder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".jpg")
            ++photos;
        EXPECT_NE(entry.path().filename().string(), std::string(unfinished_output::stampName))
            << entry.path();
    }
    EXPECT_GT(photos, 0u) << "the output was taken back";
    const auto shown = screen->runController().openableURL();
    ASSERT_TRUE(shown) << "a whole output is shown";
    EXPECT_TRUE(fs::exists(*shown)) << *shown;
}

// The writers a test's runs made: made on the run's worker, looked at from the main thread.
class MadeWriters {
public:
    std::shared_ptr<WriterHeldAtItsFlush> make(std::uint64_t written, const std::string& name) {
        std::lock_guard lock(_mutex);
        _made.push_back(std::make_shared<WriterHeldAtItsFlush>(written, name));
        return _made.back();
    }
    std::size_t count() const {
        std::lock_guard lock(_mutex);
        return _made.size();
    }
    std::shared_ptr<WriterHeldAtItsFlush> at(std::size_t index) const {
        std::lock_guard lock(_mutex);
        return index < _made.size() ? _made[index] : nullptr;
    }
    bool held(std::size_t index) const {
        const auto writer = at(index);
        return writer && writer->isHeld();
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::shared_ptr<WriterHeldAtItsFlush>> _made;
};

// A cancel while the writer's own last phase waits for the disk (a database writer's closing flush on a
// slow stick): the page says in words that the run stops once the disk has taken what was written, with
// what is left, and never "Cancelled" before it has; then "Cancelled", and nothing the cancelled run's
// writer says after its cancel (its end state says its export completed) reaches the page, nor the
// page of the next run.
TEST_F(FinishFixture, ACancelWhileTheWriterWaitsForTheDiskIsTakenInWordsUntilTheDiskHasIt) {
    MadeWriters writers;
    makeCreator = [&writers](CatalogType,
                             const ConversionOptionsProtocol&) -> std::shared_ptr<CatalogCreator> {
        return writers.make(40'000'000, "Export " + std::to_string(writers.count() + 1));
    };
    startTakeoutRun();
    ASSERT_TRUE(runUntil([&] { return writers.held(0); }, 60000));
    ASSERT_TRUE(runUntil([&] { return progressText().startsWith("Writing to the disk: 40 MB left"); }, 5000))
        << progressText().toStdString();
    EXPECT_EQ(screen->convertButton()->title(), "CANCEL");

    QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->convertButton()->isEnabled());
    EXPECT_EQ(screen->model().idleState.value(), ConversionState::running);
    EXPECT_EQ(screen->bottomTabView()->currentIndex(), static_cast<int>(BottomViewType::BottomViewProgress));
    // The disk takes its time: the page says so all the while.
    for (const std::string& shown : labelsFor(300))
        EXPECT_EQ(shown, "Cancelling once the disk has taken what was written (40 MB left)");

    writers.at(0)->release();
    std::vector<std::string> shown;
    ASSERT_TRUE(runUntil(
        [&] {
            const std::string text = progressText().toStdString();
            if (shown.empty() || shown.back() != text)
                shown.push_back(text);
            return runEnded(ConversionState::idle) && screen->bottomTabView()->currentIndex() ==
                                                          static_cast<int>(BottomViewType::BottomViewOptions);
        },
        20000));
    for (const std::string& text : labelsFor(300))
        shown.push_back(text);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().rfind("Cancelled", 0), 0u) << shown.back();
    // Every label up to "Cancelled" is the cancel's own, with what the disk still had; none after it.
    const auto cancelled = std::find_if(
        shown.begin(), shown.end(), [](const std::string& text) { return text.rfind("Cancelled", 0) == 0; });
    for (auto text = shown.begin(); text != cancelled; ++text)
        EXPECT_EQ(text->rfind("Cancelling once the disk has taken what was written (", 0), 0u) << *text;
    for (auto text = cancelled; text != shown.end(); ++text)
        EXPECT_EQ(text->rfind("Cancelled", 0), 0u) << *text;
    EXPECT_TRUE(fs::is_empty(chosen)) << "the run took back what it made";
    EXPECT_EQ(leaves, 0);

    // The next run's page shows its own writer's words, never the cancelled one's.
    ASSERT_EQ(screen->convertButton()->title(), "Next");
    QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([this] { return screen->model().idleState.value() == ConversionState::browse; }));
    screen->model().destinationURL = chosen;
    screen->model().setConvertButtonEnabled(true);
    QTest::mouseClick(screen->convertButton(), Qt::LeftButton);
    std::vector<std::string> next;
    ASSERT_TRUE(runUntil(
        [&] {
            const std::string text = progressText().toStdString();
            if (next.empty() || next.back() != text)
                next.push_back(text);
            if (writers.held(1))
                writers.at(1)->release();
            return runEnded(ConversionState::finished);
        },
        60000));
    for (const std::string& text : next)
        EXPECT_EQ(text.find(writers.at(0)->endMessage()), std::string::npos) << text;
    EXPECT_EQ(progressText(), "Export complete");
}

// A run whose writer waited for the disk in its own last phase (everything it wrote went to the disk
// there, so that the finish after it has next to nothing left) measures the disk on that wait: the
// speed kept for the next estimates onto that disk is what the disk took, not the finish's instant.
TEST_F(FinishFixture, TheDisksSpeedIsMeasuredOnTheWritersOwnWaitForIt) {
    MadeWriters writers;
    makeCreator = [&writers](CatalogType,
                             const ConversionOptionsProtocol&) -> std::shared_ptr<CatalogCreator> {
        return writers.make(40'000'000, "Export");
    };
    startTakeoutRun();
    ASSERT_TRUE(runUntil([&] { return writers.held(0); }, 60000));
    ASSERT_TRUE(runUntil([&] { return progressText().startsWith("Writing to the disk: 40 MB left"); }, 5000))
        << progressText().toStdString();
    // The stick takes 10 seconds for the 40 MB: 4 MB a second.
    clock->moved = 10;
    writers.at(0)->release();
    ASSERT_TRUE(runUntil([&] { return runEnded(ConversionState::finished); }, 60000));
    EXPECT_EQ(progressText(), "Export complete");
    const std::string disk = screen->model().diskKeyOf(chosen);
    ASSERT_FALSE(disk.empty());
    const auto speed = conversion_speed::diskWriteSpeed(defaults, disk);
    ASSERT_TRUE(speed) << "no speed kept for " << disk;
    EXPECT_GE(*speed, 2'000'000);
    EXPECT_LE(*speed, 8'000'000);
}

} // namespace
} // namespace quor
