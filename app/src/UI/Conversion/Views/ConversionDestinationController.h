#pragma once

// The destination side of the conversion screen: the tab bar of the offered destinations, the paged
// settings area with each destination's pane and the folder page, the choice of the destination
// kind, the estimate that follows the options of the shown destination, the destination folder, and
// the list of a finished run's issues. The screen owns it and lends it its settings area; it talks to
// the screen's model for the shared state (destination stream, source kind, sizes, states).

#ifndef Q_MOC_RUN
#include "app/src/Ports/AlertPresenter.h"
#include "app/src/Ports/FolderChooser.h"
#include "app/src/UI/Conversion/ConversionScreenModel.h"
#include "app/src/UI/Conversion/DestinationFolder.h"
#endif
#include "app/src/UI/Conversion/Views/ConversionIssueTable.h"
#include "app/src/UI/Conversion/Views/ConversionPageController.h"
#include "app/src/UI/Conversion/Views/DestinationTabBar.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace quor {

// What the destination side asks of the system; each empty one is the application's own.
struct ConversionDestinationServices {
    // The folder chooser and the alerts; the Qt ones over the screen's window when null.
    std::shared_ptr<FolderChooser> folderChooser;
    std::shared_ptr<AlertPresenter> alerts;
    UserDefaults* defaults = nullptr;
};

class ConversionDestinationController : public QObject,
                                        public SettingsViewControllerDelegate,
                                        public PathSettingsViewControllerDelegate {
    Q_OBJECT
public:
    using Services = ConversionDestinationServices;

    // `tabHeader`, `tabContainer` and `resultScrollView` are the screen's; the controller puts the
    // tab bar, the pages and the issue list into them.
    ConversionDestinationController(ConversionScreenModel& model, QWidget* tabHeader, QWidget* tabContainer,
                                    QScrollArea* resultScrollView, Services services = {});
    ~ConversionDestinationController() override;

    DestinationTabBar* tabBar() const { return _tabBar; }
    ConversionPageController* conversionPageController() const { return _pages; }
    ConversionIssueTable* catalogCreatorResultTableView() const { return _issues; }
    DestinationFolderChoice& folderChoice() { return *_folderChoice; }
    SettingsViewController* currentSettingsViewController() const { return _currentSettingsViewController; }

    // What a settled destination other than the source's says on the screen: the word for what is
    // written ("Folder" or "Catalog"), whether there is a catalog to open afterwards, the kind whose
    // badge shows a finished run and the sentence under it.
    std::string catalogOrFolderString;
    bool openCatalogButtonHidden = false;
    std::optional<CatalogType> convertedIconProduct;
    std::string convertedTextBottomLine;
    // Told after those changed (the screen shows them).
    std::function<void()> destinationTextsDidChange;
    // Told when another pane is shown: its scroll area, or the pane when it has none.
    std::function<void(QWidget*)> currentSettingsViewDidChange;
    // Stops a running conversion (the unknown-error alert does before it shows).
    std::function<void()> cancelConversion;

    // The screen's reaction to a published destination kind.
    void destinationTypeDidChange(CatalogType destination);
    // Makes the estimate follow the copy, embed and video choices of `destination`'s option set.
    void observeEstimateOptions(CatalogType destination);
    // Spreads the tabs over the bar and places the cursor under the selected one (the screen's width
    // changed).
    void refreshHorizontal();
    // Shows the selected tab's page at once (the screen switched to conversion).
    void showSelectedDestinationTab();
    // The screen shows the catalog `catalog` (its location's identity): the option sets are that
    // catalog's from now on, as the user left them, or the panes' defaults for a catalog shown for the
    // first time; every pane made so far shows them, and the estimate follows the destination's.
    void showOptionsOfCatalog(const std::string& catalog);
    void showUnknownErrorAlert(const std::string& description);

    // SettingsViewControllerDelegate
    void conversionOptionsDidLoad(CatalogType destination, CatalogType source) override;
    void settingsPageDidChange(SettingsViewController* from, SettingsViewController* to) override;
    void reloadSettingsPages() override;
    // PathSettingsViewControllerDelegate
    void browseDestinationPath(QObject* sender) override;
    std::optional<std::filesystem::path> chosenDestinationPath() const override;

private:
    // One tab per destination kind of the edition, by ascending raw value; nothing while the edition
    // has none yet.
    void buildTabsOnce();
    // The kinds of the tabs a source of that kind is offered, in the bar's order.
    std::vector<CatalogType> offeredTabKinds(CatalogType source);

    ConversionScreenModel& _model;
    QPointer<QWidget> _tabContainer;
    QPointer<QScrollArea> _resultScrollView;
    Services _services;
    DestinationTabBar* _tabBar;
    ConversionPageController* _pages;
    ConversionIssueTable* _issues;
    std::unique_ptr<DestinationFolderChoice> _folderChoice;
    SettingsViewController* _currentSettingsViewController = nullptr;
    DisposeBag _disposeBag;
};

} // namespace quor
