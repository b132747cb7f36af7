/*
 * Builds the catalog browser screen and joins its widgets to a VolumeBrowserController, which
 * supplies the rows, applies the filters and runs the scans. Volumes come from a
 * VolumeBrowserQuery into the selector; a selection waits on a short timer, then empties the
 * table, resets the filters and reaches the controller. The table asks viewForRow for its widgets,
 * and requestCatalogInfo brings catalog details to them later, on the main queue. The open panel
 * and the drop zone both end in the controller's openCatalogFrom, and the controller sends a
 * catalog on through handOff.
 */
#include "app/src/UI/VolumeBrowser/Views/VolumeBrowserViewController.h"

#include "app/src/Support/TextFormat.h"
#include "app/src/UI/VolumeBrowser/UnpackedTakeout.h"
#include "app/src/UI/VolumeBrowser/Views/SnowBackground.h"
#include "app/src/Views/DesktopPorts.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "core/Localization/Localized.h"
#include "platform/Bundle/Bundle.h"
#include "ui-controls/ComponentSelector/ComponentSelectorItemView.h"
#include "ui-controls/Lottie/LottieAnimationView.h"

#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPainter>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace quor {

namespace fs = std::filesystem;

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// A volume's picture for the selector: the theme's drive icon, else one of our own.
QImage volumeImage(const CatalogVolume& volume) {
    // The volume mounted at "/" gets the fixed-disk icon and every other volume the removable one;
    // the drawn fallback makes the same distinction by colour.
    const bool root = volume.volumeURL() == "/";
    QIcon icon = QIcon::fromTheme(root ? "drive-harddisk" : "drive-removable-media");
    // A theme without the icon gives a null icon, and an icon can still yield a null pixmap. Both
    // cases fall through to the drawn picture.
    if (!icon.isNull()) {
        const QPixmap pixmap = icon.pixmap(256, 256);
        if (!pixmap.isNull())
            return pixmap.toImage().scaled(512, 512, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    QImage image(512, 512, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before anything is painted over it.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(root ? QColor(120, 120, 130) : QColor(70, 120, 190));
    painter.setPen(QPen(QColor(230, 230, 230), 10));
    painter.drawRoundedRect(QRectF(56, 150, 400, 212), 40, 40);
    painter.setBrush(QColor(120, 230, 120));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(380, 300, 30, 30));
    return image;
}

// Falls back from the desktop's pictures folder to HOME and then to "/", so the result is never
// empty unless HOME itself is set to an empty value.
fs::path picturesFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return fs::path(pictures.toStdString());
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/");
}

// A folder the open panel opens instead of entering it: a package, a takeout, or a library the
// catalog library refuses (or a folder inside one), which is refused with its reason.
bool opensAsOneItem(const fs::path& path) {
    // The error_code overload doesn't throw: a path that is missing or can't be read counts as no
    // directory, and the checks after it are not reached.
    std::error_code error;
    return fs::is_directory(path, error) &&
           (isFilePackage(path) || isTakeoutFolder(path) || CatalogHelperFactory::unreadableLibraryOf(path));
}

// The open panel: Open on such a folder (chosen in the list, or its name typed) chooses it.
class OpenPanel : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    // Set only when Open was used on a folder taken as one item, and read by runOpenPanel once the
    // dialog has closed.
    std::optional<fs::path> chosenFolder;

    // For a directory, QFileDialog's own accept would enter it and leave the dialog open, because
    // the panel is set to choose files. Calling QDialog::accept goes past that step and closes the
    // dialog with the folder recorded.
    void accept() override {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const fs::path path(files.first().toStdString());
            if (opensAsOneItem(path)) {
                chosenFolder = path;
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
    }
};

// The open panel: catalog files, packages and takeout folders. A package or a takeout is one item:
// opening (entering) it chooses it instead of showing its inside.
std::optional<fs::path> runOpenPanel(QWidget* parent, const fs::path& start) {
    OpenPanel dialog(parent);
    dialog.setObjectName("openPanel");
    dialog.setWindowTitle(text(localized("VolumeBrowser.OpenPanel.Title", "The title of the open panel",
                                         "Open a catalog or a takeout folder")));
    // Qt's own widget dialog is used so that the Open button goes through the accept override
    // above, which a platform dialog would not call.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(QString::fromStdString(start.string()));
    // Filled when the user enters a folder that counts as one item, for instance by a double click
    // in the list. Entering it can't be prevented from the signal, so the dialog is closed by
    // reject.
    std::optional<fs::path> folder;
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog,
                     [&dialog, &folder](const QString& entered) {
                         const fs::path path(entered.toStdString());
                         if (opensAsOneItem(path)) {
                             folder = path;
                             dialog.reject();
                         }
                     });
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Tested before the dialog's result, since this way of choosing ends in reject and would
    // otherwise look like a cancel.
    if (folder)
        return folder;
    if (accepted && dialog.chosenFolder)
        return dialog.chosenFolder;
    // From here on only an ordinary file is left: a cancelled dialog or an empty selection gives
    // no path.
    if (!accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return fs::path(dialog.selectedFiles().first().toStdString());
}

} // namespace

// The order matters. Defaults for absent services are filled in before the controller is created
// from them; the widgets are built after it because their handlers and the logging use it; the
// relays are bound once the widgets exist; and the volume query comes last, since its updates fill
// the selector.
VolumeBrowserViewController::VolumeBrowserViewController(Dependencies dependencies, QWidget* parent)
    : BrowserScreen(parent), _dependencies(std::move(dependencies)) {
    setObjectName("volumeBrowser");
    // Services passed in by the caller are kept; only empty ones are replaced by the desktop's
    // workspace, the pictures folder and the screen's own defaults.
    if (!_dependencies.services.workspace)
        _dependencies.services.workspace = std::make_shared<DesktopWorkspace>();
    if (!_dependencies.services.picturesFolder)
        _dependencies.services.picturesFolder = picturesFolder;
    if (!_dependencies.services.defaults)
        _dependencies.services.defaults = _dependencies.defaults;
    _controller = VolumeBrowserController::create(_dependencies.services, this);
    _controller->delegate = [this](const CatalogHandOff& handOff) { this->handOff(handOff); };

    buildInterface();
    bindRelays();
    fillPopUps();
    _controller->showWelcomeView();

    // The volume list and the selector.
    _vb = std::make_unique<VolumeBrowserQuery>(_dependencies.volumes);
    // The update goes through runOnMain and may run later, so it holds a weak pointer and is
    // dropped if the screen has been destroyed by then.
    _vb->observable.asObservable()
        .subscribe([weak = QPointer<VolumeBrowserViewController>(this)](const std::vector<CatalogVolume>&) {
            runOnMain([weak] {
                if (weak)
                    weak->updateVolumeSelector();
            });
        })
        .disposed(_disposeBag);
}

// Runs while the members and child widgets still exist: the controller is closed first, then the
// subscriptions to its relays and to the volume query are ended.
VolumeBrowserViewController::~VolumeBrowserViewController() {
    _controller->close();
    _disposeBag.disposeAll();
}

// Creates the widgets and connects them, from the title at the top to the bottom bar, then lays
// the drop zone over them. It runs once, after _controller has been set, and leaves the popups
// empty for fillPopUps.
void VolumeBrowserViewController::buildInterface() {
    setAcceptDrops(true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, QColor(230, 230, 230));
    setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* title = new QLabel(text(_dependencies.applicationFullName), this);
    title->setObjectName("screenTitle");
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet("color:#eeeeee;font-size:15px;padding:8px;");
    layout->addWidget(title);

    _selectorArea = new QWidget(this);
    _selectorArea->setObjectName("componentSelectorArea");
    // The starting height only; later heights come through setSelectorHeight and are applied by
    // _heightAnimation, which also works by fixing the height.
    _selectorArea->setFixedHeight(198);
    auto* selectorLayout = new QVBoxLayout(_selectorArea);
    selectorLayout->setContentsMargins(0, 0, 0, 0);
    _selector = new uikit::ComponentSelectorController(_selectorArea);
    _selector->setObjectName("componentSelector");
    _selector->setFocusPolicy(Qt::StrongFocus);
    _selector->loadViewIfNeeded();
    _selector->delegate = this;
    selectorLayout->addWidget(_selector, 1);
    _indexMarker = new QLabel(QStringLiteral("▲"), _selectorArea);
    _indexMarker->setObjectName("componentSelectorIndexImageView");
    _indexMarker->setAlignment(Qt::AlignCenter);
    _indexMarker->setStyleSheet("color:#5a9cff;");
    selectorLayout->addWidget(_indexMarker);
    layout->addWidget(_selectorArea);
    _heightAnimation.setDuration(300);
    _heightAnimation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&_heightAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { _selectorArea->setFixedHeight(value.toInt()); });
    _heightTimer.setSingleShot(true);
    _heightTimer.setInterval(600);
    connect(&_heightTimer, &QTimer::timeout, this, [this] {
        _heightAnimation.stop();
        // The animation starts from the height shown now, not from the last target, so a new
        // request during a running animation continues smoothly from there.
        _heightAnimation.setStartValue(_selectorArea->height());
        _heightAnimation.setEndValue(_pendingHeight);
        _heightAnimation.start();
    });

    _searchView = new QWidget(this);
    _searchView->setObjectName("searchView");
    auto* searchLayout = new QHBoxLayout(_searchView);
    searchLayout->setContentsMargins(16, 6, 16, 6);
    _formatPopup = new QComboBox(_searchView);
    _formatPopup->setObjectName("filterOnFormatPopup");
    _statusPopup = new QComboBox(_searchView);
    _statusPopup->setObjectName("filterOnStatusPopup");
    _searchField = new QLineEdit(_searchView);
    _searchField->setObjectName("searchField");
    _searchField->setPlaceholderText(
        text(localized("VolumeBrowser.Search.Placeholder", "Search field placeholder")));
    // The clear button shows only over some text: it is made when the field first has text, not at
    // start, where loading its icons was a tenth of the time to the first window.
    connect(_searchField, &QLineEdit::textChanged, this, [this](const QString& typed) {
        if (!typed.isEmpty() && !_searchField->isClearButtonEnabled())
            _searchField->setClearButtonEnabled(true);
    });
    searchLayout->addWidget(_formatPopup);
    searchLayout->addWidget(_statusPopup);
    searchLayout->addStretch(1);
    searchLayout->addWidget(_searchField);
    layout->addWidget(_searchView);
    // The activated signal comes only from a choice by the user. fillPopUps and resetFilter change
    // the index in code, and so don't set off a filter run from here.
    connect(_formatPopup, qOverload<int>(&QComboBox::activated), this, [this](int) { formatFilterAction(); });
    connect(_statusPopup, qOverload<int>(&QComboBox::activated), this, [this](int) { formatFilterAction(); });
    _searchTimer.setSingleShot(true);
    // The filter runs one second after the last change of the text: typing "abc" with 0.3 s
    // between keys applies it once, not three times.
    _searchTimer.setInterval(1000);
    connect(_searchField, &QLineEdit::textChanged, this, [this] {
        QUOR_LOG_DEBUG(_controller->services().logger, "RUN reloadDataTask");
        _searchTimer.start(); // typing restarts the delay
    });
    connect(&_searchTimer, &QTimer::timeout, this, [this] {
        removeAllRows();
        _controller->applyFilters(std::nullopt);
        refreshRule();
    });

    _tabs = new QStackedWidget(this);
    _tabs->setObjectName("switchingTabView");
    _table = new CatalogRowList(_tabs);
    // The table reads its row count from the controller's current data, and viewForRow reads the
    // same controller, so the table keeps no copy of the rows.
    _table->numberOfRows = [this] { return static_cast<int>(_controller->browserTableViewData().size()); };
    _table->viewForRow = [this](int row) { return viewForRow(row); };
    auto* noCatalogPage = new QWidget(_tabs);
    auto* noCatalogLayout = new QVBoxLayout(noCatalogPage);
    _noCatalogLabel = new QLabel(noCatalogPage);
    _noCatalogLabel->setObjectName("noCatalogFoundLabel");
    _noCatalogLabel->setAlignment(Qt::AlignCenter);
    _noCatalogLabel->setTextFormat(Qt::PlainText);
    _noCatalogLabel->setStyleSheet("color:#cccccc;font-size:16px;");
    // The page's own deep-scan button: the bottom bar offers one only for lists a deep scan made.
    _pageDeepScanButton =
        new QPushButton(text(localized("VolumeBrowser.Button.DeepScan", "Deep scan button")), noCatalogPage);
    _pageDeepScanButton->setObjectName("deepScanButton");
    connect(_pageDeepScanButton, &QPushButton::clicked, this, [this] { scanVolume(); });
    noCatalogLayout->addStretch(1);
    noCatalogLayout->addWidget(_noCatalogLabel);
    noCatalogLayout->addWidget(_pageDeepScanButton, 0, Qt::AlignHCenter);
    noCatalogLayout->addStretch(1);
    auto* welcomePage = new QWidget(_tabs);
    auto* welcomeLayout = new QVBoxLayout(welcomePage);
    _welcome = new QLabel(welcomePage);
    _welcome->setObjectName("welcomeToBrontavel");
    _welcome->setTextFormat(Qt::PlainText);
    _welcome->setAlignment(Qt::AlignCenter);
    _welcome->setStyleSheet("color:#eeeeee;font-size:22px;");
    // If the format can't be filled in, the label shows the bare application name instead of
    // staying empty.
    _welcome->setText(
        text(formatText(localized("Browser.WelcomeToBrontavel",
                                  "The welcome string on the browser screen. Takes 1 %@ parameter "
                                  "that is the app name."),
                        {_dependencies.applicationFullName})
                 .value_or(_dependencies.applicationFullName)));
    _dropZoneImage = new QLabel(QStringLiteral("⤓"), welcomePage);
    _dropZoneImage->setObjectName("dropZoneImage");
    static_cast<QLabel*>(_dropZoneImage)->setAlignment(Qt::AlignCenter);
    _dropZoneImage->setStyleSheet("color:#777777;font-size:64px;border:1px dashed #555;border-radius:12px;");
    _dropZoneImage->setFixedSize(160, 120);
    // The three ways in, for a first launch.
    auto* waysIn = new QLabel(welcomePage);
    waysIn->setObjectName("waysInLabel");
    waysIn->setTextFormat(Qt::PlainText);
    waysIn->setAlignment(Qt::AlignCenter);
    waysIn->setWordWrap(true);
    waysIn->setStyleSheet("color:#bbbbbb;font-size:14px;");
    waysIn->setText(
        text(localized("Browser.WaysIn", "The line under the welcome string naming the ways to open",
                       "Pick a disk above, drop a catalog or a takeout folder here, or choose "
                       "File > Open.")));
    welcomeLayout->addStretch(1);
    welcomeLayout->addWidget(_welcome);
    welcomeLayout->addWidget(waysIn);
    welcomeLayout->addWidget(_dropZoneImage, 0, Qt::AlignHCenter);
    welcomeLayout->addStretch(1);
    auto* scanningPage = new QWidget(_tabs);
    auto* scanningLayout = new QVBoxLayout(scanningPage);
    // Without a defaults store the animations are on.
    const bool skipAnimations =
        _dependencies.defaults && _dependencies.defaults->value(defaults_keys::skipAnimations);
    uikit::LottieAnimationView* searchAnimation = nullptr;
    if (!skipAnimations) {
        // The looping search animation; a missing or unreadable file falls back to the busy bar.
        searchAnimation = new uikit::LottieAnimationView(scanningPage);
        QFile file(
            QString::fromStdString((Bundle::main().resourceURL() / "SearchLottieAnimation.json").string()));
        // The data is read and parsed only if the file opened; either failure takes the same way
        // out.
        if (!file.open(QIODevice::ReadOnly) || !searchAnimation->setAnimationData(file.readAll())) {
            QUOR_LOG_ERROR(_controller->services().logger,
                           "The search animation cannot be read: the scanning page shows a busy bar");
            // The failed view is already a child of the scanning page, so it is deleted here
            // rather than left there, and the null pointer then selects the busy bar.
            delete searchAnimation;
            searchAnimation = nullptr;
        }
    }
    if (searchAnimation) {
        searchAnimation->setFixedSize(200, 200);
        // The member holds either kind of widget; setScanAnimationRunning finds out which by a
        // cast.
        _spinner = searchAnimation;
    } else {
        auto* busy = new QProgressBar(scanningPage);
        // A range of 0 to 0 makes Qt show a bar that moves without a value.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedWidth(240);
        _spinner = busy;
    }
    _spinner->setObjectName("spinnerView");
    scanningLayout->addStretch(1);
    scanningLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    scanningLayout->addStretch(1);
    // The list page: the picture behind the table, the table's transparent rows over it.
    auto* listPage = new QWidget(_tabs);
    auto* listLayout = new QGridLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    // The picture is drawn when its page is first shown: drawing it was a large share of a start,
    // which shows the welcome page.
    _tableBackground = new uikit::AspectFillImageView(listPage);
    // Installed after _tableBackground is assigned, because eventFilter compares the watched page
    // with that widget's parent.
    listPage->installEventFilter(this);
    _tableBackground->setObjectName("tableBackgroundImageView");
    _tableBackground->aspectFill();
    auto* backgroundAlpha = new QGraphicsOpacityEffect(_tableBackground);
    backgroundAlpha->setOpacity(0.7);
    _tableBackground->setGraphicsEffect(backgroundAlpha);
    // The table was created before this page existed, so it is moved here from the stack that was
    // its first parent.
    _table->setParent(listPage);
    // Picture and table share one grid cell and so cover the same area; raising the table keeps it
    // above the picture, where it can be seen and clicked.
    listLayout->addWidget(_tableBackground, 0, 0);
    listLayout->addWidget(_table, 0, 0);
    _table->raise();
    // selectPage uses the number of a BrowserPage value as the index in this stack, so the pages
    // must be added in the order of that enumeration: list, no catalog, welcome, scanning.
    _tabs->addWidget(listPage);
    _tabs->addWidget(noCatalogPage);
    _tabs->addWidget(welcomePage);
    _tabs->addWidget(scanningPage);
    layout->addWidget(_tabs, 1);

    auto* bottom = new QWidget(this);
    bottom->setObjectName("bottomBar");
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(16, 8, 16, 8);
    _openButton =
        new QPushButton(text(localized("VolumeBrowser.Button.Open", "Open a catalog button")), bottom);
    _openButton->setObjectName("openCatalogButton");
    _deepScanButton =
        new QPushButton(text(localized("VolumeBrowser.Button.DeepScan", "Deep scan button")), bottom);
    _deepScanButton->setObjectName("deepScanCatalogButton");
    _deepScanProgress = new QProgressBar(bottom);
    _deepScanProgress->setObjectName("deepScanProgressIndicator");
    _deepScanProgress->setRange(0, 0);
    _deepScanProgress->setTextVisible(false);
    _deepScanProgress->setFixedWidth(120);
    _spotlightIndicator = new QProgressBar(bottom);
    _spotlightIndicator->setObjectName("spotlightScanIndicator");
    _spotlightIndicator->setRange(0, 0);
    _spotlightIndicator->setTextVisible(false);
    _spotlightIndicator->setFixedWidth(80);
    bottomLayout->addWidget(_openButton);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(_spotlightIndicator);
    bottomLayout->addWidget(_deepScanProgress);
    bottomLayout->addWidget(_deepScanButton);
    layout->addWidget(bottom);
    connect(_openButton, &QPushButton::clicked, this, [this] { openCatalogFromChooser(); });
    connect(_deepScanButton, &QPushButton::clicked, this, [this] { scanVolume(); });

    _selectionTimer.setSingleShot(true);
    // Moving quickly along the selector restarts this delay, so only the volume the selection
    // rests on for 300 ms is loaded.
    _selectionTimer.setInterval(300);
    connect(&_selectionTimer, &QTimer::timeout, this, [this] {
        if (!_pendingVolume)
            return;
        // The old rows go and the filters return to their first entries before the new volume is
        // given to the controller, so its list doesn't start under the filters of the volume
        // before it.
        removeAllRows();
        resetFilter();
        _controller->volumeSelected(_pendingVolume);
    });

    // Created after the other children and therefore stacked above them. It is in no layout;
    // resizeEvent keeps it as large as the screen.
    _dropView = new DragnDropView(this);
    _dropView->delegate = this;
    _dropView->iconOfKind = [](CatalogType type) { return catalogTypeIcon(type); };

    // Each call places the second widget right after the first, so the pairs are chained from top
    // to bottom; a new control has to be linked in between its neighbours.
    setTabOrder(_selector, _formatPopup);
    setTabOrder(_formatPopup, _statusPopup);
    setTabOrder(_statusPopup, _searchField);
    setTabOrder(_searchField, _table);
    setTabOrder(_table, _openButton);
    setTabOrder(_openButton, _deepScanButton);
}

// Makes the bottom bar follow the controller's state. Every subscription goes into _disposeBag,
// which the destructor empties.
void VolumeBrowserViewController::bindRelays() {
    // A true value shows the widgets and a false one hides them. The raw widget pointers are used
    // only after the weak check, which holds because the widgets are descendants of this screen.
    const auto bindHidden = [this](BehaviorRelay<bool>& relay, std::vector<QWidget*> widgets) {
        relay.asObservable()
            .subscribe([weak = QPointer<VolumeBrowserViewController>(this), widgets](bool value) {
                runOnMain([weak, widgets, value] {
                    if (!weak)
                        return;
                    for (QWidget* widget : widgets)
                        widget->setHidden(!value);
                });
            })
            .disposed(_disposeBag);
    };
    bindHidden(_controller->openApertureFromBottomBar, {_openButton});
    bindHidden(_controller->deepScanFromBottomBar, {_deepScanButton});
    bindHidden(_controller->deepScanInProgress, {_deepScanProgress});
    bindHidden(_controller->spotlightScanInProgress, {_spotlightIndicator});
    _openButton->hide();
    _deepScanButton->hide();
    // While a deep scan runs, both buttons that could start another one are disabled, the one in
    // the bottom bar and the one on the page without catalogs.
    _controller->deepScanInProgress.asObservable()
        .subscribe([weak = QPointer<VolumeBrowserViewController>(this)](bool running) {
            runOnMain([weak, running] {
                if (weak) {
                    weak->_deepScanButton->setEnabled(!running);
                    weak->_pageDeepScanButton->setEnabled(!running);
                }
            });
        })
        .disposed(_disposeBag);
}

// Fills both popups from nothing, so it can be called again without doubling entries. Entry 0 of
// each is the one that filters nothing out, which resetFilter relies on; the source formats follow
// from entry 1 in the controller's order.
void VolumeBrowserViewController::fillPopUps() {
    _formatPopup->clear();
    _formatPopup->addItem(text(localized("VolumeBrowser.Filter.AllReadableTypesItemName",
                                         "The All Readable Types item in the CatalogFilter")));
    for (const auto& title : VolumeBrowserController::formatTitles(_controller->sortedSourceFormats()))
        _formatPopup->addItem(text(title));
    _formatPopup->setCurrentIndex(0);
    _statusPopup->clear();
    _statusPopup->addItem(text(localized("VolumeBrowser.Filter.AllProjectStatus",
                                         "The All project status type in the CatalogFilter")));
    _statusPopup->addItem(
        text(localized("VolumeBrowser.Filter.Converted", "Filter on Status Popup, Converted")));
    _statusPopup->addItem(
        text(localized("VolumeBrowser.Filter.NotYetConverted", "Filter on Status Popup, Converted")));
}

void VolumeBrowserViewController::showEvent(QShowEvent* event) {
    BrowserScreen::showEvent(event);
    // Clears away an overlay left from an earlier drop when the screen is shown again.
    _dropView->animateOut();
    // Remembered because fillPopUps sets the popup back to entry 0. It is put back only if the new
    // list still reaches that far: index 5 in a list of 4 entries stays at 0.
    const int format = _formatPopup->currentIndex();
    fillPopUps();
    if (format > 0 && format < _formatPopup->count())
        _formatPopup->setCurrentIndex(format);
    // The accepted kinds are renewed on every showing. They keep the controller's order, which is
    // also the order in which the drop test compares extensions.
    std::vector<CatalogType> kinds;
    for (const auto& format : _controller->sortedSourceFormats())
        kinds.push_back(format.catalogType);
    _dropView->registerForAllowedDraggedTypes(kinds);
    highlightSelection();
}

// Sets the picture at the first showing of the list page and then removes itself, so later
// showings cost nothing. The event is only observed: the base class still decides its result.
bool VolumeBrowserViewController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched == _tableBackground->parent()) {
        watched->removeEventFilter(this);
        _tableBackground->setImage(snowBackgroundImage());
    }
    return BrowserScreen::eventFilter(watched, event);
}

void VolumeBrowserViewController::paintEvent(QPaintEvent* event) {
    BrowserScreen::paintEvent(event);
    // The pictures come from the icon theme, whose first lookup reads the theme's index: that was a
    // tenth of the time to the first window. The volumes' names show at once; their pictures follow
    // on the next turn of the loop after that first painting, and every later list has them.
    if (!_volumePicturesDue) {
        // Set before the call is queued. It keeps later paintings from queueing another one, and
        // it is the flag that makes updateVolumeSelector attach pictures.
        _volumePicturesDue = true;
        QMetaObject::invokeMethod(
            this, [this] { updateVolumeSelector(); }, Qt::QueuedConnection);
    }
}

void VolumeBrowserViewController::resizeEvent(QResizeEvent* event) {
    BrowserScreen::resizeEvent(event);
    _dropView->setGeometry(rect());
}

// --- Pages

void VolumeBrowserViewController::selectPage(BrowserPage page) {
    _tabs->setCurrentIndex(static_cast<int>(page));
}

void VolumeBrowserViewController::setSearchViewHidden(bool hidden) {
    _searchView->setHidden(hidden);
}

void VolumeBrowserViewController::setIndexMarkerHidden(bool hidden) {
    _indexMarker->setVisible(!hidden);
}

void VolumeBrowserViewController::setSelectorHeight(int height) {
    // Only the last height asked for within the delay is animated.
    _pendingHeight = height;
    // Starting a running timer restarts it: heights 198 and then 120 asked for within 600 ms give
    // one animation, to 120. selectionDidChange stops the timer, which drops a height still
    // waiting.
    _heightTimer.start();
}

void VolumeBrowserViewController::setNoCatalogText(const std::string& value) {
    _noCatalogLabel->setText(text(value));
}

void VolumeBrowserViewController::setScanAnimationRunning(bool running) {
    // The animation loops while scanning and stays paused afterwards.
    if (auto* animation = qobject_cast<uikit::LottieAnimationView*>(_spinner)) {
        if (running)
            animation->play();
        else
            animation->pause();
    }
    _spinner->setVisible(running);
}

void VolumeBrowserViewController::setVolumeSubLabel(const std::string& volumeUUID, const std::string& value) {
    // A volume that has left the selector, or an item without a second label, is passed over, so a
    // late answer for it does no harm.
    if (auto* item = _selector->componentView(text(volumeUUID)); item && item->subLabel())
        item->subLabel()->setText(text(value));
}

// Scrolls to the first selected volume, or to the first item when none is selected. An empty
// selector has no item and nothing happens.
void VolumeBrowserViewController::highlightSelection() {
    const auto selected = _selector->selectedIndices();
    if (auto* item = _selector->componentView(selected.empty() ? 0 : selected.front()))
        _selector->scrollToItem(item, false);
}

void VolumeBrowserViewController::reloadBrowserTableOnMain(bool force) {
    _controller->reloadBrowserTableOnMain(force);
}

// --- Filters

void VolumeBrowserViewController::refreshRule() {
    _controller->markRefresh();
}

// Serves both popups and does the same as the search timer, without its delay. The shown rows are
// removed before the filters are applied, so the old ones aren't mixed with the new result.
void VolumeBrowserViewController::formatFilterAction() {
    removeAllRows();
    _controller->applyFilters(std::nullopt);
    refreshRule();
}

void VolumeBrowserViewController::resetFilter() {
    _formatPopup->setCurrentIndex(0);
    _statusPopup->setCurrentIndex(0);
    {
        // Clearing the field would emit textChanged and start the search timer, which would run
        // the filters a second time a second later.
        const QSignalBlocker blocker(_searchField);
        _searchField->clear();
    }
    // A search typed just before the reset may still be waiting; it is dropped, as the filters are
    // applied right here.
    _searchTimer.stop();
    _controller->applyFilters(std::nullopt);
    refreshRule();
}

// --- Volume selector

void VolumeBrowserViewController::updateVolumeSelector() {
    // Brings the selector in line with the volume list in three steps that must keep their order:
    // mark all present items for removal, append the volumes of the list, then purge. It may run
    // often, as each change of the list and the first painting call it.
    const auto list = _vb->observable.value();
    QUOR_LOG_DEBUG(_controller->services().logger, "Variable Volumes: {} volumes", list.size());
    for (auto* item : _selector->componentViews())
        item->toBePurged = true;
    for (const auto& volume : list) {
        uikit::ContentData content;
        // Before the first painting the items are appended without a picture; the call queued by
        // paintEvent goes through the list again with pictures.
        if (_volumePicturesDue)
            content.image = volumeImage(volume);
        content.label = text(volume.localizedName());
        // The UUID is the key for the way back: selectionDidChange looks up the volume by it, and
        // setVolumeSubLabel finds the item by it.
        content.uuid = text(volume.volumeUUID());
        content.data = QVariant::fromValue(content.uuid);
        _selector->appendComponent(content, true);
    }
    _selector->purgeComponents(true);
}

// The controller's answer decides whether the selector may move on, since leaving a volume can
// mean stopping a deep scan.
bool VolumeBrowserViewController::shouldChangeSelection(uikit::ComponentSelectorItemView*, bool) {
    return _controller->confirmStopOfDeepScan();
}

void VolumeBrowserViewController::selectionDidChange(const std::vector<uikit::ContentData>& selected) {
    // Whatever an earlier selection left waiting is cancelled first. With A selected and B 200 ms
    // later, A's timer never fires and only B is loaded, 300 ms after its own selection.
    _selectionTimer.stop();
    _heightTimer.stop();
    if (selected.empty()) {
        // An empty selection is passed on at once, without the delay, and the waiting volume is
        // forgotten.
        _pendingVolume.reset();
        _controller->volumeSelected(std::nullopt);
        return;
    }
    _indexMarker->show();
    const auto volumes = _vb->volumes();
    auto found = volumes.find(selected.front().uuid.toStdString());
    // The volume may have gone from the query between the click and this lookup. The timers are
    // already stopped, so nothing is loaded.
    if (found == volumes.end())
        return;
    _pendingVolume = found->second;
    _selectionTimer.start();
}

// Both deep-scan buttons lead here. It scans the volume the controller is browsing, which for up
// to 300 ms after a new selection is still the one before.
void VolumeBrowserViewController::scanVolume() {
    _controller->scanVolume(_controller->browsedVolume());
}

// --- Rows

QWidget* VolumeBrowserViewController::viewForRow(int row) {
    // A row the controller has no configuration for gets no widget.
    const auto configuration = _controller->rowConfiguration(row);
    if (!configuration)
        return nullptr;
    CatalogBrowserTableCellView* view = nullptr;
    if (configuration->converted) {
        // The two kinds of row have separate pools because their widgets are of different classes.
        // An empty pool gives null, the cast passes null on, and a new widget is made.
        auto* converted = qobject_cast<CatalogBrowserConvertedCellView*>(
            _table->dequeueReusableView(CatalogBrowserConvertedCellView::identifier));
        if (!converted) {
            converted = new CatalogBrowserConvertedCellView(_table->viewport());
            // Without an identifier the list could not return the widget to the pool this method
            // takes it from.
            CatalogRowList::setReuseIdentifier(converted, CatalogBrowserConvertedCellView::identifier);
        }
        // Read again for every row, so a reused widget follows a setting that changed after it was
        // made.
        converted->skipAnimations =
            _dependencies.defaults && _dependencies.defaults->value(defaults_keys::skipAnimations);
        converted->setCounters(*configuration);
        view = converted;
    } else {
        auto* plain = qobject_cast<CatalogBrowserDefaultCellView*>(
            _table->dequeueReusableView(CatalogBrowserDefaultCellView::identifier));
        if (!plain) {
            plain = new CatalogBrowserDefaultCellView(_table->viewport());
            CatalogRowList::setReuseIdentifier(plain, CatalogBrowserDefaultCellView::identifier);
        }
        view = plain;
    }
    // A pooled widget still carries the state of the row it showed last. Every field is therefore
    // written, even those with a fixed value such as cannotBeProcessed, and reloadContent comes
    // last so that it shows the new values. A field added to the cell needs a line here too.
    view->cellViewDelegate = this;
    view->rowIndex = row;
    view->catalogInfo = configuration->catalogInfo;
    view->hasWarning = configuration->warning;
    view->cannotBeProcessed = false;
    view->wantsSummary = configuration->wantsSummary;
    view->refusal = configuration->refusal;
    view->catalogLocationItem = configuration->location;
    view->reloadContent();
    return view;
}

void VolumeBrowserViewController::requestCatalogInfo(const fs::path& url, int row) {
    // The answer comes later through a callback, which goes on to the main queue before it touches
    // a widget. The URL travels with it because the row number may by then belong to another
    // catalog.
    _controller->asyncGetCatalogInfo(url, row,
                                     [weak = QPointer<VolumeBrowserViewController>(this),
                                      url](const std::optional<CatalogInfo>& info, bool failed, int rowId) {
                                         DispatchQueue::main().async([weak, url, info, failed, rowId] {
                                             // The list can shrink while the details are read: an
                                             // answer for row 7 is dropped when only 5 rows are
                                             // left. The weak pointer is tested first, as the row
                                             // count is read through it.
                                             if (!weak || rowId >= weak->_table->rowCount())
                                                 return;
                                             // The second argument asks for a widget even when the
                                             // row is out of view, so an answer for a row scrolled
                                             // away is applied as well.
                                             auto* view = qobject_cast<CatalogBrowserTableCellView*>(
                                                 weak->_table->viewAtRow(rowId, true));
                                             if (view)
                                                 view->applyCatalogInfoAnswer(info, failed, url);
                                         });
                                     });
}

void VolumeBrowserViewController::convertCurrentCatalog(const std::optional<CatalogLocation>& location,
                                                        bool forAnalyse, CatalogType destination) {
    _controller->convertCurrentCatalog(location, forAnalyse, destination);
}

void VolumeBrowserViewController::revealCatalog(const std::optional<CatalogLocation>& location) {
    _controller->revealCatalog(location);
}

void VolumeBrowserViewController::triggerAction(BrowseActionDescriptor action, CatalogType subject,
                                                const std::optional<CatalogLocation>& location,
                                                const std::optional<CatalogInfo>& info) {
    _controller->triggerAction(action, subject, location, info);
}

// --- Opening

void VolumeBrowserViewController::handOff(const CatalogHandOff& handOff) {
    // A callback given with the dependencies takes the place of the search for the main view.
    if (_dependencies.handOff) {
        _dependencies.handOff(handOff);
        return;
    }
    // Climbs from the parent upwards and gives the catalog to the nearest MainViewController. A
    // screen with none above it does nothing.
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto* main = qobject_cast<MainViewController*>(widget)) {
            main->volumeBrowserDidSelectCatalog(
                {handOff.location, std::nullopt}, handOff.didRequestACatalogAnalysis,
                handOff.didSelectCatalogTypeDestination, handOff.catalogToConvertEstimatedSize,
                handOff.comingFromDrop);
            return;
        }
    }
}

void VolumeBrowserViewController::openCatalogFromChooser() {
    const fs::path start = _controller->openPanelDirectory();
    // A chooser given with the dependencies replaces the dialog. Cancelling either gives no path,
    // and then nothing is opened.
    const auto chosen =
        _dependencies.chooseFile ? _dependencies.chooseFile(start) : runOpenPanel(this, start);
    if (chosen)
        _controller->openCatalogFrom(*chosen, false);
}

void VolumeBrowserViewController::dragViewDidEnter() {
    // On the scanning page the animation starts from the drop zone's place; elsewhere it plays
    // without a rectangle.
    if (_tabs->currentIndex() == static_cast<int>(BrowserPage::scanning)) {
        const QRect frame = _dropZoneImage->geometry();
        const QPoint origin = _dropZoneImage->mapTo(window(), QPoint(0, 0));
        // The call is queued by the drop zone, so the rectangle is worked out here, from the
        // layout at the moment the drag came in.
        _dropView->playDropAnimation(
            QRectF(origin.x() - frame.x(), origin.y(), frame.width(), frame.height()));
    } else {
        _dropView->playDropAnimation(std::nullopt);
    }
}

void VolumeBrowserViewController::dragViewDidDragFile(const QUrl& url, const QString&, QPointF where) {
    // Takes away the circle but not the darkness, which stays under the flying icon until the
    // flight ends.
    _dropView->removeDropLayers();
    const fs::path path(url.toLocalFile().toStdString());
    const auto kind = _controller->getCatalogType(path);
    if (!kind) {
        // A library the catalog library refuses is handed over all the same, to say why.
        if (CatalogHelperFactory::unreadableLibraryOf(path)) {
            _dropView->animateDroppedProject(catalogTypeIcon(CatalogType::Unknown), url, where);
            return;
        }
        QUOR_LOG_ERROR(_controller->services().logger, "Drop case not properly handled");
        // With no URL the flight ends without opening a catalog and without fading the overlay, so
        // the fade is asked for here.
        _dropView->animateDroppedProject(QImage(), std::nullopt, where);
        _dropView->animateOut();
        return;
    }
    _dropView->animateDroppedProject(catalogTypeIcon(*kind), url, where);
}

// Called when the flight has ended, not at the drop. The true marks the catalog as coming from a
// drop; the open panel passes false.
bool VolumeBrowserViewController::openCatalogFromDrop(const QUrl& url) {
    return _controller->openCatalogFrom(fs::path(url.toLocalFile().toStdString()), true);
}

// Ignoring the entry tells Qt that this widget doesn't take the drag, so no move or drop events
// follow for it.
void VolumeBrowserViewController::dragEnterEvent(QDragEnterEvent* event) {
    if (_dropView->draggingEntered(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void VolumeBrowserViewController::dragMoveEvent(QDragMoveEvent* event) {
    // Moves arrive only after the entry was accepted, so the URLs aren't tested again at each step
    // of the mouse.
    event->acceptProposedAction();
}

void VolumeBrowserViewController::dragLeaveEvent(QDragLeaveEvent*) {
    _dropView->draggingExited();
}

void VolumeBrowserViewController::dropEvent(QDropEvent* event) {
    // The position is in this screen's coordinates. The overlay covers exactly the screen's
    // rectangle, so the same point serves as the start of the flight without conversion.
    if (_dropView->performDragOperation(event->mimeData(), event->position()))
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace quor
