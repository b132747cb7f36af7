#pragma once

// The main window and its root controller: a stack of two screens (the browser, page 0, and the
// conversion screen, page 1), the menus, the Aperture gate, the close refusal during a conversion and
// the small windows the menus open. The conversion screen may be handed over as a maker: page 1 then
// holds a stand-in until the screen is first shown or asked for, so a start that never converts
// never builds it.

// moc reads no further than the Qt declarations (it cannot parse C++20 library headers).
#ifndef Q_MOC_RUN
#include "app/src/Ports/AlertPresenter.h"
#include "app/src/UI/Conversion/ConversionScreenTypes.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/Model/CatalogLocation.h"
#include "platform/UserDefaults/UserDefaults.h"
#endif

#include <QAction>
#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QStackedWidget>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quor {

class MainViewController;

// What the main view controller needs of the conversion screen (ConversionViewController; fakes
// in tests).
class ConversionScreen : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual ConversionState idleState() const { return ConversionState::idle; }
    virtual void updateLoadingAppearance() {}
    virtual void setCatalogToConvert(const std::optional<CatalogLocation>& location, ConversionViewMode mode,
                                     bool comingFromDrop) {
        (void)location, (void)mode, (void)comingFromDrop;
    }
    // The process is being ended: a running conversion is cancelled and takes back what it wrote;
    // `ended` is called on the main thread once nothing of a run is left going (at once when nothing
    // runs).
    virtual void cancelRunAndCleanUp(std::function<void()> ended) {
        if (ended)
            ended();
    }

    CatalogType sourceCatalogType = CatalogType::Unknown;
    CatalogType catalogTypeDestination = CatalogType::Unknown;
    std::int64_t catalogToConvertEstimatedSize = 0;
    std::function<void()> completionHandler;

signals:
    // The screen emits it whenever idleState() changes.
    void stateChanged();
};

// What the main view controller needs of the browser.
class BrowserScreen : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void reloadBrowserTableOnMain(bool option) { (void)option; }
    virtual void openCatalogFromChooser() {}
};

struct MainViewDependencies {
    UserDefaults* defaults = nullptr;
    std::shared_ptr<AlertPresenter> alerts;
    // Shows the tour modally and returns when it has closed.
    std::function<void()> presentOnBoarding;
    std::function<void()> showReleaseNotes;
    std::function<void()> showPreferences;
    std::function<void()> showAbout;
    std::function<void()> quit;
    // Fills the source and destination kinds of this edition (after the tour).
    std::function<void()> registerKinds;
};

class MainViewController : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOpenCatalogTag = 200;
    static constexpr int kOnBoardingTag = 201;
    // Full screen with the menu bar and toolbar hidden automatically.
    static constexpr unsigned kFullScreenPresentationOptions = 1024 | 4 | 2048;

    using ConversionScreenMaker = std::function<ConversionScreen*()>;

    // Without a `converter`, `makeConverter` makes it the first time it is shown or asked for; without
    // either, page 1 is an empty screen.
    MainViewController(MainViewDependencies dependencies, BrowserScreen* browser, ConversionScreen* converter,
                       QWidget* parent = nullptr, ConversionScreenMaker makeConverter = {});

    // After the window exists: the tour unless hidden, then the kinds, then the first event.
    void viewDidLoad();

    BrowserScreen* vbrowserViewController() const { return _browser; }
    // The conversion screen, made now if it was not yet.
    ConversionScreen* converterViewController();
    // The conversion screen if it was made; null otherwise (nothing of it can be running then).
    ConversionScreen* converterViewControllerIfLoaded() const { return _converter; }
    QStackedWidget* mainTabViewController() const { return _tabs; }

    void showConversionScreen();
    void showBrowserScreen();
    void presentOnBoarding();
    bool windowShouldClose();
    bool validateMenuItem(const QAction* item) const;
    // Quit: refused (with the close alert) while a conversion runs.
    void closeBrontavel();

    void volumeBrowserDidSelectCatalog(const std::pair<CatalogLocation, std::optional<CatalogInfo>>& catalog,
                                       bool analysisOnly, CatalogType destination, std::int64_t estimatedSize,
                                       bool comingFromDrop);
    void converterDidStartConversion(const std::optional<CatalogLocation>& location);

    // Web-link actions: open the localized address of their key.
    void openLocalizedURL(const char* key, const char* comment);
    // Help > Getting Started.
    void openGettingStartedGuide();

    MainViewDependencies& dependencies() { return _dependencies; }

signals:
    // The conversion screen's stateChanged, from whenever the screen is made.
    void converterStateChanged();

private:
    void adoptConverter(ConversionScreen* converter);

    MainViewDependencies _dependencies;
    BrowserScreen* _browser;
    ConversionScreen* _converter = nullptr;
    ConversionScreenMaker _makeConverter;
    QWidget* _converterPage = nullptr;
    QStackedWidget* _tabs;
};

// The main window's size: the one it is designed for, the smallest its pages are laid out for, and
// the one it opens at (the size last used, else the designed one, within the screen's room).
namespace main_window_size {
inline constexpr QSize designed{1200, 800};
inline constexpr QSize smallest{1024, 700};
QSize opening(std::optional<QSize> remembered, QSize available);
// The stored text of a size ("1200x800"); none for a text that is no positive size.
std::string text(QSize size);
std::optional<QSize> parse(const std::string& text);
} // namespace main_window_size

// The main window: dark, holding the main view controller, its menus built from the actions. It opens
// at its opening size and keeps the size the user gives it in the preferences.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(MainViewDependencies dependencies, BrowserScreen* browser = nullptr,
               ConversionScreen* converter = nullptr,
               MainViewController::ConversionScreenMaker makeConverter = {});
    MainViewController* mainViewController() const { return _controller; }
    QAction* action(const QString& objectName) const;
    // Re-checks every menu item (also when the conversion state changes).
    void validateMenus();
    // The format titles ("Quit %@") filled with the application's full name.
    void titleMenuItems(const std::string& applicationFullName);

    // Stores the window's size now (a resize stores it a moment later).
    void rememberSize();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QAction* addAction(QMenu* menu, const QString& name, const QString& title, std::function<void()> handler,
                       QKeySequence shortcut = {}, int tag = 0);
    MainViewController* _controller;
    // A resize is stored once the user has let go of the window's edge.
    QTimer* _rememberSizeTimer;
};

} // namespace quor
