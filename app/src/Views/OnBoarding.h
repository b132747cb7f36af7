#pragma once

// The on-boarding tour: a frameless modal window with three pages in front of a wide picture that
// scrolls a little with every page (parallax), a row of step indicators and the previous, next and
// skip buttons. Skip records `hideOnBoarding` = true and closes; the last page's start button posts
// "kCloseOnBoarding", which records the same (the tour was seen) and closes the window.

// moc reads no further than the Qt declarations (it cannot parse C++20 library headers).
#ifndef Q_MOC_RUN
#include "platform/NotificationCenter/NotificationCenter.h"
#include "platform/UserDefaults/UserDefaults.h"
#include "ui-controls/Step/Step.h"
#endif

#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <string>
#include <vector>

class QGraphicsOpacityEffect;

namespace quor {

inline const std::vector<std::string>& onBoardingStepIdentifiers() {
    static const std::vector<std::string> identifiers{"step0", "step1", "step2"};
    return identifiers;
}

inline constexpr double kScaledBackgroundWidth = 2089.005235602094; // 380 × 1050 / 191
inline constexpr double kScaledBackgroundHeight = 380;
inline constexpr double kDimmedBackgroundOpacity = 0.2;

// A painted view with an opacity and, for the picture, a bounds origin that scrolls its content.
class LayerView : public QWidget {
    Q_OBJECT
public:
    enum class Kind { backdrop, picture, gradient, logo };
    LayerView(Kind kind, QWidget* parent);
    void setImage(const QImage& image) {
        _image = image;
        update();
    }
    double boundsOriginX() const { return _originX; }
    void setBoundsOriginX(double x) {
        _originX = x;
        update();
    }
    double opacity() const { return _opacity; }
    void setOpacity(double opacity) {
        _opacity = opacity;
        update();
    }
    double cornerRadius = 10;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Kind _kind;
    QImage _image;
    double _originX = 0;
    double _opacity = 1;
};

// One page: titles and texts filled in when made, the logo fading in when shown.
class PageContentController : public QWidget {
    Q_OBJECT
public:
    PageContentController(const std::string& identifier, QWidget* parent = nullptr);
    QLabel* mainTitleLabel = nullptr;
    QLabel* subTitleLabel = nullptr;
    LayerView* logoImageView = nullptr;
    QLabel* screenText = nullptr;
    QLabel* screenTitle = nullptr;
    QPushButton* startButton = nullptr;
    void viewDidAppear();

private:
    void closeOnBoarding();
};

// Shows one page at a time; a page change slides the whole page area out and back in.
class OnBoardingPageController : public QWidget {
    Q_OBJECT
public:
    explicit OnBoardingPageController(QWidget* parent = nullptr);
    int arrangedObjectCount() const { return int(onBoardingStepIdentifiers().size()); }
    int selectedIndex() const { return _selectedIndex; }
    PageContentController* currentPhotoController() const { return _current; }
    bool animationInProgress() const { return _animationInProgress; }
    // Slide to page `index` (ignored past the last page or while a slide runs).
    void gotoPage(int index);
    // Where the page area is drawn now (its frame origin) and its opacity.
    QPoint areaOrigin() const { return _area->pos(); }
    double areaOpacity() const;

protected:
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void select(int index);
    QWidget* _area;
    QGraphicsOpacityEffect* _areaOpacity;
    PageContentController* _current = nullptr;
    int _selectedIndex = 0;
    bool _animationInProgress = false;
};

class OnBoardingController : public QWidget {
    Q_OBJECT
public:
    OnBoardingController(UserDefaults& defaults, const QImage& backgroundImage, QWidget* parent = nullptr);

    // Builds the backdrop, the picture, the overlay and the stepper for the current width.
    void setupOnBoardingView();
    void nextStep();
    void previousStep();
    void skipOnBoardingAction();
    void closeOnBoarding();
    // The start button: records that the tour was seen, then closes.
    void finishOnBoarding();
    void moveToStep(bool forward, double duration);
    void updateStepper(int index);
    void updateNavigationButtons();

    double currentScrollPosition = 0;
    double parallaxMoveDistance = 0;
    double nbStep = 2;
    int currentPageID = 0;
    bool animationIsRunning = false;
    std::vector<uikit::Step*> stepperSteps;

    LayerView* backgroundFrame = nullptr;
    LayerView* bgImageView = nullptr;
    LayerView* gradientFrame = nullptr;
    OnBoardingPageController* onBoardingPageController = nullptr;
    QPushButton* nextButton = nullptr;
    QPushButton* previousButton = nullptr;
    QPushButton* skipButton = nullptr;
    QWidget* stepper = nullptr;
    QImage bgImage;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void animateStepChange(double duration);
    UserDefaults& _defaults;
    NotificationObservation _closeObservation;
};

// The frameless modal window of the tour (object name "onBoardingWindow"); black behind its rounded
// corners, so it looks the same without a compositor.
class OnBoardingWindow : public QDialog {
    Q_OBJECT
public:
    OnBoardingWindow(UserDefaults& defaults, QWidget* parent = nullptr);
    OnBoardingController* contentView() const { return _content; }

private:
    OnBoardingController* _content;
};

} // namespace quor
