// The conversion screen's run, started the way the Convert button starts it (Space on the button
// twice: the folder page, then the run), measured two ways:
//
// - Copying: 2,000 masters of 5 MB in a plain folder, read by the folder reader and written by the
//   folder-tree writer into an empty folder, against `cp -r` of the same files to the same disk, in one
//   run. The files are all distinct (the folder reader knows a file by its identity on disk, so hard
//   links would be one master). Before each side every dirty page is written out and the whole source
//   is read; the sides alternate which goes first; the figures are medians. The screen side is timed
//   from the second press to the finished display, with the run's queue idle. Each side's copy is
//   removed (and written out) before the next, so the disk holds the source and one copy at most.
//
// - Stall: the longest the Qt event loop went without a turn (a 5 ms heartbeat timer) while a catalog of
//   200,000 masters streams through the run. The reader is a fast one in memory and its masters stay
//   where they are (referenced, not copied), so what is measured is the run's own traffic to the main
//   thread: its progress and states.
//
// Runs offscreen unless $DISPLAY is set. History, analytics and preferences go to a home of their own.

#include "app/bench/EventLoopHeartbeat.h"
#include "app/src/DB/CatalogCacheDatabase.h"
#include "app/src/UI/Conversion/BrontavelCatalogTypeIOHelper.h"
#include "app/src/UI/Conversion/ConversionModel.h"
#include "app/src/UI/Conversion/ConversionOptions.h"
#include "app/src/UI/Conversion/Views/ConversionDestinationController.h"
#include "app/src/UI/Conversion/Views/ConversionViewController.h"
#include "app/src/UI/Conversion/Views/DestinationTabBar.h"
#include "app/src/Views/ShellPorts.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/bench/support/CopyAgainstCp.h"
#include "core/Imaging/ImagingLibraries.h"
#include "platform/UserDefaults/UserDefaults.h"
#include "ui-controls/FlatButton/FlatButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace quor;
namespace fs = std::filesystem;

// --- Shared set-up ------------------------------------------------------------------------------

struct Application {
    fs::path home;
    std::unique_ptr<QApplication> application;
    Application() {
        // The temporary folder lies on the same disk as the build here.
        const std::string pattern = (fs::temp_directory_path() / "quor-run-bench-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!::mkdtemp(name.data()))
            std::abort();
        home = name.data();
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
        // The texts and the writers' templates, from the build unless told otherwise.
        ::setenv("QUOR_RESOURCE_DIR", QUOR_BENCH_RESOURCE_DIR, 0);
        if (!std::getenv("DISPLAY"))
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char program[] = "conversion-run-bench";
        static char* argv[] = {program, nullptr};
        application = std::make_unique<QApplication>(argc, argv);
        setMainExecutor(std::make_shared<QtMainExecutor>());
        imaging::initializeImagingLibraries();
        BrontavelCatalogTypeExportHelper::shared().allow(CatalogType::FileSystem);
    }
    ~Application() {
        setMainExecutor(nullptr);
        // Left alive on purpose: by the time static objects go, Qt's own are gone, and taking the
        // application down then crashes.
        (void)application.release();
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
};

Application& application() {
    static Application instance;
    return instance;
}

template <class Done>
bool spinUntil(Done done, std::chrono::seconds limit = std::chrono::seconds(600)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

void pressSpace(QWidget* button) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(button, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(button, &release);
}

// One conversion screen with its own preferences and cache, a catalog handed over and shown, the
// folder-tree destination chosen. A question the run asks is an error here: it is answered with its
// last button (Cancel or Abort) and noted.
class ScreenSession {
public:
    ScreenSession(const fs::path& home, const CatalogLocation& location,
                  ConversionScreenModel::ReaderMaker makeReader = {})
        : _defaults(home / "defaults.json"), _cache(CatalogCacheConfiguration{home / "cache.realm"}) {
        ConversionModel::shared().removeAll();
        ConversionScreenServices services;
        services.cache = &_cache;
        services.defaults = &_defaults;
        services.makeReader = std::move(makeReader);
        screen = std::make_unique<ConversionViewController>(nullptr, services);
        screen->resize(1200, 800);
        screen->show();
        screen->sourceCatalogType = location.type;
        screen->catalogTypeDestination = CatalogType::Unknown;
        screen->updateLoadingAppearance();
        screen->setCatalogToConvert(location, ConversionViewMode::Conversion, false);
        ok = spinUntil([this] { return screen->model().loadsInFlight() == 0; }) &&
             screen->model().acHelper != nullptr;
        auto* tab = screen->destinations()->tabBar()->findChild<QPushButton*>(
            QString::number(catalog_type::rawValue(CatalogType::FileSystem)));
        if (!ok || !tab) {
            ok = false;
            return;
        }
        tab->click();
        ok =
            spinUntil([this] { return screen->model().catalogTypeDestination == CatalogType::FileSystem; }) &&
            ConversionModel::shared().conversionOptions(CatalogType::FileSystem) != nullptr;
        _questions.setInterval(20);
        QObject::connect(&_questions, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                auto* goOn = box->findChild<QAbstractButton*>(QStringLiteral("alertButton0"));
                if (!expectedNotice.empty() && box->text().toStdString() == expectedNotice && goOn) {
                    goOn->click();
                    return;
                }
                question = box->text().toStdString();
                box->reject();
            }
        });
        _questions.start();
    }
    ~ScreenSession() {
        _questions.stop();
        spinUntil([this] {
            return screen->model().loadsInFlight() == 0 && screen->runController().runsInFlight() == 0;
        });
        screen.reset();
        ConversionModel::shared().removeAll();
    }

    std::shared_ptr<ConversionOptions> options() const {
        return ConversionModel::shared().conversionOptions(CatalogType::FileSystem);
    }

    // The first press: the folder page; the folder is chosen as the Browse panel would.
    void chooseFolder(const fs::path& chosen) {
        pressSpace(screen->convertButton());
        screen->model().destinationURL = chosen;
        screen->model().setConvertButtonEnabled(true);
    }
    // The second press: the run.
    void convert() { pressSpace(screen->convertButton()); }
    // Finished, shown as finished, and nothing of the run left on its queue.
    bool finished() const {
        return screen->model().idleState.value() == ConversionState::finished &&
               screen->runController().runsInFlight() == 0 &&
               screen->mainPercentProgressLabel()->text() == QStringLiteral("100%");
    }

    std::unique_ptr<ConversionViewController> screen;
    bool ok = false;
    std::string question;
    // The title of a notice the run is meant to give, answered with its first button (go on) as a user
    // who read it would; any other question stays an error.
    std::string expectedNotice;

private:
    UserDefaults _defaults;
    CatalogCacheDatabase _cache;
    QTimer _questions;
};

// --- Copying against cp -r ----------------------------------------------------------------------

// A small real JPEG (so the reader's metadata pass meets a real header), padded to `bytes` with data
// that differs per file.
std::string jpegOfSize(std::size_t bytes, int seed) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(seed * 7 % 360, 200, 200));
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    std::string data(encoded.constData(), static_cast<std::size_t>(encoded.size()));
    const std::size_t head = data.size();
    data.resize(std::max(bytes, head));
    for (std::size_t i = head; i < data.size(); ++i)
        data[i] = static_cast<char>(((i + static_cast<std::size_t>(seed)) * 2654435761u) >> 13);
    return data;
}

std::size_t regularFilesIn(const fs::path& folder) {
    std::size_t count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        count += entry.is_regular_file() ? 1 : 0;
    return count;
}

void ScreenExportAgainstCp(benchmark::State& state) {
    constexpr int count = 2000;
    constexpr std::size_t bytes = 5 * 1024 * 1024;
    Application& app = application();
    const fs::path base = app.home / "copying";
    const fs::path source = base / "Masters";
    fs::create_directories(source);
    std::vector<fs::path> originals;
    for (int i = 0; i < count; ++i) {
        const fs::path file = source / ("IMG_" + std::to_string(100000 + i) + ".JPG");
        std::ofstream(file, std::ios::binary) << jpegOfSize(bytes, i);
        originals.push_back(file);
    }
    bench::runCommand("sync");
    const CatalogLocation location(CatalogVolume::rootVolume(), CatalogType::FileSystem, "Masters", source);

    const fs::path chosen = base / "Out";
    const bench::CopyAgainstCp comparison(source, originals, base / "cp");
    int sessions = 0;
    std::string failure;
    auto screenSide = [&] {
        fs::create_directories(chosen);
        double time = 0;
        {
            ScreenSession session(base / ("home-" + std::to_string(sessions++)), location);
            if (!session.ok) {
                failure = "the screen did not show the catalog";
                return 0.0;
            }
            session.chooseFolder(chosen);
            comparison.prepareSide();
            const auto start = std::chrono::steady_clock::now();
            session.convert();
            if (!spinUntil([&] { return session.finished() || !session.question.empty(); }))
                failure = "the run did not finish";
            time = bench::secondsSince(start);
            const auto folder = session.screen->runController().runFolder();
            if (!session.question.empty())
                failure = "the run asked: " + session.question;
            else if (!folder || regularFilesIn(*folder) < static_cast<std::size_t>(count))
                failure = "the export folder lacks masters";
        }
        comparison.clearSide(chosen);
        return time;
    };

    comparison.run(state, "screen", screenSide, count * static_cast<std::int64_t>(bytes), failure);
    fs::remove_all(base);
    bench::runCommand("sync");
}
BENCHMARK(ScreenExportAgainstCp)->Iterations(4)->UseManualTime()->Unit(benchmark::kSecond);

// --- The event loop during a long stream --------------------------------------------------------

struct StreamMaster final : MasterDefinition {
    std::string _uuid;
    std::string path;
    StreamMaster(std::string uuid, std::string path) : _uuid(std::move(uuid)), path(std::move(path)) {}
    std::string uuid() const override { return _uuid; }
    std::optional<std::string> fileName() const override { return fs::path(path).filename().string(); }
    std::optional<std::string> masterPath() const override { return path; }
    bool isTrulyRaw() const override { return false; }
    // Left where it is: the run only reports its progress through it.
    bool fileIsReference() const override { return true; }
};

class StreamReader final : public HasMasters {
public:
    explicit StreamReader(const Masters& masters) : _masters(masters) {}
    bool Load(CatalogLoadingHint) override { return true; }
    CatalogInfo getInfo() override {
        CatalogInfo info(CatalogType::FileSystem, std::nullopt);
        info.photoCount = CatalogPhotoCount{0, static_cast<std::int64_t>(_masters.size()), 0, 0, 0};
        info.videoCount = CatalogVideoCount{};
        return info;
    }
    std::shared_ptr<const CatalogSignature> signature() override { return nullptr; }
    CatalogType getCatalogType() const override { return CatalogType::FileSystem; }
    std::string getCatalogName() const override { return "Stream"; }
    fs::path catalogURL() const override { return "/nowhere/Stream"; }
    const CatalogHelperConfiguration& configuration() const override { return _configuration; }
    std::set<std::string> masterIds() override { return {}; }
    using HasMasters::masters;
    Masters masters(const CancellationRef&) override { return _masters; }
    std::shared_ptr<MasterDefinition> master(const std::string&) override { return nullptr; }

private:
    const Masters& _masters;
    CatalogHelperConfiguration _configuration;
};

void ScreenStreamStall(benchmark::State& state) {
    constexpr int count = 200'000;
    Application& app = application();
    const fs::path base = app.home / "stream";
    HasMasters::Masters masters;
    masters.reserve(count);
    for (int i = 0; i < count; ++i)
        masters.push_back(std::make_shared<StreamMaster>(
            "m" + std::to_string(i), "/nowhere/Stream/IMG_" + std::to_string(i) + ".JPG"));
    const CatalogLocation location(CatalogVolume::rootVolume(), CatalogType::FileSystem, "Stream",
                                   "/nowhere/Stream");
    double worstStall = 0;
    int sessions = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path chosen = base / ("Out-" + std::to_string(sessions));
        fs::create_directories(chosen);
        {
            ScreenSession session(base / ("home-" + std::to_string(sessions++)), location,
                                  [&](const std::string&, const CatalogHelperConfiguration&) {
                                      return std::make_shared<StreamReader>(masters);
                                  });
            if (!session.ok) {
                state.SkipWithError("the screen did not show the catalog");
                break;
            }
            session.options()->copyReferencedMasterFiles.accept(ControlState::off);
            // Its masters are nowhere: the run says so before it starts, and goes on to report them.
            session.expectedNotice = "Some masters are not on this computer";
            session.chooseFolder(chosen);
            bench::EventLoopHeartbeat heartbeat;
            state.ResumeTiming();

            heartbeat.start();
            session.convert();
            const bool finished = spinUntil([&] { return session.finished() || !session.question.empty(); });

            state.PauseTiming();
            heartbeat.stop();
            worstStall = std::max(worstStall, heartbeat.longest());
            if (!finished || !session.question.empty()) {
                state.SkipWithError(finished ? ("the run asked: " + session.question).c_str()
                                             : "the run did not finish");
                break;
            }
        }
        fs::remove_all(chosen);
        state.ResumeTiming();
    }
    state.counters["worst_stall_ms"] = worstStall;
    fs::remove_all(base);
}
BENCHMARK(ScreenStreamStall)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
