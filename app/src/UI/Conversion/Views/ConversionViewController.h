#pragma once

// The conversion screen's widgets: the top bar with the catalog's name and icon, the summary (counters,
// dates, estimate), the density timeline, and the bottom area whose four pages hold the destination
// options, the progress, the result and the error; over them the loading panel and the error view.
// It owns its `ConversionScreenModel` and shows what the model tells it (`ConversionView`).
//
// The settings area is open to the destination panes: `converToTabHeader()` carries the tab buttons
// in `convertToHorizontalStackView()` with `lineTabCursor()` under the selected one,
// `convertToTabContainerView()` the pane of the selected destination, and
// `catalogCreatorScrollView()` (page 2 of `bottomTabView()`) the result table.

#include "app/src/Views/MainViewController.h"

#ifndef Q_MOC_RUN
#include "app/src/UI/Conversion/ConversionRunController.h"
#include "app/src/UI/Conversion/ConversionScreenModel.h"
#include "app/src/UI/Conversion/ConversionView.h"
#endif

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace quor {

class NumberScrollView;
namespace uikit {
class FlatButton;
class TeardownSpinnerView;
class AspectFillImageView;
class ImageMorphingView;
class NSLabel;
} // namespace uikit
class TimelineDensityView;
class ConversionTabView;
class ConversionResultScrollView;
class CatalogIconFlight;
class ConversionDestinationController;
class EdgeFadeOverlay;
struct FinishedSummary;

class ConversionViewController : public ConversionScreen, public ConversionView {
    Q_OBJECT
public:
    // `runServices` are the convert button's runs' (alerts, notifier and workspace left null are the
    // desktop's, over this screen's window).
    explicit ConversionViewController(QWidget* parent = nullptr,
                                      ConversionScreenModel::Services services = {},
                                      ConversionRunServices runServices = {});
    ~ConversionViewController() override;

    ConversionScreenModel& model() { return *_model; }
    // The convert button's runs: pre-flight questions, the run, its cancellation and its result.
    ConversionRunController& runController() { return *_runController; }

    // --- ConversionScreen (the main view controller's side) ---------------------------------------
    ConversionState idleState() const override;
    void updateLoadingAppearance() override;
    void setCatalogToConvert(const std::optional<CatalogLocation>& location, ConversionViewMode mode,
                             bool comingFromDrop) override;
    void cancelRunAndCleanUp(std::function<void()> ended) override;

    // --- ConversionView --------------------------------------------------------------------------
    void prepareLoadingLook(bool animated) override;
    void resetSummaryDisplay() override;
    void placeDroppedCatalogIcon(CatalogType sourceType) override;
    void beginLoadingAppearance(bool animated) override;
    void endLoadingAppearance(bool animated) override;
    void updateTopBar(const std::optional<CatalogLocation>& location) override;
    void showBottomView(BottomViewType type) override;
    void resetProgressDisplay() override;
    void applyConvertButtonLook(const ConvertButtonLook& look) override;
    void setConvertButtonEnabled(bool enabled) override;
    void applyDisplayMode(ConversionViewMode mode) override;
    void showCatalogSummary(const CatalogSummaryDisplay& summary) override;
    void showEstimate(const std::optional<EstimateDisplay>& estimate) override;
    void showTimeline(const std::vector<CountOnDate>& countOnDates) override;
    void clearTimeline() override;
    void showLoadingError(const LoadingErrorDisplay& error) override;

    // --- Relayout ----------------------------------------------------------------------------------
    // After the settings area changed width, or height; the destination panes' part of it is theirs.
    virtual void refreshHorizontal();
    virtual void refreshVertical();
    // The settings pane in view (set by whoever shows the panes): when it scrolls, the timeline gives
    // up its height to it; when it fits, the timeline keeps its share.
    void setCurrentSettingsView(QWidget* pane) { _currentSettingsView = pane; }
    QWidget* currentSettingsView() const { return _currentSettingsView; }
    void updateScrollFadeMasks();

    // --- The settings area, for the destination panes ------------------------------------------------
    QStackedWidget* bottomTabView() const { return _bottomTabView; }
    QWidget* converToTabHeader() const { return _converToTabHeader; }
    QHBoxLayout* convertToHorizontalStackView() const { return _convertToHorizontalStackView; }
    QFrame* lineTabCursor() const { return _lineTabCursor; }
    ConversionTabView* convertToTabContainerView() const { return _convertToTabContainerView; }
    QLabel* convertToCaption() const { return _convertToCaption; }
    ConversionResultScrollView* catalogCreatorScrollView() const { return _catalogCreatorScrollView; }
    uikit::FlatButton* convertButton() const { return _convertButton; }
    uikit::FlatButton* previousStepButton() const { return _previousStepButton; }
    // The tabs, the settings pages, the destination folder and the issue list.
    ConversionDestinationController* destinations() const { return _destinations; }

    // --- Parts of the screen, by name (tests and the walk-through) ------------------------------------
    NumberScrollView* masterCounterView() const { return _counterViews[0]; }
    NumberScrollView* versionCounterView() const { return _counterViews[1]; }
    NumberScrollView* videoCounterView() const { return _counterViews[2]; }
    NumberScrollView* albumCounterView() const { return _counterViews[3]; }
    NumberScrollView* faceCounterView() const { return _counterViews[4]; }
    NumberScrollView* cloudMasterCounterView() const { return _counterViews[5]; }
    QLabel* masterCounterLabel() const { return _masterCounterLabel; }
    QLabel* masterCounterTextField() const { return _counterFields[0]; }
    QLabel* versionCounterTextField() const { return _counterFields[1]; }
    QLabel* videoCounterTextField() const { return _counterFields[2]; }
    QLabel* albumCounterTextField() const { return _counterFields[3]; }
    QLabel* faceCounterTextField() const { return _counterFields[4]; }
    QLabel* cloudMasterCounterTextField() const { return _counterFields[5]; }
    NumberScrollView* estimatedSizeView() const { return _estimatedSizeView; }
    NumberScrollView* estimatedSizeUnitView() const { return _estimatedSizeUnitView; }
    NumberScrollView* estimatedTimeView() const { return _estimatedTimeView; }
    QLabel* startDateYearField() const { return _dateFields[0]; }
    QLabel* startDateMonthField() const { return _dateFields[1]; }
    QLabel* startDateDayField() const { return _dateFields[2]; }
    QLabel* endDateYearField() const { return _dateFields[3]; }
    QLabel* endDateMonthField() const { return _dateFields[4]; }
    QLabel* endDateDayField() const { return _dateFields[5]; }
    QLabel* lastOpenedLabel() const { return _lastOpenedLabel; }
    QWidget* summaryView() const { return _summaryView; }
    TimelineDensityView* timelineView() const { return _timelineView; }
    QPushButton* topBarBackButton() const { return _topBarBackButton; }
    uikit::AspectFillImageView* topBarCatalogToConvertImage() const { return _topBarCatalogToConvertImage; }
    QLabel* topBarVolumeName() const { return _topBarVolumeName; }
    QWidget* loadingView() const { return _loadingView; }
    QWidget* catalogIconPlaceHolderForLoadingView() const { return _catalogIconPlaceHolderForLoadingView; }
    QLabel* loadingCaption() const { return _loadingCaption; }
    uikit::TeardownSpinnerView* spinnerView() const { return _spinnerView; }
    CatalogIconFlight* droppedIcon() const { return _droppedIcon; }
    QWidget* convertView() const { return _convertView; }
    uikit::FlatButton* convertThisProjectButton() const { return _convertThisProjectButton; }
    QLabel* errorLogo() const { return _errorLogo; }
    uikit::NSLabel* errorMessage() const { return _errorMessage; }
    QLabel* errorDetail() const { return _errorDetail; }
    uikit::FlatButton* backButtonIfError() const { return _backButtonIfError; }
    // The run's overall progress: the source kind's icon turning into the destination's.
    uikit::ImageMorphingView* mainProgressView() const { return _mainProgressView; }
    QLabel* mainProgressLabel() const { return _mainProgressLabel; }
    QLabel* mainPercentProgressLabel() const { return _mainPercentProgressLabel; }
    const std::array<QProgressBar*, 5>& progressViews() const { return _progressViews; }
    const std::array<QLabel*, 5>& checkmarks() const { return _checkmarks; }
    const std::array<QLabel*, 5>& statusImages() const { return _statusImages; }
    QPushButton* openCatalogButton() const { return _openCatalogButton; }
    QPushButton* openInFinderButton() const { return _openInFinderButton; }
    QPushButton* openBuildLogsButton() const { return _openBuildLogsButton; }
    // The finished page's first lines: what was written, where (a link to the folder), what was lost.
    QLabel* finishedSummaryLabel() const { return _finishedSummaryLabel; }
    void showFinishedSummary(const FinishedSummary& summary,
                             const std::optional<std::filesystem::path>& folder);
    QWidget* convertToImageBackgroundViewContainer() const { return _convertToImageBackgroundViewContainer; }
    QWidget* converToFinalStepImageBackgroundViewContainer() const {
        return _converToFinalStepImageBackgroundViewContainer;
    }

signals:
    // The destination tab of `currentTabSelected` should be shown without a transition (the display
    // mode switched to conversion).
    void showSelectedDestinationTabRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The summary fits itself again whenever its layout changes (a number scrolled to a longer text);
    // the pages' background pictures follow their pages' size.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildViews();
    void buildBuiltViews();
    void styleNumberViews();
    void styleNumberViews(double size);
    // The counters' face, shrunk until the summary fits its width; once the events in hand are done.
    void fitSummary();
    void scheduleSummaryFit();
    void placeOverlays();

    std::shared_ptr<ConversionScreenModel> _model;
    std::shared_ptr<ConversionRunController> _runController;
    bool _viewLoaded = false;
    ConversionDestinationController* _destinations = nullptr;

    // Top bar.
    QPushButton* _topBarBackButton = nullptr;
    uikit::AspectFillImageView* _topBarCatalogToConvertImage = nullptr;
    QLabel* _topBarVolumeName = nullptr;
    // Summary.
    QWidget* _summaryView = nullptr;
    QGridLayout* _summaryGrid = nullptr;
    // The summary's captions and its last-edit line, which shrink with the numbers on a narrow screen.
    std::vector<QLabel*> _summaryCaptions;
    QScrollArea* _contentScroll = nullptr;
    double _summaryFontSize = 56;
    bool _fittingSummary = false;
    // The room and the texts the summary was last fitted to: the same again needs no new fit.
    QString _summaryFitKey;
    // Fits of one key made again because the row came out wider than measured.
    int _summaryRefits = 0;
    std::array<NumberScrollView*, 6> _counterViews{};
    std::array<QLabel*, 6> _counterFields{};
    QLabel* _masterCounterLabel = nullptr;
    NumberScrollView* _estimatedSizeView = nullptr;
    NumberScrollView* _estimatedSizeUnitView = nullptr;
    NumberScrollView* _estimatedTimeView = nullptr;
    std::array<QLabel*, 6> _dateFields{};
    QLabel* _lastOpenedLabel = nullptr;
    QWidget* _topTimeLineStack = nullptr;
    QVBoxLayout* _contentLayout = nullptr;
    QPointer<QWidget> _currentSettingsView;
    TimelineDensityView* _timelineView = nullptr;
    // Content area and its bottom pages.
    QWidget* _visualEffectView = nullptr;
    QStackedWidget* _bottomTabView = nullptr;
    QWidget* _convertToImageBackgroundViewContainer = nullptr;
    QWidget* _converToFinalStepImageBackgroundViewContainer = nullptr;
    QWidget* _converToTabHeader = nullptr;
    QHBoxLayout* _convertToHorizontalStackView = nullptr;
    QFrame* _lineTabCursor = nullptr;
    QLabel* _convertToCaption = nullptr;
    ConversionTabView* _convertToTabContainerView = nullptr;
    EdgeFadeOverlay* _settingsFade = nullptr;
    ConversionResultScrollView* _catalogCreatorScrollView = nullptr;
    EdgeFadeOverlay* _resultFade = nullptr;
    QLabel* _mainProgressLabel = nullptr;
    QLabel* _mainPercentProgressLabel = nullptr;
    uikit::ImageMorphingView* _mainProgressView = nullptr;
    std::array<QProgressBar*, 5> _progressViews{};
    std::array<QLabel*, 5> _checkmarks{};
    std::array<QLabel*, 5> _statusImages{};
    QPushButton* _openCatalogButton = nullptr;
    QPushButton* _openInFinderButton = nullptr;
    QPushButton* _openBuildLogsButton = nullptr;
    QLabel* _finishedSummaryLabel = nullptr;
    uikit::FlatButton* _convertButton = nullptr;
    uikit::FlatButton* _previousStepButton = nullptr;
    // Views built over the storyboard's.
    QWidget* _convertView = nullptr;
    uikit::FlatButton* _convertThisProjectButton = nullptr;
    QWidget* _loadingView = nullptr;
    QWidget* _catalogIconPlaceHolderForLoadingView = nullptr;
    QLabel* _loadingCaption = nullptr;
    CatalogIconFlight* _droppedIcon = nullptr;
    uikit::TeardownSpinnerView* _spinnerView = nullptr;
    QLabel* _errorLogo = nullptr;
    uikit::NSLabel* _errorMessage = nullptr;
    QLabel* _errorDetail = nullptr;
    uikit::FlatButton* _backButtonIfError = nullptr;
};

} // namespace quor
