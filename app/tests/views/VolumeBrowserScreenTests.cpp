// The browser screen with its widgets, over a home folder holding real catalogs: the pages, the
// root volume's search, the rows and their texts and paths, the search field, a converted row, drops,
// the keyboard, and the real iPhoto library refused by each way in.

#include "app/src/Catalogs/Conversion/ConversionHistoryManager.h"
#include "app/src/UI/Conversion/BrontavelCatalogTypeIOHelper.h"
#include "app/src/UI/VolumeBrowser/DeepScanFinds.h"
#include "app/src/UI/VolumeBrowser/Views/BrowserSampleHome.h"
#include "app/src/UI/VolumeBrowser/Views/VolumeBrowserViewController.h"
#include "app/src/Views/MainViewController.h"
#include "app/tests/views/support/ModalDriver.h"
#include "ui-controls/ComponentSelector/ComponentSelectorItemView.h"
#include "ui-controls/Lottie/LottieAnimationView.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

using namespace quor;
namespace fs = std::filesystem;

namespace {

// The catalog library's test data.
const fs::path kTestData = QUOR_TEST_DATA_DIR;

// Lightroom catalogs summarised by a stand-in reader until the Lightroom reader joins the factory;
// every other kind goes to the factory.
class LightroomSummary : public CatalogHelper {
public:
    explicit LightroomSummary(fs::path url) : _url(std::move(url)) {}
    bool Load(CatalogLoadingHint) override { return true; }
    CatalogInfo getInfo() override {
        CatalogInfo info(CatalogType::Lightroom, _url);
        info.appVersion = SemanticVersion(5, 7, 0);
        info.photoCount = CatalogPhotoCount{3, 2, 1, 0, 6};
        info.videoCount = CatalogVideoCount{0, 0, 0, 1};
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

class RecordingAlerts : public AlertPresenter {
public:
    std::vector<AlertRequest> shown;
    ModalResponse runModal(const AlertRequest& request) override {
        shown.push_back(request);
        return ModalResponse::alertFirstButtonReturn;
    }
};

struct Screen {
    QTemporaryDir home;
    QByteArray previousHome = qgetenv("HOME");
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();
    ConversionHistoryManager history{std::nullopt};
    std::unique_ptr<DeepScanFinds> deepScanFinds;
    std::set<std::string> analysed;
    std::vector<CatalogHandOff> handOffs;
    std::vector<fs::path> panelStarts;
    std::optional<fs::path> panelAnswer;
    std::unique_ptr<VolumeBrowserViewController> screen;
    bool withHandOff;
    // The real open panel instead of the answers of `panelAnswer`.
    bool realOpenPanel;

    explicit Screen(bool withHandOff = true, bool skipAnimations = true, bool realOpenPanel = false)
        : withHandOff(withHandOff), realOpenPanel(realOpenPanel) {
        registerAllowedCatalogTypes();
        const fs::path root(home.path().toStdString());
        EXPECT_TRUE(sample::makeBrowserSampleHome(kTestData, root));
        fs::copy_file(root / "Pictures" / "Lightroom" / "lr5_test_catalog_1.lrcat",
                      root / "Pictures" / "Family Archive.lrcat");
        qputenv("HOME", home.path().toLocal8Bit());
        defaults = std::make_unique<UserDefaults>(root / "defaults.json");
        defaults->set(defaults_keys::skipAnimations, skipAnimations);
        start();
    }
    // The screen as a start of the program makes it (again: the next start, over the same files).
    void start() {
        screen.reset();
        deepScanFinds = std::make_unique<DeepScanFinds>(path("data/quor/deep-scan.json"));
        VolumeBrowserViewController::Dependencies dependencies;
        dependencies.services.deepScanFinds = deepScanFinds.get();
        dependencies.defaults = defaults.get();
        dependencies.services.alerts = alerts;
        dependencies.services.history = &history;
        dependencies.services.catalogAnalytics =
            [this](const std::string& identity) -> std::optional<CatalogAnalytics> {
            if (!analysed.count(identity))
                return std::nullopt;
            return CatalogAnalytics{};
        };
        dependencies.volumes.follow = false;
        const auto factory = dependencies.services.makeReader;
        dependencies.services.makeReader =
            [factory](const std::string& path) -> std::shared_ptr<CatalogHelper> {
            if (fs::path(path).extension() == ".lrcat")
                return std::make_shared<LightroomSummary>(path);
            return factory(path);
        };
        if (!realOpenPanel)
            dependencies.chooseFile = [this](const fs::path& start) {
                panelStarts.push_back(start);
                return panelAnswer;
            };
        if (withHandOff)
            dependencies.handOff = [this](const CatalogHandOff& handOff) { handOffs.push_back(handOff); };
        screen = std::make_unique<VolumeBrowserViewController>(std::move(dependencies));
        screen->resize(1100, 760);
    }
    ~Screen() {
        screen.reset();
        qputenv("HOME", previousHome);
    }

    fs::path path(const std::string& relative) const {
        return fs::path(home.path().toStdString()) / relative;
    }
    int page() const { return screen->switchingTabView()->currentIndex(); }
    int rows() const { return screen->browserTableView()->rowCount(); }

    // Picks the root volume in the selector.
    bool pickRootVolume() {
        auto* selector = screen->componentSelectorController();
        const QString uuid = QString::fromStdString(CatalogVolume::rootVolume().volumeUUID());
        const auto views = selector->componentViews();
        for (std::size_t index = 0; index < views.size(); ++index) {
            if (views[index]->contentData() && views[index]->contentData()->uuid == uuid) {
                selector->selectComponent(static_cast<int>(index));
                return true;
            }
        }
        return false;
    }
    std::vector<QString> rowNames() const {
        std::vector<QString> names;
        for (int row : screen->browserTableView()->visibleRows())
            if (auto* view = qobject_cast<CatalogBrowserTableCellView*>(
                    screen->browserTableView()->viewAtRow(row, false)))
                names.push_back(view->textField()->text());
        return names;
    }
};

QMimeData* urls(const std::vector<fs::path>& paths) {
    auto* data = new QMimeData;
    QList<QUrl> list;
    for (const auto& path : paths)
        list << QUrl::fromLocalFile(QString::fromStdString(path.string()));
    data->setUrls(list);
    return data;
}

} // namespace

TEST(VolumeBrowserScreen, rootVolumeSearchShowsRowsWithTextsAndTheSearchNarrowsThem) {
    Screen s;
    s.screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s.screen.get()));
    EXPECT_EQ(s.page(), static_cast<int>(BrowserPage::welcome));
    EXPECT_TRUE(s.screen->searchView()->isHidden());
    EXPECT_TRUE(s.screen->openCatalogButton()->isHidden());
    EXPECT_TRUE(s.screen->deepScanCatalogButton()->isHidden());

    ASSERT_TRUE(s.pickRootVolume());
    // The search of an empty list shows the scanning page first.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return s.page() == static_cast<int>(BrowserPage::scanning) || s.rows() > 0; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.rows() == 2; }, 15000)) << s.rows();
    EXPECT_EQ(s.page(), static_cast<int>(BrowserPage::catalogList));
    EXPECT_FALSE(s.screen->openCatalogButton()->isHidden());
    EXPECT_FALSE(s.screen->deepScanCatalogButton()->isHidden());

    // Names, then the summaries' counts.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int row : s.screen->browserTableView()->visibleRows()) {
                auto* view = qobject_cast<CatalogBrowserTableCellView*>(
                    s.screen->browserTableView()->viewAtRow(row, false));
                if (!view || !view->catalogDetailsLabel()->text().contains("photos"))
                    return false;
            }
            return true;
        },
        15000));
    const auto names = s.rowNames();
    ASSERT_EQ(names.size(), 2u);
    bool sawLr5 = false;
    for (const auto& name : names) {
        sawLr5 = sawLr5 || name.contains("lr5_test_catalog_1");
        EXPECT_FALSE(name.contains("<script")) << name.toStdString();
    }
    EXPECT_TRUE(sawLr5);
    for (int row : s.screen->browserTableView()->visibleRows()) {
        auto* view =
            qobject_cast<CatalogBrowserTableCellView*>(s.screen->browserTableView()->viewAtRow(row, false));
        EXPECT_TRUE(view->textField()->text().contains("(v 5.7.0)"));
        EXPECT_TRUE(view->catalogDetailsLabel()->text().contains(">6<")); // raw + JPEG + other
        EXPECT_TRUE(view->catalogDetailsLabel()->text().contains(">1<")); // videos
    }

    // Typing narrows the list once, a second after the last key.
    QTest::keyClicks(s.screen->searchField(), "lr5");
    QTest::qWait(500);
    EXPECT_EQ(s.rows(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.rows() == 1; }, 3000));
    EXPECT_TRUE(s.rowNames().front().contains("lr5_test_catalog_1"));
}

TEST(VolumeBrowserScreen, aConvertedRowSaysWhenItWasConverted) {
    Screen s;
    const fs::path catalog = s.path("Pictures/Lightroom/lr5_test_catalog_1.lrcat");
    const auto volume = CatalogVolume::make(catalog, false);
    ASSERT_TRUE(volume);
    const CatalogLocation source(*volume, CatalogType::Lightroom, "lr5_test_catalog_1.lrcat", catalog);
    s.analysed.insert(*source.signature());
    fs::create_directories(s.path("Exports/lr5"));
    s.history.setEvent(ConversionHistoryEvent{
        source,
        {CatalogLocation(*volume, CatalogType::FileSystem, "lr5 export", s.path("Exports/lr5"))},
        Date::since1970(1700000000),
        ConversionStatus::ok});
    s.screen->show();
    ASSERT_TRUE(s.pickRootVolume());
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.rows() == 2; }, 15000));
    CatalogBrowserConvertedCellView* converted = nullptr;
    for (int row : s.screen->browserTableView()->visibleRows())
        if (auto* view = qobject_cast<CatalogBrowserConvertedCellView*>(
                s.screen->browserTableView()->viewAtRow(row, false)))
            converted = view;
    ASSERT_NE(converted, nullptr);
    auto* accordion = converted->convertedCatalogsAccordion();
    auto* folderSubmenu = accordion->button(CatalogBrowserConvertedCellView::kFolderSubmenu);
    ASSERT_NE(folderSubmenu, nullptr);
    EXPECT_FALSE(folderSubmenu->isHidden());
    EXPECT_TRUE(folderSubmenu->showToolTip());
    EXPECT_EQ(folderSubmenu->accordionItem->toolTipInfo.title, "lr5 export");
    EXPECT_TRUE(folderSubmenu->accordionItem->toolTipInfo.subTitle.startsWith("Converted on "));
    // There is no Lightroom copy.
    EXPECT_TRUE(accordion->button(CatalogBrowserConvertedCellView::kLightroomSubmenu)->isHidden());
    // The folder tree's own picture, named under it: the button is the picture's size, taller and
    // wider than a bare tile, and only the destinations' sections are in the bar (no convert tiles).
    EXPECT_EQ(folderSubmenu->accessibleName(),
              QString::fromStdString(catalog_type::description(CatalogType::FileSystem)));
    EXPECT_EQ(
        folderSubmenu->image().deviceIndependentSize(),
        CatalogBrowserConvertedCellView::destinationPicture(CatalogType::FileSystem).deviceIndependentSize());
    EXPECT_GT(folderSubmenu->height(), 30);
    for (const auto& item : accordion->accordionModel())
        EXPECT_EQ(item.kind, uikit::ButtonKind::main) << item.iconName.toStdString();
    // The row keeps its CONVERT and takes its version from this start's summary.
    EXPECT_TRUE(converted->convertButton()->isVisibleTo(converted));
    ASSERT_TRUE(QTest::qWaitFor([&] { return converted->textField()->text().contains("(v 5.7.0)"); }, 15000))
        << converted->textField()->text().toStdString();

    // The folder submenu's Redo entry opens the conversion screen towards a folder tree; CONVERT
    // opens it as the plain row's does.
    accordion->triggerAction(accordion->button(6));
    ASSERT_EQ(s.handOffs.size(), 1u);
    EXPECT_FALSE(s.handOffs[0].didRequestACatalogAnalysis);
    EXPECT_EQ(s.handOffs[0].didSelectCatalogTypeDestination, CatalogType::FileSystem);
    EXPECT_EQ(s.handOffs[0].location.url, catalog);
    converted->convertButton()->click();
    ASSERT_EQ(s.handOffs.size(), 2u);
    EXPECT_FALSE(s.handOffs[1].didRequestACatalogAnalysis);
    EXPECT_EQ(s.handOffs[1].didSelectCatalogTypeDestination, CatalogType::Unknown);
}

TEST(VolumeBrowserScreen, dropsHandOverTakeoutsAndRefuseOthers) {
    Screen s;
    s.screen->show();
    auto* drop = s.screen->dragNDropView();

    // The takeout: accepted, animated, handed over for analysis towards Lightroom.
    std::unique_ptr<QMimeData> takeout(urls({s.path("Downloads/Takeout")}));
    // On the scanning page the animation starts from the drop zone's size; elsewhere from nowhere.
    s.screen->switchingTabView()->setCurrentIndex(static_cast<int>(BrowserPage::scanning));
    EXPECT_TRUE(drop->draggingEntered(takeout.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return drop->dropAnimationRect().has_value(); }, 3000));
    EXPECT_EQ(drop->dropAnimationRect()->size(), QSizeF(160, 120));
    drop->draggingExited();
    s.screen->switchingTabView()->setCurrentIndex(static_cast<int>(BrowserPage::welcome));
    EXPECT_TRUE(drop->draggingEntered(takeout.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !drop->dropAnimationRect().has_value(); }, 3000));
    EXPECT_EQ(drop->droppedProjectCatalogType, CatalogType::GooglePhotos);
    EXPECT_TRUE(drop->performDragOperation(takeout.get(), QPointF(100, 100)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.handOffs.empty(); }, 3000));
    EXPECT_EQ(s.handOffs[0].location.type, CatalogType::GooglePhotos);
    EXPECT_TRUE(s.handOffs[0].didRequestACatalogAnalysis);
    EXPECT_EQ(s.handOffs[0].didSelectCatalogTypeDestination, CatalogType::Lightroom);
    EXPECT_TRUE(s.handOffs[0].comingFromDrop);

    // A plain folder passes the drop test (no extension) and is refused with its alert.
    fs::create_directories(s.path("Pictures/Holidays"));
    std::unique_ptr<QMimeData> plain(urls({s.path("Pictures/Holidays")}));
    EXPECT_TRUE(drop->performDragOperation(plain.get(), QPointF(10, 10)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.alerts->shown.empty(); }, 3000));
    EXPECT_EQ(s.alerts->shown[0].messageText, "Unsupported folder");
    EXPECT_EQ(s.handOffs.size(), 1u);

    // Capitals and remote URLs are refused at the door.
    std::ofstream(s.path("TRAVEL.LRCAT")) << "x";
    std::unique_ptr<QMimeData> capitals(urls({s.path("TRAVEL.LRCAT")}));
    EXPECT_FALSE(drop->draggingEntered(capitals.get()));
    QMimeData remote;
    remote.setUrls({QUrl("https://example.com/a.lrcat")});
    EXPECT_FALSE(drop->draggingEntered(&remote));

    // The open panel refuses the capitals with the NotASupportedCatalog alert.
    s.alerts->shown.clear();
    s.panelAnswer = s.path("TRAVEL.LRCAT");
    s.screen->openCatalogFromChooser();
    ASSERT_EQ(s.alerts->shown.size(), 1u);
    EXPECT_EQ(s.alerts->shown[0].messageText, "Not a supported catalog");
}

TEST(VolumeBrowserScreen, keyboardReachesTheControlsAndCtrlOOpensThePanel) {
    Screen s(false);
    UserDefaults defaults(s.path("main-defaults.json"));
    MainViewDependencies dependencies;
    dependencies.defaults = &defaults;
    VolumeBrowserViewController* browser = s.screen.release();
    MainWindow window(dependencies, browser, nullptr);
    window.resize(1100, 800);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);

    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(s.panelStarts.size(), 1u);

    // Arrows move the selection only while the selector has the focus.
    auto* selector = browser->componentSelectorController();
    ASSERT_GE(selector->componentViews().size(), 1u);
    browser->searchField()->setFocus();
    QTest::keyClick(browser->searchField(), Qt::Key_Right);
    EXPECT_TRUE(selector->selectedIndices().empty());
    selector->setFocus();
    QTest::keyClick(selector, Qt::Key_Right);
    EXPECT_FALSE(selector->selectedIndices().empty());

    // Tab goes from the filters through the search field and the list to the bottom bar.
    browser->switchingTabView()->setCurrentIndex(static_cast<int>(BrowserPage::catalogList));
    browser->searchView()->show();
    browser->openCatalogButton()->show();
    browser->filterOnFormatPopup()->setFocus();
    std::vector<QString> order;
    for (int step = 0; step < 4; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
    }
    EXPECT_EQ(order[0], "filterOnStatusPopup");
    EXPECT_EQ(order[1], "searchField");
    EXPECT_EQ(order[2], "browserTableView");
    EXPECT_EQ(order[3], "openCatalogButton");
}

TEST(VolumeBrowserScreen, aRowTakesOnlyAnswersForTheCatalogItShowsAndEscapesNames) {
    Screen s;
    const auto volume = CatalogVolume::make(s.path("Pictures"), false);
    ASSERT_TRUE(volume);
    CatalogBrowserDefaultCellView row;
    row.cellViewDelegate = s.screen.get();
    const fs::path shown = s.path("Pictures/<i>Bold & Co.lrcat");
    row.catalogLocationItem =
        CatalogLocation(*volume, CatalogType::Lightroom, shown.filename().string(), shown);
    row.reloadContent();
    EXPECT_TRUE(row.textField()->text().contains("&lt;i&gt;Bold &amp; Co"));

    // An answer for the catalog the row showed before it was reused changes nothing.
    CatalogInfo other(CatalogType::Lightroom, s.path("Pictures/Other.lrcat"));
    other.photoCount = CatalogPhotoCount{9, 0, 0, 0, 9};
    row.applyCatalogInfoAnswer(other, false, s.path("Pictures/Other.lrcat"));
    EXPECT_FALSE(row.catalogInfo);
    EXPECT_FALSE(row.catalogDetailsLabel()->text().contains("9"));
    row.applyCatalogInfoAnswer(std::nullopt, true, s.path("Pictures/Other.lrcat"));
    EXPECT_TRUE(row.convertButton()->isVisibleTo(&row));

    // Its own answer fills it; its own failure names the file damaged (nothing to update or convert),
    // recorded for the path.
    CatalogInfo own(CatalogType::Lightroom, shown);
    own.photoCount = CatalogPhotoCount{9, 0, 0, 0, 9};
    row.applyCatalogInfoAnswer(own, false, shown);
    EXPECT_TRUE(row.catalogDetailsLabel()->text().contains(">9<"));
    row.applyCatalogInfoAnswer(std::nullopt, true, shown);
    EXPECT_FALSE(row.convertButton()->isVisibleTo(&row));
    EXPECT_FALSE(row.upgradeInApertureButton()->isVisibleTo(&row));
    EXPECT_TRUE(row.catalogDetailsLabel()->text().contains(
        "This catalog file is damaged and cannot be read: &lt;i&gt;Bold &amp; Co.lrcat"))
        << row.catalogDetailsLabel()->text().toStdString();
    const auto warning = s.screen->controller().warningForPath(shown.string());
    ASSERT_TRUE(warning);
    EXPECT_TRUE(warning->warningEnable);
}

// A catalog converted into kinds other than Lightroom and a folder tree shows a section for each of
// them with the kind's own picture, and none for the kinds it was not converted into.
TEST(VolumeBrowserScreen, aConvertedRowShowsTheSectionOfEachDestinationItWasConvertedInto) {
    Screen s;
    const fs::path catalog = s.path("Pictures/Lightroom/lr5_test_catalog_1.lrcat");
    const auto volume = CatalogVolume::make(catalog, false);
    ASSERT_TRUE(volume);
    const CatalogLocation source(*volume, CatalogType::Lightroom, "lr5_test_catalog_1.lrcat", catalog);
    s.analysed.insert(*source.signature());
    std::vector<CatalogType> others;
    for (CatalogType kind : catalog_type::destinationTypes())
        if (kind != CatalogType::Lightroom && kind != CatalogType::FileSystem)
            others.push_back(kind);
    ASSERT_GE(others.size(), 2u);
    // Converted into every other kind but the last.
    std::vector<CatalogLocation> to;
    for (std::size_t index = 0; index + 1 < others.size(); ++index) {
        const fs::path out = s.path("Exports/copy-" + std::to_string(index));
        fs::create_directories(out);
        to.emplace_back(*volume, others[index], "copy " + std::to_string(index), out);
    }
    s.history.setEvent(ConversionHistoryEvent{source, to, Date::since1970(1700000000), ConversionStatus::ok});
    s.screen->show();
    ASSERT_TRUE(s.pickRootVolume());
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.rows() == 2; }, 15000));
    CatalogBrowserConvertedCellView* converted = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int row : s.screen->browserTableView()->visibleRows())
                if (auto* view = qobject_cast<CatalogBrowserConvertedCellView*>(
                        s.screen->browserTableView()->viewAtRow(row, false)))
                    converted = view;
            return converted != nullptr;
        },
        15000));
    auto* accordion = converted->convertedCatalogsAccordion();
    EXPECT_TRUE(accordion->button(CatalogBrowserConvertedCellView::kLightroomSubmenu)->isHidden());
    EXPECT_TRUE(accordion->button(CatalogBrowserConvertedCellView::kFolderSubmenu)->isHidden());
    for (std::size_t index = 0; index < others.size(); ++index) {
        const CatalogType kind = others[index];
        SCOPED_TRACE(catalog_type::description(kind));
        auto* submenu = accordion->button(CatalogBrowserConvertedCellView::submenuTarget(kind));
        ASSERT_NE(submenu, nullptr);
        ASSERT_TRUE(submenu->accordionItem);
        EXPECT_EQ(submenu->accordionItem->iconName,
                  QStringLiteral("ConvertedCatalogIcon%1").arg(catalog_type::rawValue(kind)));
        if (index + 1 == others.size()) {
            EXPECT_TRUE(submenu->isHidden());
            continue;
        }
        EXPECT_FALSE(submenu->isHidden());
        EXPECT_EQ(submenu->accordionItem->toolTipInfo.title,
                  QString::fromStdString("copy " + std::to_string(index)));
    }
    // The first kind's Redo entry opens the conversion screen towards that kind.
    accordion->triggerAction(
        accordion->button(CatalogBrowserConvertedCellView::submenuTarget(others[0]) + 2));
    ASSERT_EQ(s.handOffs.size(), 1u);
    EXPECT_EQ(s.handOffs[0].didSelectCatalogTypeDestination, others[0]);
}

TEST(VolumeBrowserScreen, aConvertedRowsCountersMakeRoomForAnOpenSection) {
    using uikit::CollapseStatus;
    for (const bool skip : {true, false}) {
        SCOPED_TRACE(skip ? "instant" : "animated");
        CatalogBrowserConvertedCellView row;
        row.skipAnimations = skip;
        row.resize(900, 60);
        row.show();
        auto* information = row.catalogInformationStackView();
        const auto settled = [&](bool shown) {
            return QTest::qWaitFor([&] { return information->isVisible() == shown; }, 2000);
        };
        ASSERT_TRUE(information->isVisible());

        row.collapseStatusChanged(CollapseStatus::prepareAtLeastOneOpened, row.convertedCatalogsAccordion());
        if (skip) { // no slide at all: the end state at once
            EXPECT_FALSE(information->isVisible());
        }
        ASSERT_TRUE(settled(false));
        EXPECT_EQ(information->maximumWidth(), 0);
        // The closing status of the same opening changes nothing further.
        row.collapseStatusChanged(CollapseStatus::endAtLeastOneOpened, row.convertedCatalogsAccordion());
        EXPECT_FALSE(information->isVisible());

        // Closing every section brings the counters back at their full width.
        row.collapseStatusChanged(CollapseStatus::prepareAllClosed, row.convertedCatalogsAccordion());
        if (skip) {
            EXPECT_TRUE(information->isVisible());
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return information->maximumWidth() == QWIDGETSIZE_MAX; }, 2000));
        EXPECT_TRUE(information->isVisible());
        row.collapseStatusChanged(CollapseStatus::allClosed, row.convertedCatalogsAccordion());
        EXPECT_TRUE(information->isVisible());

        // Opening and at once closing again ends shown, whatever the slide had reached.
        row.collapseStatusChanged(CollapseStatus::prepareAtLeastOneOpened, row.convertedCatalogsAccordion());
        row.collapseStatusChanged(CollapseStatus::prepareAllClosed, row.convertedCatalogsAccordion());
        ASSERT_TRUE(QTest::qWaitFor([&] { return information->maximumWidth() == QWIDGETSIZE_MAX; }, 2000));
        EXPECT_TRUE(information->isVisible());
    }
}

TEST(VolumeBrowserScreen, theScanningPageLoopsItsAnimationOrShowsABusyBarWithoutAnimations) {
    {
        Screen s(true, false);
        auto* animation = s.screen->findChild<uikit::LottieAnimationView*>("spinnerView");
        ASSERT_NE(animation, nullptr); // the application's own animation file is read
        EXPECT_TRUE(animation->isValid());
        s.screen->setScanAnimationRunning(true);
        EXPECT_TRUE(animation->isPlaying());
        s.screen->setScanAnimationRunning(false);
        EXPECT_FALSE(animation->isPlaying());
        // The picture behind the table is drawn when its page is first shown, not left blank.
        s.screen->show();
        s.screen->selectPage(BrowserPage::catalogList);
        const QImage background = s.screen->tableBackgroundImageView()->image();
        ASSERT_FALSE(background.isNull());
        EXPECT_NE(background.pixel(10, 10),
                  background.pixel(background.width() / 2, background.height() - 10));
    }
    Screen s;
    EXPECT_EQ(s.screen->findChild<uikit::LottieAnimationView*>("spinnerView"), nullptr);
    EXPECT_NE(s.screen->findChild<QProgressBar*>("spinnerView"), nullptr);
}

namespace {

// The real iPhoto 9.6.1 library, copied into the screen's Pictures folder.
fs::path copyIPhotoLibrary(const Screen& s) {
    const fs::path library = s.path("Pictures/Test-iPhoto-9.6.1.photolibrary");
    fs::copy(kTestData / "Test-iPhoto-9.6.1.photolibrary", library, fs::copy_options::recursive);
    return library;
}

// The alert said the catalog library's reason, naming the library.
::testing::AssertionResult refusedWithTheReason(const Screen& s, const fs::path& library) {
    if (s.alerts->shown.size() != 1)
        return ::testing::AssertionFailure() << s.alerts->shown.size() << " alerts";
    const auto& alert = s.alerts->shown[0];
    if (alert.messageText != "Not a supported catalog" ||
        alert.informativeText.find(library.string() + " is an iPhoto library, which cannot be read") ==
            std::string::npos)
        return ::testing::AssertionFailure() << alert.messageText << " / " << alert.informativeText;
    if (!s.handOffs.empty())
        return ::testing::AssertionFailure() << "handed over";
    return ::testing::AssertionSuccess();
}

} // namespace

// File > Open's own panel: the iPhoto library selected and opened, its name typed, or a file inside it
// typed; the panel never shows the library's inside, and each is refused with the reason.
TEST(VolumeBrowserScreen, theOpenPanelRefusesAnIPhotoLibraryWithItsReason) {
    Screen s(true, true, /*realOpenPanel=*/true);
    const fs::path library = copyIPhotoLibrary(s);
    const QString pictures = QString::fromStdString(s.path("Pictures").string());
    s.screen->show();
    using Answer = std::function<void(QFileDialog*)>;
    const std::vector<std::pair<std::string, Answer>> ways = {
        {"selected, then Open",
         [](QFileDialog* dialog) {
             dialog->selectFile(QStringLiteral("Test-iPhoto-9.6.1.photolibrary"));
             auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
             ASSERT_NE(buttons, nullptr);
             ASSERT_NE(buttons->button(QDialogButtonBox::Open), nullptr);
             buttons->button(QDialogButtonBox::Open)->click();
         }},
        {"its name typed",
         [](QFileDialog* dialog) {
             auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
             ASSERT_NE(name, nullptr);
             name->setFocus();
             QTest::keyClicks(name, QStringLiteral("Test-iPhoto-9.6.1.photolibrary"));
             QTest::keyClick(name, Qt::Key_Return);
         }},
        {"a file inside it typed",
         [](QFileDialog* dialog) {
             auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
             ASSERT_NE(name, nullptr);
             name->setText(QStringLiteral("Test-iPhoto-9.6.1.photolibrary/Info.plist"));
             QTest::keyClick(name, Qt::Key_Return);
         }},
    };
    for (const auto& [way, answer] : ways) {
        SCOPED_TRACE(way);
        s.alerts->shown.clear();
        QStringList entered;
        {
            quor::testing::ModalDriver driver;
            driver.expect("openPanel", [&, answer = answer](QWidget* window) {
                auto* dialog = qobject_cast<QFileDialog*>(window);
                ASSERT_NE(dialog, nullptr);
                QObject::connect(dialog, &QFileDialog::directoryEntered,
                                 [&entered](const QString& folder) { entered << folder; });
                dialog->setDirectory(pictures);
                // A panel the answer did not close fails the case instead of waiting for ever.
                QTimer::singleShot(5000, dialog, [dialog] {
                    ADD_FAILURE() << "the panel stayed open";
                    dialog->reject();
                });
                answer(dialog);
            });
            s.screen->openCatalogFromChooser();
        }
        EXPECT_TRUE(refusedWithTheReason(s, library));
        for (const auto& folder : entered)
            EXPECT_FALSE(folder.startsWith(QString::fromStdString(library.string()))) << folder.toStdString();
    }
}

// A drop of the library, or of its Info.plist, is taken and refused with the reason.
TEST(VolumeBrowserScreen, aDroppedIPhotoLibraryIsRefusedWithItsReason) {
    Screen s;
    const fs::path library = copyIPhotoLibrary(s);
    s.screen->show();
    auto* drop = s.screen->dragNDropView();
    for (const fs::path& dropped : {library, library / "Info.plist"}) {
        SCOPED_TRACE(dropped.string());
        s.alerts->shown.clear();
        std::unique_ptr<QMimeData> data(urls({dropped}));
        EXPECT_TRUE(drop->draggingEntered(data.get()));
        EXPECT_TRUE(drop->performDragOperation(data.get(), QPointF(100, 100)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !s.alerts->shown.empty(); }, 5000));
        EXPECT_TRUE(refusedWithTheReason(s, library));
    }
}

// The deep scan lists the library as not supported, with the reason, offering nothing; at the next
// start the volume lists what the scan found (the library, the takeout) before any deep scan.
TEST(VolumeBrowserScreen, theDeepScanListsAnIPhotoLibraryAsNotSupportedAndTheNextStartListsItAgain) {
    Screen s;
    const fs::path library = copyIPhotoLibrary(s);
    const auto refusedRow = [&]() -> CatalogBrowserDefaultCellView* {
        for (int row : s.screen->browserTableView()->visibleRows())
            if (auto* view = qobject_cast<CatalogBrowserDefaultCellView*>(
                    s.screen->browserTableView()->viewAtRow(row, false)))
                if (view->refusal)
                    return view;
        return nullptr;
    };
    const auto listedNames = [&] {
        std::set<std::string> names;
        for (const auto& location : s.screen->controller().browserTableViewData())
            names.insert(location.name);
        return names;
    };
    s.screen->show();
    ASSERT_TRUE(s.pickRootVolume());
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.rows() == 2; }, 15000)) << s.rows();
    EXPECT_EQ(refusedRow(), nullptr);
    s.screen->deepScanCatalogButton()->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return refusedRow() != nullptr && !s.screen->controller().deepScanInProgress.value(); },
        15000));
    EXPECT_EQ(listedNames(), (std::set<std::string>{"lr5_test_catalog_1.lrcat", "Family Archive.lrcat",
                                                    "Takeout", "Test-iPhoto-9.6.1.photolibrary"}));
    auto* row = refusedRow();
    EXPECT_TRUE(row->textField()->text().contains("Test-iPhoto-9.6.1"));
    EXPECT_TRUE(row->notSupportedLabel()->isVisibleTo(row));
    EXPECT_FALSE(row->convertButton()->isVisibleTo(row));
    EXPECT_FALSE(row->upgradeInApertureButton()->isVisibleTo(row));
    EXPECT_TRUE(row->refusalLabel()->isVisibleTo(row));
    EXPECT_TRUE(row->refusalLabel()->toolTip().contains(QString::fromStdString(library.string()) +
                                                        " is an iPhoto library"))
        << row->refusalLabel()->toolTip().toStdString();
    EXPECT_EQ(row->notSupportedLabel()->toolTip(), row->refusalLabel()->toolTip());
    EXPECT_FALSE(row->catalogDetailsLabel()->isVisibleTo(row));
    // Every widget of the row stays inside it.
    for (auto* child : row->findChildren<QWidget*>()) {
        if (child->isVisibleTo(row)) {
            EXPECT_TRUE(row->rect().contains(QRect(child->mapTo(row, QPoint(0, 0)), child->size())))
                << child->objectName().toStdString();
        }
    }

    s.start();
    s.screen->show();
    ASSERT_TRUE(s.pickRootVolume());
    ASSERT_TRUE(QTest::qWaitFor([&] { return listedNames().size() == 4u; }, 15000)) << listedNames().size();
    EXPECT_TRUE(listedNames().count("Takeout"));
    EXPECT_TRUE(listedNames().count("Test-iPhoto-9.6.1.photolibrary"));
    EXPECT_FALSE(s.screen->controller()
                     .volumeContent(CatalogVolume::rootVolume().volumeUUID())
                     ->resultComesFromDeepScan);
}

// A deep scan's finds are appended below the rows the search listed: the list scrolls to them, so
// that what the scan added is seen without looking for it, its second find too.
TEST(VolumeBrowserScreen, theDeepScanScrollsTheListToTheRowsItAdds) {
    Screen s;
    for (int index = 0; index < 16; ++index)
        fs::copy_file(s.path("Pictures/Family Archive.lrcat"),
                      s.path("Pictures/Archive " + std::to_string(index) + ".lrcat"));
    // A second unpacked takeout (its photos folder holds a side file), which only the deep scan finds too.
    fs::create_directories(s.path("Older/Takeout/Google Photos/Trip"));
    std::ofstream(s.path("Older/Takeout/Google Photos/Trip/IMG_1.jpg.json"))
        << R"({"title":"IMG_1.jpg","photoTakenTime":{"timestamp":"1"}})";
    s.screen->show();
    ASSERT_TRUE(s.pickRootVolume());
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.rows() == 18; }, 15000)) << s.rows();
    const auto visible = s.screen->browserTableView()->visibleRows();
    ASSERT_FALSE(visible.empty());
    ASSERT_LT(visible.back(), 17) << "every row is in view: nothing to scroll to";
    s.screen->deepScanCatalogButton()->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return s.rows() == 20 && !s.screen->controller().deepScanInProgress.value(); }, 15000))
        << s.rows();
    const auto data = s.screen->controller().browserTableViewData();
    ASSERT_EQ(data[18].name, "Takeout");
    ASSERT_EQ(data[19].name, "Takeout");
    QCoreApplication::processEvents();
    const auto shown = s.screen->browserTableView()->visibleRows();
    for (int find : {18, 19})
        EXPECT_NE(std::find(shown.begin(), shown.end(), find), shown.end())
            << "row " << find << " is not in view; the last row shown is " << shown.back();
}

// Each row names where its catalog lies: two outputs of one name in two folders are told apart.
TEST(VolumeBrowserScreen, rowsOfTwoCatalogsOfOneNameShowWhereEachLies) {
    Screen s;
    for (const char* folder : {"Exports/Brontavel Export", "Exports/Brontavel Export-1"}) {
        fs::create_directories(s.path(folder));
        fs::copy_file(s.path("Pictures/Family Archive.lrcat"),
                      s.path(std::string(folder) + "/Lightroom Catalog [Converted].lrcat"));
    }
    s.screen->show();
    ASSERT_TRUE(s.pickRootVolume());
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.rows() == 4; }, 15000)) << s.rows();
    std::set<QString> paths;
    for (int row : s.screen->browserTableView()->visibleRows()) {
        auto* view =
            qobject_cast<CatalogBrowserTableCellView*>(s.screen->browserTableView()->viewAtRow(row, false));
        ASSERT_NE(view, nullptr);
        auto* path = view->catalogPathLabel();
        EXPECT_TRUE(path->isVisibleTo(view));
        EXPECT_EQ(path->toolTip(), QString::fromStdString(view->catalogLocationItem->url->string()));
        EXPECT_EQ(view->textField()->toolTip(), path->toolTip());
        EXPECT_FALSE(path->text().isEmpty());
        if (view->textField()->text().contains("Lightroom Catalog [Converted]"))
            paths.insert(path->toolTip());
    }
    EXPECT_EQ(paths,
              (std::set<QString>{
                  QString::fromStdString(
                      s.path("Exports/Brontavel Export/Lightroom Catalog [Converted].lrcat").string()),
                  QString::fromStdString(
                      s.path("Exports/Brontavel Export-1/Lightroom Catalog [Converted].lrcat").string())}));
}

// The format filter names a Capture One catalog and a session apart, and every other format too.
TEST(VolumeBrowserScreen, theFormatFilterNamesEachFormatOnce) {
    Screen s;
    auto* popup = s.screen->filterOnFormatPopup();
    std::set<QString> titles;
    for (int index = 0; index < popup->count(); ++index)
        titles.insert(popup->itemText(index));
    EXPECT_EQ(static_cast<int>(titles.size()), popup->count());
    EXPECT_TRUE(titles.count("Capture One Catalog"));
    EXPECT_TRUE(titles.count("Capture One Session"));
}

// The selector lists the volumes with their names before the screen is shown; their pictures come after
// its first painting, and a later list of the volumes has them at once.
TEST(VolumeBrowserScreen, theVolumesHaveTheirPicturesOnceTheScreenHasBeenPainted) {
    Screen s;
    const auto views = [&s] { return s.screen->componentSelectorController()->componentViews(); };
    ASSERT_FALSE(views().empty());
    for (auto* view : views()) {
        ASSERT_TRUE(view->contentData());
        EXPECT_FALSE(view->contentData()->label.isEmpty());
    }
    const auto allPictured = [&views] {
        for (auto* view : views())
            if (!view->contentData() || view->contentData()->image.isNull() ||
                view->imageContent()->image().isNull())
                return false;
        return true;
    };
    EXPECT_FALSE(allPictured());

    s.screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s.screen.get()));
    EXPECT_TRUE(QTest::qWaitFor(allPictured, 5000));
    const std::size_t count = views().size();
    s.screen->updateVolumeSelector();
    EXPECT_EQ(views().size(), count);
    EXPECT_TRUE(allPictured());
}

// The disks stay centred under the title when the window grows or shrinks, with no disk picked and
// with one.
TEST(VolumeBrowserScreen, theDisksStayCentredWhenTheWindowIsResized) {
    Screen s;
    s.screen->resize(1024, 700);
    s.screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s.screen.get()));
    auto* selector = s.screen->componentSelectorController();
    const auto views = selector->componentViews();
    ASSERT_FALSE(views.empty());
    // The middle of the disks' row against the middle of the screen, in the screen's coordinates.
    const auto offCentre = [&] {
        const int left = views.front()->mapTo(s.screen.get(), QPoint(0, 0)).x();
        const int right = views.back()->mapTo(s.screen.get(), QPoint(views.back()->width(), 0)).x();
        return std::abs((left + right) / 2 - s.screen->width() / 2);
    };
    const auto centredAt = [&](QSize size) {
        s.screen->resize(size);
        return QTest::qWaitFor([&] { return offCentre() <= 1; }, 3000);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return offCentre() <= 1; }, 3000)) << offCentre();
    EXPECT_TRUE(centredAt(QSize(1600, 1000))) << offCentre();
    EXPECT_TRUE(centredAt(QSize(1100, 760))) << offCentre();
    ASSERT_TRUE(s.pickRootVolume());
    EXPECT_TRUE(centredAt(QSize(1600, 1000))) << offCentre();
}

// A catalog that cannot be read keeps its row's message when the screen is shown again (as DONE
// shows it after a conversion): the row is drawn anew and still says the file is damaged, and still
// offers nothing.
TEST(VolumeBrowserScreen, aDamagedCatalogsRowKeepsItsMessageWhenTheScreenIsShownAgain) {
    Screen s;
    const fs::path damaged = s.path("Pictures/Broken.luminar");
    {
        std::ofstream out(damaged, std::ios::binary);
        out << std::string(4096, 'x');
    }
    s.screen->show();
    ASSERT_TRUE(s.pickRootVolume());
    const auto damagedRow = [&]() -> CatalogBrowserDefaultCellView* {
        for (int row : s.screen->browserTableView()->visibleRows())
            if (auto* view = qobject_cast<CatalogBrowserDefaultCellView*>(
                    s.screen->browserTableView()->viewAtRow(row, false)))
                if (view->showsURL(damaged))
                    return view;
        return nullptr;
    };
    const auto saysDamaged = [&] {
        auto* row = damagedRow();
        return row && row->catalogDetailsLabel()->text().contains("damaged") &&
               !row->convertButton()->isVisibleTo(row);
    };
    ASSERT_TRUE(QTest::qWaitFor(saysDamaged, 15000));
    for (int shown = 0; shown < 2; ++shown) {
        s.screen->reloadBrowserTableOnMain(true);
        QCoreApplication::processEvents();
        EXPECT_TRUE(QTest::qWaitFor(saysDamaged, 5000)) << "shown again " << shown + 1;
    }
}
