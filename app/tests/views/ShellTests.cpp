// The shell offscreen: launch order, the log file, leftovers, the main view controller's gates and
// menus, the release notes, the tour and the preferences. Modal windows are answered by the modal
// driver; the controls' clock is moved by hand.

#include "app/src/AppDelegate/LaunchSupport.h"
#include "app/src/Catalogs/Conversion/ConversionHistoryManager.h"
#include "app/src/DB/CatalogCacheDatabase.h"
#include "app/src/UI/Beta/ReleaseNotesDocument.h"
#include "app/src/UI/Conversion/BrontavelCatalogTypeIOHelper.h"
#include "app/src/Views/AppDelegate.h"
#include "app/src/Views/OnBoarding.h"
#include "app/src/Views/ShellPorts.h"
#include "app/src/Views/SmallWindows.h"
#include "app/tests/views/support/ModalDriver.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/tests/support/PrivateMount.h"
#include "core/Base/FileDescriptor.h"
#include "platform/Bundle/Bundle.h"
#include "ui-controls/Foundation/AnimationClock.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using testing::clickButton;
using testing::closeDialog;
using testing::ModalDriver;

// Gives each test a folder of its own under /tmp and deletes it with everything in it when the
// object goes out of scope. Objects that keep files in it must be declared after it, so that they
// are destroyed first.
struct TempFolder {
    fs::path path;
    TempFolder() {
        // mkdtemp replaces the six X characters in place and returns the same buffer, so the
        // pattern has to be a writable array and not a pointer to a literal.
        char pattern[] = "/tmp/quor-shell-test-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempFolder() {
        // With the error code overload a failed removal is reported through the argument and
        // dropped, instead of being thrown out of a destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// Swaps the process-wide animation clock for one that stands still until a test advances it.
// Declare it before the windows of a test: they are then destroyed while the manual clock is still
// installed.
struct ManualClock {
    uikit::ManualAnimationClock clock;
    ManualClock() { uikit::setAnimationClock(&clock); }
    // The global pointer refers to a member of this object, so it has to be cleared before the
    // member goes away.
    ~ManualClock() { uikit::setAnimationClock(nullptr); }
    // Moves time in small steps, letting queued events run between them.
    void run(double seconds, double step = 0.05) {
        // The margin of 1e-9 absorbs the rounding in the summed t, so that run(0.5) makes 10 steps
        // and not an eleventh. A length that is no multiple of the step is rounded up: 0.12 makes
        // 3 steps, at t = 0, 0.05 and 0.10, and moves the clock by 0.15.
        for (double t = 0; t < seconds - 1e-9; t += step) {
            // Events go first, so that an animation started by a posted call is running before
            // time moves on.
            QCoreApplication::processEvents();
            clock.advance(step);
        }
        // Delivers what the last step posted, so that the caller can check the outcome directly
        // after run().
        QCoreApplication::processEvents();
    }
};

// Stands in for the conversion screen: the test chooses the state it reports, and the calls made
// on it are kept as text in the order they arrive.
class FakeConversionScreen : public ConversionScreen {
public:
    ConversionState state = ConversionState::idle;
    std::vector<std::string> calls;
    ConversionState idleState() const override { return state; }
    // Changes the state and announces it, as a test needs when the menus are to follow. Assigning
    // the field directly would change the answer of idleState() without telling the listeners.
    void setState(ConversionState newState) {
        state = newState;
        emit stateChanged();
    }
    void updateLoadingAppearance() override { calls.push_back("updateLoadingAppearance"); }
    void setCatalogToConvert(const std::optional<CatalogLocation>& location, ConversionViewMode mode,
                             bool drop) override {
        // Flattens the arguments into one string that tests compare whole, such as
        // "setCatalogToConvert Trip Conversion false". A missing location is written as "-".
        calls.push_back(fmt::format("setCatalogToConvert {} {} {}", location ? location->name : "-",
                                    mode == ConversionViewMode::AnalysisOnly ? "AnalysisOnly" : "Conversion",
                                    drop));
    }
    // Reports the end of the clean-up before returning, so whatever the caller does afterwards
    // happens within the same call and tests need not wait for it. An empty callback is accepted.
    void cancelRunAndCleanUp(std::function<void()> ended) override {
        calls.push_back("cancelRunAndCleanUp");
        if (ended)
            ended();
    }
};

// Holds what one launch needs, all inside a temporary folder. The folder is the first member and
// therefore the last to be destroyed, after the preferences and the temporary directory that have
// their paths in it.
struct Launch {
    TempFolder folder;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<PrivateTemporaryDirectory> temporary;
    std::vector<std::string> order;
    // A raw pointer because the main window takes the screen over and destroys it with itself.
    // After a delegate has gone this pointer is stale, so a second launch from the same object
    // needs a new screen.
    FakeConversionScreen* converter = new FakeConversionScreen();

    Launch() {
        defaults = std::make_unique<UserDefaults>(folder.path / "config" / "defaults.json");
        // The parent folder has to exist already; the user's own folder, tmp/quor-test, is left to
        // the temporary directory class.
        fs::create_directories(folder.path / "tmp");
        temporary = std::make_unique<PrivateTemporaryDirectory>(folder.path / "tmp", "quor-test");
    }

    // Builds an environment of raw pointers into this object and of lambdas that capture it, so
    // the Launch must outlive the AppDelegate that receives the result. Members replaced by a
    // test, such as the preferences, must be replaced before this call.
    LaunchEnvironment environment(std::shared_ptr<Logger> logger = nullptr) {
        LaunchEnvironment environment;
        environment.defaults = defaults.get();
        environment.temporaryDirectory = temporary.get();
        environment.logFolder = folder.path / "state" / "quor" / "Logs";
        environment.logger = logger;
        // A fixed time makes the log file's name predictable.
        environment.now = Date::since1970(1709647629.042); // 2024-03-05T14:07:09.042Z
        environment.runningVersion = "3.1.0";
        environment.applicationFullName = "Brontavel for Lightroom";
        // The three callbacks show nothing and just append a word to the order list, which turns
        // the sequence of start-up steps into a value that can be compared.
        environment.presentOnBoarding = [this](QWidget*) { order.push_back("tour"); };
        environment.showReleaseNotes = [this](QWidget*) { order.push_back("releaseNotes"); };
        environment.registerKinds = [this] { order.push_back("kinds"); };
        environment.converter = converter;
        return environment;
    }
};

// Runs the launch once for each combination of stored preferences and compares the recorded steps
// with the expected list, so a step in the wrong place fails just like a missing one.
TEST(LaunchTest, TheTourComesBeforeTheKindsAndTheNotesOnlyWhenDue) {
    struct Case {
        bool hideOnBoarding;
        std::optional<std::string> hiddenNotesVersion;
        std::vector<std::string> expected;
    };
    // In the third case the hidden version equals the running 3.1.0 and the notes stay away. In
    // the last one "3.1" is stored, which names the same release to a reader but is a different
    // string, so the notes are shown.
    const std::vector<Case> cases{
        {false, std::nullopt, {"tour", "kinds", "releaseNotes"}},
        {true, std::nullopt, {"kinds", "releaseNotes"}},
        {false, "3.1.0", {"tour", "kinds"}},
        {true, "3.1", {"kinds", "releaseNotes"}}, // the comparison is exact
    };
    for (const auto& c : cases) {
        // A new Launch for each case keeps the preferences and the recorded steps of one case out
        // of the next.
        Launch launch;
        launch.defaults->set(defaults_keys::hideOnBoarding, c.hideOnBoarding);
        // Without a value the key is left absent, which is a different start from one with an
        // empty string stored.
        if (c.hiddenNotesVersion)
            launch.defaults->set(defaults_keys::hideBetaReleaseNotesForVersion, *c.hiddenNotesVersion);
        AppDelegate delegate(launch.environment());
        // An empty result means the launch succeeded and the main loop may run. A number is an
        // exit status with which the program ends instead.
        ASSERT_EQ(delegate.launch(), std::nullopt);
        EXPECT_EQ(launch.order, c.expected);
        ASSERT_NE(delegate.mainWindow(), nullptr);
        EXPECT_TRUE(delegate.mainWindow()->isVisible());
        EXPECT_EQ(delegate.mainWindow()->mainViewController()->mainTabViewController()->currentIndex(), 0);
        EXPECT_EQ(delegate.mainWindow()->action("menuQuit")->text(), "Quit Brontavel for Lightroom");
        EXPECT_EQ(delegate.mainWindow()->action("menuAbout")->text(), "About Brontavel for Lightroom");
        EXPECT_EQ(delegate.mainWindow()->action("menuHide")->text(), "Hide Brontavel for Lightroom");
    }
}

// A first start: the real tour is up, in its own loop, before the main loop runs. A real SIGTERM, through
// the handler and its pipe, ends the tour and the launch; the notes and the window are not shown.
TEST(LaunchTest, SigtermUnderTheTourOfAFirstStartEndsTheProgram) {
    // The launch blocks in the tour's own event loop, so the signal and the watchdog have to be
    // set up as timers beforehand; nothing after launch() could run in time.
    Launch launch;
    auto environment = launch.environment();
    environment.presentOnBoarding = {}; // the real tour window
    bool tourShown = false;
    bool watchdogFired = false;
    // The signal is sent once the tour's loop runs; a tour the signal could not end is ended by the
    // watchdog, so that the failure is reported rather than waited for.
    QTimer::singleShot(0, [&] {
        // Looks for the tour among the visible top-level windows before sending the signal, which
        // proves that the signal arrives while the tour is up and not before it.
        for (QWidget* widget : QApplication::topLevelWidgets())
            tourShown = tourShown || (qobject_cast<OnBoardingWindow*>(widget) && widget->isVisible());
        ::kill(::getpid(), SIGTERM);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        watchdogFired = true;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                dialog->done(QDialog::Accepted);
    });
    // The 20 seconds are an upper limit for a failing run; a passing one ends as soon as the
    // signal has been handled.
    watchdog.start(20000);
    AppDelegate delegate(std::move(environment));
    // Must come before launch(). Until the handler is installed, SIGTERM has its default effect
    // and would end the test process itself.
    delegate.installTerminationSignals();
    // Here the result is the status 0, not an empty value: the program is to end normally without
    // entering the main loop.
    EXPECT_EQ(delegate.launch(), 0);
    EXPECT_TRUE(tourShown);
    EXPECT_FALSE(watchdogFired) << "the signal did not end the tour";
    EXPECT_TRUE(delegate.terminationRequested());
    // The tour is missing from the list because the real one was used, and it does not write to
    // it. The kinds are still registered after the tour has been ended.
    EXPECT_EQ(launch.order, (std::vector<std::string>{"kinds"})) << "no release notes after the signal";
    // The window has been built by then but is not shown, so its visibility is checked as well as
    // its existence.
    ASSERT_NE(delegate.mainWindow(), nullptr);
    EXPECT_FALSE(delegate.mainWindow()->isVisible());
}

// What the first start showed stays away at the next start, read again from the preferences file:
// the tour seen to its end and the notes of this version.
TEST(LaunchTest, TheTourAndTheNotesSeenOnceStayAwayAtTheNextStart) {
    // This object has to stay alive to the end of the test, since the second launch reads the
    // preferences file in its folder.
    Launch launch;
    const fs::path file = launch.folder.path / "config" / "defaults.json";
    {
        auto environment = launch.environment();
        environment.presentOnBoarding = [&](QWidget*) {
            launch.order.push_back("tour");
            // The tour's start button, as the tour window ends with it.
            NotificationCenter::defaultCenter().post(std::string(on_boarding_event::kCloseOnBoarding),
                                                     nullptr);
        };
        // The presenter above only posts the notification. This controller is the one that hears
        // it and records in the preferences that the tour was seen, so it must exist before the
        // launch.
        OnBoardingController tour(*launch.defaults, QImage());
        AppDelegate delegate(std::move(environment));
        ASSERT_EQ(delegate.launch(), std::nullopt);
    }
    EXPECT_EQ(launch.order, (std::vector<std::string>{"tour", "kinds", "releaseNotes"}));
    Launch next;
    // Opens the first launch's file anew, so the values come from disk and not from the memory of
    // the first object. It has to happen before environment(), which hands out the raw pointer.
    next.defaults = std::make_unique<UserDefaults>(file);
    AppDelegate delegate(next.environment());
    ASSERT_EQ(delegate.launch(), std::nullopt);
    EXPECT_EQ(next.order, (std::vector<std::string>{"kinds"}));
}

// Checks the shared registries themselves, which the other launch tests mostly bypass with a
// recording callback. A kind added to or removed from the edition has to be entered here too.
TEST(LaunchTest, TheRealRegistriesHoldTheEditionsKinds) {
    registerAllowedCatalogTypes();
    const auto sources = BrontavelCatalogTypeImportHelper::shared().allowedFileFormat();
    // The exact count catches a kind that is offered without being expected, which the membership
    // checks below would not notice.
    EXPECT_EQ(sources.size(), 12u);
    EXPECT_TRUE(sources.count(CatalogType::MigratedAperture));
    // Every kind with a reader and a destination is offered, the Neo catalogs and sessions among them;
    // a legacy Photos library is opened as a Photos library, whose version picks its reader.
    for (const auto& row : catalog_families::all()) {
        // The destinations may be absent or present but empty, so presence is tested before the
        // set is read. A kind that has a reader and nowhere to go is not required to be offered.
        if (row.reader && row.destinations && !row.destinations->empty() &&
            row.type != CatalogType::ApplePhotos) {
            EXPECT_TRUE(sources.count(row.type)) << catalog_type::untranslatedDescription(row.type);
        }
    }
    EXPECT_TRUE(sources.count(CatalogType::LuminarNeo));
    EXPECT_TRUE(sources.count(CatalogType::CaptureOneSession));
    // The destinations are compared as a whole set, so an extra one fails as well as a missing
    // one.
    EXPECT_EQ(
        BrontavelCatalogTypeExportHelper::shared().allowedFileFormat(),
        (std::set<CatalogType>{CatalogType::FileSystem, CatalogType::Lightroom, CatalogType::NewApplePhotos,
                               CatalogType::CaptureOne, CatalogType::Luminar4, CatalogType::LuminarAI}));
}

// Launches twice, 1.5 seconds apart on the fixed clock, and then reads both files back to check
// their names, permissions and contents.
TEST(LaunchTest, EachLaunchWritesItsOwnPrivateLogWithoutDebugLines) {
    Launch launch;
    std::vector<fs::path> files;
    for (double offset : {0.0, 1.5}) {
        // Each round has a logger of its own, so the lines of the second launch cannot end up in
        // the file of the first.
        auto logger = std::make_shared<Logger>("BrontavelLogger");
        launch.converter = new FakeConversionScreen(); // the last window took its screen along
        auto environment = launch.environment(logger);
        environment.now = Date::since1970(1709647629.042 + offset);
        AppDelegate delegate(std::move(environment));
        ASSERT_EQ(delegate.launch(), std::nullopt);
        // The path is optional because a launch can do without a log file; it is checked before it
        // is read below.
        ASSERT_TRUE(delegate.logFile());
        QUOR_LOG_DEBUG(logger, "a debug line that must not reach the file");
        QUOR_LOG_INFO(logger, "an info line");
        files.push_back(*delegate.logFile());
        logger->removeDestination("Brontavel.fileDestination"); // flushes and closes the file
    }
    // The name carries the launch time in UTC down to the millisecond, which is what keeps the
    // files of two launches apart.
    EXPECT_EQ(files[0].filename(), "Brontavel-2024-03-05T14:07:09.042Z.log");
    EXPECT_NE(files[0], files[1]);
    for (const auto& file : files) {
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        // The mask removes the file type bits from the mode. The file must be readable and
        // writable for its owner alone, and its folder, checked next, open to the owner alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        std::ifstream stream(file);
        std::string first, all, line;
        // The first line is read by itself because the system description has to stand there,
        // while the other entries may be anywhere in the file.
        std::getline(stream, first);
        all = first;
        while (std::getline(stream, line))
            all += "\n" + line;
        EXPECT_NE(first.find("Linux "), std::string::npos) << first;
        EXPECT_NE(all.find("Memory: "), std::string::npos);
        EXPECT_NE(all.find("#Processors: "), std::string::npos);
        EXPECT_NE(all.find("an info line"), std::string::npos);
        // The debug line was sent to the same logger just before the info line, so its absence
        // shows that the file destination filters by level and not that logging had stopped.
        EXPECT_EQ(all.find("debug line"), std::string::npos);
    }
}

// The log opens before the preferences, the cache and the history are first read, so that the log
// names each damaged file they set aside. Their shared instances are made once per process: the test
// runs itself again as a fresh process, whose own home gets the damaged files.
TEST(LaunchTest, TheLogNamesEveryDamagedFileSetAsideAtStartUp) {
    // Without the variable this is the parent: it starts the same test again with the variable
    // set, waits for it and judges it by its exit status. With the variable set, the code below
    // runs in the child.
    if (!std::getenv("QUOR_TEST_FRESH_LAUNCH")) {
        const pid_t child = quor::testing::spawnThisTest({"QUOR_TEST_FRESH_LAUNCH=1"});
        ASSERT_GT(child, 0);
        int status = 0;
        // The child must be waited for here, both to obtain its status and to leave no ended
        // process behind.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the fresh launch failed (output above)";
        return;
    }
    // The preferences live under the configuration folder and the other two files under the data
    // folder; the check at the end of the test relies on the same split.
    const fs::path config = fs::path(std::getenv("XDG_CONFIG_HOME")) / "quor";
    const fs::path data = fs::path(std::getenv("XDG_DATA_HOME")) / "quor";
    fs::create_directories(config);
    fs::create_directories(data);
    // Each stream is a temporary that closes at the end of its statement, so the damaged contents
    // are on disk before anything tries to read them.
    std::ofstream(config / "defaults.json") << "{ not json";
    std::ofstream(data / "history.json") << "[ not a history";
    std::ofstream(data / "default.realm") << "not a database, but long enough to be read as one......";

    // Opens the log and reads the preferences. The two calls that follow create the cache and the
    // history for the first time in this process, which is when their damaged files are found.
    LaunchEnvironment environment = LaunchEnvironment::standard();
    ASSERT_TRUE(environment.logFile);
    (void)CatalogCacheDatabase::shared();
    (void)ConversionHistoryManager::shared();
    // Read after the three stores have been opened; any earlier and the entries of the later ones
    // would be absent.
    std::ifstream stream(*environment.logFile);
    const std::string log((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // Looks for the full path and not just the file name, so that the log entry tells the user
    // where the file was.
    for (const char* name : {"defaults.json", "default.realm", "history.json"})
        EXPECT_NE(log.find(((name == std::string("defaults.json") ? config : data) / name).string()),
                  std::string::npos)
            << name << " is not named in the log:\n"
            << log;
    // No delegate received this environment, so no window took over its screens and they have to
    // be deleted here. Deleting a null pointer does nothing, which covers a screen that has not
    // been made.
    delete environment.browser;
    delete environment.converter;
}

// Prepares one leftover folder that nobody holds and one that is locked, then launches. The lock
// decides which of them goes, not the number in the name.
TEST(LaunchTest, TheFoldersOfEndedProcessesGoAtLaunchWithoutFollowingLinksAndLiveOnesStay) {
    Launch launch;
    const fs::path victim = launch.folder.path / "victim";
    fs::create_directories(victim);
    std::ofstream(victim / "keep.txt") << "precious";
    const fs::path user = launch.temporary->userRoot();
    const std::string prefix(PrivateTemporaryDirectory::processFolderPrefix);
    // The folder of a process that was killed, with a link to the victim inside it.
    const fs::path ended = user / (prefix + "1-ended");
    fs::create_directories(ended / "inner");
    fs::create_directory_symlink(victim, ended / "inner" / "link");
    // The folder of a process that runs: it holds its lock.
    const fs::path live = user / (prefix + "2-live");
    fs::create_directory(live);
    // The lock belongs to this open descriptor and not to the process, so an attempt by the launch
    // to lock the folder through another descriptor is refused even though both run in one
    // process. The descriptor has to stay open until the launch is over.
    FileDescriptor held(::open(live.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
    AppDelegate delegate(launch.environment());
    ASSERT_EQ(delegate.launch(), std::nullopt);
    EXPECT_FALSE(fs::exists(ended));
    EXPECT_TRUE(fs::exists(live));
    // The link inside the removed folder led here. The file survives only if the clean-up deletes
    // the link itself and does not descend through it.
    EXPECT_TRUE(fs::exists(victim / "keep.txt"));
}

TEST(LaunchTest, AnUnsafeTemporaryFolderEndsTheLaunchWithStatusOne) {
    Launch launch;
    // The user's folder is a link someone planted to a folder of their choosing.
    const fs::path elsewhere = launch.folder.path / "elsewhere";
    // The link is put in place after Launch has created tmp and before launch() runs, so the
    // launch finds the user's folder already taken by it.
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, launch.folder.path / "tmp" / "quor-test");
    AppDelegate delegate(launch.environment());
    // The result is an exit status, and the launch stops before a main window is made. The target
    // must still be empty, which shows that nothing was written through the link.
    EXPECT_EQ(delegate.launch(), 1);
    EXPECT_EQ(delegate.mainWindow(), nullptr);
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// A launched application for the tests that begin with the main window on screen. The delegate is
// declared after the Launch it points into and is therefore destroyed first.
struct Shell {
    Launch launch;
    std::unique_ptr<AppDelegate> delegate;
    Shell() {
        launch.defaults->set(defaults_keys::hideOnBoarding, true);
        // Has to equal the running version in the environment exactly, otherwise the release notes
        // step would run at each start.
        launch.defaults->set(defaults_keys::hideBetaReleaseNotesForVersion, "3.1.0");
        auto environment = launch.environment();
        environment.alerts = nullptr; // the real alerts, answered by the modal driver
        delegate = std::make_unique<AppDelegate>(std::move(environment));
        EXPECT_EQ(delegate->launch(), std::nullopt);
    }
    MainWindow& window() { return *delegate->mainWindow(); }
    MainViewController& controller() { return *window().mainViewController(); }
};

// Tries the ways out of the window while a conversion runs, then repeats the checks in the other
// states. The menu items follow from the state signal alone; no test code refreshes them.
TEST(MainViewControllerTest, ClosingAndQuittingAreRefusedWhileAConversionRuns) {
    Shell shell;
    shell.launch.converter->setState(ConversionState::running);
    EXPECT_FALSE(shell.window().action("openCatalog")->isEnabled());
    EXPECT_FALSE(shell.window().action("showOnBoarding")->isEnabled());
    EXPECT_TRUE(shell.window().action("preferencesMenuItem")->isEnabled());
    {
        ModalDriver driver;
        // The alert runs its own event loop inside close(), so the answer has to be registered
        // with the driver beforehand.
        driver.expect("alert", clickButton("alertButton0"));
        EXPECT_FALSE(shell.window().close());
    }
    EXPECT_TRUE(shell.window().isVisible());
    {
        // Ctrl+Q shows the same alert; Escape answers it.
        ModalDriver driver;
        driver.expect("alert", [](QWidget* alert) { QTest::keyClick(alert, Qt::Key_Escape); });
        bool quit = false;
        // Replaces the real quit, which would end the test program, with a flag that shows whether
        // the request got through.
        shell.controller().dependencies().quit = [&] { quit = true; };
        // Shortcuts are delivered to the active window, and offscreen no window manager makes one
        // active.
        QApplication::setActiveWindow(&shell.window());
        QTest::keySequence(&shell.window(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        EXPECT_FALSE(quit);
    }
    for (auto state : {ConversionState::idle, ConversionState::browse, ConversionState::finished}) {
        shell.launch.converter->setState(state);
        EXPECT_TRUE(shell.window().action("openCatalog")->isEnabled());
        EXPECT_TRUE(shell.window().action("showOnBoarding")->isEnabled());
        EXPECT_TRUE(shell.controller().windowShouldClose());
    }
}

// Selects a catalog with different versions and summaries, and checks whether the alert appears,
// which page is shown and what reached the conversion screen.
TEST(MainViewControllerTest, TheApertureGateRefusesOnlyOldApertureLibraries) {
    struct Case {
        CatalogType type;
        std::optional<std::string> version;
        bool hasSummary;
        bool refused;
    };
    // The limit is 3.4.2. "3.4" counts as older, and so does "3.4.2-beta", because a pre-release
    // sorts before its release. An unknown version or a missing summary is let through, as is the
    // migrated kind at any version, here 2.0.0.
    const std::vector<Case> cases{
        {CatalogType::Aperture, "3.4.1", true, true},
        {CatalogType::Aperture, "3.4.2", true, false},
        {CatalogType::Aperture, "3.4", true, true},
        {CatalogType::Aperture, "3.4.2-beta", true, true},
        {CatalogType::MigratedAperture, "2.0.0", true, false},
        {CatalogType::Aperture, std::nullopt, true, false},
        {CatalogType::Aperture, "1.0.0", false, false},
    };
    for (const auto& c : cases) {
        Shell shell;
        CatalogLocation location(CatalogVolume("UUID-1", std::string("disk"), std::nullopt), c.type,
                                 "Library", fs::path("/media/disk/Library.aplibrary"));
        std::optional<CatalogInfo> summary;
        if (c.hasSummary) {
            summary = CatalogInfo(c.type, location.url);
            if (c.version)
                summary->appVersion = SemanticVersion::parse(*c.version);
        }
        // An answer is registered just for the cases that are to be refused, since the others are
        // expected to pass without an alert.
        ModalDriver driver;
        if (c.refused)
            driver.expect("alert", clickButton("alertButton0"));
        shell.controller().volumeBrowserDidSelectCatalog({location, summary}, true, CatalogType::Lightroom,
                                                         42, true);
        const int tab = shell.controller().mainTabViewController()->currentIndex();
        // Page 0 is the browser and page 1 the conversion screen, so a refusal leaves the user
        // where they were.
        EXPECT_EQ(tab, c.refused ? 0 : 1) << (c.version ? *c.version : "none");
        // The source kind is passed on before the gate decides, so it is set even when the catalog
        // is refused.
        EXPECT_EQ(shell.launch.converter->sourceCatalogType, c.type);
        if (!c.refused) {
            // The order matters: the loading appearance is updated before the catalog is handed
            // over.
            EXPECT_EQ(shell.launch.converter->calls,
                      (std::vector<std::string>{"updateLoadingAppearance",
                                                "setCatalogToConvert Library AnalysisOnly true"}));
            EXPECT_EQ(shell.launch.converter->catalogTypeDestination, CatalogType::Lightroom);
            // Calling the handler as the finished screen would leads back to the browser page.
            shell.launch.converter->completionHandler();
            EXPECT_EQ(shell.controller().mainTabViewController()->currentIndex(), 0);
        }
    }
}

// Counts the two requests the menus make of the browser, without opening a file chooser or reading
// any volume.
class FakeBrowserScreen : public BrowserScreen {
public:
    int chooserRuns = 0;
    int reloads = 0;
    void openCatalogFromChooser() override { ++chooserRuns; }
    void reloadBrowserTableOnMain(bool) override { ++reloads; }
};

// A launch whose conversion screen comes from a maker: nothing of it is made until a road needs the
// screen, the gates answer as for an idle screen meanwhile, and once made it is the page 1 that is
// shown, its state reaching the menus as before.
TEST(MainViewControllerTest, TheConversionScreenIsMadeOnlyWhenARoadNeedsIt) {
    // Three different ways into page 1. Each must have the screen made exactly once, so each gets
    // a launch of its own.
    const std::vector<std::string> roads{"show", "turn the page", "select a catalog"};
    for (const auto& road : roads) {
        Launch launch;
        launch.defaults->set(defaults_keys::hideOnBoarding, true);
        // This launch uses the maker instead, so no window will take the prepared screen over and
        // it is deleted by hand.
        delete launch.converter;
        launch.converter = nullptr;
        FakeConversionScreen* made = nullptr;
        int makes = 0;
        auto environment = launch.environment();
        environment.converter = nullptr;
        // The lambda writes to locals of this round. They are declared before the delegate and so
        // outlive it.
        environment.makeConverter = [&] {
            ++makes;
            return made = new FakeConversionScreen();
        };
        AppDelegate delegate(std::move(environment));
        ASSERT_EQ(delegate.launch(), std::nullopt);
        MainWindow& window = *delegate.mainWindow();
        MainViewController& controller = *window.mainViewController();
        EXPECT_EQ(makes, 0) << road;
        EXPECT_EQ(controller.converterViewControllerIfLoaded(), nullptr);
        // Forces the menus to be evaluated while there is no screen, the moment at which a missing
        // null check or an accidental creation would show.
        window.validateMenus();
        EXPECT_TRUE(window.action("openCatalog")->isEnabled());
        EXPECT_TRUE(controller.windowShouldClose());
        bool quit = false;
        controller.dependencies().quit = [&] { quit = true; };
        window.action("menuQuit")->trigger();
        EXPECT_TRUE(quit);
        delegate.terminateFromSignal(); // no screen, so nothing to cancel, and none made for it
        EXPECT_EQ(makes, 0) << road;

        if (road == "show")
            controller.showConversionScreen();
        else if (road == "turn the page")
            controller.mainTabViewController()->setCurrentIndex(1);
        else
            controller.volumeBrowserDidSelectCatalog(
                {CatalogLocation(CatalogVolume::rootVolume(), CatalogType::Lightroom, "Trip",
                                 fs::path("/media/disk/Trip.lrcat")),
                 std::nullopt},
                false, CatalogType::FileSystem, 7, false);
        ASSERT_EQ(makes, 1) << road;
        ASSERT_NE(made, nullptr);
        // The first accessor reports the screen without making one, while the second is the one
        // that may create it. Once it exists, both return the same object.
        EXPECT_EQ(controller.converterViewControllerIfLoaded(), made);
        EXPECT_EQ(controller.converterViewController(), made);
        EXPECT_EQ(controller.mainTabViewController()->currentIndex(), 1);
        EXPECT_TRUE(made->isVisible()) << road;
        // The fake sets no name of its own, so this one was given by the code that took the new
        // screen in.
        EXPECT_EQ(made->objectName(), "conversionScreen");
        if (road == "select a catalog") {
            EXPECT_EQ(made->sourceCatalogType, CatalogType::Lightroom);
            EXPECT_EQ(made->catalogTypeDestination, CatalogType::FileSystem);
            EXPECT_EQ(made->catalogToConvertEstimatedSize, 7);
            EXPECT_EQ(made->calls, (std::vector<std::string>{"updateLoadingAppearance",
                                                             "setCatalogToConvert Trip Conversion false"}));
        }
        // Shows that the state signal of a screen made late is connected too; without that the
        // menus would stay enabled.
        made->setState(ConversionState::running);
        EXPECT_FALSE(window.action("openCatalog")->isEnabled()) << road;
        {
            ModalDriver driver;
            driver.expect("alert", clickButton("alertButton0"));
            EXPECT_FALSE(controller.windowShouldClose());
        }
        delegate.terminateFromSignal();
        EXPECT_EQ(made->calls.back(), "cancelRunAndCleanUp");
        // Back to idle, so that changing pages and tearing down the window do not meet a running
        // conversion.
        made->setState(ConversionState::idle);

        controller.showBrowserScreen();
        controller.showConversionScreen();
        // Leaving the page and returning to it reuses the screen that was made first.
        EXPECT_EQ(makes, 1) << road;
    }
}

// The application's own launch leaves the real conversion screen unmade until it is first shown.
TEST(LaunchTest, TheRealLaunchMakesTheConversionScreenOnFirstShow) {
    Launch launch;
    launch.defaults->set(defaults_keys::hideOnBoarding, true);
    // Starts from the application's own environment and replaces the parts that would touch the
    // user's preferences and temporary files or open windows. The conversion screen is left as the
    // environment provides it.
    LaunchEnvironment environment = LaunchEnvironment::standard();
    environment.defaults = launch.defaults.get();
    environment.temporaryDirectory = launch.temporary.get();
    environment.presentOnBoarding = [](QWidget*) {};
    environment.showReleaseNotes = [](QWidget*) {};
    environment.registerKinds = [] {};
    EXPECT_EQ(environment.converter, nullptr);
    AppDelegate delegate(std::move(environment));
    ASSERT_EQ(delegate.launch(), std::nullopt);
    MainWindow& window = *delegate.mainWindow();
    // Searches the window's whole object tree, so a screen created early would be found even if
    // the controller did not report it.
    EXPECT_EQ(window.findChild<ConversionScreen*>(), nullptr);
    window.mainViewController()->showConversionScreen();
    auto* screen = window.findChild<ConversionScreen*>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen, window.mainViewController()->converterViewControllerIfLoaded());
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(screen->idleState(), ConversionState::idle);
}

// Sends real key sequences to the window, so it covers the shortcuts and their connections and not
// just the actions behind them.
TEST(MainViewControllerTest, TheKeyboardReachesOpenPreferencesAndQuit) {
    Launch launch;
    launch.defaults->set(defaults_keys::hideOnBoarding, true);
    auto* browser = new FakeBrowserScreen();
    auto environment = launch.environment();
    environment.browser = browser;
    AppDelegate delegate(std::move(environment));
    ASSERT_EQ(delegate.launch(), std::nullopt);
    MainWindow& window = *delegate.mainWindow();
    QApplication::setActiveWindow(&window);
    QTest::keySequence(&window, QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(browser->chooserRuns, 1);
    QTest::keySequence(&window, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    QWidget* preferences = nullptr;
    // The preferences are a window of their own and not a child to be found below the main window,
    // so they are looked up by object name among the visible top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "preferencesWindow" && w->isVisible())
            preferences = w;
    ASSERT_NE(preferences, nullptr);
    QTest::keyClick(preferences, Qt::Key_Escape);
    EXPECT_FALSE(preferences->isVisible());
    bool quit = false;
    window.mainViewController()->dependencies().quit = [&] { quit = true; };
    // The preferences window had become the active one, so the main window is activated again
    // before the next shortcut.
    QApplication::setActiveWindow(&window);
    QTest::keySequence(&window, QKeySequence(Qt::CTRL | Qt::Key_Q));
    EXPECT_TRUE(quit);
    window.action("back")->trigger();
    EXPECT_EQ(browser->reloads, 1);
}

TEST(MainViewControllerTest, SigtermCancelsARunningConversionAndQuits) {
    Shell shell;
    shell.launch.converter->setState(ConversionState::running);
    shell.delegate->terminateFromSignal();
    // Compares the whole list, so a second cancellation or any other call on the screen would fail
    // the test as well.
    EXPECT_EQ(shell.launch.converter->calls, std::vector<std::string>{"cancelRunAndCleanUp"});
}

TEST(MainViewControllerTest, WebLinksGoOnlyThroughTheOpenerAndOnlyForWebAddresses) {
    std::vector<std::vector<std::string>> launched;
    // Replaces the starting of programs for the whole process and records the program with its
    // arguments. Returning true tells the opener that the program was started.
    WebLinkOpener::setLauncher([&](const std::string& program, const std::vector<std::string>& arguments) {
        auto call = arguments;
        call.insert(call.begin(), program);
        launched.push_back(call);
        return true;
    });
    // Contains a space and characters that a shell would interpret. The checks below show that it
    // travels as one argument, with the space encoded as %20.
    EXPECT_TRUE(WebLinkOpener::openText("https://example.org/a b?x=$(rm -rf ~)"));
    EXPECT_FALSE(WebLinkOpener::openText("javascript:alert(1)"));
    EXPECT_FALSE(WebLinkOpener::openText("file:///etc/passwd"));
    EXPECT_FALSE(WebLinkOpener::openText(""));
    EXPECT_FALSE(WebLinkOpener::openText("--help"));
    Shell shell;
    shell.window().action("gotoSupportAction")->trigger(); // empty address: nothing
    // The first address is the only one that may have been passed on; the four refused texts and
    // the empty support address add nothing.
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0][0], "xdg-open");
    EXPECT_EQ(launched[0].size(), 2u);
    EXPECT_EQ(launched[0][1].rfind("https://example.org/a%20b", 0), 0u);
    // The launcher refers to a local vector, so it is taken out before the vector goes away.
    WebLinkOpener::setLauncher(nullptr);
}

// Help > Getting Started opens the guide among the resources; when the desktop opens nothing, the
// alert shows the guide's path with a Copy button that copies it and leaves the alert open.
TEST(MainViewControllerTest, GettingStartedShowsTheGuidesPathToCopyWhenNothingOpensIt) {
    std::vector<std::vector<std::string>> launched;
    WebLinkOpener::setLauncher([&](const std::string& program, const std::vector<std::string>& arguments) {
        auto call = arguments;
        call.insert(call.begin(), program);
        launched.push_back(call);
        // Reports that nothing could be started, which is the case in which the alert has to
        // appear.
        return false;
    });
    const auto guide = Bundle::main().url("GettingStarted", "html");
    ASSERT_TRUE(guide);
    Shell shell;
    // An earlier test could have left text on the clipboard; clearing it makes sure that what is
    // found later came from the Copy button.
    QGuiApplication::clipboard()->clear();
    {
        ModalDriver driver;
        driver.expect("alert", [&](QWidget* alert) {
            auto* copy = alert->findChild<QAbstractButton*>(QStringLiteral("alertCopyButton"));
            ASSERT_NE(copy, nullptr);
            copy->click();
            EXPECT_TRUE(alert->isVisible());
            EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), guide->string());
            auto* box = qobject_cast<QMessageBox*>(alert);
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->informativeText().contains(QString::fromStdString(guide->string())));
            // Copying leaves the alert open, so it has to be closed explicitly, or the menu action
            // would not return from the alert's event loop.
            alert->findChild<QAbstractButton*>(QStringLiteral("alertButton0"))->click();
        });
        shell.window().action("openGettingStartedGuide")->trigger();
    }
    ASSERT_EQ(launched.size(), 1u);
    // The guide is a local file and is handed over as a plain path in one argument.
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", guide->string()}));

    // When the desktop opens it, nothing more is shown.
    WebLinkOpener::setLauncher([](const std::string&, const std::vector<std::string>&) { return true; });
    {
        // No answer is registered here. The driver serves to observe that no modal window came up
        // during the action.
        ModalDriver none;
        shell.window().action("openGettingStartedGuide")->trigger();
        EXPECT_TRUE(none.seen().isEmpty());
    }
    WebLinkOpener::setLauncher(nullptr);
}

TEST(ReleaseNotesTest, MarkdownIsRenderedWithoutRawHTMLOrUnsafeLinks) {
    const std::string markdown =
        "# Notes\n\n[safe](https://example.org) and [bad](javascript:alert(1)) "
        "and [file](vbscript:x)\n\n<script>alert(2)</script>\n\n<img src=\"http://tracker/x.png\">\n";
    // The sample mixes one web link with two links of other schemes, a script element and an
    // image. The web link has to survive as a link, while the other schemes, the script tag and
    // the image tag must be gone from the result.
    const std::string html = markdownToHTML(markdown);
    EXPECT_NE(html.find("<h1>Notes</h1>"), std::string::npos);
    EXPECT_NE(html.find("href=\"https://example.org\""), std::string::npos);
    EXPECT_EQ(html.find("javascript:"), std::string::npos);
    EXPECT_EQ(html.find("vbscript:"), std::string::npos);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    // The rendered text brings its own paragraph and a line break, and it replaces the placeholder
    // as it is, hence the nested paragraphs in the expected page.
    EXPECT_EQ(releaseNotesPage("*x*", std::string("<p>{{content}}</p>")), "<p><p><em>x</em></p>\n</p>");
}

// Follows the box through both directions: ticking it stores the version for which the notes are
// hidden, and clearing it removes the key altogether.
TEST(ReleaseNotesTest, TheSkipBoxWritesTheRunningVersionOrRemovesIt) {
    TempFolder folder;
    UserDefaults defaults(folder.path / "defaults.json");
    {
        BetaProgramViewController window(defaults, "2.1.0");
        EXPECT_TRUE(window.showsNotes());
        EXPECT_FALSE(window.mdContainerView->openLinks());
        EXPECT_NE(window.mdContainerView->toPlainText().indexOf("first edition"), -1);
        EXPECT_FALSE(window.skipOnNextLaunchCheckBox->isChecked());
        // Opening the window must not write anything; the preference changes when the user uses
        // the box.
        EXPECT_FALSE(defaults.contains("hideBetaReleaseNotesForVersion"));
        window.skipOnNextLaunchCheckBox->setFocus();
        QTest::keyClick(window.skipOnNextLaunchCheckBox, Qt::Key_Space);
        EXPECT_EQ(defaults.value(defaults_keys::hideBetaReleaseNotesForVersion), "2.1.0");
        EXPECT_FALSE(shouldShowReleaseNotes(defaults, "2.1.0"));
        // The stored "2.1.0" does not hide the notes of "2.1", because the two are compared as
        // text.
        EXPECT_TRUE(shouldShowReleaseNotes(defaults, "2.1"));
    }
    // A second window on the same preferences shows the stored choice, so the box is set from the
    // value and not from its own default.
    BetaProgramViewController again(defaults, "2.1.0");
    EXPECT_TRUE(again.skipOnNextLaunchCheckBox->isChecked());
    again.skipOnNextLaunchCheckBox->setChecked(false);
    EXPECT_FALSE(defaults.contains("hideBetaReleaseNotesForVersion"));
}

// Walks through the three pages forwards and back with the manual clock, and checks the
// background, the buttons and the step marks at each stop.
TEST(OnBoardingTest, TheParallaxAndASecondNextDuringAChange) {
    ManualClock clock;
    TempFolder folder;
    UserDefaults defaults(folder.path / "defaults.json");
    OnBoardingWindow window(defaults);
    OnBoardingController& tour = *window.contentView();
    // The distance the background moves for one page. The second page is therefore at 297.25 and
    // the third at 594.5, twice that.
    EXPECT_NEAR(tour.parallaxMoveDistance, 297.25, 0.01);
    EXPECT_TRUE(tour.previousButton->isHidden());
    EXPECT_FALSE(tour.nextButton->isHidden());

    tour.nextButton->click();
    QCoreApplication::processEvents(); // the move is posted, then starts
    clock.run(0.5);
    tour.nextButton->click(); // during the change: dropped
    clock.run(0.52);          // the group has ended (1.0 s), the slide has not (1.01 s)
    tour.nextButton->click(); // still sliding: dropped too
    clock.run(1.0);
    // Three clicks but one page forward: the two made during the change are dropped and not
    // queued, or the tour would have moved on by now.
    EXPECT_EQ(tour.currentPageID, 1);
    EXPECT_EQ(tour.onBoardingPageController->selectedIndex(), 1);
    EXPECT_NEAR(tour.bgImageView->boundsOriginX(), 297.25, 0.01);
    EXPECT_NEAR(tour.bgImageView->opacity(), 0.2, 1e-9); // dimmed on every page after the first
    EXPECT_NEAR(tour.gradientFrame->opacity(), 0.0, 1e-9);
    EXPECT_FALSE(tour.previousButton->isHidden());
    EXPECT_FALSE(tour.nextButton->isHidden());
    int on = 0;
    // Counting the lit marks catches a mark that was left on from the previous page, which
    // checking the second one alone would miss.
    for (std::size_t i = 0; i < tour.stepperSteps.size(); ++i)
        on += tour.stepperSteps[i]->status() ? 1 : 0;
    EXPECT_EQ(on, 1);
    EXPECT_TRUE(tour.stepperSteps[1]->status());

    tour.nextButton->click();
    // 1.2 seconds is longer than the whole change of 1.01 seconds, so the next click is accepted
    // again.
    clock.run(1.2);
    EXPECT_EQ(tour.currentPageID, 2);
    EXPECT_NEAR(tour.bgImageView->boundsOriginX(), 594.5, 0.01);
    // Page 2 is the last one, so there is nothing for the button to lead to.
    EXPECT_TRUE(tour.nextButton->isHidden());

    tour.previousButton->click();
    clock.run(1.2);
    tour.previousButton->click();
    clock.run(1.2);
    EXPECT_EQ(tour.currentPageID, 0);
    EXPECT_NEAR(tour.bgImageView->boundsOriginX(), 0, 0.01);
    EXPECT_NEAR(tour.bgImageView->opacity(), 1.0, 1e-9);
    EXPECT_NEAR(tour.gradientFrame->opacity(), 1.0, 1e-9);
}

TEST(OnBoardingTest, TheSlideLeavesToTheLeftAndComesBackFromTheRight) {
    ManualClock clock;
    TempFolder folder;
    UserDefaults defaults(folder.path / "defaults.json");
    OnBoardingWindow window(defaults);
    OnBoardingPageController& pages = *window.contentView()->onBoardingPageController;
    // The slide moves the area by half the width of the page controller, first to the left and
    // then in from the right.
    const int half = pages.width() / 2;
    // The pages are numbered 0 to 2, so a request for page 3 is ignored and starts no animation.
    pages.gotoPage(3);
    EXPECT_FALSE(pages.animationInProgress());
    pages.gotoPage(1);
    // The slide has three parts: 0.5 seconds out, 0.01 seconds in which the area changes sides,
    // and 0.5 seconds in, 1.01 in all. The clock is advanced exactly to each border so that the
    // positions can be compared without a tolerance.
    clock.clock.advance(0.5);
    EXPECT_EQ(pages.areaOrigin().x(), -half);
    EXPECT_NEAR(pages.areaOpacity(), 0.0, 1e-9);
    clock.clock.advance(0.01);
    EXPECT_EQ(pages.areaOrigin().x(), half);
    clock.clock.advance(0.5);
    EXPECT_EQ(pages.areaOrigin().x(), 0);
    EXPECT_FALSE(pages.animationInProgress());
    EXPECT_EQ(pages.selectedIndex(), 1);
}

// Ends the tour in both ways a user can and checks that each stores the preference. The value is
// reset in between, so the second half cannot pass on the result of the first.
TEST(OnBoardingTest, SkipAndTheStartButtonBothRecordThatTheTourWasSeen) {
    ManualClock clock;
    TempFolder folder;
    UserDefaults defaults(folder.path / "defaults.json");
    {
        OnBoardingWindow window(defaults);
        // exec() blocks until the dialog ends, so the driver must exist and know its answer before
        // the call.
        ModalDriver driver;
        driver.expect("onBoardingWindow", [](QWidget* w) {
            auto* skip = w->findChild<QPushButton*>("skipButton");
            skip->setFocus();
            QTest::keyClick(skip, Qt::Key_Space);
        });
        EXPECT_EQ(window.exec(), QDialog::Accepted);
        EXPECT_TRUE(defaults.value(defaults_keys::hideOnBoarding));
    }
    defaults.set(defaults_keys::hideOnBoarding, false);
    // Taken after the first window has gone and before the second is built, so the comparison at
    // the end covers the second window alone.
    const auto observersBefore = NotificationCenter::defaultCenter().observerCount();
    {
        OnBoardingWindow window(defaults);
        OnBoardingController& tour = *window.contentView();
        // Starting from page 1 saves one slide: a single click on the next button then leads to
        // the last page, the one with the start button.
        tour.currentPageID = 1;
        tour.nextButton->click();
        clock.run(1.2);
        auto* start = tour.onBoardingPageController->currentPhotoController()->startButton;
        ASSERT_NE(start, nullptr);
        ModalDriver driver;
        driver.expect("onBoardingWindow", [start](QWidget*) { start->click(); });
        EXPECT_EQ(window.exec(), QDialog::Accepted);
        EXPECT_TRUE(defaults.value(defaults_keys::hideOnBoarding));
    }
    // Kept in the file for the next start.
    EXPECT_TRUE(UserDefaults(folder.path / "defaults.json").value(defaults_keys::hideOnBoarding));
    // The second tour left no observer behind.
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount(), observersBefore);
}

TEST(OnBoardingTest, EveryControlIsReachableByTab) {
    TempFolder folder;
    UserDefaults defaults(folder.path / "defaults.json");
    OnBoardingWindow window(defaults);
    window.show();
    QApplication::setActiveWindow(&window);
    OnBoardingController& tour = *window.contentView();
    // On the middle page both the previous and the next button are visible. Setting the page
    // number alone does not change the buttons, so they are updated explicitly.
    tour.currentPageID = 1;
    tour.updateNavigationButtons();
    std::set<QWidget*> reached;
    // Keyboard focus needs a window that is shown and active, which the lines above provide.
    tour.previousButton->setFocus();
    // Eight presses are more than the three controls looked for, so the focus may pass other
    // widgets or wrap around. The set ignores those it meets twice.
    for (int i = 0; i < 8; ++i) {
        reached.insert(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_TRUE(reached.count(tour.previousButton));
    EXPECT_TRUE(reached.count(tour.skipButton));
    EXPECT_TRUE(reached.count(tour.nextButton));
}

TEST(PreferencesTest, ThePaneTakesTheToolbarAllowanceAndKeepsTheTopEdge) {
    TempFolder folder;
    UserDefaults defaults(folder.path / "defaults.json");
    QMainWindow host;
    auto* toolbar = host.addToolBar("tools");
    // A fixed height makes the allowance the same on every style and platform.
    toolbar->setFixedHeight(52);
    auto* pane = new PreferencesViewController(defaults, "3.1.0");
    host.setCentralWidget(pane);
    host.setGeometry(100, 200, 480, 500);
    host.show();
    ASSERT_EQ(toolbarHeight(&host), 52);
    pane->computeSize(QSize(480, 300));
    // The pane is 72 higher than the 300 asked for, 20 more than the toolbar's 52. The width is
    // taken over unchanged.
    EXPECT_EQ(pane->size, QSizeF(480, 372));
    const int top = host.geometry().top();
    pane->resizeWindow();
    // The new geometry may arrive with a later event, so the height is polled. It shrinks from 500
    // to 372 while the top edge and the width stay as they were.
    QTRY_COMPARE(host.geometry().height(), 372);
    EXPECT_EQ(host.geometry().top(), top);
    EXPECT_EQ(host.geometry().width(), 480);

    PreferencesViewController alone(defaults, "3.1.0");
    alone.computeSize(QSize(480, 300));
    // Without a window around it the pane finds no toolbar to measure and adds 76 instead of 72.
    EXPECT_EQ(alone.size, QSizeF(480, 376));
}

TEST(PreferencesTest, TheBoxesWriteAtOnceAndWorkWithSpace) {
    TempFolder folder;
    UserDefaults defaults(folder.path / "defaults.json");
    // The stored version equals the running one, so the notes are hidden and their box has to
    // start unticked.
    defaults.set(defaults_keys::hideBetaReleaseNotesForVersion, "3.1.0");
    PreferencesWindowController window(defaults, "3.1.0");
    window.show();
    QApplication::setActiveWindow(&window);
    PreferencesViewController& pane = *window.generalPane();
    // The boxes say "show" while the preferences say "hide", so each box is the opposite of its
    // key: with nothing stored for the tour, its box is ticked.
    EXPECT_TRUE(pane.showOnBoardingCheckBox->isChecked());
    EXPECT_FALSE(pane.showBetaProgramWarningCheckBox->isChecked());
    EXPECT_FALSE(defaults.value(defaults_keys::hideOnBoarding));
    pane.showOnBoardingCheckBox->setFocus();
    QTest::keyClick(pane.showOnBoardingCheckBox, Qt::Key_Space);
    EXPECT_TRUE(defaults.value(defaults_keys::hideOnBoarding));
    QTest::keyClick(pane.showOnBoardingCheckBox, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), pane.showBetaProgramWarningCheckBox);
    // Ticking the notes box removes the key, and clearing it again writes the running version.
    // Both take effect at once, without a button to confirm.
    QTest::keyClick(pane.showBetaProgramWarningCheckBox, Qt::Key_Space);
    EXPECT_FALSE(defaults.contains("hideBetaReleaseNotesForVersion"));
    QTest::keyClick(pane.showBetaProgramWarningCheckBox, Qt::Key_Space);
    EXPECT_EQ(defaults.value(defaults_keys::hideBetaReleaseNotesForVersion), "3.1.0");
}

TEST(VersionTextTest, AppVersionDescriptionNamesTheBuild) {
    EXPECT_EQ(appVersionDescription(BuildInfo{"Brontavel", "3.1.0", "412"}),
              "Brontavel Version: 3.1.0 Build: 412 ");
    // A missing version drops its whole part of the text, label included. The space at the end
    // belongs to the format in either case.
    EXPECT_EQ(appVersionDescription(BuildInfo{"Brontavel", std::nullopt, "412"}), "Brontavel Build: 412 ");
    // Without a version a dash takes its place, so the preference for hidden notes still has a
    // text to compare with.
    EXPECT_EQ(runningReleaseNotesVersion(BuildInfo{"Brontavel", std::nullopt, std::nullopt}), "-");
    // Called without an argument, it describes the running program itself, so this line has to
    // change together with the version or build number of the test bundle.
    EXPECT_EQ(appVersionDescription(), "Brontavel Version: 0.1.0 Build: 1 ");
}

} // namespace
} // namespace quor
