/*
 * Connects the destination tab bar, the settings pages and the folder choice to the conversion
 * screen's model. A kind published on the model's destination observable reaches
 * destinationTypeDidChange, which settles it against the tabs offered for the source, stores it,
 * rebuilds the texts and then selects the tab. Page changes come back through
 * settingsPageDidChange, which fits the settings area to the new pane. The folder choice writes
 * the destination folder into the same model, and the browse page reads it from there.
 */
#include "app/src/UI/Conversion/Views/ConversionDestinationController.h"

#include "app/src/Support/TextFormat.h"
#include "app/src/UI/Conversion/BrontavelCatalogTypeIOHelper.h"
#include "app/src/UI/Conversion/CatalogKindIcons.h"
#include "app/src/UI/Conversion/ConversionModel.h"
#include "app/src/UI/Conversion/SettingsChoices.h"
#include "app/src/UI/Conversion/Views/BrowseViewController.h"
#include "app/src/UI/Conversion/Views/QtFolderChooser.h"
#include "app/src/Views/ShellPorts.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "core/Localization/Localized.h"
#include "platform/Dispatch/Dispatch.h"
#include "ui-controls/Foundation/UIKitResources.h"

#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace quor {

// The tab container is the QObject parent, so this controller is deleted with it at the latest.
ConversionDestinationController::ConversionDestinationController(ConversionScreenModel& model,
                                                                 QWidget* tabHeader, QWidget* tabContainer,
                                                                 QScrollArea* resultScrollView,
                                                                 Services services)
    : QObject(tabContainer), _model(model), _tabContainer(tabContainer), _resultScrollView(resultScrollView),
      _services(std::move(services)) {
    // Services the caller leaves out get a Qt implementation here, so the code below can use the
    // chooser and the alerts without testing them.
    if (!_services.folderChooser)
        _services.folderChooser = std::make_shared<QtFolderChooser>(tabContainer);
    if (!_services.alerts) {
        // The presenter is shared and may outlive the container; the guarded pointer then yields
        // no window instead of a dangling one.
        QPointer<QWidget> container(tabContainer);
        _services.alerts = std::make_shared<QtAlertPresenter>(
            [container] { return container ? container->window() : nullptr; });
    }
    UserDefaults& defaults = _services.defaults ? *_services.defaults : UserDefaults::standard();
    _folderChoice = std::make_unique<DestinationFolderChoice>(*_services.folderChooser, defaults);
    // Set before rememberedFolder and the callbacks are used, so the choice is complete by the
    // first browse.
    _folderChoice->fallbackStartFolder = QtFolderChooser::picturesFolder();
    // The folder chosen at an earlier start stays the destination until another is chosen.
    if (!_model.destinationURL)
        _model.destinationURL = _folderChoice->rememberedFolder();
    // Both callbacks capture a bare this, which holds because this object owns the folder choice.
    _folderChoice->didChoose = [this] {
        _model.destinationURL = _folderChoice->destinationURL;
        _model.setConvertButtonEnabled(true);
        // The estimate counts the finish at what earlier runs measured of the chosen folder's disk.
        _model.refreshEstimatedSize();
    };
    // Cancelling drops the destination, an earlier remembered one included, and sends the screen
    // back to its browse state.
    _folderChoice->didCancel = [this] {
        _model.destinationURL.reset();
        _model.idleState.accept(ConversionState::browse);
        _model.goBackState.accept(true);
    };

    // The tab bar goes into the screen's header, the pages into its settings area.
    _tabBar = new DestinationTabBar(tabHeader);
    if (auto* layout = tabHeader->layout())
        layout->addWidget(_tabBar);
    // Cursor frames already lying directly in the header are hidden, as the tab bar places a
    // cursor of its own.
    for (auto* cursor :
         tabHeader->findChildren<QFrame*>(QStringLiteral("lineTabCursor"), Qt::FindDirectChildrenOnly))
        cursor->hide();
    _pages = new ConversionPageController(tabContainer);
    auto* containerLayout = tabContainer->layout() ? tabContainer->layout() : new QVBoxLayout(tabContainer);
    containerLayout->setContentsMargins(0, 0, 0, 0);
    containerLayout->addWidget(_pages);

    _issues = new ConversionIssueTable;
    if (_resultScrollView) {
        // The scroll area takes ownership of the table and is shown or hidden with the table's
        // result list.
        _resultScrollView->setWidget(_issues);
        connect(_issues, &ConversionIssueTable::resultListVisibilityChanged, _resultScrollView.data(),
                &QWidget::setVisible);
    }

    _tabBar->currentTabSelected = _model.currentTabSelected;
    _tabBar->conversionPageController = _pages;
    // A kind chosen in the tab bar isn't applied directly: it goes to the model's observable and
    // returns through the subscription below, so tab choices and other publishers share one path.
    _tabBar->publishDestination = [this](CatalogType type) { _model.catalogTypeDestinationObs.accept(type); };
    _tabBar->returnToIdle = [this] { _model.idleState.accept(ConversionState::idle); };

    // The page controller is wired as the screen embeds it, then asks for its pages.
    _pages->sourceCatalogType = _model.sourceCatalogType;
    // Both delegates have to be in place before viewDidLoad, since the pages report and ask for
    // paths through them.
    _pages->parentDelegate = this;
    _pages->parentPathDelegate = this;
    // The subscription holds a guarded pointer, so it doesn't keep the controller alive or call
    // into it once it is gone.
    QPointer<ConversionDestinationController> self(this);
    _model.catalogTypeDestinationObs.asObservable()
        .subscribe([self](const CatalogType& type) {
            if (self)
                self->destinationTypeDidChange(type);
        })
        .disposed(_disposeBag);
    buildTabsOnce();
    _pages->viewDidLoad();
}

// Does nothing once tabs exist. While no format is allowed it leaves the tab contents empty, so a
// later call can try again.
void ConversionDestinationController::buildTabsOnce() {
    if (!_tabBar->destinationTabContents.empty())
        return;
    // The tabs of the destinations this edition writes, by ascending raw value.
    std::vector<FileFormat> formats = BrontavelCatalogTypeExportHelper::shared().allowedFileFormats();
    std::sort(formats.begin(), formats.end(), [](const FileFormat& a, const FileFormat& b) {
        return catalog_type::rawValue(a.catalogType) < catalog_type::rawValue(b.catalogType);
    });
    std::map<std::string, DestinationTabContent> contents;
    int index = 0;
    for (const FileFormat& format : formats) {
        DestinationTabContent content;
        // The map below is ordered by name, so the index is what preserves the order by raw value:
        // the format with the lowest one gets 0.
        content.contentIndex = index++;
        content.caption = QString::fromStdString(format.applicationName);
        const QImage icon = uikit::namedImage(
            QString::fromUtf8(applicationIconName(format.catalogType).data(),
                              static_cast<int>(applicationIconName(format.catalogType).size())));
        // A missing image leaves the icon empty and the tab keeps its caption.
        if (!icon.isNull())
            content.icon = QIcon(QPixmap::fromImage(icon));
        content.catalogType = format.catalogType;
        // Keyed by application name, the same string destinationTypeDidChange stores in
        // currentTabSelected, so the lookups by selected tab find their entry. Of two formats with
        // the same name, the later one replaces the earlier.
        contents[std::string(catalog_type::appName(format.catalogType).value_or(""))] = content;
    }
    if (contents.empty())
        return;
    _tabBar->buildDestinationTabs(std::move(contents));
}

ConversionDestinationController::~ConversionDestinationController() {
    // Ends the subscription before the members are destroyed. The guarded pointer alone isn't
    // enough, as QObject clears it only after this class's members are gone.
    _disposeBag.disposeAll();
}

// The published kind is a request: what is stored is the kind settledDestination returns for this
// source and the tabs offered. Texts, tab selection and estimate then follow the settled kind.
void ConversionDestinationController::destinationTypeDidChange(CatalogType published) {
    // The edition's destination kinds may be fixed after the screen was made (the shell does so once
    // its tour has closed): the tabs and their pages come with the first catalog then.
    if (_tabBar->destinationTabContents.empty()) {
        buildTabsOnce();
        // Pages are reloaded only if this attempt produced tabs; otherwise the next published kind
        // tries again.
        if (!_tabBar->destinationTabContents.empty())
            reloadSettingsPages();
    }
    const CatalogType source = _model.sourceCatalogType;
    _pages->sourceCatalogType = source;
    _tabBar->refreshDestinationTabVisibility(source);
    // Only a kind with a tab shown for this source is settled on: its tab is the selected one and
    // its pane the one shown.
    const CatalogType destination =
        settings_choices::settledDestination(published, source, offeredTabKinds(source));
    _model.catalogTypeDestination = destination;
    _model.currentTabSelected = std::string(catalog_type::appName(destination).value_or(""));
    _tabBar->currentTabSelected = _model.currentTabSelected;
    // With the destination equal to the source there is no conversion to describe: the selection
    // above is stored, but texts, selected tab and estimate stay as they were.
    if (catalog_type::rawValue(destination) == catalog_type::rawValue(source))
        return;
    // A folder tree is no catalog to open, so the message says "Folder" and the button that opens
    // the catalog is hidden.
    const bool folderTree = destination == CatalogType::FileSystem;
    catalogOrFolderString = folderTree ? localized("ConversionController.Message.Folder", "Folder")
                                       : localized("ConversionController.Message.Catalog", "Catalog");
    openCatalogButtonHidden = folderTree;
    convertedIconProduct = destination;
    const std::string line =
        localized("ConversionController.Message.Line2",
                  "The %@ catalog was successfully converted into %@ catalog. This message takes 2 %@ "
                  "arguments: the name of the source's kind, and the destination's kind with its article "
                  "(\"an Apple Photos\").");
    // If the arguments can't be put into the text, the unformatted line is shown rather than
    // nothing.
    convertedTextBottomLine = formatText(line, {catalog_type::description(source),
                                                catalog_type::withIndefiniteArticle(destination)})
                                  .value_or(line);
    if (destinationTextsDidChange)
        destinationTextsDidChange();
    QPointer<ConversionDestinationController> self(this);
    // The tab is selected from the main queue rather than inside this handler. The controller may
    // be gone by then, hence the guarded pointer, while the destination is captured by value and
    // stays the one settled here.
    DispatchQueue::main().async([self, destination] {
        if (self)
            self->_tabBar->selectDestinationTab(destination);
    });
    _model.refreshEstimatedSize();
}

// Goes by whether the conversion from the source is supported, not by what is visible on screen,
// and keeps the tab bar's sorted order.
std::vector<CatalogType> ConversionDestinationController::offeredTabKinds(CatalogType source) {
    std::vector<CatalogType> offered;
    for (const auto& [key, content] : _tabBar->sortedContents())
        if (isSupportedConversion(source, content->catalogType))
            offered.push_back(content->catalogType);
    return offered;
}

void ConversionDestinationController::observeEstimateOptions(CatalogType destination) {
    // The source is read from the model at the time of the call, so callers have to bind again
    // after it changes.
    _model.optionsDidBind(destination, _model.sourceCatalogType);
}

void ConversionDestinationController::refreshHorizontal() {
    // Without a selected tab, or while the bottom view isn't the options, there is no cursor to
    // place.
    if (_model.currentTabSelected.empty() ||
        _model.currentBottomViewType() != BottomViewType::BottomViewOptions)
        return;
    // Spacing comes first, since it can move the tab that the cursor is then placed on.
    _tabBar->updateDestinationTabSpacing(_tabBar->width());
    if (auto found = _tabBar->destinationTabContents.find(_model.currentTabSelected);
        found != _tabBar->destinationTabContents.end())
        _tabBar->placeTabCursor(found->second);
}

void ConversionDestinationController::showSelectedDestinationTab() {
    // Set before the tab is shown, so that showing it already follows the current display mode.
    _tabBar->analysisOnly = _model.displayMode == ConversionViewMode::AnalysisOnly;
    // Uses find rather than the index operator, which would add an empty tab for an unknown name.
    if (auto found = _tabBar->destinationTabContents.find(_model.currentTabSelected);
        found != _tabBar->destinationTabContents.end())
        _tabBar->showDestinationTab(found->second, false);
}

void ConversionDestinationController::showOptionsOfCatalog(const std::string& catalog) {
    // The catalog has to be selected before the panes are told, as they take their options from
    // the shared model.
    ConversionModel::shared().selectCatalog(catalog);
    for (const auto& [identifier, pane] : _pages->savedViewControllers)
        if (pane)
            pane->catalogDidChange();
    // Each pane bound anew said so: the estimate follows the set of the destination chosen.
    observeEstimateOptions(_model.catalogTypeDestination);
    _model.refreshEstimatedSize();
}

// Delegates -------------------------------------------------------------------------------------------------

void ConversionDestinationController::conversionOptionsDidLoad(CatalogType destination, CatalogType) {
    // The source the pane reports is left unnamed and unused; the model's own source counts.
    observeEstimateOptions(destination);
}

// Without a window, a new page or that page's original size nothing is changed, so the previous
// page stays recorded as the current one.
void ConversionDestinationController::settingsPageDidChange(SettingsViewController* from,
                                                            SettingsViewController* to) {
    QWidget* window = _tabContainer ? _tabContainer->window() : nullptr;
    if (!window || !_tabContainer || !to)
        return;
    const std::optional<QSize> size = to->originalFrameSize();
    if (!size)
        return;
    const double delta = to->heightDelta();
    // Only a change away from a scrolling pane sets the maximum height; the first page shown
    // leaves it alone.
    if (from && from->scrollView()) {
        // The pane going keeps its scroll bar: a scroll area lays its bars out only while shown, so
        // one taken away here would still be missing when the pane comes back, its form cut.
        _model.containedViewHasScroller = false;
        // The settings area takes at most the new pane's height; the window keeps its size (the pane
        // scrolls when the window is shorter than it).
        // The pane's size when it was made may precede its layout: its form's own height counts too.
        QWidget* form = to->scrollView() ? to->scrollView()->widget() : nullptr;
        // The larger of the two heights wins: a size of 300 and a form that asks for 420 give 420,
        // and a delta of -20 then makes the maximum 400.
        const int height = std::max(size->height(), form ? form->sizeHint().height() : 0);
        _tabContainer->setMaximumHeight(static_cast<int>(height + delta));
    }
    if (QScrollArea* scroll = to->scrollView()) {
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // A pane that comes back starts at its top, not where it was last scrolled to.
        scroll->verticalScrollBar()->setValue(0);
        _model.containedViewHasScroller = true;
    }
    _currentSettingsViewController = to;
    // The listener gets the widget that fills the area: the scroll view if the page has one,
    // otherwise the page itself.
    if (currentSettingsViewDidChange)
        currentSettingsViewDidChange(to->scrollView() ? static_cast<QWidget*>(to->scrollView()) : to);
}

void ConversionDestinationController::reloadSettingsPages() {
    auto [identifiers, kinds] = _tabBar->settingsPages();
    // The kinds are set before the identifiers, so they are already there when the page controller
    // takes up its new list.
    _pages->types = std::move(kinds);
    _pages->setArrangedObjects(identifiers);
}

std::optional<std::filesystem::path> ConversionDestinationController::chosenDestinationPath() const {
    // Also returns a folder remembered from an earlier start, so the browse page can show it
    // before the user chooses anything.
    return _model.destinationURL;
}

void ConversionDestinationController::browseDestinationPath(QObject* sender) {
    // The model is updated by the didChoose and didCancel callbacks set in the constructor; the
    // returned text only serves the page's path field.
    const std::string path = _folderChoice->chooseDestinationFolder(_model.catalogTypeDestination);
    // Another kind of sender can still start the choice; it just has no path field to fill.
    if (auto* page = qobject_cast<BrowseViewController*>(sender))
        page->showDestinationPath(QString::fromStdString(path));
}

void ConversionDestinationController::showUnknownErrorAlert(const std::string& description) {
    AlertRequest request;
    request.messageText = localized("ConversionController.Alert.Title.UnknownError",
                                    "The title of an alert displaying an unknown error");
    const std::string format =
        localized("ConversionController.Alert.Message.UnknownError",
                  "The message of an alert displaying an unknown error. Takes 1 %@ parameter");
    // Falls back to the bare description, so the cause is still shown when the format can't take
    // it.
    request.informativeText = formatText(format, {description}).value_or(description);
    request.style = AlertStyle::critical;
    request.buttonTitles = {localized("Alert.OK", {}, "OK")};
    // The conversion is cancelled before the alert opens, so it doesn't run on until the user
    // answers.
    if (cancelConversion)
        cancelConversion();
    _services.alerts->runModal(request);
}

} // namespace quor
