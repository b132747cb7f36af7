/*
 * Builds the pane's two pop-ups and radio pair and ties them to one option set held by the shared
 * ConversionModel. Loading and a change of catalog each pick a set and pass it to
 * bindConversionOptions(), which stores it and subscribes the controls to its relays. User choices
 * only write relays, and the observers then update the dependent controls, so the enabled states
 * and warning follow the options. The controls must exist before binding, because the observers
 * dereference them without a check.
 */
#include "app/src/UI/Conversion/Views/NewApplePhotosSettingsViewController.h"

#include "app/src/UI/Conversion/ConversionModel.h"
#include "app/src/UI/Conversion/SettingsChoices.h"
#include "core/Localization/Localized.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QVBoxLayout>

namespace quor {

namespace {
QString text(std::string_view key, std::string_view fallback) {
    return QString::fromStdString(localized(key, {}, fallback));
}
} // namespace

NewApplePhotosSettingsViewController::NewApplePhotosSettingsViewController(QWidget* parent)
    : SettingsViewController(parent) {
    setObjectName(QStringLiteral("NewApplePhotosSettings"));
    // Has to be requested before loading, since loadViewIfNeeded() reads the flag once when it
    // builds the container.
    useScrollView();
}

void NewApplePhotosSettingsViewController::loadView() {
    QWidget* form = contentView();
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(20, 10, 20, 10);

    auto* fields = new QFormLayout;
    column->addLayout(fields);
    libraryVersionPopUpButton = makePopUp({}, form);
    libraryVersionPopUpButton->setObjectName(QStringLiteral("libraryVersionPopUp"));
    libraryVersionPopUpButton->addTaggedItem(
        text("SettingsPane.Photos.Version.Older", "macOS Big Sur library"), 0);
    libraryVersionPopUpButton->addTaggedItem(
        text("SettingsPane.Photos.Version.Newest", "macOS Monterey library"), 1);
    // The newest generation is the option set's starting value.
    libraryVersionPopUpButton->setCurrentIndex(1);
    fields->addRow(text("SettingsPane.Photos.Version", "Library version:"), libraryVersionPopUpButton);

    libraryVersionExplanationLabel = new QLabel(form);
    libraryVersionExplanationLabel->setObjectName(QStringLiteral("libraryVersionExplanationLabel"));
    libraryVersionExplanationLabel->setWordWrap(true);
    libraryVersionExplanationLabel->setTextFormat(Qt::PlainText);
    column->addWidget(libraryVersionExplanationLabel);
    bigSurWarningLabel = new QLabel(
        text("SettingsPane.Photos.BigSurWarning", "This library generation always holds its media."), form);
    bigSurWarningLabel->setObjectName(QStringLiteral("bigSurWarningLabel"));
    column->addWidget(bigSurWarningLabel);

    embedMediaInLibrary =
        new QRadioButton(text("SettingsPane.Photos.Embed", "Copy the media into the library"), form);
    embedMediaInLibrary->setObjectName(QStringLiteral("embedMediaInLibrary"));
    keepAtCurrentLocation =
        new QRadioButton(text("SettingsPane.Photos.Keep", "Keep the media where they are"), form);
    keepAtCurrentLocation->setObjectName(QStringLiteral("keepAtCurrentLocation"));
    // The group is exclusive by default, so checking one button unchecks the other. Qt also
    // refuses to uncheck the group's checked button directly; it is cleared only by checking its
    // partner.
    auto* group = new QButtonGroup(form);
    group->addButton(embedMediaInLibrary);
    group->addButton(keepAtCurrentLocation);
    column->addWidget(embedMediaInLibrary);
    column->addWidget(keepAtCurrentLocation);

    auto* layouts = new QFormLayout;
    column->addLayout(layouts);
    // The tags 0, 1 and 2 are compared with the integer values of FolderLayoutType when the layout
    // relay reports. A layout whose value has no item here leaves the selection as it was.
    exportedFolderStructureTypePopUpButton = makePopUp({}, form);
    exportedFolderStructureTypePopUpButton->setObjectName(QStringLiteral("folderLayoutPopUp"));
    exportedFolderStructureTypePopUpButton->addTaggedItem(
        text("SettingsPane.FolderLayout.Flat", "All in one folder"), 0);
    exportedFolderStructureTypePopUpButton->addTaggedItem(
        text("SettingsPane.FolderLayout.YearMonth", "Year / Month"), 1);
    exportedFolderStructureTypePopUpButton->addTaggedItem(
        text("SettingsPane.FolderLayout.YearMonthDay", "Year / Month / Day"), 2);
    layouts->addRow(text("SettingsPane.FolderLayout", "Folder layout:"),
                    exportedFolderStructureTypePopUpButton);
    column->addStretch(1);

    // choiceMade comes only from the user, so the selections the observers make below do not run
    // these handlers and write back into the relays.
    connect(libraryVersionPopUpButton, &PopUpButton::choiceMade, this,
            &NewApplePhotosSettingsViewController::applyLibraryVersionChoice);
    connect(exportedFolderStructureTypePopUpButton, &PopUpButton::choiceMade, this,
            &NewApplePhotosSettingsViewController::applyFolderLayoutChoice);
}

// The destination kind is set before binding because storedOptions() and the delegate notification
// both depend on it.
void NewApplePhotosSettingsViewController::viewDidLoad() {
    destCatalogType = CatalogType::NewApplePhotos;
    conversionOptions = paneStartingOptions(CatalogType::NewApplePhotos);
    bindConversionOptions();
}

// Before loading there are no controls to bind, so the call does nothing. Afterwards the old
// bindings must end first: otherwise the previous set would still write into the controls, and a
// radio click would change both sets.
void NewApplePhotosSettingsViewController::catalogDidChange() {
    if (!isViewLoaded())
        return;
    optionBindings.disposeAll();
    // The set the catalog now shown was left with, or one of the pane's defaults.
    auto kept = storedOptions();
    conversionOptions = kept ? std::move(kept) : paneStartingOptions(CatalogType::NewApplePhotos);
    bindConversionOptions();
}

// Looks the set up in the model on each call, so the pop-up handlers write to the set of the
// catalog shown at that moment. Null when the destination kind is unset or the model has no set.
std::shared_ptr<ConversionOptions> NewApplePhotosSettingsViewController::storedOptions() const {
    if (!destCatalogType)
        return nullptr;
    return ConversionModel::shared().conversionOptions(*destCatalogType);
}

// Stores the set, then binds to the one the model hands back. Each observer also runs at once with
// the current value, which is how the controls get their first state. The caller ends earlier
// bindings; this method only adds to optionBindings.
void NewApplePhotosSettingsViewController::bindConversionOptions() {
    ConversionModel::shared().setConversionOptions(CatalogType::NewApplePhotos, conversionOptions);
    if (auto options = ConversionModel::shared().conversionOptions(CatalogType::NewApplePhotos)) {
        auto keep = [this](Disposable disposable) { optionBindings.insert(std::move(disposable)); };
        // The callbacks hold the set weakly, so they do not themselves keep it alive once another
        // set has replaced it.
        std::weak_ptr<ConversionOptions> weak = options;
        // Where the media go is one choice, the radio pair: into the library, or kept where they
        // are (the masters the source keeps inside its own library are then copied beside the new
        // one, in the folder layout). The other button is on whenever embedding is off.
        keep(bindTwoWay(embedMediaInLibrary, options->embedMediaInLibrary));
        // This observer is also what makes "off" visible: unchecking the embed button has no
        // effect while it is the group's checked one, but checking the other button clears it.
        // With embedding on, the folder layout pop-up is disabled, as no media are then copied
        // beside the library.
        keep(observe<ControlState>(this, options->embedMediaInLibrary, [this](const ControlState& state) {
            const QSignalBlocker blocker(keepAtCurrentLocation);
            keepAtCurrentLocation->setChecked(!isOn(state));
            exportedFolderStructureTypePopUpButton->setEnabled(!isOn(state));
        }));
        // The embed button sends no clicked signal when the group unchecks it, so its own binding
        // would miss this choice and the relay would stay on.
        const QMetaObject::Connection keeping =
            connect(keepAtCurrentLocation, &QRadioButton::clicked, this, [weak](bool) {
                if (auto set = weak.lock())
                    set->embedMediaInLibrary.accept(ControlState::off);
            });
        // Wrapping the Qt connection lets disposeAll() end it together with the relay
        // subscriptions.
        keep(Disposable([keeping] { QObject::disconnect(keeping); }));
        keep(observe<FolderLayoutType>(
            this, options->targetFolderStructure, [this](const FolderLayoutType& layout) {
                exportedFolderStructureTypePopUpButton->selectItemWithTag(static_cast<int>(layout));
            }));
        // Choosing the older generation forces embedding on through the relay, so the embed
        // observer updates the radio pair and layout pop-up, and then locks both buttons.
        // Returning to the newer one only unlocks them: embedding stays on, even if it was off
        // before.
        keep(observe<std::string>(
            this, options->targetLibraryVersion, [this, weak](const std::string& version) {
                const bool older = version == settings_choices::olderPhotosLibraryLabel;
                libraryVersionPopUpButton->selectItemWithTag(older ? 0 : 1);
                if (older) {
                    if (auto set = weak.lock())
                        set->embedMediaInLibrary.accept(ControlState::on);
                }
                embedMediaInLibrary->setEnabled(!older);
                keepAtCurrentLocation->setEnabled(!older);
                bigSurWarningLabel->setHidden(!older);
                libraryVersionExplanationLabel->setText(QString::fromStdString(
                    older ? localized("ApplePhotos.LibraryDestination.BigSur",
                                      "The explanation string when targeting BigSur")
                          : localized("ApplePhotos.LibraryDestination.Monterey",
                                      "The explanation string when targeting Monterey")));
            }));
    }
    tellDelegateOptionsDidLoad();
}

// Writes only the version relay; the observer in bindConversionOptions() does the rest. Without a
// stored set the choice is dropped.
void NewApplePhotosSettingsViewController::applyLibraryVersionChoice() {
    if (auto options = storedOptions())
        options->targetLibraryVersion.accept(
            settings_choices::photosLibraryVersionLabel(libraryVersionPopUpButton->selectedTag()));
}

void NewApplePhotosSettingsViewController::applyFolderLayoutChoice() {
    if (auto options = storedOptions())
        options->targetFolderStructure.accept(
            settings_choices::folderLayout(exportedFolderStructureTypePopUpButton->selectedTag()));
}

} // namespace quor
