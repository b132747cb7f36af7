/*
 * Builds the tour from layers painted behind a page area, with the navigation controls in front. A
 * click on next or previous is queued, then moveToStep advances the page number and the scroll
 * position together, and animateStepChange starts the page slide, the picture scroll and the
 * dimming from those new values. The page controller replaces the page halfway through its slide,
 * while the area is faded out. The start button reaches the controller through a notification,
 * while skip calls it directly; both store the same preference before the dialog closes. The
 * layers exist only after setupOnBoardingView, which needs the final width, so the window resizes
 * the content first.
 */
#include "app/src/Views/OnBoarding.h"

#include "app/src/AppDelegate/LaunchSupport.h"
#include "app/src/Support/ApplicationLogger.h"
#include "app/src/Support/TextFormat.h"
#include "app/src/UI/Conversion/BrontavelReleaseContext.h"
#include "app/src/Views/AppDelegate.h"
#include "core/Localization/Localized.h"
#include "ui-controls/Foundation/AnimationContext.h"
#include "ui-controls/Foundation/UIKitResources.h"
#include "ui-controls/ImageHelpers/ImageUtils.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace quor {

using uikit::AnimationContext;
using uikit::TimingFunction;

namespace {
// "%@" formats go through the one format helper; a text without a placeholder stays as it is.
QString filled(const std::string& format, const std::string& argument) {
    if (format.find("%@") == std::string::npos)
        return QString::fromStdString(format);
    // If formatting yields nothing, the raw text is shown with its placeholder still in it, so the
    // label is not left empty.
    const auto text = formatText(format, {argument});
    return QString::fromStdString(text ? *text : format);
}

// The text is set as plain text, so characters that look like markup in a translation or in the
// export name are shown as they are and not interpreted by QLabel. White goes on the WindowText
// role because the pages lie over black or a dark picture.
QLabel* plainLabel(const QString& text, QWidget* parent, int pointSize, bool bold = false) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}
} // namespace

// The layers are decoration only: mouse events pass through them to whatever lies underneath, so
// they cannot swallow a click.
LayerView::LayerView(Kind kind, QWidget* parent) : QWidget(parent), _kind(kind) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LayerView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to everything painted below, the black fill included. A picture at 0.2
    // therefore blends into the black backdrop behind it and looks dimmed.
    painter.setOpacity(_opacity);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.setClipPath(clip);
    switch (_kind) {
    case Kind::backdrop:
        painter.fillRect(rect(), Qt::black);
        break;
    case Kind::picture:
        // The fill comes first so that any part the image does not cover, or the whole view when
        // there is no image, is black.
        painter.fillRect(rect(), Qt::black);
        if (!_image.isNull())
            painter.drawImage(QPointF(-_originX, 0), _image);
        break;
    case Kind::logo:
        // The logo is scaled to the whole view and drawn without the rounded clip, which would
        // otherwise cut into its corners.
        painter.setClipping(false);
        if (!_image.isNull())
            painter.drawImage(QRectF(rect()), _image);
        break;
    case Kind::gradient: {
        // Solid black at the bottom edge, fading out towards the top.
        QLinearGradient gradient(QPointF(0, height()), QPointF(0, 0));
        gradient.setColorAt(0, QColor(0, 0, 0, 255));
        gradient.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(rect(), gradient);
        break;
    }
    }
}

// Builds the labels for one step. Any identifier other than "step0" and "step1" gets the last page
// with the start button, so a step added to the list needs its own branch here. The member
// pointers of widgets that a page does not have stay null, and later code tests them.
PageContentController::PageContentController(const std::string& identifier, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QString::fromStdString(identifier));
    const std::string exportTo = BrontavelReleaseContext::shared().exportToName;
    auto* layout = new QVBoxLayout(this);
    // The bottom margin of 110 keeps the text clear of the controls that OnBoardingController lays
    // over the page: its highest one, the skip button, starts 100 pixels above the bottom edge.
    layout->setContentsMargins(60, 70, 60, 110);
    layout->setSpacing(14);
    const bool german = QLocale().language() == QLocale::German;

    if (identifier == "step0") {
        logoImageView = new LayerView(LayerView::Kind::logo, this);
        logoImageView->setObjectName(QStringLiteral("logoImageView"));
        logoImageView->setImage(uikit::namedImage(QStringLiteral("AppIcon")));
        logoImageView->setFixedSize(72, 72);
        // The logo starts invisible and stays so until viewDidAppear fades it in.
        logoImageView->setOpacity(0);
        layout->addWidget(logoImageView, 0, Qt::AlignHCenter);
        mainTitleLabel = plainLabel(QStringLiteral("BRONTAVEL"), this, 30, true);
        QFont font = mainTitleLabel->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 3);
        mainTitleLabel->setFont(font);
        layout->addWidget(mainTitleLabel);
        subTitleLabel =
            plainLabel(filled(localized("OnBoarding.SubTitle.title.forApp",
                                        "Context sensitive onboarding subtitle for a specific app. Takes 1 "
                                        "%@ parameter that is the "
                                        "name of the export app (Lightroom, CaptureOne, Luminar)."),
                              exportTo),
                       this, 16);
        layout->addWidget(subTitleLabel);
        screenText = plainLabel(
            filled(localized("OnBoarding.Screen1.Text", "Text of the first on-boarding page. Takes 1 %@ "
                                                        "parameter that is the name of the export app."),
                   exportTo),
            this, 13);
        layout->addWidget(screenText);
    } else if (identifier == "step1") {
        screenTitle = plainLabel(QString::fromStdString(localized("OnBoarding.Screen2.Title",
                                                                  "Title of the second on-boarding page.")),
                                 this, 26, true);
        layout->addWidget(screenTitle);
        screenText = plainLabel(
            filled(localized("OnBoarding.Screen2.Text", "Text of the second on-boarding page. Takes 1 %@ "
                                                        "parameter that is the name of the export app."),
                   exportTo),
            this, 13);
        layout->addWidget(screenText);
    } else {
        screenTitle = plainLabel(QString::fromStdString(localized("OnBoarding.Screen3.Title",
                                                                  "Title of the third on-boarding page.")),
                                 this, 26, true);
        layout->addWidget(screenTitle);
        screenText = plainLabel(
            filled(localized("OnBoarding.Screen3.Text", "Text of the third on-boarding page. Takes 1 %@ "
                                                        "parameter that is the name of the export app."),
                   exportTo),
            this, 13);
        layout->addWidget(screenText);
        startButton = new QPushButton(QString::fromStdString(localized(
                                          "OnBoarding.Start", "The button that ends the on-boarding tour.")),
                                      this);
        startButton->setObjectName(QStringLiteral("startButton"));
        startButton->setFocusPolicy(Qt::StrongFocus);
        // The page does not know its controller or window, so the click goes out as a notification
        // from closeOnBoarding.
        connect(startButton, &QPushButton::clicked, this, [this] { closeOnBoarding(); });
        layout->addWidget(startButton, 0, Qt::AlignHCenter);
    }
    // German titles are set at 35 points instead of 26. The first page has no screenTitle, so the
    // pointer must be tested as well as the language.
    if (german && screenTitle) {
        QFont font = screenTitle->font();
        font.setBold(true);
        font.setPointSize(35);
        screenTitle->setFont(font);
    }
    // The stretch takes up the spare height, which keeps the labels together at the top of the
    // page.
    layout->addStretch(1);
}

// Only the first page has a logo, so for the others this does nothing. The guarded pointer matters
// because select() deletes the page on a page change, possibly while the one-second fade still
// runs.
void PageContentController::viewDidAppear() {
    if (!logoImageView)
        return;
    QPointer<LayerView> logo = logoImageView;
    AnimationContext::runAnimationGroup(
        1.0, TimingFunction::easeInEaseOut(),
        [&](AnimationContext& context) {
            context.animate(logo, logo->opacity(), 1.0, [logo](double value) {
                if (logo)
                    logo->setOpacity(value);
            });
        },
        nullptr);
}

// OnBoardingController observes this name and answers with finishOnBoarding, which stores the
// preference and closes the dialog.
void PageContentController::closeOnBoarding() {
    NotificationCenter::defaultCenter().post(std::string(on_boarding_event::kCloseOnBoarding), this);
}

OnBoardingPageController::OnBoardingPageController(QWidget* parent) : QWidget(parent) {
    _area = new QWidget(this);
    _area->setObjectName(QStringLiteral("pageArea"));
    // The effect fades the area together with its child page, so a page change needs no opacity
    // handling in the labels. The area takes ownership of it in setGraphicsEffect.
    _areaOpacity = new QGraphicsOpacityEffect(_area);
    _areaOpacity->setOpacity(1);
    _area->setGraphicsEffect(_areaOpacity);
    // The area must exist before this call, because the page is created as its child and sized to
    // it.
    select(0);
}

double OnBoardingPageController::areaOpacity() const {
    return _areaOpacity->opacity();
}

void OnBoardingPageController::resizeEvent(QResizeEvent*) {
    _area->resize(size());
    // During a slide the animation owns the position, and moving the area here would make it jump.
    // The last part of the slide ends at x = 0 anyway.
    if (!_animationInProgress)
        _area->move(0, 0);
    if (_current)
        _current->setGeometry(_area->rect());
}

void OnBoardingPageController::wheelEvent(QWheelEvent* event) {
    // Scrolling and swiping never turn a page.
    event->ignore();
}

// Replaces the page at once, without animation. The index is not checked here: the callers pass 0
// or a value that gotoPage has already checked.
void OnBoardingPageController::select(int index) {
    // A new page view is made on every request.
    delete _current;
    _current = new PageContentController(onBoardingStepIdentifiers()[std::size_t(index)], _area);
    _current->setGeometry(_area->rect());
    // A child created under a parent that is already visible stays hidden until it is shown
    // explicitly.
    _current->show();
    _selectedIndex = index;
    _current->viewDidAppear();
}

// Runs three groups in a chain: out with a fade in 0.5 s, a hop to the other side in 0.01 s, and
// back in with a fade in 0.5 s. Each part starts from the completion of the one before, and
// requests are refused until the last one clears the flag.
void OnBoardingPageController::gotoPage(int index) {
    if (index < 0 || index >= arrangedObjectCount() || _animationInProgress)
        return;
    _animationInProgress = true;
    // Half the width is far enough, because the area is fully faded out by then. With a width of
    // 900, going forward moves it from 0 to -450, hops to 450 and returns to 0; going back mirrors
    // the signs.
    const double half = width() * 0.5;
    const bool forward = _selectedIndex < index;
    const double exitX = forward ? -half : half;
    const double entryX = forward ? half : -half;
    // The callbacks may run after the tour was closed and this widget destroyed, so each one tests
    // the guarded pointer before touching a member.
    QPointer<OnBoardingPageController> self(this);
    auto moveTo = [self](double x) {
        if (self)
            self->_area->move(int(std::lround(x)), 0);
    };
    auto fade = [self](double value) {
        if (self)
            self->_areaOpacity->setOpacity(value);
    };
    const double startX = _area->x();
    const double startOpacity = _areaOpacity->opacity();
    AnimationContext::runAnimationGroup(
        0.5, TimingFunction::easeIn(),
        [&](AnimationContext& context) {
            context.animate(this, startOpacity, 0.0, fade);
            context.animate(this, startX, exitX, moveTo);
        },
        [self, index, exitX, entryX, moveTo, fade] {
            if (!self)
                return;
            // The page is swapped here because the area is at opacity 0, so the change itself is
            // not seen. The hop that follows is hidden for the same reason.
            self->select(index);
            AnimationContext::runAnimationGroup(
                0.01, TimingFunction::linear(),
                [&](AnimationContext& context) { context.animate(self, exitX, entryX, moveTo); },
                [self, entryX, moveTo, fade] {
                    if (!self)
                        return;
                    AnimationContext::runAnimationGroup(
                        0.5, TimingFunction::easeOut(),
                        [&](AnimationContext& context) {
                            context.animate(self, 0.0, 1.0, fade);
                            context.animate(self, entryX, 0.0, moveTo);
                        },
                        [self] {
                            if (self)
                                self->_animationInProgress = false;
                        });
                });
        });
}

OnBoardingController::OnBoardingController(UserDefaults& defaults, const QImage& backgroundImage,
                                           QWidget* parent)
    : QWidget(parent), bgImage(backgroundImage), _defaults(defaults) {
    setObjectName(QStringLiteral("onboardingView"));
    QPointer<OnBoardingController> self(this);
    // The registration goes with this controller, so a later tour never finds an old one.
    _closeObservation = NotificationObservation(
        NotificationCenter::defaultCenter(),
        NotificationCenter::defaultCenter().addObserver(std::string(on_boarding_event::kCloseOnBoarding),
                                                        nullptr, std::nullopt, [self](const Notification&) {
                                                            if (self)
                                                                self->finishOnBoarding();
                                                        }));
    onBoardingPageController = new OnBoardingPageController(this);
    onBoardingPageController->setObjectName(QStringLiteral("onBoardingPageController"));
    // Counts the moves between pages, not the pages: three pages give 2. It is the divisor for the
    // parallax distance.
    nbStep = onBoardingPageController->arrangedObjectCount() - 1;

    previousButton =
        new QPushButton(QStringLiteral("‹ ") +
                            QString::fromStdString(localized(
                                "OnBoarding.Previous", "The button showing the previous on-boarding page.")),
                        this);
    previousButton->setObjectName(QStringLiteral("previousButton"));
    nextButton = new QPushButton(QString::fromStdString(localized(
                                     "OnBoarding.Next", "The button showing the next on-boarding page.")) +
                                     QStringLiteral(" ›"),
                                 this);
    nextButton->setObjectName(QStringLiteral("nextButton"));
    skipButton =
        new QPushButton(QString::fromStdString(localized(
                            "OnBoarding.Skip", "The button that ends the on-boarding tour for good.")),
                        this);
    skipButton->setObjectName(QStringLiteral("skipButton"));
    // Push buttons inside a QDialog are auto-default unless told otherwise, so Return could
    // trigger one of them without it having the focus. Turning that off leaves them to clicks and
    // their own keyboard focus.
    for (QPushButton* button : {previousButton, skipButton, nextButton}) {
        button->setFocusPolicy(Qt::StrongFocus);
        button->setAutoDefault(false);
    }
    connect(nextButton, &QPushButton::clicked, this, [this] { nextStep(); });
    connect(previousButton, &QPushButton::clicked, this, [this] { previousStep(); });
    connect(skipButton, &QPushButton::clicked, this, [this] { skipOnBoardingAction(); });
    stepper = new QWidget(this);
    stepper->setObjectName(QStringLiteral("stepper"));
    auto* stepperLayout = new QHBoxLayout(stepper);
    stepperLayout->setContentsMargins(0, 0, 0, 0);
    stepperLayout->setSpacing(6);
    setTabOrder(previousButton, skipButton);
    setTabOrder(skipButton, nextButton);
}

// Call this once, after the widget has its width and before it is shown: the scroll distance is
// computed from that width, new children appear together with their parent, and a second call
// would append another set of steps. The previous button is hidden because the tour starts at page
// 0.
void OnBoardingController::setupOnBoardingView() {
    previousButton->hide();
    backgroundFrame = new LayerView(LayerView::Kind::backdrop, this);
    backgroundFrame->setGeometry(rect());
    if (bgImage.isNull())
        bgImage = uikit::namedImage(QStringLiteral("parallaxBgImage"));
    bgImageView = new LayerView(LayerView::Kind::picture, this);
    bgImageView->setImage(
        uikit::ImageUtils::resize(bgImage, kScaledBackgroundWidth, kScaledBackgroundHeight));
    bgImageView->setGeometry(0, 0, width(), int(kScaledBackgroundHeight));
    // The distance is half of an even share of the hidden width. At a width of 900 this is (2089 -
    // 900) / 2 * 0.5, about 297 per page, so the last page scrolls to about 594 and shows the
    // picture up to 1494, well inside its 2089 pixels.
    parallaxMoveDistance = ((kScaledBackgroundWidth - width()) / nbStep) * 0.5;
    gradientFrame = new LayerView(LayerView::Kind::gradient, this);
    gradientFrame->setGeometry(rect());
    // Depth: backdrop, picture, overlay, then the pages and the controls in front.
    gradientFrame->lower();
    // Each lower() puts its view beneath all its siblings, so the view lowered last ends up
    // deepest. These views were created after the pages and buttons and would otherwise cover
    // them.
    bgImageView->lower();
    backgroundFrame->lower();
    for (std::size_t i = 0; i < onBoardingStepIdentifiers().size(); ++i) {
        auto* step = new uikit::Step(QRect(0, 0, 18, 18), stepper);
        step->setFixedSize(20, 20);
        stepperSteps.push_back(step);
        stepper->layout()->addWidget(step);
    }
    // Marks the first step, matching the initial currentPageID of 0.
    updateStepper(0);
}

// The layers are null until setupOnBoardingView has run, so they are tested; the controls exist
// from the constructor on. At 900 by 560 the button row sits at y = 504, the next button at x =
// 746 and the skip button at y = 460.
void OnBoardingController::resizeEvent(QResizeEvent*) {
    for (QWidget* frame : std::initializer_list<QWidget*>{backgroundFrame, gradientFrame})
        if (frame)
            frame->setGeometry(rect());
    if (bgImageView)
        bgImageView->setGeometry(0, 0, width(), int(kScaledBackgroundHeight));
    onBoardingPageController->setGeometry(rect());
    const int bottom = height() - 56;
    previousButton->setGeometry(24, bottom, 130, 32);
    nextButton->setGeometry(width() - 154, bottom, 130, 32);
    skipButton->setGeometry(width() / 2 - 60, bottom - 44, 120, 30);
    // Three steps of 20 pixels with two gaps of 6 need 72 pixels, which fits the 80 given here.
    stepper->setGeometry(width() / 2 - 40, bottom + 6, 80, 20);
}

// The move starts from the event loop, after the click handler has returned. Two quick clicks
// queue two requests, and moveToStep drops the second while the first still runs.
void OnBoardingController::nextStep() {
    QPointer<OnBoardingController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->moveToStep(true, 1.0);
    });
}

void OnBoardingController::previousStep() {
    QPointer<OnBoardingController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->moveToStep(false, 1.0);
    });
}

// The preference is stored before the dialog is closed, so it is already set when the code that
// opened the tour continues.
void OnBoardingController::skipOnBoardingAction() {
    _defaults.set(defaults_keys::hideOnBoarding, true);
    closeOnBoarding();
}

void OnBoardingController::finishOnBoarding() {
    // A tour seen to its end is not shown again at the next start (the menu and the preferences
    // still bring it back).
    _defaults.set(defaults_keys::hideOnBoarding, true);
    closeOnBoarding();
}

// Closes through the enclosing dialog and stores nothing itself. When the widget is hosted in a
// window that is not a QDialog, this does nothing.
void OnBoardingController::closeOnBoarding() {
    if (auto* dialog = qobject_cast<QDialog*>(window()))
        dialog->done(QDialog::Accepted);
}

// Clears every step before marking one, so at most one is lit. An index out of range leaves them
// all unlit.
void OnBoardingController::updateStepper(int index) {
    for (auto* step : stepperSteps)
        step->setStatus(false);
    if (index >= 0 && index < int(stepperSteps.size()))
        stepperSteps[std::size_t(index)]->setStatus(true);
}

// Hides previous on the first page and next on the last. The skip button stays visible on every
// page.
void OnBoardingController::updateNavigationButtons() {
    const int last = int(onBoardingStepIdentifiers().size()) - 1;
    previousButton->setVisible(currentPageID != 0);
    nextButton->setVisible(currentPageID != last);
    updateStepper(currentPageID);
}

void OnBoardingController::moveToStep(bool forward, double duration) {
    // A request during a page change, or while the page still slides (the slide lasts a little
    // longer than the group), is dropped: stepper, picture and page always move together.
    if (animationIsRunning || (onBoardingPageController && onBoardingPageController->animationInProgress()))
        return;
    // At either end the request is dropped before any state changes, so page number and scroll
    // position stay in step.
    if ((forward && currentPageID >= int(onBoardingStepIdentifiers().size()) - 1) ||
        (!forward && currentPageID <= 0))
        return;
    // The flag, position and page number change before the group starts, because animateStepChange
    // reads the new values. From page 0 at a width of 900, a forward move gives page 1 and a
    // position of about 297; the buttons and the stepper follow on completion.
    animationIsRunning = true;
    currentScrollPosition += forward ? parallaxMoveDistance : -parallaxMoveDistance;
    currentPageID += forward ? 1 : -1;
    QPointer<OnBoardingController> self(this);
    AnimationContext::runAnimationGroup(
        duration, TimingFunction::easeInEaseOut(), [&](AnimationContext&) { animateStepChange(duration); },
        [self] {
            if (!self)
                return;
            self->updateNavigationButtons();
            self->animationIsRunning = false;
        });
}

// Expects the layers from setupOnBoardingView to exist. The page slide, the scroll and the dimming
// are separate groups started together, each with its own length and easing.
void OnBoardingController::animateStepChange(double duration) {
    onBoardingPageController->gotoPage(currentPageID);
    QPointer<LayerView> picture = bgImageView;
    QPointer<LayerView> overlay = gradientFrame;
    const double target = currentScrollPosition;
    AnimationContext::runAnimationGroup(
        duration, TimingFunction::easeInEaseOut(),
        [&](AnimationContext& context) {
            context.animate(picture, picture->boundsOriginX(), target, [picture](double x) {
                if (picture)
                    picture->setBoundsOriginX(x);
            });
        },
        nullptr);
    // Back on page 0 the position is 0, below one move; on page 1 it equals one move, so the test
    // fails from there on. The picture then dims from 1 to 0.2 and the overlay fades out;
    // returning to page 0 reverses both.
    const bool firstPage = currentScrollPosition < parallaxMoveDistance;
    // Half the duration makes the dimming finish while the picture is still scrolling.
    AnimationContext::runAnimationGroup(
        duration * 0.5, TimingFunction::easeOut(),
        [&](AnimationContext& context) {
            context.animate(picture, picture->opacity(), firstPage ? 1.0 : kDimmedBackgroundOpacity,
                            [picture](double value) {
                                if (picture)
                                    picture->setOpacity(value);
                            });
            context.animate(overlay, overlay->opacity(), firstPage ? 1.0 : 0.0, [overlay](double value) {
                if (overlay)
                    overlay->setOpacity(value);
            });
        },
        nullptr);
}

OnBoardingWindow::OnBoardingWindow(UserDefaults& defaults, QWidget* parent) : QDialog(parent) {
    installApplicationArtwork();
    setObjectName(QStringLiteral("onBoardingWindow"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowModality(Qt::ApplicationModal);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    resize(900, 560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _content = new OnBoardingController(defaults, uikit::namedImage(QStringLiteral("parallaxBgImage")), this);
    layout->addWidget(_content);
    // The layout has not placed the content yet, so it gets the 900 by 560 size by hand. Without
    // it, setupOnBoardingView would compute the scroll distance from a different width.
    _content->resize(size());
    _content->setupOnBoardingView();
}

} // namespace quor
