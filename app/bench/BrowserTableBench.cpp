// The browser's catalog table of 10,000 summarised rows against a plain QListView of 10,000 texts:
// one scroll step (120 pixels, one wheel notch) and the repaint that follows, offscreen. Target: a
// step under 16 ms.

#include "app/src/UI/Conversion/BrontavelCatalogTypeIOHelper.h"
#include "app/src/UI/VolumeBrowser/Views/VolumeBrowserViewController.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

using namespace quor;
namespace fs = std::filesystem;

namespace {

// The first call builds the application and later calls return that same object, which is not
// deleted. The argument count and array are static because QApplication refers to them for as long
// as it exists.
QApplication& application() {
    static int argc = 1;
    static char name[] = "browser-table-bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // Qt picks its platform plugin while QApplication is constructed, so the variable must be
        // set before that.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* made = new QApplication(argc, argv);
        // drainMain() casts the main executor to this type without a check, so the two must change
        // together.
        setMainExecutor(std::make_shared<ManualExecutor>());
        return made;
    }();
    return *app;
}

// A reader that touches no disk: loading succeeds at once and the counts are fixed, so waiting for
// summaries costs little and each row gets the same figures.
class InstantSummary : public CatalogHelper {
public:
    explicit InstantSummary(fs::path url) : _url(std::move(url)) {}
    bool Load(CatalogLoadingHint) override { return true; }
    CatalogInfo getInfo() override {
        CatalogInfo info(CatalogType::Lightroom, _url);
        info.appVersion = SemanticVersion(12, 0, 0);
        info.photoCount = CatalogPhotoCount{100, 50, 2, 0, 160};
        info.videoCount = CatalogVideoCount{0, 0, 0, 4};
        return info;
    }
    std::shared_ptr<const CatalogSignature> signature() override { return nullptr; }
    CatalogType getCatalogType() const override { return CatalogType::Lightroom; }
    std::string getCatalogName() const override { return _url.stem().string(); }
    fs::path catalogURL() const override { return _url; }
    const CatalogHelperConfiguration& configuration() const override { return _configuration; }

private:
    fs::path _url;
    CatalogHelperConfiguration _configuration;
};

// Runs the queued main-thread work by hand. Executor tasks and Qt events can each give rise to the
// other, so the two are drained in turn, for three rounds and no more. Call application() first,
// since it installs the executor expected here.
void drainMain() {
    auto executor = std::static_pointer_cast<ManualExecutor>(mainExecutor());
    for (int round = 0; round < 3; ++round) {
        executor->drain();
        QApplication::processEvents();
    }
}

void BM_BrowserTableScrollStep(benchmark::State& state) {
    application();
    registerAllowedCatalogTypes();
    VolumeBrowserViewController::Dependencies dependencies;
    dependencies.volumes.follow = false;
    dependencies.services.catalogAnalytics = [](const std::string&) {
        return std::optional<CatalogAnalytics>();
    };
    dependencies.services.history = nullptr;
    dependencies.services.fileExists = [](const fs::path&) { return true; };
    dependencies.services.makeReader = [](const std::string& path) {
        return std::make_shared<InstantSummary>(path);
    };
    dependencies.services.makeBrowserQuery = nullptr;
    VolumeBrowserViewController screen(std::move(dependencies));
    screen.resize(1100, 760);
    screen.show();
    const CatalogVolume volume("BENCH", std::string("Bench"), std::string("sdb1"));
    screen.controller().volumeSelected(volume);
    std::vector<CatalogEvent> events;
    for (int index = 0; index < 10'000; ++index) {
        const std::string name = "Catalog " + std::to_string(index) + ".lrcat";
        events.emplace_back(
            CatalogLocation(volume, CatalogType::Lightroom, name, fs::path("/media/bench") / name),
            CatalogEventType::CatalogAdded);
    }
    // The events are merged in the background. Waiting for the merges and then draining lets the
    // rows reach the table before the scroll bar is used.
    screen.controller().handleCatalogEvents(events);
    screen.controller().waitForMerges();
    drainMain();
    auto* table = screen.browserTableView();
    auto* bar = table->verticalScrollBar();
    // Summaries of the first screens are read once before measuring.
    for (int step = 0; step < 20; ++step) {
        // Twenty steps of 120 pixels cover 2,400 pixels, a little over three window heights of
        // 760. Each step waits for the background summaries first, then drains what they sent to
        // the main thread.
        bar->setValue(bar->value() + 120);
        screen.controller().waitForSummaries();
        drainMain();
    }
    bar->setValue(0);
    drainMain();
    int value = 0;
    for (auto _ : state) {
        // Starts again from the top when a full step would pass the end: with a maximum of 1,000,
        // 960 is followed by 0, because 1,080 is too far.
        value = value + 120 > bar->maximum() ? 0 : value + 120;
        bar->setValue(value);
        // repaint() paints before it returns, while update() would only schedule the painting and
        // leave it outside the timed step.
        table->viewport()->repaint();
    }
    state.counters["rows"] = table->rowCount();
    state.counters["widgets"] = static_cast<double>(table->visibleRows().size() + table->pooledCount());
    // Closing, waiting and draining happen while the screen still exists, as it is a local
    // destroyed on return.
    screen.controller().close();
    screen.controller().waitForSummaries();
    drainMain();
}
BENCHMARK(BM_BrowserTableScrollStep)->Unit(benchmark::kMillisecond);

// The peer uses the same window size, step, wrap-around and immediate repaint as the table's
// benchmark, so the two times can be compared.
void BM_PlainListViewScrollStep(benchmark::State& state) {
    application();
    QStringList texts;
    for (int index = 0; index < 10'000; ++index)
        texts << QStringLiteral("Catalog %1 — 152 photos, 4 videos").arg(index);
    QStringListModel model(texts);
    QListView view;
    view.setModel(&model);
    view.setUniformItemSizes(true);
    // In this mode the bar's value counts pixels. Scrolling per item would make the same 120 a
    // jump of 120 rows.
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.resize(1100, 760);
    view.show();
    QApplication::processEvents();
    auto* bar = view.verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        value = value + 120 > bar->maximum() ? 0 : value + 120;
        bar->setValue(value);
        view.viewport()->repaint();
    }
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_PlainListViewScrollStep)->Unit(benchmark::kMillisecond);

} // namespace
