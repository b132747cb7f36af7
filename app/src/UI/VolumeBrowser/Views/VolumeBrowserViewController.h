/*
 * Declares a Qt widget that plays several roles at once: the screen that can be told to reload,
 * the view VolumeBrowserController writes to, and the delegate of the row cells, the drop zone and
 * the volume selector. User input enters through the event overrides and the actions. The
 * controller answers through the view overrides, which read and write the child widgets. It calls
 * the view through a plain pointer, so the widgets have to exist before its first call.
 */
#pragma once

// The browser screen: the volume selector on top, the filter pop-ups and the search field, the four
// pages (catalog list, "no catalog", welcome, scanning), the bottom bar with the open and deep-scan
// buttons, and the drop zone over everything. Its decisions are VolumeBrowserController's; this
// class only draws and forwards.

#include "app/src/UI/VolumeBrowser/Views/CatalogBrowserCellViews.h"
#include "app/src/UI/VolumeBrowser/Views/CatalogRowList.h"
#include "app/src/UI/VolumeBrowser/Views/DragnDropView.h"
#include "app/src/Views/MainViewController.h"

#ifndef Q_MOC_RUN
#include "app/src/VolumeBrowserQuery/VolumeBrowserQuery.h"
#include "core/Reactive/Disposable.h"
#include "ui-controls/ComponentSelector/ComponentSelectorController.h"
#include "ui-controls/ImageHelpers/AspectFillImageView.h"
#endif

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVariantAnimation>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace quor {

// BrowserScreen has to stay first in the base list: moc expects the QObject-derived base there,
// and the other bases are plain interfaces.
class VolumeBrowserViewController : public BrowserScreen,
                                    public VolumeBrowserView,
                                    public CellViewDelegate,
                                    public DragViewDelegate,
                                    public uikit::ComponentSelectorDelegate {
    Q_OBJECT
public:
    // What the screen takes from outside. chooseFile and handOff start as empty functions, and
    // calling an empty std::function throws std::bad_function_call, so each needs a test before it
    // is called.
    struct Dependencies {
        VolumeBrowserServices services = VolumeBrowserServices::standard();
        VolumeBrowserQuery::Options volumes;
        // A borrowed pointer that may be null. Whoever passes it keeps the object alive for as
        // long as the screen uses it.
        UserDefaults* defaults = nullptr;
        std::string applicationFullName = "Brontavel";
        // The open panel: the chosen file or package, or nothing (tests answer it).
        std::function<std::optional<std::filesystem::path>(const std::filesystem::path& startDirectory)>
            chooseFile;
        // The hand-off; by default the main view controller above this screen.
        std::function<void(const CatalogHandOff&)> handOff;
    };

    // With a parent, Qt deletes this widget together with that parent; without one, the caller
    // owns it.
    explicit VolumeBrowserViewController(Dependencies dependencies, QWidget* parent = nullptr);
    ~VolumeBrowserViewController() override;

    // BrowserScreen
    void reloadBrowserTableOnMain(bool force) override;
    void openCatalogFromChooser() override;

    // VolumeBrowserView
    int numberOfRows() const override { return _table->rowCount(); }
    // These one-line overrides dereference their child widget without a null test, which is why
    // the interface has to be built before the controller draws.
    void reloadData() override { _table->reloadData(); }
    // Both bounds are inclusive: with three rows shown and five wanted, the controller asks for
    // rows 3 to 4.
    void insertRows(int first, int last) override { _table->insertRows(first, last); }
    void scrollRowToVisible(int row) override { _table->scrollRowToVisible(row); }
    void removeAllRows() override { _table->removeAllRows(); }
    void selectPage(BrowserPage page) override;
    void setSearchViewHidden(bool hidden) override;
    void setIndexMarkerHidden(bool hidden) override;
    void setSelectorHeight(int height) override;
    void setNoCatalogText(const std::string& text) override;
    void setScanAnimationRunning(bool running) override;
    void setVolumeSubLabel(const std::string& volumeUUID, const std::string& text) override;
    void highlightSelection() override;
    // Index 0 means every format, and index i from 1 on means entry i - 1 of the controller's
    // sortedSourceFormats(), so the pop-up has to be filled in that order. QComboBox gives -1 when
    // nothing is chosen, which the controller reads as no format at all.
    int formatFilterIndex() const override { return _formatPopup->currentIndex(); }
    // The controller reads 1 as converted, 2 as to be converted and 3 as to upgrade; another value
    // lets each status through.
    int statusFilterIndex() const override { return _statusPopup->currentIndex(); }
    // toStdString() gives UTF-8, the text the controller compares byte by byte with the catalog
    // names.
    std::string searchText() const override { return _searchField->text().toStdString(); }

    // CellViewDelegate
    VolumeBrowserController& browserController() override { return *_controller; }
    void requestCatalogInfo(const std::filesystem::path& url, int row) override;
    void convertCurrentCatalog(const std::optional<CatalogLocation>& location, bool forAnalyse,
                               CatalogType destination) override;
    void revealCatalog(const std::optional<CatalogLocation>& location) override;
    void triggerAction(BrowseActionDescriptor action, CatalogType subject,
                       const std::optional<CatalogLocation>& location,
                       const std::optional<CatalogInfo>& info) override;

    // DragViewDelegate
    void dragViewDidEnter() override;
    void dragViewDidDragFile(const QUrl& url, const QString& fileType, QPointF where) override;
    bool openCatalogFromDrop(const QUrl& url) override;

    // ComponentSelectorDelegate
    void selectionDidChange(const std::vector<uikit::ContentData>& selected) override;
    bool shouldChangeSelection(uikit::ComponentSelectorItemView* item, bool selected) override;
    void scrollToNextComponent() override {}
    void scrollToPreviousComponent() override {}

    // Actions
    void formatFilterAction();
    void resetFilter();
    void scanVolume();
    void updateVolumeSelector();

    // Parts, for tests and the walk-through.
    VolumeBrowserController& controller() { return *_controller; }
    // The query stays owned by this screen, so a caller must neither delete it nor keep the
    // pointer past the screen's life.
    VolumeBrowserQuery* volumes() const { return _vb.get(); }
    uikit::ComponentSelectorController* componentSelectorController() const { return _selector; }
    QStackedWidget* switchingTabView() const { return _tabs; }
    CatalogRowList* browserTableView() const { return _table; }
    uikit::AspectFillImageView* tableBackgroundImageView() const { return _tableBackground; }
    QComboBox* filterOnFormatPopup() const { return _formatPopup; }
    QComboBox* filterOnStatusPopup() const { return _statusPopup; }
    QLineEdit* searchField() const { return _searchField; }
    QPushButton* openCatalogButton() const { return _openButton; }
    QPushButton* deepScanCatalogButton() const { return _deepScanButton; }
    QPushButton* deepScanButton() const { return _pageDeepScanButton; }
    DragnDropView* dragNDropView() const { return _dropView; }
    QLabel* noCatalogFoundLabel() const { return _noCatalogLabel; }
    QWidget* searchView() const { return _searchView; }
    int selectorHeight() const { return _selectorArea->height(); }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildInterface();
    void fillPopUps();
    void bindRelays();
    void refreshRule();
    QWidget* viewForRow(int row);
    void handOff(const CatalogHandOff& handOff);

    Dependencies _dependencies;
    // Shared because the controller's queued blocks hold weak references to it; a block that runs
    // after the last owner is gone finds nothing and returns.
    std::shared_ptr<VolumeBrowserController> _controller;
    std::unique_ptr<VolumeBrowserQuery> _vb;
    // Members are destroyed in reverse order of declaration, so this bag goes before the query and
    // the controller above it. Moving it up would change that order.
    DisposeBag _disposeBag;

    QWidget* _selectorArea = nullptr;
    uikit::ComponentSelectorController* _selector = nullptr;
    QLabel* _indexMarker = nullptr;
    QWidget* _searchView = nullptr;
    QComboBox* _formatPopup = nullptr;
    QComboBox* _statusPopup = nullptr;
    QLineEdit* _searchField = nullptr;
    QStackedWidget* _tabs = nullptr;
    CatalogRowList* _table = nullptr;
    uikit::AspectFillImageView* _tableBackground = nullptr;
    QLabel* _noCatalogLabel = nullptr;
    QLabel* _welcome = nullptr;
    QWidget* _dropZoneImage = nullptr;
    QWidget* _spinner = nullptr;
    QPushButton* _openButton = nullptr;
    QPushButton* _deepScanButton = nullptr;
    QPushButton* _pageDeepScanButton = nullptr;
    QProgressBar* _deepScanProgress = nullptr;
    QProgressBar* _spotlightIndicator = nullptr;
    DragnDropView* _dropView = nullptr;

    QTimer _searchTimer;
    QTimer _selectionTimer;
    QTimer _heightTimer;
    QVariantAnimation _heightAnimation;
    // The same number as the controller's kWelcomeSelectorHeight. The two are separate constants,
    // so a change to one has to be made in the other.
    int _pendingHeight = 198;
    std::optional<CatalogVolume> _pendingVolume;
    bool _refreshNeeded = false;
    // The volumes' pictures are looked up once the browser has been painted for the first time.
    bool _volumePicturesDue = false;
};

} // namespace quor
