/*
 * Builds the conversion screen's widgets in code and shows on them what a model and a run
 * controller report. The constructor makes the model with this screen as its view, then the
 * widgets, then the destination and run controllers, which work on those widgets. Catalog data
 * comes in through setCatalogToConvert, goes to the model and ends up in the display methods
 * further down, while a run writes through ConversionRunWidgets. Widgets inside layouts place
 * themselves; overlays, background pictures and the flying icon are placed by placeOverlays after
 * a change of size. Opacity is held in at most one graphics effect per widget, so fades go through
 * setAlpha and animateAlpha.
 */
#include "app/src/UI/Conversion/Views/ConversionViewController.h"
#include "app/src/UI/Conversion/ConversionConstants.h"
#include "app/src/UI/Conversion/FinishedSummary.h"
#include "app/src/UI/Conversion/Views/BrowseViewController.h"
#include "app/src/UI/Conversion/Views/ConversionPageController.h"

#include "app/src/UI/Conversion/Views/ConversionDestinationController.h"
#include "app/src/UI/Conversion/Views/ConversionTabViews.h"
#include "app/src/UI/Conversion/Views/ConversionViewParts.h"
#include "app/src/UI/Conversion/Views/TimelineDensityView.h"
#include "app/src/Views/DesktopPorts.h"
#include "app/src/Views/ShellPorts.h"
#include "core/Localization/Localized.h"
#include "core/Views/ByteCountFormatter.h"
#include "core/Views/NumberScrollView.h"
#include "platform/Dispatch/Dispatch.h"
#include "ui-controls/FlatButton/FlatButton.h"
#include "ui-controls/Foundation/NotificationCenter.h"
#include "ui-controls/Foundation/UIKitResources.h"
#include "ui-controls/ImageHelpers/AspectFillImageView.h"
#include "ui-controls/Label/NSLabel.h"
#include "ui-controls/ProgressBars/ImageMorphingView.h"
#include "ui-controls/Spinners/TeardownSpinner.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

namespace quor {

namespace {

QString text(const char* key, const char* comment) {
    return QString::fromStdString(localized(key, comment, ""));
}
QString qText(const std::string& value) {
    return QString::fromStdString(value);
}
// The length is passed along because a string_view need not end in a null character.
QString qName(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// The status images of the five parts, in the run's part order.
constexpr const char* statusImageNames[] = {"masterStatusImage", "versionStatusImage", "videoStatusImage",
                                            "faceStatusImage", "albumStatusImage"};

// A face of the screen's family, or the system font of that size when the face is missing.
QFont screenFont(const QString& style, double pointSize, bool fallBackToSystem = true) {
    // QFontDatabase::font hands back a default font when it finds no match, so the family of the
    // result tells whether the face exists. With fallBackToSystem false that substitute is kept as
    // it is. The size of 12 is temporary: the requested one is set below in either case.
    QFont font = QFontDatabase::font(QStringLiteral("Inter"), style, 12);
    if (font.family() != QLatin1String("Inter") && fallBackToSystem)
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(pointSize);
    return font;
}

QColor colorNamed(const QString& name, QColor fallback = Qt::white) {
    return uikit::namedColor(name).value_or(fallback);
}

// The opacity of a widget, through its one graphics effect.
QGraphicsOpacityEffect* opacityEffect(QWidget* widget) {
    // The cast gives null for a widget without an effect and for one with an effect of another
    // kind; in both cases a new opacity effect is installed, and setGraphicsEffect deletes the one
    // it replaces.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect) {
        // Effects do not nest: a pane still fading inside this widget draws opaque from now on (it
        // keeps no effect of its own while this one lasts).
        for (auto* inner : widget->findChildren<QWidget*>())
            if (qobject_cast<QGraphicsOpacityEffect*>(inner->graphicsEffect()))
                inner->setGraphicsEffect(nullptr);
        effect = new QGraphicsOpacityEffect(widget);
        // A new QGraphicsOpacityEffect starts at 0.7, so without this line a widget would turn
        // partly transparent as soon as it got its effect.
        effect->setOpacity(1.0);
        widget->setGraphicsEffect(effect);
    }
    return effect;
}

// The loading panel and what it holds only show or hide: graphics effects do not nest.
bool showsOnly(const QWidget* widget) {
    // The test goes by object name: the panel and its caption have names starting with "loading",
    // while the spinner and the icon's placeholder are recognised by their parent. Renaming the
    // panel, or putting a widget deeper inside it, would send that widget to the graphics effect
    // route.
    return widget->objectName().startsWith(QLatin1String("loading")) ||
           (widget->parentWidget() && widget->parentWidget()->objectName() == QLatin1String("loadingView"));
}

void setAlpha(QWidget* widget, double alpha) {
    if (!widget)
        return;
    if (showsOnly(widget)) {
        widget->setVisible(alpha > 0);
        return;
    }
    if (alpha >= 1) {
        // An opaque widget draws without an effect: effects nested in one another (a pane's in its
        // container's) paint with two painters on one device.
        widget->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = opacityEffect(widget);
    // A running fade is stopped first, or its next tick would overwrite the value set here.
    // Animations are children of the effect, which is how they are found.
    if (auto* running = effect->findChild<QPropertyAnimation*>())
        running->stop();
    // An alpha of 0 makes the widget transparent but does not hide it: it keeps its place in the
    // layout and still receives clicks. Callers that must prevent those also disable or hide the
    // widget.
    effect->setOpacity(alpha);
}

// Fades from the opacity the widget has now to the given one. There is no branch for the loading
// panel as in setAlpha, so the widgets passed here must lie outside that panel.
void animateAlpha(QWidget* widget, double alpha, int milliseconds = 250) {
    if (!widget)
        return;
    auto* current = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (alpha >= 1 && !current)
        return; // already opaque, without an effect
    // For a widget that is opaque without an effect this creates one at 1.0, which gives a fade to
    // a lower alpha its starting point.
    auto* effect = opacityEffect(widget);
    if (auto* running = effect->findChild<QPropertyAnimation*>())
        running->stop();
    // No start value is set, so the animation begins at the effect's current opacity: a fade out
    // interrupted at 0.3 and turned round runs from 0.3 to 1 without a jump. The effect owns the
    // animation, so removing the effect ends the fade too.
    auto* animation = new QPropertyAnimation(effect, "opacity", effect);
    animation->setDuration(milliseconds);
    animation->setEndValue(alpha);
    if (alpha >= 1) {
        // Once opaque, the effect goes (after the animation has let go of it).
        QObject::connect(
            animation, &QPropertyAnimation::finished, widget, [guard = QPointer<QWidget>(widget)] {
                // The signal comes from inside the animation, which belongs to the effect.
                // Deleting the effect right here would destroy the animation while its own code is
                // still running, so the removal waits for the event loop.
                QTimer::singleShot(0, guard, [guard] {
                    auto* effect =
                        guard ? qobject_cast<QGraphicsOpacityEffect*>(guard->graphicsEffect()) : nullptr;
                    // Between the end of the fade and this callback, setAlpha may have lowered the
                    // opacity again or another fade may have started. In both cases the effect is
                    // still in use and has to stay.
                    if (!effect || effect->opacity() < 1)
                        return;
                    for (const auto* running : effect->findChildren<QPropertyAnimation*>())
                        if (running->state() == QAbstractAnimation::Running)
                            return;
                    guard->setGraphicsEffect(nullptr);
                });
            });
    }
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// A flat button of the screen that the keyboard reaches: Tab focuses it, Space presses it.
class ScreenButton : public uikit::FlatButton {
public:
    ScreenButton(const QString& title, std::function<void()> action, QWidget* parent) : FlatButton(parent) {
        setTitle(title);
        setFocusPolicy(Qt::StrongFocus);
        _action = std::move(action);
        // The base class calls this target with the button itself, so the cast back to
        // ScreenButton holds. Mouse clicks therefore pass through press(), as Space does, and meet
        // the same conditions.
        setTarget(this, [](FlatButton* button) { static_cast<ScreenButton*>(button)->press(); });
        setOnAnimationDuration(0);
        setBorderWidthValue(1);
        setBorderColor(Qt::white);
        setActiveBorderColor(colorNamed(QStringLiteral("LineColor")));
        setButtonColor(colorNamed(QStringLiteral("Transparent"), Qt::transparent));
        setActiveButtonColor(colorNamed(QStringLiteral("Transparent"), Qt::transparent));
        setTextColor(Qt::white);
        setActiveTextColor(Qt::white);
    }
    void press() {
        // A button built without an action does nothing here until setAction gives it one; the two
        // buttons at the foot of the screen are built that way. The enabled state is tested too,
        // since press() is called directly as well as by the base class.
        if (_action && isEnabled() && !_pressedInAnotherRole)
            _action();
    }
    void setAction(std::function<void()> action) { _action = std::move(action); }
    // What the button does now (the screen's run state for its main button): a click pressed in one
    // role and let go in another (CANCEL pressed, the run completing, DONE under the mouse when it is
    // let go) presses nothing.
    void setRole(std::function<int()> role) { _role = std::move(role); }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // Without a role function the value stays 0 and the release test is false, so an ordinary
        // button reacts to each click.
        _roleAtPress = _role ? _role() : 0;
        FlatButton::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The flag has to be set before the base class handles the release, because that is where
        // the target, and with it press(), is called.
        _pressedInAnotherRole = _role && _role() != _roleAtPress;
        FlatButton::mouseReleaseEvent(event);
        // Cleared right after the click, so that a later press with Space is not refused because
        // of an earlier mouse click.
        _pressedInAnotherRole = false;
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Holding Space down triggers the action once: the repeated key events are not taken here
        // but handed to the base class.
        if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
            press();
            return;
        }
        FlatButton::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent* event) override {
        FlatButton::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        painter.setPen(QPen(colorNamed(QStringLiteral("GenericBlue")), 2));
        // A pen 2 wide paints 1 pixel to either side of its line, so the rectangle is drawn 1
        // pixel inside the edge to keep the whole focus frame within the button.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }

private:
    std::function<void()> _action;
    std::function<int()> _role;
    int _roleAtPress = 0;
    bool _pressedInAnotherRole = false;
};

QLabel* makeLabel(const QString& value, QWidget* parent, Qt::Alignment alignment = Qt::AlignCenter) {
    auto* label = new QLabel(parent);
    // Set before the text: by default a QLabel guesses the format from its content, and a text
    // that looks like markup would be rendered as such.
    label->setTextFormat(Qt::PlainText);
    label->setText(value);
    label->setAlignment(alignment);
    return label;
}

constexpr int topBarImageSide = 40;

// The container shows the named image, filling it without distortion.
void fillWithImage(QWidget* container, const QString& imageName) {
    // The container must not have a layout yet, since a widget accepts just one. The image ignores
    // the mouse, so a click on it goes to whatever lies behind it in its parent.
    auto* image = uikit::AspectFillImageView::imageViewWithImage(uikit::namedImage(imageName), container);
    image->aspectFill();
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(image);
}

} // namespace

namespace {

// What a run shows, on the screen's widgets while the screen exists; nothing once it is gone.
class ConversionRunWidgets final : public ConversionRunView {
public:
    // The run controller holds this object through a shared pointer, so it may live longer than
    // the screen. The guarded pointer turns null when the screen is destroyed, which is why the
    // methods below test it before they touch a widget.
    explicit ConversionRunWidgets(ConversionViewController* screen) : _screen(screen) {}

    void showConversionPage(int index) override {
        if (_screen && _screen->destinations() && _screen->destinations()->conversionPageController())
            _screen->destinations()->conversionPageController()->showPane(index, PaneTransition::slide);
    }
    void showSelectedDestinationTab() override {
        if (_screen && _screen->destinations())
            _screen->destinations()->showSelectedDestinationTab();
    }
    void showRunningScreen(CatalogType source, CatalogType destination) override {
        if (!_screen)
            return;
        uikit::ImageMorphingView* morph = _screen->mainProgressView();
        morph->setIconMorphingImageFrom(kindIcon(source));
        morph->setIconMorphingImageTo(kindIcon(destination));
        // Set without animation, so that a ring left full by an earlier run does not roll back to
        // zero while the new one begins.
        morph->setProgressWithoutAnimation(0);
        _screen->convertButton()->setTitle(
            qText(localized("ConversionController.Action.Cancel",
                            "The CANCEL action button name in the Conversion screen.")));
        _screen->convertButton()->setToolTip(qText(localized(
            "ConversionController.Tooltip.Cancel", "Cancel the conversion of the selected Aperture")));
    }
    void showPreparing() override {
        if (!_screen)
            return;
        _screen->mainProgressView()->setProgressWithoutAnimation(0);
        _screen->mainProgressView()->setVisible(true);
        _screen->mainProgressLabel()->setVisible(true);
        _screen->mainProgressLabel()->setText(
            qText(localized("ConversionController.Progress.Preparing",
                            "The progress message indicating that conversion is being prepared.")));
        for (QProgressBar* bar : _screen->progressViews()) {
            bar->setVisible(true);
            // The bars count whole steps, so a part's fraction is shown in thousandths: one step
            // is 0.1 percent. showPartProgress multiplies by the same 1000, and the two have to
            // stay equal.
            bar->setRange(0, 1000);
            bar->setValue(0);
        }
        _screen->mainPercentProgressLabel()->setText(QStringLiteral("0%"));
    }
    void showProgressMessage(const std::string& message) override {
        if (_screen)
            _screen->mainProgressLabel()->setText(qText(message));
    }
    void showMainProgress(double fraction) override {
        if (_screen)
            _screen->mainProgressView()->setDoubleValue(fraction);
    }
    void showPercentText(const std::string& text) override {
        if (_screen)
            _screen->mainPercentProgressLabel()->setText(qText(text));
    }
    void showEstimatedDuration(const std::string& text) override {
        if (_screen)
            _screen->estimatedTimeView()->setText(qText(text), true);
    }
    void showPartProgress(int part, double fraction) override {
        // Part numbers index the five bars, check marks and status images in the same order; a
        // number outside 0 to 4 is ignored instead of reading past the array. The product is cut
        // to a whole step: 0.4567 gives 456.7 and sets the bar to 456.
        if (_screen && part >= 0 && part < 5)
            _screen->progressViews()[static_cast<std::size_t>(part)]->setValue(
                static_cast<int>(fraction * 1000.0));
    }
    void showPartCompleted(int part) override {
        if (!_screen || part < 0 || part >= 5)
            return;
        // The check mark takes the place of the bar in its row until resetProgressDisplay, a
        // cancelled run or a failed one hides it again.
        _screen->checkmarks()[static_cast<std::size_t>(part)]->setVisible(true);
        _screen->progressViews()[static_cast<std::size_t>(part)]->setVisible(false);
    }
    void showCancelling() override {
        if (!_screen)
            return;
        _screen->convertButton()->setTitle(
            qText(localized("ConversionController.Action.Cancelling",
                            "The CANCELLING action button name in the Conversion screen.")));
        // Disabled so that a second press cannot ask for the cancellation again while the run is
        // still winding down; showCancelled enables the button once it has stopped.
        _screen->convertButton()->setEnabled(false);
    }
    void showCancelled(const std::string& message) override {
        if (!_screen)
            return;
        _screen->mainProgressView()->setVisible(false);
        // The values are set back along with the visibility, so that nothing of the stopped run is
        // seen if the ring or the bars are shown again.
        _screen->mainProgressView()->setProgressWithoutAnimation(0);
        for (QProgressBar* bar : _screen->progressViews()) {
            bar->setVisible(false);
            bar->setValue(0);
        }
        for (QLabel* mark : _screen->checkmarks())
            mark->setVisible(false);
        _screen->mainPercentProgressLabel()->setText(QStringLiteral("0%"));
        _screen->mainProgressLabel()->setText(qText(message));
        _screen->convertButton()->setEnabled(true);
    }
    void showFailed(const std::string& message) override {
        if (!_screen)
            return;
        // Nothing of a failed run is left done: its output went with it.
        _screen->mainProgressView()->setVisible(false);
        for (QProgressBar* bar : _screen->progressViews())
            bar->setVisible(false);
        for (QLabel* mark : _screen->checkmarks())
            mark->setVisible(false);
        _screen->mainPercentProgressLabel()->clear();
        _screen->mainProgressLabel()->setVisible(true);
        _screen->mainProgressLabel()->setText(qText(message));
    }
    void chooseAnotherFolder() override {
        if (!_screen || !_screen->destinations() || !_screen->destinations()->conversionPageController())
            return;
        // The page controller makes the folder page on first use and answers an unknown identifier
        // with the current pane. The cast therefore checks that it really is the folder page; if
        // it is another pane or none, nothing opens.
        if (auto* page = dynamic_cast<BrowseViewController*>(
                _screen->destinations()->conversionPageController()->settingsViewController(
                    "BrowseViewController")))
            page->browse();
    }
    void showResult(const CatalogCreatorResult& result) override {
        if (!_screen || !_screen->destinations() || !_screen->destinations()->catalogCreatorResultTableView())
            return;
        // The table shows the run's stored result itself, so that a later change to it is reloaded too.
        auto stored = _screen->runController().catalogCreatorResult();
        // The pointers are compared because the reference alone gives no ownership. If it refers
        // to the stored result, the table shares that object; any other result is copied, since it
        // may be gone once this call returns.
        _screen->destinations()->catalogCreatorResultTableView()->setResult(
            stored && stored.get() == &result ? std::shared_ptr<const CatalogCreatorResult>(stored)
                                              : std::make_shared<const CatalogCreatorResult>(result));
        _screen->showFinishedSummary(composeFinishedSummary(result), _screen->runController().runFolder());
    }
    void showPartStatus(int part, bool countsMatch) override {
        if (!_screen || part < 0 || part >= 5)
            return;
        // Both pictures are drawn once and kept by the image registry.
        QLabel* status = _screen->statusImages()[static_cast<std::size_t>(part)];
        status->setPixmap(QPixmap::fromImage(
            uikit::namedImage(qName(countsMatch ? conversion_constants::catalogCheckedImageName
                                                : conversion_constants::catalogWarningImageName))));
        // A pixmap does not tell which picture it came from, so the name is kept beside it as a
        // property and must be chosen by the same test.
        status->setProperty("imageName", qName(countsMatch ? conversion_constants::catalogCheckedImageName
                                                           : conversion_constants::catalogWarningImageName));
        status->setVisible(true);
    }
    void showReportAvailable(bool available) override {
        if (_screen)
            _screen->openBuildLogsButton()->setEnabled(available);
    }
    void showFinished(const std::string& message) override {
        if (!_screen)
            return;
        _screen->mainProgressLabel()->setVisible(true);
        _screen->mainProgressLabel()->setText(qText(message));
        _screen->mainPercentProgressLabel()->setText(QStringLiteral("100%"));
        // A folder tree has no catalog to open.
        if (_screen->destinations())
            _screen->openCatalogButton()->setHidden(_screen->destinations()->openCatalogButtonHidden);
        _screen->mainProgressView()->setVisible(false);
        for (QProgressBar* bar : _screen->progressViews())
            bar->setVisible(false);
    }

private:
    // A kind's own catalog picture; its application icon when it has none.
    static QImage kindIcon(CatalogType type) {
        return catalogKindPicture(type).value_or(applicationIcon(type));
    }

    QPointer<ConversionViewController> _screen;
};

} // namespace

// The steps depend on one another. The model comes first and keeps a reference to this screen; the
// widgets follow, because the destination controller is given the tab header, the pane container
// and the result's scroll view. The run controller needs the model and the screen, and the button
// actions need both controllers. The first calls that change what is shown come at the end, when
// the members they use exist.
ConversionViewController::ConversionViewController(QWidget* parent, ConversionScreenModel::Services services,
                                                   ConversionRunServices runServices)
    : ConversionScreen(parent) {
    installConversionArtwork();
    ConversionDestinationServices destinationServices;
    // Taken out before the services are moved into the model in the next statement; afterwards the
    // moved object can no longer be relied on to hold them.
    destinationServices.defaults = services.defaults;
    _model = std::make_shared<ConversionScreenModel>(*this, std::move(services));
    buildViews();
    buildBuiltViews();
    styleNumberViews();
    auto& center = uikit::NotificationCenter::defaultCenter();
    // The handlers take the sender but ignore it, so a notice from the pane container and one from
    // the result's scroll view lead to the same relayout. They hold this screen as a bare pointer
    // and are removed in the destructor.
    center.addObserver(this, conversion_tab_event::refreshHorizontal,
                       [this](QObject*) { refreshHorizontal(); });
    center.addObserver(this, conversion_tab_event::refreshVertical, [this](QObject*) { refreshVertical(); });
    // The back button is enabled exactly while going back is allowed. A run changes that from its own
    // queue, so the button is set on the main thread, from the latest value when the change arrives.
    _model->goBackState.asObservable()
        .subscribe(Observer<bool>([button = QPointer<QPushButton>(_topBarBackButton),
                                   model = std::weak_ptr<ConversionScreenModel>(_model)](bool) {
            // The subscription is kept in the model's own dispose bag, so a strong pointer to the
            // model in here would keep the model alive through itself. The button is guarded as
            // well, because the queued call may run after the screen has gone.
            runOnMain([button, model] {
                if (auto screen = model.lock(); screen && button)
                    button->setEnabled(screen->goBackState.value());
            });
        }))
        .disposed(_model->disposeBag);
    _model->observeDestinationChoice();
    // The tab to open with. If no name is found the string stays empty, and applyDisplayMode then
    // leaves out its request to show the selected tab.
    _model->currentTabSelected = catalog_type::appName(CatalogType::Lightroom).value_or("");
    _destinations =
        new ConversionDestinationController(*_model, _converToTabHeader, _convertToTabContainerView,
                                            _catalogCreatorScrollView, destinationServices);
    // applyDisplayMode emits this signal from a queued call, so the tab is shown after the change
    // of mode has finished.
    connect(this, &ConversionViewController::showSelectedDestinationTabRequested, _destinations,
            &ConversionDestinationController::showSelectedDestinationTab);
    {
        QPointer<QWidget> self(this);
        // A service handed in by the caller is kept, and a missing one gets its desktop version.
        // The alert presenter asks for the window at the time of an alert, as the screen may have
        // been moved to another window by then, or be gone, in which case it gets null.
        if (!runServices.alerts)
            runServices.alerts =
                std::make_shared<QtAlertPresenter>([self] { return self ? self->window() : nullptr; });
        if (!runServices.notifier)
            runServices.notifier = std::make_shared<DesktopUserNotifier>();
        if (!runServices.workspace)
            runServices.workspace = std::make_shared<DesktopWorkspace>();
        // The services are moved here, so the gaps must have been filled above.
        _runController = std::make_shared<ConversionRunController>(
            _model, std::make_shared<ConversionRunWidgets>(this), std::move(runServices));
    }
    // Mouse, Space and Enter all reach the button's one action.
    // Back from the folder page to the destination's options.
    static_cast<ScreenButton*>(_previousStepButton)->setAction([this] {
        // The look of this button is changed through its opacity alone, so it can still be pressed
        // while it is transparent. The state test makes such a press do nothing outside the folder
        // page.
        if (_model->idleState.value() != ConversionState::browse)
            return;
        _runController->backToSettings();
        _destinations->showSelectedDestinationTab();
    });
    static_cast<ScreenButton*>(_convertButton)->setAction([this] {
        // Counted anew at each press from the tabs there are at that moment, and 0 without a tab
        // bar. It has to be handed over before convertCatalog starts, which works with the
        // controller's copy.
        _runController->destinationPageCount = static_cast<int>(
            _destinations->tabBar() ? _destinations->tabBar()->destinationTabContents.size() : 0);
        _runController->convertCatalog();
    });
    // The role is the run state as a number. A mouse press that begins in one state and ends in
    // another is dropped, so a CANCEL that turns into DONE under the mouse does not trigger DONE's
    // action.
    static_cast<ScreenButton*>(_convertButton)->setRole([this] {
        return static_cast<int>(_model->idleState.value());
    });
    _destinations->cancelConversion = [this] { _runController->cancelConversion(); };
    connect(_openCatalogButton, &QPushButton::clicked, this,
            [this] { _runController->openConvertedCatalog(); });
    connect(_openInFinderButton, &QPushButton::clicked, this,
            [this] { _runController->showConvertedCatalogInFinder(); });
    connect(_openBuildLogsButton, &QPushButton::clicked, this, [this] { _runController->openBuildLogs(); });
    connect(_finishedSummaryLabel, &QLabel::linkActivated, this, [this] { _runController->openRunFolder(); });
    // A different pane can change whether there is something to scroll, so the fade at the lower
    // edge and the overlays are worked out again after the pane is registered.
    _destinations->currentSettingsViewDidChange = [this](QWidget* pane) {
        setCurrentSettingsView(pane);
        refreshVertical();
    };
    // From here on updateLoadingAppearance tells the model that the view is loaded. The three
    // calls after it set the starting look: an empty top bar, the model's current mode and the
    // options page.
    _viewLoaded = true;
    updateTopBar(std::nullopt);
    applyDisplayMode(_model->displayMode);
    showBottomView(BottomViewType::BottomViewOptions);
}

ConversionViewController::~ConversionViewController() {
    // The observers refer to this object. They go first, so that a notice posted while the screen
    // is being taken down cannot reach members that are already destroyed.
    uikit::NotificationCenter::defaultCenter().removeObserver(this);
    // A load may still hold the model: it must not reach this view any more.
    _model->detachView();
    _model.reset();
}

// --- Building -------------------------------------------------------------------------------------

void ConversionViewController::buildViews() {
    setObjectName(QStringLiteral("conversionScreen"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    // The screen has three rows: the top bar and the button row keep their own height, and the
    // scroll area between them takes the rest.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Top bar.
    auto* topBar = new QWidget(this);
    topBar->setObjectName(QStringLiteral("topBar"));
    auto* topBarLayout = new QHBoxLayout(topBar);
    topBarLayout->setContentsMargins(16, 8, 16, 8);
    _topBarBackButton = new QPushButton(
        text("ConversionController.Action.Back", "The BACK button in the Conversion screen."), topBar);
    _topBarBackButton->setObjectName(QStringLiteral("topBarBackButton"));
    _topBarBackButton->setFocusPolicy(Qt::StrongFocus);
    connect(_topBarBackButton, &QPushButton::clicked, this, [this] {
        // The handler is looked up at the time of the click, because setCatalogToConvert and
        // updateLoadingAppearance replace it. Without a handler the button does nothing.
        if (_model->completionHandler)
            _model->completionHandler();
    });
    _topBarCatalogToConvertImage = new uikit::AspectFillImageView(topBar);
    _topBarCatalogToConvertImage->setObjectName(QStringLiteral("topBarCatalogToConvertImage"));
    _topBarCatalogToConvertImage->setFixedSize(topBarImageSide, topBarImageSide);
    // The whole picture is fitted into the square, whatever its proportions. endLoadingAppearance
    // uses the position and height of this widget as the landing place of the flying icon.
    _topBarCatalogToConvertImage->aspectFit();
    // The picture is hidden while the catalog's icon flies to it: the bar keeps its height, and what
    // lies under it its place.
    QSizePolicy keepsItsPlace = _topBarCatalogToConvertImage->sizePolicy();
    keepsItsPlace.setRetainSizeWhenHidden(true);
    _topBarCatalogToConvertImage->setSizePolicy(keepsItsPlace);
    _topBarVolumeName = makeLabel(QString(), topBar, Qt::AlignLeft | Qt::AlignVCenter);
    _topBarVolumeName->setObjectName(QStringLiteral("topBarVolumeName"));
    _topBarVolumeName->setFont(screenFont(QStringLiteral("Medium"), 16));
    topBarLayout->addWidget(_topBarBackButton);
    topBarLayout->addSpacing(12);
    topBarLayout->addWidget(_topBarCatalogToConvertImage);
    topBarLayout->addWidget(_topBarVolumeName, 1);
    root->addWidget(topBar);

    // Content.
    _visualEffectView = new QWidget(this);
    _visualEffectView->setObjectName(QStringLiteral("visualEffectView"));
    auto* content = new QVBoxLayout(_visualEffectView);
    _contentLayout = content;
    content->setContentsMargins(24, 8, 24, 0);
    content->setSpacing(8);

    auto* summary = new QWidget(_visualEffectView);
    summary->setObjectName(QStringLiteral("summaryView"));
    _summaryView = summary;
    // Columns 0 to 5 hold the counters, 6 the dates, 7 the estimated size and 8 the estimated
    // time. Row 0 has the figures, row 1 their captions and row 2 the plain text fields and the
    // line about the last opening.
    auto* grid = new QGridLayout(summary);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(18);
    // The summary's face count is the catalog's named people (each reader counts persons), and is
    // called so.
    const std::array<const char*, 6> captions = {"VERSIONS", "VERSIONS", "VIDEOS",
                                                 "ALBUMS",   "PEOPLE",   "IN THE CLOUD"};
    for (std::size_t i = 0; i < _counterViews.size(); ++i) {
        _counterViews[i] = new NumberScrollView(summary);
        _counterViews[i]->setText(QString::fromLatin1(conversion_screen::countPlaceholder));
        _counterFields[i] = makeLabel(QString::fromLatin1(conversion_screen::countPlaceholder), summary);
        // The plain field stays hidden but takes a cell of its own in the grid. The summary code
        // fills it beside the rolling figure above.
        _counterFields[i]->setVisible(false);
        // The first caption is made separately and kept in a member, because showCatalogSummary
        // replaces its text with the label that comes with the catalog; the captions of the other
        // columns stay as they are set here.
        QLabel* caption = i == 0 ? nullptr : makeLabel(QString::fromLatin1(captions[i]), summary);
        if (i == 0) {
            _masterCounterLabel =
                makeLabel(text("MASTERS", "A label for masters in capital letters"), summary);
            caption = _masterCounterLabel;
        }
        caption->setFont(screenFont(QStringLiteral("Regular"), 11));
        // Collected for fitSummary, which makes these labels smaller together with the figures
        // when the row is too wide. A caption left out of this list would keep its size and could
        // hold the column open.
        _summaryCaptions.push_back(caption);
        grid->addWidget(_counterViews[i], 0, static_cast<int>(i), Qt::AlignCenter);
        grid->addWidget(caption, 1, static_cast<int>(i), Qt::AlignCenter);
        grid->addWidget(_counterFields[i], 2, static_cast<int>(i), Qt::AlignCenter);
    }
    static const std::array<const char*, 6> dateNames = {"startDateYearField", "startDateMonthField",
                                                         "startDateDayField",  "endDateYearField",
                                                         "endDateMonthField",  "endDateDayField"};
    auto* dates = new QWidget(summary);
    auto* datesLayout = new QGridLayout(dates);
    datesLayout->setContentsMargins(0, 0, 0, 0);
    for (std::size_t i = 0; i < _dateFields.size(); ++i) {
        _dateFields[i] = makeLabel(QString::fromLatin1(conversion_screen::shortPlaceholder), dates);
        _dateFields[i]->setObjectName(QString::fromLatin1(dateNames[i]));
        _dateFields[i]->setFont(screenFont(QStringLiteral("Light"), i % 3 == 0 ? 18 : 13));
        // The index runs through year, month and day of the start date, then of the end date. The
        // remainder by 3 gives the row and the quotient, doubled, the column: index 4, the end
        // month, lands in row 1, column 2. Column 1 stays free for the arrow. The years, at
        // remainder 0, get the larger face.
        datesLayout->addWidget(_dateFields[i], static_cast<int>(i % 3), static_cast<int>(i / 3) * 2);
    }
    datesLayout->addWidget(makeLabel(QStringLiteral("→"), dates), 1, 1);
    _lastOpenedLabel = makeLabel(QString(), summary);
    _lastOpenedLabel->setObjectName(QStringLiteral("lastOpenedLabel"));
    _summaryCaptions.push_back(_lastOpenedLabel);
    grid->addWidget(dates, 0, 6, 2, 1, Qt::AlignCenter);
    // Under the dates, with the room of the columns on either side: a long sentence does not widen
    // the dates' column.
    grid->addWidget(_lastOpenedLabel, 2, 5, 1, 3, Qt::AlignCenter);
    _estimatedSizeView = new NumberScrollView(summary);
    _estimatedSizeUnitView = new NumberScrollView(summary);
    _estimatedTimeView = new NumberScrollView(summary);
    auto* size = new QHBoxLayout();
    size->addWidget(_estimatedSizeView);
    size->addWidget(_estimatedSizeUnitView, 0, Qt::AlignBottom);
    grid->addLayout(size, 0, 7, Qt::AlignCenter);
    grid->addWidget(_estimatedTimeView, 0, 8, Qt::AlignCenter);
    for (const auto& [caption, column] : {std::pair{"ESTIMATED SIZE", 7}, std::pair{"ESTIMATED TIME", 8}}) {
        QLabel* label = makeLabel(QString::fromLatin1(caption), summary);
        label->setFont(screenFont(QStringLiteral("Regular"), 11));
        _summaryCaptions.push_back(label);
        grid->addWidget(label, 1, column, Qt::AlignCenter);
    }
    _summaryGrid = grid;
    // A figure that changes its width causes a layout request on these two widgets; eventFilter
    // turns it into a new fit of the summary row.
    summary->installEventFilter(this);
    _visualEffectView->installEventFilter(this);
    content->addWidget(summary);

    _topTimeLineStack = new QWidget(_visualEffectView);
    auto* timelineLayout = new QVBoxLayout(_topTimeLineStack);
    timelineLayout->setContentsMargins(0, 0, 0, 0);
    _timelineView = new TimelineDensityView(_topTimeLineStack);
    _timelineView->setObjectName(QStringLiteral("timelineView"));
    _timelineView->setMinimumHeight(70);
    timelineLayout->addWidget(_timelineView);
    // Stretch 1 here against 3 for the bottom area: of 400 pixels to share, the timeline gets 100
    // and the bottom area 300, as far as their minimum heights allow.
    content->addWidget(_topTimeLineStack, 1);

    // Bottom area: its four pages.
    _bottomTabView = new QStackedWidget(_visualEffectView);
    _bottomTabView->setObjectName(QStringLiteral("bottomTabView"));
    _bottomTabView->setMinimumHeight(240);
    // The timeline and the bottom area share the height in a fixed proportion, whatever a page's own
    // size: the tabs stay where they are from one pane to the next (a taller pane scrolls).
    _bottomTabView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);

    auto* optionsPage = new QWidget(_bottomTabView);
    // The pages' background pictures lie outside their layouts: they take their page's size with it.
    optionsPage->installEventFilter(this);
    auto* optionsLayout = new QVBoxLayout(optionsPage);
    optionsLayout->setContentsMargins(0, 0, 0, 0);
    _convertToImageBackgroundViewContainer = new QWidget(optionsPage);
    _convertToImageBackgroundViewContainer->setAttribute(Qt::WA_TransparentForMouseEvents);
    fillWithImage(_convertToImageBackgroundViewContainer, QStringLiteral("ConversionBackground"));
    _convertToCaption = makeLabel(QStringLiteral("CONVERT TO"), optionsPage);
    _convertToCaption->setObjectName(QStringLiteral("convertToCaption"));
    _converToTabHeader = new QWidget(optionsPage);
    _converToTabHeader->setObjectName(QStringLiteral("converToTabHeader"));
    _converToTabHeader->setMinimumHeight(48);
    _convertToHorizontalStackView = new QHBoxLayout(_converToTabHeader);
    _convertToHorizontalStackView->setContentsMargins(0, 0, 0, 6);
    // A child of the header that is not added to its layout, so the layout neither places it nor
    // reserves room for it.
    _lineTabCursor = new QFrame(_converToTabHeader);
    _lineTabCursor->setObjectName(QStringLiteral("lineTabCursor"));
    _lineTabCursor->setFrameShape(QFrame::HLine);
    _lineTabCursor->setStyleSheet(QStringLiteral("color: #1773c7; background: #1773c7;"));
    _lineTabCursor->setFixedHeight(2);
    _convertToTabContainerView = new ConversionTabView(optionsPage);
    _convertToTabContainerView->setObjectName(QStringLiteral("convertToTabContainerView"));
    // The overlay is a direct child of the pane container, next to the panes. Code that goes
    // through the container's children has to leave it out, as applyDisplayMode does.
    _settingsFade = new EdgeFadeOverlay(_convertToTabContainerView, Qt::black);
    // The caption and the tabs keep their place whatever the pane below them: a pane shorter than its
    // area leaves the room under it to a black filler, as the panes are, rather than moving the tabs
    // down.
    _convertToCaption->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _converToTabHeader->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    optionsLayout->addWidget(_convertToCaption);
    optionsLayout->addWidget(_converToTabHeader);
    optionsLayout->addWidget(_convertToTabContainerView, 1);
    auto* underThePane = new QWidget(optionsPage);
    underThePane->setObjectName(QStringLiteral("underThePane"));
    underThePane->setAutoFillBackground(true);
    underThePane->setPalette(black);
    underThePane->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    optionsLayout->addWidget(underThePane);
    _convertToImageBackgroundViewContainer->lower();
    _bottomTabView->addWidget(optionsPage);

    auto* progressPage = new QWidget(_bottomTabView);
    progressPage->installEventFilter(this);
    auto* progressLayout = new QVBoxLayout(progressPage);
    _converToFinalStepImageBackgroundViewContainer = new QWidget(progressPage);
    _converToFinalStepImageBackgroundViewContainer->setAttribute(Qt::WA_TransparentForMouseEvents);
    fillWithImage(_converToFinalStepImageBackgroundViewContainer, QStringLiteral("ConvertionDoneBackground"));
    _converToFinalStepImageBackgroundViewContainer->setVisible(false);
    _mainProgressView = new uikit::ImageMorphingView(QRect(0, 0, 150, 150), progressPage);
    _mainProgressView->setObjectName(QStringLiteral("mainProgressView"));
    _mainProgressView->setFixedSize(150, 150);
    _mainProgressView->setCircularProgressBarInnerTrackColor(colorNamed(QStringLiteral("GenericBlue")));
    _mainProgressView->setCircularProgressBarOuterTrackColor(QColor(70, 70, 70));
    _mainProgressView->setCircularProgressBarLineWidth(6);
    _mainProgressView->setVisible(false);
    _mainProgressLabel = makeLabel(QString(), progressPage);
    _mainPercentProgressLabel = makeLabel(QStringLiteral("0%"), progressPage);
    progressLayout->addWidget(_mainProgressView, 0, Qt::AlignHCenter);
    progressLayout->addWidget(_mainProgressLabel);
    progressLayout->addWidget(_mainPercentProgressLabel);
    for (std::size_t i = 0; i < _progressViews.size(); ++i) {
        auto* row = new QHBoxLayout();
        _progressViews[i] = new QProgressBar(progressPage);
        _progressViews[i]->setRange(0, 1000);
        _progressViews[i]->setTextVisible(false);
        _checkmarks[i] = makeLabel(QStringLiteral("✓"), progressPage);
        _statusImages[i] = new QLabel(progressPage);
        // The names follow the same part order as the bars and check marks, so one index addresses
        // a whole row.
        _statusImages[i]->setObjectName(QString::fromLatin1(statusImageNames[i]));
        _statusImages[i]->setFixedSize(18, 18);
        _statusImages[i]->setScaledContents(true);
        _statusImages[i]->setVisible(false);
        row->addWidget(_progressViews[i], 1);
        row->addWidget(_checkmarks[i]);
        row->addWidget(_statusImages[i]);
        progressLayout->addLayout(row);
    }
    progressLayout->addStretch(1);
    _bottomTabView->addWidget(progressPage);

    auto* finishedPage = new QWidget(_bottomTabView);
    auto* finishedLayout = new QVBoxLayout(finishedPage);
    finishedLayout->setContentsMargins(0, 0, 0, 0);
    // First what was written and where, then what was lost; the issues below.
    _finishedSummaryLabel = new QLabel(finishedPage);
    _finishedSummaryLabel->setObjectName(QStringLiteral("finishedSummaryLabel"));
    _finishedSummaryLabel->setTextFormat(Qt::RichText);
    _finishedSummaryLabel->setWordWrap(true);
    _finishedSummaryLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _finishedSummaryLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // With external opening off, the label emits linkActivated instead of handling the link
    // itself. The constructor connects that signal to opening the run folder, so the link's target
    // is no real address.
    _finishedSummaryLabel->setOpenExternalLinks(false);
    _finishedSummaryLabel->setFont(screenFont(QStringLiteral("Regular"), 13));
    finishedLayout->addWidget(_finishedSummaryLabel);
    _catalogCreatorScrollView = new ConversionResultScrollView(finishedPage);
    _catalogCreatorScrollView->setObjectName(QStringLiteral("catalogCreatorScrollView"));
    _catalogCreatorScrollView->setFrameShape(QFrame::NoFrame);
    _catalogCreatorScrollView->setWidgetResizable(true);
    _resultFade = new EdgeFadeOverlay(_catalogCreatorScrollView, Qt::black);
    finishedLayout->addWidget(_catalogCreatorScrollView);
    // The result's actions: the created catalog, the file manager, the issue report.
    auto* actions = new QHBoxLayout();
    const auto actionButton = [finishedPage](const char* name, const char* key, const char* comment) {
        auto* button = new QPushButton(text(key, comment), finishedPage);
        button->setObjectName(QString::fromLatin1(name));
        button->setFocusPolicy(Qt::StrongFocus);
        return button;
    };
    _openCatalogButton = actionButton("openCatalogButton", "ConversionController.Action.OpenCatalog",
                                      "The button opening the converted library in the Conversion screen.");
    _openInFinderButton = actionButton(
        "openInFinderButton", "ConversionController.Action.ShowInFileManager",
        "The button showing the converted library in the file manager in the Conversion screen.");
    _openBuildLogsButton =
        actionButton("openBuildLogsButton", "ConversionController.Action.OpenReport",
                     "The button opening the issue report of a conversion in the Conversion screen.");
    // Stays disabled until a run reports that there is an issue report, and resetProgressDisplay
    // disables it again.
    _openBuildLogsButton->setEnabled(false);
    actions->addStretch(1);
    for (QPushButton* button : {_openCatalogButton, _openInFinderButton, _openBuildLogsButton})
        actions->addWidget(button);
    actions->addStretch(1);
    finishedLayout->addLayout(actions);
    _bottomTabView->addWidget(finishedPage);

    // An empty fourth page. Pages are numbered in the order they are added, and showBottomView
    // casts BottomViewType straight to that number, so the order of the four addWidget calls has
    // to match the enumeration.
    _bottomTabView->addWidget(new QWidget(_bottomTabView));
    content->addWidget(_bottomTabView, 3);
    // The content scrolls in a window shorter than it, so that it never makes the window grow and
    // the buttons under it stay on screen.
    auto* contentScroll = new QScrollArea(this);
    _contentScroll = contentScroll;
    contentScroll->setObjectName(QStringLiteral("contentScrollArea"));
    contentScroll->setFrameShape(QFrame::NoFrame);
    contentScroll->setWidgetResizable(true);
    // Without a horizontal bar, content wider than the view would be cut off at the edge with no
    // way to reach it. fitSummary keeps the widest row within the view's width.
    contentScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership and makes the content a child of its viewport. Positions
    // relative to the screen must therefore be mapped, as placeOverlays does.
    contentScroll->setWidget(_visualEffectView);
    contentScroll->viewport()->setAutoFillBackground(false);
    // The summary fits the view's width, which changes without the screen's when the view's scroll
    // bar comes or goes.
    contentScroll->viewport()->installEventFilter(this);
    // setWidget turned background filling on for the content. It is turned off again, as it is for
    // the viewport, so that the black of the screen shows through.
    _visualEffectView->setAutoFillBackground(false);
    root->addWidget(contentScroll, 1);

    // Buttons under the content.
    auto* buttons = new QWidget(this);
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(24, 8, 24, 16);
    // Both buttons get an empty action here, since the run controller they call does not exist
    // yet; the constructor sets the actions once it has made it.
    _previousStepButton = new ScreenButton(QStringLiteral("‹"), {}, buttons);
    _previousStepButton->setObjectName(QStringLiteral("previousStepButton"));
    _previousStepButton->setToolTip(
        qText(localized("ConversionController.Tooltip.PreviousStep",
                        "The tooltip of the button going back to the options", "Back to the options")));
    // The title is a single sign that says little when read aloud, so assistive technology gets
    // the tooltip's text as the name.
    _previousStepButton->setAccessibleName(_previousStepButton->toolTip());
    _previousStepButton->setFixedSize(50, 30);
    _convertButton = new ScreenButton(QString(), {}, buttons);
    _convertButton->setObjectName(QStringLiteral("convertButton"));
    _convertButton->setMinimumSize(180, 30);
    buttonsLayout->addWidget(_previousStepButton);
    buttonsLayout->addStretch(1);
    buttonsLayout->addWidget(_convertButton);
    root->addWidget(buttons);
}

// Makes the widgets that lie over the laid out content. They belong to no layout and get their
// positions from placeOverlays, which relies on the fixed sizes given here. It must run after
// buildViews, because the loading panel is a child of the content widget made there.
void ConversionViewController::buildBuiltViews() {
    // Draws nothing and lets the mouse through. Its geometry marks the area below the tabs, on
    // whose centre placeOverlays lines up the error display and the button for converting.
    _convertView = new QWidget(this);
    _convertView->setObjectName(QStringLiteral("convertView"));
    _convertView->setAttribute(Qt::WA_TransparentForMouseEvents);
    _convertView->lower();

    _convertThisProjectButton = new ScreenButton(
        text("ConversionController.Action.ConvertThisProject",
             "The CONVERT THIS PROJECT button in the Conversion screen."),
        [this] { _model->enableConversionAction(); }, this);
    _convertThisProjectButton->setObjectName(QStringLiteral("convertThisProjectButton"));
    _convertThisProjectButton->setFixedSize(250, 30);

    _errorLogo = new QLabel(this);
    _errorLogo->setObjectName(QStringLiteral("errorLogo"));
    _errorLogo->setFixedSize(50, 50);
    _errorLogo->setScaledContents(true);
    _errorLogo->setPixmap(QPixmap::fromImage(uikit::namedImage(QStringLiteral("Warning"))));

    _errorMessage =
        uikit::NSLabel::labelWithString(text("ConversionController.Error.CannotLoadCatalog",
                                             "The title of the error label when opening a Catalog fails"),
                                        this);
    _errorMessage->setObjectName(QStringLiteral("errorMessage"));
    _errorMessage->setTextFormat(Qt::PlainText);
    _errorMessage->setAlignment(Qt::AlignCenter);
    _errorMessage->setFont(screenFont(QStringLiteral("Bold"), 17, false));
    _errorMessage->setFixedSize(500, 24);

    _errorDetail = makeLabel(QStringLiteral("Detail of the error"), this);
    _errorDetail->setObjectName(QStringLiteral("errorDetail"));
    _errorDetail->setWordWrap(true);
    _errorDetail->setFont(screenFont(QStringLiteral("Regular"), 14, false));
    // The fixed width makes the wrapped text's height predictable: placeOverlays asks for the
    // height at this same 600.
    _errorDetail->setFixedWidth(600);
    _errorDetail->setMinimumHeight(40);

    _backButtonIfError = new ScreenButton(
        text("ConversionController.Action.Back", "The BACK button in the Conversion screen."),
        [this] { _model->backIfErrorAction(); }, this);
    _backButtonIfError->setObjectName(QStringLiteral("backButtonIfError"));
    _backButtonIfError->setFixedSize(120, 30);

    _loadingView = new QWidget(_visualEffectView);
    _loadingView->setObjectName(QStringLiteral("loadingView"));
    _loadingView->setAutoFillBackground(true);
    QPalette black = _loadingView->palette();
    black.setColor(QPalette::Window, Qt::black);
    _loadingView->setPalette(black);
    // An empty square of the spinner's size in the same spot. The flying icon is a child of the
    // screen and not of the panel, so it takes its starting position from here.
    _catalogIconPlaceHolderForLoadingView = new QWidget(_loadingView);
    _catalogIconPlaceHolderForLoadingView->setFixedSize(250, 250);
    _spinnerView = new uikit::TeardownSpinnerView(_loadingView);
    _spinnerView->setAnimateOpacity(false);
    _spinnerView->setStrokeColor(colorNamed(QStringLiteral("GenericBlue")));
    _spinnerView->setStrokeWidth(5);
    _spinnerView->setCaption(QString());
    _spinnerView->setCaptionSize(25);
    _spinnerView->setCaptionColor(Qt::white);
    _spinnerView->setFixedSize(250, 250);
    _loadingCaption = makeLabel(text("ConversionController.Message.PleaseWait",
                                     "Please wait while we are looking into your project..."),
                                _loadingView);
    _loadingCaption->setWordWrap(true);
    _loadingCaption->setFont(screenFont(QStringLiteral("Regular"), 18, false));
    _loadingCaption->setStyleSheet(QStringLiteral("color: white;"));
    _loadingCaption->setObjectName(QStringLiteral("loadingCaption"));
    _loadingCaption->setMinimumHeight(40);
    // The caption sits in the loading panel, so this hides it outright instead of giving it an
    // effect.
    setAlpha(_loadingCaption, 0);
    _loadingView->hide();
    placeOverlays();
}

void ConversionViewController::styleNumberViews() {
    // This is the largest size fitSummary tries, so the screen starts as it looks when there is
    // enough width.
    styleNumberViews(56);
}

void ConversionViewController::fitSummary() {
    // Changing fonts and widths below causes layout requests, which eventFilter would answer with
    // yet another fit. The flag holds those back while the work is going on; requests delivered
    // afterwards are stopped by the comparison of the key.
    if (!_summaryView || _fittingSummary)
        return;
    _fittingSummary = true;
    // The counters' face shrinks in steps until the summary's row, its numbers never narrower than
    // their text, fits the width of the screen's content; on the last steps the captions and the
    // space between the columns give way too.
    const QMargins margins = _contentLayout->contentsMargins();
    // The width the row may take: a viewport of 900 with margins of 24 on either side leaves 852.
    // The viewport counts rather than the screen, because a vertical scroll bar takes some of its
    // width.
    const int available =
        (_contentScroll ? _contentScroll->viewport()->width() : width()) - margins.left() - margins.right();
    const auto numbers = _summaryView->findChildren<NumberScrollView*>();
    // What the row's width depends on: a figure or caption shown or hidden later with the same texts
    // must fit the row again too, and so must a figure whose rolling ended after the last fit (while
    // its digits roll it measures more than its text).
    QString key = QString::number(available);
    // Each figure adds a sign for visible or hidden, its text and its measured width, so the key
    // may begin like "852|120@90" and would have "#" for a hidden figure. The width is measured
    // before the fit: if the fit ends at a smaller face, the next call finds another key, does one
    // more round and settles.
    for (NumberScrollView* number : numbers)
        key += QLatin1Char(number->isVisibleTo(_summaryView) ? '|' : '#') + number->text() +
               QLatin1Char('@') + QString::number(number->sizeHint().width());
    for (const QLabel* label : _summaryView->findChildren<QLabel*>())
        key += QLatin1Char(label->isVisibleTo(_summaryView) ? '|' : '#') + label->text();
    // A row measured while a figure was still settling may come out wider than the view once it has:
    // it is fitted again, a few times at most, so that a row that cannot fit does not fit for ever.
    const bool overflows = _summaryView->minimumSizeHint().width() > available;
    // An unchanged key ends the work unless the row is still too wide and fewer than three repeats
    // have been made. With the same key the counter goes 1, 2, 3 and then stops the repeats; a
    // different key sets it back to 0.
    if (key == _summaryFitKey && !(overflows && _summaryRefits < 3)) {
        _fittingSummary = false;
        return;
    }
    _summaryRefits = key == _summaryFitKey ? _summaryRefits + 1 : 0;
    _summaryFitKey = key;
    struct Step {
        double numbers;
        double captions;
        int spacing;
    };
    // The search starts at the largest step on every fit, so the figures grow again when the view
    // gets wider. The first step that fits ends it; if none does, the row keeps the smallest one.
    for (const Step step : {Step{56, 11, 18}, Step{48, 11, 18}, Step{42, 11, 18}, Step{36, 11, 18},
                            Step{30, 11, 14}, Step{26, 10, 12}, Step{22, 10, 10}, Step{18, 9, 8}}) {
        // Fonts and spacing are changed just where they differ, which saves needless relayouts.
        // Comparing the doubles exactly works because the stored size comes from this same table
        // or from the equal starting value.
        if (step.numbers != _summaryFontSize)
            styleNumberViews(step.numbers);
        for (QLabel* caption : _summaryCaptions)
            if (caption->font().pointSizeF() != step.captions) {
                QFont font = caption->font();
                font.setPointSizeF(step.captions);
                caption->setFont(font);
            }
        if (_summaryGrid->horizontalSpacing() != step.spacing)
            _summaryGrid->setHorizontalSpacing(step.spacing);
        // Fixes the least width of a figure at the width of its text, so that the layout cannot
        // squeeze it and the row's minimum width is true. It has to be renewed at each step, as
        // the measure depends on the face just set.
        for (NumberScrollView* number : numbers)
            number->setMinimumWidth(number->sizeHint().width());
        // Measured afresh: a nested row keeps its measures until the layout is activated again.
        _summaryGrid->invalidate();
        _summaryGrid->activate();
        if (_summaryView->minimumSizeHint().width() <= available)
            break;
    }
    _fittingSummary = false;
}

void ConversionViewController::scheduleSummaryFit() {
    // Queued, because the callers are in the middle of a layout request or a resize, and changing
    // fonts there would disturb the layout in progress. Several requests in a row queue several
    // fits; those that find an unchanged key and a fitting row end early.
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<ConversionViewController>(this)] {
            if (self)
                self->fitSummary();
        },
        Qt::QueuedConnection);
}

// Remembers the size so that fitSummary can tell whether a step changes anything. The unit next to
// the estimated size keeps its proportion to the figure: 38 points at 56, and 28.5 at 42.
void ConversionViewController::styleNumberViews(double size) {
    _summaryFontSize = size;
    const QFont large = screenFont(QStringLiteral("Thin"), size);
    const QFont small = screenFont(QStringLiteral("Thin"), size * 38.0 / 56.0);
    const QColor blue = colorNamed(QStringLiteral("GenericBlue"));
    for (NumberScrollView* view :
         {masterCounterView(), versionCounterView(), videoCounterView(), faceCounterView(),
          albumCounterView(), _estimatedSizeView, cloudMasterCounterView()}) {
        view->setFont(large, blue);
        view->setKerning(-3, -3);
    }
    _estimatedSizeUnitView->setFont(small, blue);
    _estimatedSizeUnitView->setKerning(-1, -1);
    _estimatedTimeView->setFont(large, blue);
    _estimatedTimeView->setKerning(-3, -3);
}

// Gives the widgets outside the layouts their positions. It is called again after whatever moves
// the content or changes a text measured here. Before buildViews has made the content widget there
// is nothing to place.
void ConversionViewController::placeOverlays() {
    if (!_visualEffectView)
        return;
    // The background pictures lie under their pages' content.
    for (QWidget* background :
         {_convertToImageBackgroundViewContainer, _converToFinalStepImageBackgroundViewContainer}) {
        background->setGeometry(background->parentWidget()->rect());
        background->lower();
    }
    _loadingView->setGeometry(_visualEffectView->rect());
    const QRect loading = _loadingView->rect();
    // 125 is half the side of the placeholder and of the spinner, so both lie centred on the
    // panel. A change of their fixed size has to be repeated here.
    _catalogIconPlaceHolderForLoadingView->move(loading.center() - QPoint(125, 125));
    _spinnerView->move(loading.center() - QPoint(125, 125));
    // The panel starts at the origin of the content widget and covers it, so the timeline's
    // position within the content can be used inside the panel as it is. Subtracting 20, half the
    // minimum height, centres a short caption on the timeline; a longer one grows downwards.
    const int captionY = _topTimeLineStack->geometry().center().y();
    _loadingCaption->setGeometry(0, captionY - 20, loading.width(),
                                 std::max(40, _loadingCaption->sizeHint().height()));

    // The tabs are inside the scrolled content and the overlays are children of the screen, so the
    // position is mapped to the screen. With the tabs at 300 and a header 48 high, the free area
    // starts at 348; in a screen 700 high it is 352 high.
    const QPoint tabsTop = _bottomTabView->mapTo(this, QPoint(0, 0));
    const int top = tabsTop.y() + _converToTabHeader->height();
    _convertView->setGeometry(0, top, width(), std::max(0, height() - top));
    const QPoint center = _convertView->geometry().center();
    _convertThisProjectButton->move(center - QPoint(125, 15));
    // The offsets are halves of the fixed sizes from buildBuiltViews: the logo's centre comes 10
    // below the upper edge of the area, and the title's centre 20 below the logo. Changing one of
    // those sizes means changing the number here too.
    _errorLogo->move(center.x() - 25, top + 10 - 25);
    _errorMessage->move(center.x() - 250, _errorLogo->geometry().bottom() + 20 - 12);
    _errorDetail->adjustSize();
    // The height is worked out for the text as it is now and is at least 40, so this method must
    // run again when the detail changes.
    _errorDetail->setFixedHeight(std::max(40, _errorDetail->heightForWidth(600)));
    // A detail of several lines grows downwards from under the title instead of over it.
    const int detailTop = std::max(_errorMessage->geometry().bottom() + 20 - _errorDetail->height() / 2,
                                   _errorMessage->geometry().bottom() + 4);
    // With the title ending at 400, a detail 80 high and centred 20 below it would start at 380
    // and cover the title. The lower limit moves it to 404.
    _errorDetail->move(center.x() - 300, detailTop);
    _backButtonIfError->move(center.x() - 60, _errorDetail->geometry().bottom() + 20 - 15);
    for (QWidget* overlay : std::initializer_list<QWidget*>{_convertThisProjectButton, _errorLogo,
                                                            _errorMessage, _errorDetail, _backButtonIfError})
        overlay->raise();
    // While the flight is running, the icon's geometry belongs to the animation, and setting it
    // here would pull the icon back to its start in the middle of the way.
    if (_droppedIcon &&
        !(_droppedIcon->flight() && _droppedIcon->flight()->state() == QAbstractAnimation::Running)) {
        // Mapped to the screen because the icon is its child, whereas the placeholder lies in the
        // panel within the scrolled content.
        const QPoint placeholder = _catalogIconPlaceHolderForLoadingView->mapTo(this, QPoint(0, 0));
        const double side = CatalogIconFlight::iconSide;
        _droppedIcon->setGeometry(QRect(placeholder.x() + 125 - 65, placeholder.y() + 125 - 65,
                                        static_cast<int>(side), static_cast<int>(side)));
        _droppedIcon->raise();
    }
}

// Watches the events without consuming any: the base class still gets each one and decides the
// result.
bool ConversionViewController::eventFilter(QObject* watched, QEvent* event) {
    // A figure that changes its size asks the layout above the summary (the content's) to be done again.
    if ((watched == _summaryView || watched == _visualEffectView) && event->type() == QEvent::LayoutRequest &&
        !_fittingSummary)
        scheduleSummaryFit();
    if (_contentScroll && watched == _contentScroll->viewport() && event->type() == QEvent::Resize)
        scheduleSummaryFit();
    // The backgrounds are outside their pages' layouts, so they follow the page's size from here.
    // The filter is installed while buildViews is still making widgets, which is why the pointers
    // are tested before use.
    if (event->type() == QEvent::Resize)
        for (QWidget* background :
             {_convertToImageBackgroundViewContainer, _converToFinalStepImageBackgroundViewContainer})
            if (background && watched == background->parentWidget())
                background->setGeometry(background->parentWidget()->rect());
    return ConversionScreen::eventFilter(watched, event);
}

void ConversionViewController::resizeEvent(QResizeEvent* event) {
    ConversionScreen::resizeEvent(event);
    // The fit is put off while the overlays are placed at once. If the fit then changes the
    // summary's height and the panes' container with it, the container's own notice has the
    // overlays placed again.
    scheduleSummaryFit();
    placeOverlays();
}

// --- ConversionScreen ---------------------------------------------------------------------------------

ConversionState ConversionViewController::idleState() const {
    return _model->idleState.value();
}

void ConversionViewController::updateLoadingAppearance() {
    // The caller sets these values as members of the screen, while the model works with its own
    // copies. They have to be carried over before the model is told to update, or it would act on
    // those of the previous catalog.
    _model->sourceCatalogType = sourceCatalogType;
    _model->catalogToConvertEstimatedSize = catalogToConvertEstimatedSize;
    _model->completionHandler = completionHandler;
    _model->catalogTypeDestinationObs.accept(catalogTypeDestination);
    _model->updateLoadingAppearance(_viewLoaded);
}

// The source type, the estimated size and the completion handler must be set on the screen before
// this call, since the button's title and the model are filled from them here.
void ConversionViewController::setCatalogToConvert(const std::optional<CatalogLocation>& location,
                                                   ConversionViewMode mode, bool comingFromDrop) {
    // The button that turns a look into a conversion names what is looked at: an application's catalog
    // or library, or a folder (a takeout).
    _convertThisProjectButton->setTitle(
        catalog_type::isFileSystemBased(sourceCatalogType)
            ? text("ConversionController.Action.ConvertThisFolder",
                   "The button that turns the look at a folder (a takeout) into its conversion")
            : text("ConversionController.Action.ConvertThisProject",
                   "The CONVERT THIS PROJECT button in the Conversion screen."));
    _model->sourceCatalogType = sourceCatalogType;
    _model->catalogToConvertEstimatedSize = catalogToConvertEstimatedSize;
    _model->completionHandler = completionHandler;
    // The options the user changes stay with the catalog they were changed for: this one is shown with
    // its own, the panes' defaults when it is shown for the first time.
    std::string catalog;
    // The key under which the options are kept is the catalog's signature, else its path, else its
    // name. Two catalogs of the same name without a signature thus stay apart by their paths.
    // Without a location the key stays empty.
    if (location)
        catalog = location->signature().value_or(location->url ? location->url->string() : location->name);
    _destinations->showOptionsOfCatalog(catalog);
    // Called after the catalog's options have been brought back, so that what the model sets off
    // already finds them in the panes.
    _model->setCatalogToConvert(location, mode, comingFromDrop);
    emit stateChanged();
}

void ConversionViewController::cancelRunAndCleanUp(std::function<void()> ended) {
    // The callback is passed on to the run controller, which is in charge of ending the run;
    // nothing here waits for it.
    _runController->cancelForTermination(std::move(ended));
}

// --- Loading look --------------------------------------------------------------------------------------

void ConversionViewController::prepareLoadingLook(bool animated) {
    if (animated) {
        // Both are children of the loading panel, so an alpha of 0 hides them. The panel comes up
        // empty at first, and beginLoadingAppearance adds the spinner and the icon.
        setAlpha(_spinnerView, 0);
        setAlpha(_catalogIconPlaceHolderForLoadingView, 0);
        _loadingView->show();
        _loadingView->raise();
        setAlpha(_loadingView, 1);
        // Hidden so that the picture is not seen twice, in the bar and as the large icon. It comes
        // back when the flight ends.
        _topBarCatalogToConvertImage->setVisible(false);
        if (_droppedIcon)
            _droppedIcon->setOpacity(1.0);
    } else {
        _topBarCatalogToConvertImage->setVisible(true);
    }
    placeOverlays();
}

void ConversionViewController::resetSummaryDisplay() {
    // Placeholders replace the counts of the catalog shown before, so that its numbers are not
    // taken for those of the next one while that is still being read.
    const QString placeholder = QString::fromLatin1(conversion_screen::countPlaceholder);
    for (NumberScrollView* view : {masterCounterView(), versionCounterView(), videoCounterView(),
                                   albumCounterView(), faceCounterView()})
        view->setText(placeholder, true);
    for (QLabel* field : {masterCounterTextField(), cloudMasterCounterTextField(), versionCounterTextField(),
                          albumCounterTextField(), faceCounterTextField()})
        field->setText(placeholder);
    for (QLabel* field :
         {startDateYearField(), startDateMonthField(), startDateDayField(), endDateYearField()})
        field->setText(QString::fromLatin1(conversion_screen::shortPlaceholder));
    _estimatedSizeView->setText(QString::fromLatin1(conversion_screen::shortPlaceholder), false);
    _estimatedTimeView->setText(QString::fromLatin1(conversion_screen::durationPlaceholder), false);
    clearTimeline();
}

void ConversionViewController::placeDroppedCatalogIcon(CatalogType sourceType) {
    // There is at most one flying icon, so an earlier one goes first, even in the middle of its
    // flight. The pointer is cleared at once, because deleteLater leaves the object in existence
    // for a while.
    if (_droppedIcon) {
        _droppedIcon->deleteLater();
        _droppedIcon = nullptr;
    }
    const auto picture = catalogKindPicture(sourceType);
    // A kind without a picture leaves no icon behind. endLoadingAppearance then takes the panel
    // away directly, without a flight.
    if (!picture)
        return;
    _droppedIcon = new CatalogIconFlight(*picture, this);
    _droppedIcon->setObjectName(QStringLiteral("droppedIcon"));
    // The icon belongs to the loading panel: it shows only while the panel does.
    _droppedIcon->setVisible(_loadingView->isVisible());
    placeOverlays();
}

void ConversionViewController::beginLoadingAppearance(bool animated) {
    if (!animated) {
        // The timeline is made transparent here, and endLoadingAppearance, called without
        // animation too, fades it in once there is something to see.
        setAlpha(_timelineView, 0);
        setAlpha(_loadingView, 0);
        _loadingView->hide();
        if (_droppedIcon)
            _droppedIcon->hide();
        _topBarCatalogToConvertImage->setVisible(true);
        return;
    }
    // The new icon copies the panel's visibility, and the panel may still be hidden at this
    // moment. That is why the icon is shown explicitly further down, after the panel.
    placeDroppedCatalogIcon(_model->sourceCatalogType);
    _spinnerView->setSpeed(2.0);
    setAlpha(_spinnerView, 1);
    setAlpha(_catalogIconPlaceHolderForLoadingView, 1);
    _topBarCatalogToConvertImage->setVisible(false);
    _loadingView->show();
    _loadingView->raise();
    setAlpha(_loadingView, 1);
    if (_droppedIcon) {
        _droppedIcon->setOpacity(1.0);
        _droppedIcon->show();
        _droppedIcon->raise();
    }
}

void ConversionViewController::endLoadingAppearance(bool animated) {
    // Shared by the end of the flight and by the case without an icon. It holds a bare pointer to
    // the screen, so the flight's callback must make sure that the screen still exists before
    // calling it.
    auto finishLook = [this] {
        setAlpha(_loadingView, 0);
        _loadingView->hide();
        setAlpha(_loadingCaption, 0);
        setAlpha(_catalogIconPlaceHolderForLoadingView, 0);
        _topBarCatalogToConvertImage->setVisible(true);
        if (_droppedIcon) {
            // This can run inside a callback of the icon itself, so the icon must not be deleted
            // on the spot; deleteLater waits until control is back in the event loop.
            _droppedIcon->deleteLater();
            _droppedIcon = nullptr;
        }
    };
    if (!animated) {
        animateAlpha(_timelineView, 1);
        setAlpha(_loadingView, 0);
        _loadingView->hide();
        if (_droppedIcon)
            _droppedIcon->hide();
        _topBarCatalogToConvertImage->setVisible(true);
        return;
    }
    // Without an icon to fly, the loading panel still has to go.
    if (!_droppedIcon || _droppedIcon->image().isNull()) {
        finishLook();
        return;
    }
    const QImage image = _droppedIcon->image();
    const QRect bar(_topBarCatalogToConvertImage->mapTo(this, QPoint(0, 0)),
                    _topBarCatalogToConvertImage->size());
    const double th = bar.height();
    // The icon lands at the height of the bar's picture and keeps its proportions: an image of 200
    // by 100 on a bar 40 high becomes 80 wide. If the bar's picture covers 100 to 139, its
    // whole-number centre is 119; the added 0.5 restores the lost half, and the target starts at
    // 119.5 minus 40, which is 79.5.
    const double width = image.height() > 0 ? image.width() * th / image.height() : th;
    const QRectF target(bar.center().x() + 0.5 - width / 2, bar.top(), width, th);
    _droppedIcon->raise();
    _droppedIcon->flyTo(target, [self = QPointer<ConversionViewController>(this), finishLook] {
        if (self)
            finishLook();
    });
}

// --- Top bar, bottom views, buttons ------------------------------------------------------------------------

void ConversionViewController::updateTopBar(const std::optional<CatalogLocation>& location) {
    if (!location) {
        // Without a catalog there is nothing to name or to go back from, so the bar is emptied.
        // The constructor uses this for the starting look.
        _topBarBackButton->setVisible(false);
        _topBarCatalogToConvertImage->setVisible(false);
        _topBarVolumeName->setVisible(false);
        return;
    }
    _topBarBackButton->setVisible(true);
    // The picture is prepared below but stays hidden for now; the loading methods show it when the
    // loading look is over or is left out.
    _topBarCatalogToConvertImage->setVisible(false);
    _topBarVolumeName->setVisible(true);
    // The name comes from the catalog: shown as plain text.
    _topBarVolumeName->setText(qText(location->name));
    if (const auto picture = catalogKindPicture(location->type)) {
        _topBarCatalogToConvertImage->setImage(*picture);
    } else if (location->url && std::filesystem::exists(*location->url)) {
        const QIcon icon =
            QFileIconProvider().icon(QFileInfo(QString::fromStdString(location->url->string())));
        // The icon is requested at twice the side, 80 pixels for a square of 40, so that it stays
        // sharp on a display with two pixels per point.
        _topBarCatalogToConvertImage->setImage(
            icon.pixmap(topBarImageSide * 2, topBarImageSide * 2).toImage());
    } else {
        // Clears the picture, or the one of the previous catalog would stand beside the new name.
        _topBarCatalogToConvertImage->setImage(QImage());
    }
}

void ConversionViewController::showBottomView(BottomViewType type) {
    // The enumeration's value serves directly as the page number, so it has to follow the order in
    // which buildViews adds the pages.
    _bottomTabView->setCurrentIndex(static_cast<int>(type));
    // The finished page's list of issues takes the room the timeline leaves, and opens at its top.
    const bool finished = type == BottomViewType::BottomViewFinished;
    // Against the timeline's stretch of 1 the bottom area rises from three quarters of the shared
    // height to six sevenths: of 700 pixels it gets 600 instead of 525.
    _contentLayout->setStretchFactor(_bottomTabView, finished ? 6 : 3);
    if (finished) {
        _catalogCreatorScrollView->verticalScrollBar()->setValue(0);
        QPointer<QScrollArea> list(_catalogCreatorScrollView);
        // Set a second time from the event loop, because laying out the page that has just become
        // current can still move the scroll position after the line above.
        QTimer::singleShot(0, this, [list] {
            if (list)
                list->verticalScrollBar()->setValue(0);
        });
    }
    // The options page has its own background picture; the other one belongs to the progress page
    // but is switched on for the finished page as well.
    _convertToImageBackgroundViewContainer->setVisible(type == BottomViewType::BottomViewOptions);
    _converToFinalStepImageBackgroundViewContainer->setVisible(type == BottomViewType::BottomViewProgress ||
                                                               type == BottomViewType::BottomViewFinished);
    // A page shown for the first time may have been laid out after the last resize.
    for (QWidget* background :
         {_convertToImageBackgroundViewContainer, _converToFinalStepImageBackgroundViewContainer})
        if (background->isVisible())
            background->setGeometry(background->parentWidget()->rect());
}

void ConversionViewController::resetProgressDisplay() {
    // Takes back what a run has left on the progress and finished pages: check marks, status
    // pictures, the report button and the summary. Otherwise the next run would open with the
    // marks of the previous one.
    _mainProgressView->setVisible(false);
    _mainProgressView->setProgressWithoutAnimation(0);
    _mainProgressLabel->setVisible(false);
    _mainProgressLabel->clear();
    _mainPercentProgressLabel->setText(QStringLiteral("0%"));
    for (QProgressBar* view : _progressViews)
        view->setVisible(false);
    for (QLabel* checkmark : _checkmarks)
        checkmark->setVisible(false);
    for (QLabel* status : _statusImages)
        status->setVisible(false);
    _openBuildLogsButton->setEnabled(false);
    _finishedSummaryLabel->clear();
}

void ConversionViewController::applyConvertButtonLook(const ConvertButtonLook& look) {
    _convertButton->setTitle(qText(look.title));
    _convertButton->setToolTip(qText(look.toolTip));
    // This changes the opacity and nothing else, so the button can be pressed even at 0; its
    // action checks the run state for that reason.
    animateAlpha(_previousStepButton, look.previousStepAlpha);
    // A look without this value leaves the button enabled or disabled as it was.
    if (look.enabled)
        setConvertButtonEnabled(*look.enabled);
    emit stateChanged();
}

void ConversionViewController::setConvertButtonEnabled(bool enabled) {
    // A disabled button is shown at half opacity. For an enabled one the alpha of 1 removes the
    // effect, and with it a fade that may still be running.
    setAlpha(_convertButton, enabled ? 1.0 : 0.5);
    _convertButton->setEnabled(enabled);
}

void ConversionViewController::applyDisplayMode(ConversionViewMode mode) {
    const bool analysis = mode == ConversionViewMode::AnalysisOnly;
    const bool conversion = mode == ConversionViewMode::Conversion;
    const bool failed = mode == ConversionViewMode::CannotConvert;

    // Hidden as well as made transparent outside conversion mode, because transparency alone would
    // still let it take clicks and the keyboard focus.
    _convertButton->setVisible(conversion);
    if (conversion)
        animateAlpha(_convertButton, 1);
    else
        setAlpha(_convertButton, 0);

    // Direct children alone are switched, so that widgets inside a pane keep the visibility the
    // pane has given them. The fade overlay is left out, since its visibility depends on whether a
    // fade is set.
    if (analysis)
        for (QWidget* child :
             _convertToTabContainerView->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child != _settingsFade)
                child->setVisible(false);
    if (conversion) {
        for (QWidget* child :
             _convertToTabContainerView->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child != _settingsFade)
                child->setVisible(true);
        // Shown if a fade is set at the moment. updateScrollFadeMasks sets one when the current
        // pane scrolls and removes it otherwise.
        _settingsFade->setVisible(_settingsFade->fade().has_value());
        animateAlpha(_convertToTabContainerView, 1);
        animateAlpha(_convertToCaption, 1);
        _converToTabHeader->setVisible(true);
        animateAlpha(_converToTabHeader, 1);
    } else {
        setAlpha(_convertToTabContainerView, 0);
        setAlpha(_convertToCaption, 0);
        setAlpha(_converToTabHeader, 0);
        // False both for a mere look at the catalog and for a failure. Hiding matters here,
        // because tabs that were just transparent could still be clicked.
        _converToTabHeader->setVisible(failed ? false : !analysis);
    }

    _convertThisProjectButton->setVisible(analysis);
    setAlpha(_convertThisProjectButton, analysis ? 1 : 0);
    _errorLogo->setVisible(failed);
    _errorMessage->setVisible(failed);
    _errorDetail->setVisible(failed);
    _backButtonIfError->setVisible(failed);
    if (conversion) {
        _timelineView->setSizePolicy(_timelineView->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        // Sent from the event loop, so that the tab is selected after the widgets have been
        // switched and this method has returned. An empty name means there is no tab to ask for.
        if (!_model->currentTabSelected.empty())
            QMetaObject::invokeMethod(
                this, [this] { emit showSelectedDestinationTabRequested(); }, Qt::QueuedConnection);
    }
    // The error display and the convert button may have just become visible, so they are placed
    // for the current size.
    placeOverlays();
}

// --- Summary -----------------------------------------------------------------------------------------------

void ConversionViewController::showCatalogSummary(const CatalogSummaryDisplay& summary) {
    const QString placeholder = QString::fromLatin1(conversion_screen::countPlaceholder);
    // The version count belongs to the master count: if the masters are unknown, both show the
    // placeholder.
    if (!summary.masters) {
        masterCounterView()->setText(placeholder, true);
        versionCounterView()->setText(placeholder, true);
        masterCounterTextField()->setText(placeholder);
        versionCounterTextField()->setText(placeholder);
    } else {
        const MasterCountDisplay& masters = *summary.masters;
        _masterCounterLabel->setText(qText(masters.label));
        masterCounterView()->setText(qText(masters.counterText), true);
        if (masters.pairText) {
            // The parts are escaped one by one: only the styling is ours.
            const QString shaded = colorNamed(QStringLiteral("GenericBlueShaded")).name();
            masterCounterTextField()->setTextFormat(Qt::RichText);
            // A total of "1,200" with a pair count of "300" reads "1,200(300)", with the bracket
            // in the shaded colour. The colour is filled into its own piece before the catalog's
            // texts are joined on, so a percent sign in those texts is not taken for a place to
            // fill.
            masterCounterTextField()->setText(
                qText(masters.totalText).toHtmlEscaped() +
                QStringLiteral("<span style=\"color:%1\">(").arg(shaded) +
                QStringLiteral("<span style=\"font-family:Inter; font-weight:100; font-size:18pt\">") +
                qText(*masters.pairText).toHtmlEscaped() + QStringLiteral("</span>)</span>"));
        } else {
            // Set back explicitly, because an earlier catalog may have left the field on rich
            // text, and this total is not escaped.
            masterCounterTextField()->setTextFormat(Qt::PlainText);
            masterCounterTextField()->setText(qText(masters.totalText));
        }
        const QString versions = summary.versionText ? qText(*summary.versionText) : placeholder;
        versionCounterView()->setText(versions, true);
        versionCounterTextField()->setText(versions);
    }
    if (summary.videoText) {
        videoCounterView()->setText(qText(*summary.videoText), true);
        videoCounterTextField()->setText(qText(*summary.videoText));
    } else {
        videoCounterView()->setText(placeholder, true);
    }
    cloudMasterCounterView()->setText(qText(summary.cloudMastersText), true);
    cloudMasterCounterTextField()->setText(qText(summary.cloudMastersText));
    albumCounterView()->setText(qText(summary.albumText), true);
    albumCounterTextField()->setText(qText(summary.albumText));
    faceCounterView()->setText(qText(summary.faceText), true);
    faceCounterTextField()->setText(qText(summary.faceText));
    const std::array<const DateDisplay*, 2> dates = {&summary.startDate, &summary.endDate};
    // Fields 0 to 2 hold the start date and 3 to 5 the end date, each as year, month and day; for
    // the end month, i is 1 and the index is 4.
    for (std::size_t i = 0; i < 2; ++i) {
        _dateFields[i * 3]->setText(qText(dates[i]->year));
        _dateFields[i * 3 + 1]->setText(qText(dates[i]->month));
        _dateFields[i * 3 + 2]->setText(qText(dates[i]->day));
    }
    _lastOpenedLabel->setText(qText(summary.lastEditText));
    // Longer numbers need more width, so the row is fitted again once the new texts are in place.
    scheduleSummaryFit();
}

void ConversionViewController::showEstimate(const std::optional<EstimateDisplay>& estimate) {
    // Without an estimate the size and the time go back to placeholders, which differ: the time
    // has one of its own.
    if (!estimate) {
        _estimatedSizeView->setText(QString::fromLatin1(conversion_screen::shortPlaceholder), false);
        _estimatedTimeView->setText(QString::fromLatin1(conversion_screen::durationPlaceholder), false);
        return;
    }
    ByteCountFormatter formatter;
    formatter.setCountStyle(ByteCountFormatter::CountStyle::file);
    // Number and unit are fetched separately because they stand in two views with faces of
    // different size.
    const auto [count, unit] = formatter.countAndUnit(estimate->bytes);
    _estimatedSizeView->setText(count, true);
    _estimatedSizeUnitView->setText(unit, true);
    _estimatedTimeView->setText(qText(estimate->durationText), true);
    scheduleSummaryFit();
}

void ConversionViewController::showTimeline(const std::vector<CountOnDate>& countOnDates) {
    _timelineView->setShowYearLabels(true);
    _timelineView->setDensityFunction(countOnDates);
    _timelineView->setDateRange(std::nullopt, std::nullopt);
}

void ConversionViewController::clearTimeline() {
    // An empty curve removes that of the previous catalog; resetSummaryDisplay relies on it while
    // the next one is being read.
    _timelineView->setDensityFunction({});
    _timelineView->setDateRange(std::nullopt, std::nullopt);
}

void ConversionViewController::showLoadingError(const LoadingErrorDisplay& error) {
    // Both ends of the date range show the current day, so the loop can fill the six fields as it
    // does for a catalog that was read.
    const std::array<const DateDisplay*, 2> dates = {&error.today, &error.today};
    for (std::size_t i = 0; i < 2; ++i) {
        _dateFields[i * 3]->setText(qText(dates[i]->year));
        _dateFields[i * 3 + 1]->setText(qText(dates[i]->month));
        _dateFields[i * 3 + 2]->setText(qText(dates[i]->day));
    }
    _lastOpenedLabel->setText(qText(error.lastEditText));
    // Error details may carry catalog text: plain text.
    _errorDetail->setTextFormat(Qt::PlainText);
    _errorDetail->setText(qText(error.detail));
    const QString placeholder = QString::fromLatin1(conversion_screen::countPlaceholder);
    for (NumberScrollView* view :
         {masterCounterView(), versionCounterView(), videoCounterView(), albumCounterView(),
          faceCounterView(), _estimatedSizeView, _estimatedTimeView})
        view->setText(placeholder, true);
    // The height of the detail depends on the text just set, and the back button stands below it,
    // so both have to be placed again.
    placeOverlays();
}

// Composes one rich text: first what was written, with its folder as a link when there is one,
// then the notes, and last the losses in a colour that sets them apart. The "folder" in the link
// is a mark and no path; a click on it leads to the run controller, which opens the run's folder.
void ConversionViewController::showFinishedSummary(const FinishedSummary& summary,
                                                   const std::optional<std::filesystem::path>& folder) {
    // Texts from the run and a path from the disk: escaped, only the styling is ours.
    QString html = QStringLiteral("<p style=\"font-size:15pt\">") + qText(summary.written).toHtmlEscaped();
    if (folder) {
        const QString path = QString::fromStdString(folder->string());
        html += QStringLiteral(" ") +
                qText(localized("FinishedSummary.Into", "Between what was written and its folder", "in")) +
                QStringLiteral(" <a style=\"color:#7fb2ff\" href=\"folder\">") + path.toHtmlEscaped() +
                QStringLiteral("</a>");
    }
    html += QStringLiteral("</p>");
    // Each note and each loss gets a paragraph of its own; an empty list adds nothing to the text.
    for (const std::string& note : summary.notes)
        html += QStringLiteral("<p>") + qText(note).toHtmlEscaped() + QStringLiteral("</p>");
    for (const std::string& loss : summary.losses)
        html += QStringLiteral("<p style=\"color:#f0b050\">") + qText(loss).toHtmlEscaped() +
                QStringLiteral("</p>");
    _finishedSummaryLabel->setText(html);
}

// --- Relayout ---------------------------------------------------------------------------------------------

void ConversionViewController::refreshHorizontal() {
    // The tabs and panes adapt to the new width first, so that the fades and overlays below are
    // set against the geometry that results.
    _destinations->refreshHorizontal();
    updateScrollFadeMasks();
    placeOverlays();
}

void ConversionViewController::refreshVertical() {
    // A change of height does not affect the tab row, so the destination controller is not asked
    // here, unlike in refreshHorizontal.
    updateScrollFadeMasks();
    placeOverlays();
}

void ConversionViewController::updateScrollFadeMasks() {
    // The lower edge of the panes fades as a hint that there is more to scroll to; a pane that
    // fits gets no fade, which also keeps the overlay hidden in applyDisplayMode.
    if (_model->containedViewHasScroller)
        _settingsFade->setFade(std::make_pair(EdgeFadeStyle::bottom, 0.15));
    else
        _settingsFade->setFade(std::nullopt);
    // The result list gets its fade at both ends regardless of its length.
    _resultFade->setFade(std::make_pair(EdgeFadeStyle::topAndBottom, 0.1));
}

} // namespace quor
