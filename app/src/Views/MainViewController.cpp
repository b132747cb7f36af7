/*
 * Runs the main window: page turning between browser and conversion screen, the menus, and the
 * size kept between launches. A catalog chosen in the browser reaches
 * volumeBrowserDidSelectCatalog(), which fills the conversion screen, turns to it and hands the
 * catalog over; the screen's completion handler leads back to the browser. The conversion screen's
 * idle state is shared by the close refusal and the menu checks, and its change signal re-checks
 * the menus. The screen may be made late, so code here goes through converterViewController() when
 * it needs one and reads _converter when none may exist yet.
 */
#include "app/src/Views/MainViewController.h"

#include "app/src/Analytics/QuorCountly.h"
#include "app/src/AppDelegate/LaunchSupport.h"
#include "app/src/Ports/OpeningFailedAlert.h"
#include "app/src/Support/ApplicationLogger.h"
#include "app/src/Support/TextFormat.h"
#include "app/src/UI/Conversion/BrontavelCatalogTypeIOHelper.h"
#include "app/src/Views/ShellPorts.h"
#include "core/Localization/Localized.h"
#include "platform/Bundle/Bundle.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <charconv>
#include <system_error>
#include <utility>

namespace quor {

namespace {
// Does nothing while analytics are skipped; the client is not even asked for then.
void record(QuorCountlyEvent event) {
    if (!QuorCountly::shared().skipAnalytics)
        QuorCountly::shared().client().recordEvent(quor_countly_event::rawValue(event));
}

// Page 1 until the conversion screen is made: making that screen (its views, its artwork) is a large
// share of a start, and a start shows the browser first. It makes the screen when it is first shown, so a
// road that turns the page without the controller still finds the screen there.
class ConversionScreenStandIn : public QWidget {
public:
    ConversionScreenStandIn(std::function<void()> make, QWidget* parent)
        : QWidget(parent), _make(std::move(make)) {
        setObjectName(QStringLiteral("conversionScreenStandIn"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        // The maker is emptied before it runs, so a later show, or one caused by the making
        // itself, finds nothing to call. If the screen was already made by another road, the call
        // just gets that screen back.
        if (_make)
            std::exchange(_make, nullptr)();
    }

private:
    std::function<void()> _make;
};
} // namespace

MainViewController::MainViewController(MainViewDependencies dependencies, BrowserScreen* browser,
                                       ConversionScreen* converter, QWidget* parent,
                                       ConversionScreenMaker makeConverter)
    : QWidget(parent), _dependencies(std::move(dependencies)) {
    setObjectName(QStringLiteral("mainViewController"));
    _tabs = new QStackedWidget(this);
    _tabs->setObjectName(QStringLiteral("mainTabViewController"));
    // The stack takes ownership of its pages when they are added, including a browser handed in by
    // the caller.
    _browser = browser ? browser : new BrowserScreen();
    _browser->setObjectName(QStringLiteral("browserScreen"));
    _tabs->addWidget(_browser);
    // A ready converter wins over a maker: when both are given, the maker is dropped and page 1 is
    // the screen itself.
    if (!converter && makeConverter) {
        _makeConverter = std::move(makeConverter);
        _converterPage = new ConversionScreenStandIn([this] { converterViewController(); }, nullptr);
        _tabs->addWidget(_converterPage);
    } else {
        adoptConverter(converter ? converter : new ConversionScreen());
        _tabs->addWidget(_converter);
    }
    _tabs->setCurrentIndex(0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_tabs);
}

// Both roads to a screen, at construction and on demand, pass through here, so that the menus hear
// its state changes however it came to be.
void MainViewController::adoptConverter(ConversionScreen* converter) {
    _converter = converter;
    _converter->setObjectName(QStringLiteral("conversionScreen"));
    connect(_converter, &ConversionScreen::stateChanged, this, &MainViewController::converterStateChanged);
}

ConversionScreen* MainViewController::converterViewController() {
    if (!_converter && _makeConverter) {
        // The maker is used up before it is called and runs at most once. It must return a screen,
        // since adoptConverter() uses the pointer at once.
        adoptConverter(std::exchange(_makeConverter, nullptr)());
        _converterPage->layout()->addWidget(_converter);
        // Added to a page on screen, the screen would otherwise wait for the next turn of the loop.
        if (_converterPage->isVisible())
            _converter->show();
    }
    return _converter;
}

void MainViewController::viewDidLoad() {
    // Without preferences there is no record of the choice, and the tour is not shown.
    if (_dependencies.defaults && !_dependencies.defaults->value(defaults_keys::hideOnBoarding))
        presentOnBoarding();
    if (_dependencies.registerKinds)
        _dependencies.registerKinds();
    else
        registerAllowedCatalogTypes();
    record(QuorCountlyEvent::SHOW_CONVERSION_SCREEN);
}

void MainViewController::showConversionScreen() {
    record(QuorCountlyEvent::SHOW_CONVERSION_SCREEN);
    converterViewController();
    _tabs->setCurrentIndex(1);
}

void MainViewController::showBrowserScreen() {
    record(QuorCountlyEvent::SHOW_BROWSING_SCREEN);
    _browser->reloadBrowserTableOnMain(true);
    _tabs->setCurrentIndex(0);
}

void MainViewController::presentOnBoarding() {
    if (_dependencies.presentOnBoarding)
        _dependencies.presentOnBoarding();
}

bool MainViewController::windowShouldClose() {
    // No screen made yet means no conversion can be running. The refusal holds even without an
    // alert presenter; the user is then told nothing.
    if (_converter && _converter->idleState() == ConversionState::running) {
        AlertRequest request;
        request.messageText = localized(
            "Window.Alert.AttemptToCloseWhileRunning.Title",
            "Alert title when the user attempts to close the process window while a conversion is running.");
        request.informativeText = localized("Window.Alert.AttemptToCloseWhileRunning.Message",
                                            "Alert message when the user attempts to close the process "
                                            "window while a conversion is running.");
        request.style = AlertStyle::warning;
        if (_dependencies.alerts)
            _dependencies.alerts->runModal(request);
        return false;
    }
    return true;
}

bool MainViewController::validateMenuItem(const QAction* item) const {
    const int tag = item->data().toInt();
    // Opening a catalog and showing the tour are disabled during a conversion. Items with another
    // tag, 0 by default, stay enabled, as do these two before the screen is made.
    if ((tag == kOpenCatalogTag || tag == kOnBoardingTag) && _converter)
        return _converter->idleState() != ConversionState::running;
    return true;
}

void MainViewController::closeBrontavel() {
    if (!windowShouldClose())
        return;
    // The cast gives null when the controller sits in some other window, and no size is stored
    // then. The size is taken before quit() because it can be read only while the window is
    // visible.
    if (auto* main = qobject_cast<MainWindow*>(window()))
        main->rememberSize();
    if (_dependencies.quit)
        _dependencies.quit();
}

void MainViewController::volumeBrowserDidSelectCatalog(
    const std::pair<CatalogLocation, std::optional<CatalogInfo>>& catalog, bool analysisOnly,
    CatalogType destination, std::int64_t estimatedSize, bool comingFromDrop) {
    const auto& [location, summary] = catalog;
    // The screen is made here rather than when shown: it takes the source's kind even when the
    // catalog is refused below.
    converterViewController();
    if (_converter)
        _converter->sourceCatalogType = location.type;
    // A refused catalog leaves the destination, the completion handler and the current page as
    // they were.
    if (const auto minimum = apertureVersionRefusal(location, summary)) {
        AlertRequest request;
        request.messageText =
            localized("Alert.Aperture.CatalogNeedsUpdating.Title", "Aperture Catalog Needs Updating");
        const std::string format =
            localized("Alert.CatalogError.CatalogNeedsUpdating.Message",
                      "The catalog was written by a version of the application that is too old. Takes 2 %@ "
                      "parameters: the minimum version and the application name.");
        const auto text =
            formatText(format, {minimum->description(), catalog_type::description(CatalogType::Aperture)});
        // If the translated format cannot be filled with the two values, it is shown unfilled
        // rather than leaving the alert without an explanation.
        request.informativeText = text ? *text : format;
        request.style = AlertStyle::warning;
        if (_dependencies.alerts)
            _dependencies.alerts->runModal(request);
        return;
    }
    if (_converter) {
        _converter->catalogTypeDestination = destination;
        // The handler is stored in the screen and may be called later, so it holds a guarded
        // pointer: once the controller is gone, it does nothing.
        QPointer<MainViewController> self(this);
        _converter->completionHandler = [self] {
            if (self)
                self->showBrowserScreen();
        };
        _converter->catalogToConvertEstimatedSize = estimatedSize;
    }
    QUOR_LOG_DEBUG(applicationLogger(), "ready to process Catalog : {}", location.name);
    showConversionScreen();
    if (_converter) {
        // The catalog goes in last, after the destination, the handler and the estimated size are
        // set and the page is showing its loading appearance.
        _converter->updateLoadingAppearance();
        _converter->setCatalogToConvert(
            location, analysisOnly ? ConversionViewMode::AnalysisOnly : ConversionViewMode::Conversion,
            comingFromDrop);
    }
}

void MainViewController::converterDidStartConversion(const std::optional<CatalogLocation>& location) {
    if (location)
        QUOR_LOG_DEBUG(applicationLogger(), "conversionDidStart for location: {}", location->name);
}

void MainViewController::openLocalizedURL(const char* key, const char* comment) {
    // An empty or invalid address does nothing, and shows nothing.
    WebLinkOpener::openText(QString::fromStdString(localized(key, comment, "")));
}

void MainViewController::openGettingStartedGuide() {
    // The guide online when this edition names one, else the one among the application's resources;
    // when nothing opens it, where it is is shown to be copied.
    const std::string address =
        localized("WebSite.GettingStarted.Lightroom.url",
                  "The localized url of the Getting-Started guide for Lightroom.", "");
    // An address of blanks counts as none. Once there is a real address the bundled guide is not
    // tried, even if opening the address fails.
    if (!QString::fromStdString(address).trimmed().isEmpty()) {
        if (!WebLinkOpener::openText(QString::fromStdString(address)) && _dependencies.alerts)
            _dependencies.alerts->runModal(openingFailedAlert(address));
        return;
    }
    const auto guide = Bundle::main().url("GettingStarted", "html");
    if (!guide)
        return;
    if (!WebLinkOpener::openLocalPath(*guide) && _dependencies.alerts)
        _dependencies.alerts->runModal(openingFailedAlert(*guide));
}

MainWindow::MainWindow(MainViewDependencies dependencies, BrowserScreen* browser, ConversionScreen* converter,
                       MainViewController::ConversionScreenMaker makeConverter) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Brontavel"));
    _controller =
        new MainViewController(std::move(dependencies), browser, converter, this, std::move(makeConverter));
    setCentralWidget(_controller);
    // The first size, within the screen's available area (a small screen gets a smaller window).
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen to measure, the designed size stands in for the available area and so becomes
    // the upper limit.
    const QSize available = screen ? screen->availableGeometry().size() : main_window_size::designed;
    const UserDefaults* defaults = _controller->dependencies().defaults;
    resize(main_window_size::opening(
        defaults ? main_window_size::parse(defaults->value(defaults_keys::mainWindowSize)) : std::nullopt,
        available));
    // Bounded as well, or a 1000x650 area would get a window that cannot fit it. On a large screen
    // this also raises a remembered 800x600 to 1024x700, since Qt enlarges a widget below its
    // minimum.
    setMinimumSize(main_window_size::smallest.boundedTo(available));
    _rememberSizeTimer = new QTimer(this);
    // Each resize restarts the 400 ms, so a drag of the window's edge ends in one write instead of
    // one per step.
    _rememberSizeTimer->setSingleShot(true);
    _rememberSizeTimer->setInterval(400);
    connect(_rememberSizeTimer, &QTimer::timeout, this, &MainWindow::rememberSize);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    MainViewController* c = _controller;
    // The handlers below that capture deps hold their own copy of the whole structure, although
    // deps is a reference here. Later changes through dependencies() do not reach them; the
    // handlers that capture c do see such changes.
    auto& deps = c->dependencies();
    QMenu* app = menuBar()->addMenu(QStringLiteral("&Brontavel"));
    addAction(app, "menuAbout", "About %@", [deps] {
        if (deps.showAbout)
            deps.showAbout();
    });
    app->addSeparator();
    addAction(
        app, "preferencesMenuItem", "Preferences…",
        [deps] {
            if (deps.showPreferences)
                deps.showPreferences();
        },
        QKeySequence(Qt::CTRL | Qt::Key_Comma));
    addAction(app, "showReleaseNotes", "Release Notes…", [deps] {
        if (deps.showReleaseNotes)
            deps.showReleaseNotes();
    });
    addAction(
        app, "showOnBoarding", "Show the Tour…", [c] { c->presentOnBoarding(); }, {},
        MainViewController::kOnBoardingTag);
    app->addSeparator();
    // The "%@" stays in the title until titleMenuItems() fills it in.
    addAction(
        app, "menuHide", "Hide %@", [this] { showMinimized(); }, QKeySequence(Qt::CTRL | Qt::Key_H));
    addAction(
        app, "menuQuit", "Quit %@", [c] { c->closeBrontavel(); }, QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    addAction(
        file, "openCatalog", "Open…", [c] { c->vbrowserViewController()->openCatalogFromChooser(); },
        QKeySequence(Qt::CTRL | Qt::Key_O), MainViewController::kOpenCatalogTag);
    addAction(file, "back", "Back to the Browser", [c] { c->showBrowserScreen(); });

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    addAction(
        view, "toggleFullScreen", "Enter Full Screen",
        [this] {
            // Flips the full-screen bit alone, so a maximized window is maximized again on leaving
            // full screen.
            setWindowState(windowState() ^ Qt::WindowFullScreen);
            // Menu bar and toolbars hide in full screen.
            menuBar()->setVisible(!isFullScreen());
        },
        QKeySequence(Qt::Key_F11));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    addAction(help, "openGettingStartedGuide", "Getting Started", [c] { c->openGettingStartedGuide(); });
    addAction(help, "gotoSupportAction", "Support", [c] {
        c->openLocalizedURL("WebSite.Support.url", "The localized url of the Support Website.");
    });
    addAction(help, "gotoCommunityAction", "Community", [c] {
        c->openLocalizedURL("WebSite.Community.url", "The localized url of the Community Website.");
    });
    addAction(help, "gotoQUORWebsite", "Quor Website",
              [c] { c->openLocalizedURL("WebSite.QUOR.url", "The localized url of the QUOR Website."); });
    addAction(help, "sendFeedback", "Send Feedback…", [c] {
        c->openLocalizedURL("WebSite.OpenTicket.url", "The localized url of the support ticketing Website.");
    });

    for (QMenu* menu : {app, file, view, help})
        connect(menu, &QMenu::aboutToShow, this, [this] { validateMenus(); });
    // A shortcut can fire without any menu being opened, so the check on opening is not enough:
    // the state change itself must enable or disable the items.
    connect(c, &MainViewController::converterStateChanged, this, [this] { validateMenus(); });
}

QAction* MainWindow::addAction(QMenu* menu, const QString& name, const QString& title,
                               std::function<void()> handler, QKeySequence shortcut, int tag) {
    // The window is the parent, which is what lets action() and validateMenus() find the item
    // among its children.
    auto* item = new QAction(title, this);
    item->setObjectName(name);
    item->setData(tag);
    item->setShortcut(shortcut);
    // The shortcut also works while another window of the application is in front.
    item->setShortcutContext(Qt::ApplicationShortcut);
    connect(item, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    menu->addAction(item);
    // Shortcuts work while the menu bar is hidden too.
    QMainWindow::addAction(item);
    return item;
}

QAction* MainWindow::action(const QString& objectName) const {
    // Gives null for an unknown name, so callers check the result.
    return findChild<QAction*>(objectName);
}

void MainWindow::validateMenus() {
    // The search also returns actions not made by addAction(), such as the menus' own. They carry
    // no data, read as tag 0 and stay enabled.
    for (QAction* item : findChildren<QAction*>())
        item->setEnabled(_controller->validateMenuItem(item));
}

void MainWindow::titleMenuItems(const std::string& applicationFullName) {
    for (const char* name : {"menuQuit", "menuAbout", "menuHide"}) {
        if (QAction* item = action(QString::fromLatin1(name))) {
            const auto title = formatText(item->text().toStdString(), {applicationFullName});
            if (title)
                item->setText(QString::fromStdString(*title));
        }
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (_controller->windowShouldClose()) {
        // Stored before the event is accepted: once the window is hidden, rememberSize() stores
        // nothing.
        rememberSize();
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Resizes of a hidden window, such as those while it is being set up, are not taken for the
    // user's choice.
    if (isVisible())
        _rememberSizeTimer->start();
}

void MainWindow::rememberSize() {
    // Cancels a pending delayed write, which this call makes needless.
    _rememberSizeTimer->stop();
    UserDefaults* defaults = _controller->dependencies().defaults;
    // A maximized or full-screen window keeps the size it had before.
    if (!defaults || !isVisible() ||
        (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    const std::string stored = main_window_size::text(size());
    // An unchanged size is not written again.
    if (defaults->value(defaults_keys::mainWindowSize) != stored)
        defaults->set(defaults_keys::mainWindowSize, stored);
}

namespace main_window_size {

QSize opening(std::optional<QSize> remembered, QSize available) {
    if (remembered)
        return remembered->boundedTo(available);
    return designed.boundedTo(available);
}

std::string text(QSize size) {
    // Must stay in the form parse() reads, or the remembered size is lost at the next start.
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

std::optional<QSize> parse(const std::string& text) {
    int width = 0, height = 0;
    const char* const end = text.data() + text.size();
    const auto [afterWidth, widthError] = std::from_chars(text.data(), end, width);
    // For "1200x800" the first read stops at the "x" with width 1200. Empty text, a missing number
    // and one too large for an int give an error. The end is tested before the character is read,
    // so a bare "1200" is turned down without reading past the text.
    if (widthError != std::errc() || afterWidth == end || *afterWidth != 'x')
        return std::nullopt;
    const auto [afterHeight, heightError] = std::from_chars(afterWidth + 1, end, height);
    // The height must use up the rest of the text, so "1200x800px" is refused. A minus sign is
    // read as part of a number, which is why "-5x800" gets this far and fails on the sign test.
    if (heightError != std::errc() || afterHeight != end || width <= 0 || height <= 0)
        return std::nullopt;
    return QSize(width, height);
}

} // namespace main_window_size

} // namespace quor
