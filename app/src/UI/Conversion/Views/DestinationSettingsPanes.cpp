/*
 * Builds the settings panes that choose how a catalog is converted for one kind of destination. A
 * shared pane class creates its form from a Layout description, and the Lightroom, Capture One,
 * Luminar and folder tree panes mostly differ in the Layout they pass. The options live in a set
 * held by ConversionModel: binding puts a set there and makes the controls follow its relays, and
 * a choice in a pop-up is written back to the stored set, whose relay then updates the controls.
 * The form must be loaded before a set is bound, and old bindings must be disposed of before
 * another set is bound.
 */
#include "app/src/UI/Conversion/Views/DestinationSettingsPanes.h"

#include "app/src/UI/Conversion/ConversionModel.h"
#include "app/src/UI/Conversion/SettingsChoices.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "core/Localization/Localized.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace quor {

namespace {

// Every control of a pane is seen whatever the source (the tag bit of the Lightroom sources).
constexpr int shownTag = 2;

// Heights of the collapsible groups.
constexpr int suffixGroupHeight = 78;
// The difference to the full height, 78 - 54 = 24, is the room of the version name check box,
// which is made only when the layout asks for it.
constexpr int suffixGroupHeightWithoutVersionName = 54;
constexpr int qualityGroupHeight = 30;
constexpr int referencedFolderGroupHeight = 30;

// The code carries the English wording beside each key, so a new control needs both at its call.
QString text(std::string_view key, std::string_view fallback) {
    return QString::fromStdString(localized(key, {}, fallback));
}

// Hands back the same pointer in its own type, so a control can be created, tagged, named and
// stored in a member in one expression. Plain labels pass an empty name, since no code here looks
// them up.
template <class W>
W* tagged(W* widget, const char* objectName) {
    setViewTag(widget, shownTag);
    widget->setObjectName(QString::fromLatin1(objectName));
    return widget;
}

QCheckBox* checkBox(QWidget* parent, const char* objectName, std::string_view key, std::string_view title) {
    return tagged(new QCheckBox(text(key, title), parent), objectName);
}

// A path shown on one line: the middle of a long one gives way to the width the row leaves; the whole
// path is the tooltip.
class ElidedPathLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // The whole path is kept apart from the label's text, which holds only the shortened form;
    // without it a row that grows could not show more of the path again. A path set before the row
    // has its final width is simply shortened again at the next resize.
    void setFullText(const QString& text) {
        _full = text;
        setToolTip(text);
        elide();
    }

protected:
    // The base class handles the resize first, then the text is cut afresh from the whole path for
    // the new width.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }

private:
    // The width is held at 0 or more, because margins wider than a very narrow label would give a
    // negative one.
    void elide() {
        setText(fontMetrics().elidedText(_full, Qt::ElideMiddle, std::max(0, contentsRect().width())));
    }
    QString _full;
};

// A push button with room around its text: the style sizes a button to its text's advance with a few
// pixels to spare, which a glyph reaching past its advance (a final "s" in some fonts) or a short window
// leaves none of, and the text then touches or loses its edge. Sized in the button's own font, so it
// follows a font set later.
class RoomyButton final : public QPushButton {
public:
    using QPushButton::QPushButton;
    QSize sizeHint() const override { return roomier(QPushButton::sizeHint()); }
    // The minimum needs the room as well as the preferred size, since a layout short of space
    // shrinks a button towards its minimum.
    QSize minimumSizeHint() const override { return roomier(QPushButton::minimumSizeHint()); }

private:
    // Adds the width of two average characters and leaves the height alone: in a font whose
    // average is 7 pixels, a button of 80 pixels becomes 94.
    QSize roomier(QSize size) const {
        size.rwidth() += 2 * fontMetrics().averageCharWidth();
        return size;
    }
};

} // namespace

// Only stores the description and asks for a scroll view; the controls are made later, in
// loadView. A control the layout leaves out is never created, which is why later code tests the
// pointers of optional controls before using them.
DestinationSettingsPane::DestinationSettingsPane(Layout layout, QWidget* parent)
    : SettingsViewController(parent), _layout(std::move(layout)) {
    useScrollView();
}

// Creates the controls from top to bottom, then connects the pop-ups and lists the groups that can
// be hidden. A row added here does not change the pane's height by itself: each pane states its
// fullHeight as a number, which has to be adjusted along with the rows.
void DestinationSettingsPane::loadView() {
    QWidget* form = contentView();
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(20, 10, 20, 10);
    column->setSpacing(6);

    auto* fields = new QFormLayout;
    fields->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addLayout(fields);
    // The label gets the same tag as its field, so that the two are treated alike wherever views
    // are chosen by tag. Being the field's buddy, it also passes keyboard focus on to it.
    auto addRow = [&](std::string_view key, std::string_view title, QWidget* field) {
        auto* label = tagged(new QLabel(text(key, title), form), "");
        label->setBuddy(field);
        fields->addRow(label, field);
    };

    // The folder menu's identifier is given to this pop-up, while the others get an empty one.
    // validateMenuItem uses the same identifier to decide which layouts the current source allows.
    exportedFolderStructureTypePopUpButton = tagged(makePopUp(_layout.folderMenu, form), "folderLayoutPopUp");
    const std::pair<std::string_view, std::string_view> layouts[] = {
        {"SettingsPane.FolderLayout.Flat", "All in one folder"},
        {"SettingsPane.FolderLayout.YearMonth", "Year / Month"},
        {"SettingsPane.FolderLayout.YearMonthDay", "Year / Month / Day"},
        {"SettingsPane.FolderLayout.ProjectYearMonth", "Project / Year / Month"},
        {"SettingsPane.FolderLayout.ProjectYearMonthDay", "Project / Year / Month / Day"},
        {"SettingsPane.FolderLayout.Project", "Project"},
        {"SettingsPane.FolderLayout.YearYearMonthDay", "Year / Year-Month-Day"},
    };
    // The index in the table is the item's tag, and the binding selects by the integer value of
    // FolderLayoutType, so the table must keep that type's order. A layout of value 3, for
    // example, selects "Project / Year / Month".
    for (int tag = 0; tag < 7; ++tag)
        exportedFolderStructureTypePopUpButton->addTaggedItem(text(layouts[tag].first, layouts[tag].second),
                                                              tag);
    addRow("SettingsPane.FolderLayout", "Folder layout:", exportedFolderStructureTypePopUpButton);

    // The tags 0 and 1 equal the positions of the two items. The binding selects by tag and
    // applyLibraryStructureExportChoice reads the position, so an item inserted between them would
    // need both sides changed.
    if (_layout.libraryStructure) {
        libraryStructureExportTypePopUpButton = tagged(makePopUp({}, form), "libraryStructurePopUp");
        libraryStructureExportTypePopUpButton->addTaggedItem(
            text("SettingsPane.LibraryStructure.SameAsOriginal", "Same as the original"), 0);
        libraryStructureExportTypePopUpButton->addTaggedItem(
            text("SettingsPane.LibraryStructure.Separate", "Albums and projects apart"), 1);
        addRow("SettingsPane.LibraryStructure", "Library structure:", libraryStructureExportTypePopUpButton);
    }
    // The texts come from the layout and are only shown; what is stored is the answer of
    // libraryVersionAt for the position. In the Capture One pane "v16" is position 0, "v21"
    // position 1 and "v20" position 2, so the list and that method must keep the same order.
    if (!_layout.libraryVersions.empty()) {
        libraryVersionPopUpButton = tagged(makePopUp({}, form), "libraryVersionPopUp");
        int position = 0;
        for (std::string_view version : _layout.libraryVersions)
            libraryVersionPopUpButton->addTaggedItem(QString::fromUtf8(version.data(), int(version.size())),
                                                     position++);
        addRow("SettingsPane.LibraryVersion", "Catalog version:", libraryVersionPopUpButton);
        if (!_layout.libraryVersionNoteKey.empty()) {
            libraryVersionNoteLabel =
                tagged(new QLabel(text(_layout.libraryVersionNoteKey, _layout.libraryVersionNote), form),
                       "libraryVersionNote");
            libraryVersionNoteLabel->setWordWrap(true);
            QFont small = libraryVersionNoteLabel->font();
            small.setPointSizeF(small.pointSizeF() * 0.9);
            libraryVersionNoteLabel->setFont(small);
            fields->addRow(QString(), libraryVersionNoteLabel);
        }
    }
    // A filter that is not empty is what switches this row on, also for a pane that chooses a
    // folder, where the filter is not used in the dialog. The Capture One pane has its row through
    // "*.cocatalog" in this way.
    if (!_layout.templateCatalogFilter.empty()) {
        // An empty catalog made by the user's own application, which the writer checks and writes into.
        auto* row = tagged(new QWidget(form), "templateCatalogRow");
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        templateCatalogField = tagged(new ElidedPathLabel(row), "templateCatalogField");
        // A path may hold characters that look like markup, and they are to be shown as they are.
        templateCatalogField->setTextFormat(Qt::PlainText);
        templateCatalogField->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The label's own width is ignored, so a long path neither widens the pane nor pushes the
        // buttons out. The label takes what the row leaves, and the text is then shortened to
        // that; with a normal policy the text would set the width it is cut to.
        templateCatalogField->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        chooseTemplateCatalogButton =
            tagged(new RoomyButton(text("SettingsPane.TemplateCatalog.Choose", "Choose…"), row),
                   "chooseTemplateCatalogButton");
        useOwnTemplateCatalogButton =
            tagged(new RoomyButton(text("SettingsPane.TemplateCatalog.UseOurs", "Use Brontavel's"), row),
                   "useOwnTemplateCatalogButton");
        line->addWidget(templateCatalogField, 1);
        line->addWidget(chooseTemplateCatalogButton);
        line->addWidget(useOwnTemplateCatalogButton);
        addRow("SettingsPane.TemplateCatalog", "Start from:", row);
        // The filter and the folder flag are copied into the function below, which therefore does
        // not read the layout again when it runs.
        const QString filter = QString::fromUtf8(_layout.templateCatalogFilter.data(),
                                                 static_cast<int>(_layout.templateCatalogFilter.size()));
        const bool folder = _layout.templateCatalogIsFolder;
        // The chooser is a function kept in a member, and the button calls whatever the member
        // holds at the click. Another function can be put there to supply a path without a dialog,
        // and an empty one makes the button do nothing.
        chooseTemplateCatalog = [this, filter, folder]() -> std::optional<std::filesystem::path> {
            QFileDialog dialog(window(), text("SettingsPane.TemplateCatalog.Title",
                                              "Choose an empty catalog made by the application"));
            dialog.setObjectName(QStringLiteral("templateCatalogChooser"));
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            if (folder) {
                // The catalog is a package: a folder, chosen as one.
                dialog.setFileMode(QFileDialog::Directory);
                dialog.setOption(QFileDialog::ShowDirsOnly);
            } else {
                dialog.setFileMode(QFileDialog::ExistingFile);
                dialog.setNameFilter(filter);
            }
            // No value means that the user cancelled, and the caller then leaves the stored choice
            // alone. It is not the same as a relay holding no value, which stands for our own
            // empty catalog.
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return std::nullopt;
            return std::filesystem::path(dialog.selectedFiles().front().toStdString());
        };
        // The set is looked up at the click, because catalogDidChange may have replaced the one
        // bound earlier. The relay points into that set, so the local shared pointer must stay
        // until the end: the dialog runs an event loop, in which the model could let go of the set
        // while the relay is still needed.
        connect(chooseTemplateCatalogButton, &QPushButton::clicked, this, [this] {
            const auto options = storedOptions();
            auto* relay = options ? templateCatalogRelay(*options) : nullptr;
            if (!relay || !chooseTemplateCatalog)
                return;
            if (auto chosen = chooseTemplateCatalog())
                relay->accept(std::move(chosen));
        });
        // Accepting no value returns to our own catalog. The observer then calls
        // showTemplateCatalog, which changes the text and disables this button.
        connect(useOwnTemplateCatalogButton, &QPushButton::clicked, this, [this] {
            const auto options = storedOptions();
            if (auto* relay = options ? templateCatalogRelay(*options) : nullptr)
                relay->accept(std::nullopt);
        });
        // Gives the row a valid text and button state until a set is bound, whose own value then
        // replaces it.
        showTemplateCatalog(std::nullopt);
    }
    if (_layout.exifBurn) {
        exifGPSBurnOptionPopUpButton = tagged(makePopUp({}, form), "exifBurnPopUp");
        const std::pair<std::string_view, std::string_view> options[] = {
            {"SettingsPane.ExifBurn.Never", "Never"},
            {"SettingsPane.ExifBurn.Previews", "Only in previews"},
            {"SettingsPane.ExifBurn.Masters", "Only in copied masters"},
            {"SettingsPane.ExifBurn.Both", "In copied masters and previews"},
        };
        // The tags follow the integer values of ExifBurnOption, by which the binding selects, so
        // the order of the table matters.
        for (int tag = 0; tag < 4; ++tag)
            exifGPSBurnOptionPopUpButton->addTaggedItem(text(options[tag].first, options[tag].second), tag);
        addRow("SettingsPane.ExifBurn", "Write GPS into files:", exifGPSBurnOptionPopUpButton);
    }

    // The Luminar pane does not ask for this box, so its pointer has to be tested before binding.
    if (_layout.exportXMP) {
        column->addWidget(exportSideCarXMPCheckBox =
                              checkBox(form, "exportSideCarXMPCheckBox", "SettingsPane.ExportXMP",
                                       "Write XMP sidecar files"));
        // What a sidecar holds, so that nobody expects the edits in it.
        auto* sidecars = tagged(new QLabel(text("SettingsPane.ExportXMP.Explanation",
                                                "Sidecars hold each photo's metadata (keywords, rating, "
                                                "title, caption, place), not its develop settings."),
                                           form),
                                "exportSideCarXMPExplanation");
        sidecars->setWordWrap(true);
        sidecars->setContentsMargins(24, 0, 0, 4);
        QFont small = sidecars->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        sidecars->setFont(small);
        column->addWidget(sidecars);
    }
    column->addWidget(ignoreVideosCheckBox = checkBox(form, "ignoreVideosCheckBox",
                                                      "SettingsPane.IgnoreVideos", "Leave videos out"));
    column->addWidget(separateImageAndVideoHierarchiesCheckBox = checkBox(
                          form, "separateImageAndVideoHierarchiesCheckBox", "SettingsPane.SeparateVideos",
                          "Keep images and videos in separate folders"));
    column->addWidget(copyReferencedMasterFilesCheckBox =
                          checkBox(form, "copyReferencedMasterFilesCheckBox", "SettingsPane.CopyReferenced",
                                   "Copy referenced masters"));
    // One meaning in every pane, said the same way in each; a folder tree, which holds copies only, says
    // it as what goes into the tree.
    copyReferencedMasterFilesCheckBox->setToolTip(
        _layout.copiesOnly
            ? text("SettingsPane.IncludeReferenced.Meaning",
                   "A folder tree holds copies of the files. On: the files the catalog references outside "
                   "its own library are copied into it too. Off: they are left out of it. A file that is "
                   "not on this computer cannot be copied: it is listed as not copied.")
            : text("SettingsPane.CopyReferenced.Meaning",
                   "On: the files the catalog references outside its own library are copied with the new "
                   "catalog. Off: a catalog refers to them where they are, and a folder tree leaves them "
                   "out. A file that is not on this computer cannot be copied: a catalog keeps it as a "
                   "reference to where it was, a folder tree lists it as not copied."));
    // The box sits in a widget of its own with a fixed height, so that it can be hidden as a group
    // and its height taken off the pane's. The group exists only where the layout asks for it.
    if (_layout.referencedFolders) {
        handlingReferencedFolderStackView = tagged(new QWidget(form), "handlingReferencedFolderStackView");
        auto* row = new QHBoxLayout(handlingReferencedFolderStackView);
        row->setContentsMargins(20, 0, 0, 0);
        row->addWidget(createLuminarFoldersForReferencedFolders = checkBox(
                           handlingReferencedFolderStackView, "createLuminarFoldersForReferencedFolders",
                           "SettingsPane.ReferencedFolders", "Create folders for the referenced folders"));
        handlingReferencedFolderStackView->setFixedHeight(referencedFolderGroupHeight);
        column->addWidget(handlingReferencedFolderStackView);
    }
    if (_layout.iptcStatus)
        column->addWidget(useIPTCStatusForVersionNameXMPCheckBox =
                              checkBox(form, "useIPTCStatusForVersionNameXMPCheckBox",
                                       "SettingsPane.IPTCStatus", "Name versions after their IPTC status"));

    // A second form is needed because the check boxes stand in the column between the two; its
    // labels align among themselves.
    auto* previews = new QFormLayout;
    previews->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addLayout(previews);
    availablePreviewsImportTypePopUpButton = tagged(makePopUp({}, form), "previewImportPopUp");
    const std::pair<std::string_view, std::string_view> types[] = {
        {"SettingsPane.Previews.Never", "Never"},
        {"SettingsPane.Previews.ApproximateOrLossy", "When the conversion is approximate or lossy"},
        {"SettingsPane.Previews.Lossy", "When the conversion is lossy"},
        {"SettingsPane.Previews.Always", "Always"},
    };
    // Again the tag is the integer value of the bound type, here PreviewImportType: tag 0 is
    // "Never", the one choice that hides the two preview groups below.
    for (int tag = 0; tag < 4; ++tag)
        availablePreviewsImportTypePopUpButton->addTaggedItem(text(types[tag].first, types[tag].second), tag);
    {
        auto* label = tagged(new QLabel(text("SettingsPane.Previews", "Import previews:"), form), "");
        label->setBuddy(availablePreviewsImportTypePopUpButton);
        previews->addRow(label, availablePreviewsImportTypePopUpButton);
    }

    // Label and pop-up share one widget, so that hiding it removes the whole row and
    // originalFrameSize can subtract a single height.
    previewQualityStackView = tagged(new QWidget(form), "previewQualityStackView");
    {
        auto* row = new QHBoxLayout(previewQualityStackView);
        row->setContentsMargins(0, 0, 0, 0);
        auto* label = tagged(
            new QLabel(text("SettingsPane.PreviewQuality", "Preview sizes:"), previewQualityStackView), "");
        availablePreviewsImportQualityPopUpButton =
            tagged(makePopUp({}, previewQualityStackView), "previewQualityPopUp");
        const std::pair<std::string_view, std::string_view> qualities[] = {
            {"SettingsPane.PreviewQuality.FullSize", "Full size only"},
            {"SettingsPane.PreviewQuality.Large", "Large size"},
            {"SettingsPane.PreviewQuality.Any", "Any size"},
        };
        // The tags 0 to 2 are the integer values of PreviewImportQuality, by which the binding
        // selects.
        for (int tag = 0; tag < 3; ++tag)
            availablePreviewsImportQualityPopUpButton->addTaggedItem(
                text(qualities[tag].first, qualities[tag].second), tag);
        label->setBuddy(availablePreviewsImportQualityPopUpButton);
        row->addWidget(label);
        row->addWidget(availablePreviewsImportQualityPopUpButton, 1);
    }
    previewQualityStackView->setFixedHeight(qualityGroupHeight);
    column->addWidget(previewQualityStackView);

    previewSuffixStackView = tagged(new QWidget(form), "previewSuffixStackView");
    {
        auto* rows = new QVBoxLayout(previewSuffixStackView);
        rows->setContentsMargins(0, 0, 0, 0);
        auto* row = new QHBoxLayout;
        auto* label = tagged(
            new QLabel(text("SettingsPane.PreviewSuffix", "Preview name suffix:"), previewSuffixStackView),
            "");
        previewFileSuffixField = tagged(new QLineEdit(previewSuffixStackView), "previewFileSuffixField");
        label->setBuddy(previewFileSuffixField);
        row->addWidget(label);
        row->addWidget(previewFileSuffixField, 1);
        rows->addLayout(row);
        previewNamingExampleField = tagged(new QLabel(previewSuffixStackView), "previewNamingExampleField");
        // The example repeats what the user typed: never read as markup.
        previewNamingExampleField->setTextFormat(Qt::PlainText);
        rows->addWidget(previewNamingExampleField);
        if (_layout.modifyVersionName) {
            previewNamingModifyVersionName =
                checkBox(previewSuffixStackView, "previewNamingModifyVersionName",
                         "SettingsPane.SuffixVersionName", "Add the suffix to version names too");
            rows->addWidget(previewNamingModifyVersionName);
        }
    }
    // The height depends on whether the check box was made, not on whether it is shown. With an
    // empty suffix the box is hidden, yet the group keeps its 78 pixels and the pane its size.
    previewSuffixStackView->setFixedHeight(_layout.modifyVersionName ? suffixGroupHeight
                                                                     : suffixGroupHeightWithoutVersionName);
    column->addWidget(previewSuffixStackView);
    column->addStretch(1);

    // These connections carry the user's choice to the set; the way back, from the set to the
    // pop-up, is made in bindConversionOptions. Check boxes and the suffix field need no
    // connection here, since they are bound in both directions there.
    connect(exportedFolderStructureTypePopUpButton, &PopUpButton::choiceMade, this,
            &DestinationSettingsPane::applyFolderLayoutChoice);
    if (libraryStructureExportTypePopUpButton)
        connect(libraryStructureExportTypePopUpButton, &PopUpButton::choiceMade, this,
                &DestinationSettingsPane::applyLibraryStructureExportChoice);
    if (libraryVersionPopUpButton)
        connect(libraryVersionPopUpButton, &PopUpButton::choiceMade, this,
                &DestinationSettingsPane::applyLibraryVersionChoice);
    if (exifGPSBurnOptionPopUpButton)
        connect(exifGPSBurnOptionPopUpButton, &PopUpButton::choiceMade, this,
                &DestinationSettingsPane::applyExifBurningOption);
    connect(availablePreviewsImportTypePopUpButton, &PopUpButton::choiceMade, this,
            &DestinationSettingsPane::applyPreviewImportChoice);
    connect(availablePreviewsImportQualityPopUpButton, &PopUpButton::choiceMade, this,
            &DestinationSettingsPane::applyPreviewQualityChoice);

    // The sizes of the pane are computed from this list, so a group that can be hidden belongs in
    // it; left out, it would leave its empty space in the pane's height.
    _collapsibleGroups = {previewSuffixStackView, previewQualityStackView};
    if (handlingReferencedFolderStackView)
        _collapsibleGroups.push_back(handlingReferencedFolderStackView);
}

// The kind is set first, because making and looking up a set depend on it. The new set is then put
// into the model by the binding. afterLoading comes last: the binding sets the enabled state of
// the preview quality pop-up, and would overwrite what a pane decides about it if it ran later.
void DestinationSettingsPane::viewDidLoad() {
    destCatalogType = paneKind();
    showSupportedSourceControls();
    conversionOptions = makeOptions(*destCatalogType);
    bindConversionOptions();
    afterLoading();
}

// Rebinds the pane to the set of the catalog now shown. Before the view is loaded there are no
// controls to bind, and viewDidLoad will do the work.
void DestinationSettingsPane::catalogDidChange() {
    if (!isViewLoaded())
        return;
    // The old bindings must go first. Otherwise the controls would be tied to two sets at once,
    // and values of the new one could be written into the old one through the two-way bindings.
    optionBindings.disposeAll();
    // The set the catalog now shown was left with, or one of the pane's defaults.
    const auto kept = storedOptions();
    // A set of a class this pane cannot show is replaced by a fresh one. The binding then stores
    // the result in the model, so a replacement takes the place of the set it was made for.
    conversionOptions = kept && acceptsOptions(kept) ? kept : makeOptions(*destCatalogType);
    bindConversionOptions();
}

// Called by the observer of the copy option, so the title follows the value whether the user or a
// newly bound set changed it.
void DestinationSettingsPane::showCopyBoxTitle(ControlState state) {
    // The default beside the box is the one the pane's set starts with; a box the user changed for this
    // catalog says what it is for it, never that it is on by default while it is off.
    const bool onByDefault = isOn(paneStartingOptions(*destCatalogType)->copyReferencedMasterFiles.value());
    const bool on = isOn(state);
    const std::pair<std::string_view, std::string_view> titles[2][4] = {
        {{"SettingsPane.CopyReferenced.OnByDefault", "Copy referenced masters (on by default)"},
         {"SettingsPane.CopyReferenced.OffByDefault", "Copy referenced masters (off by default)"},
         {"SettingsPane.CopyReferenced.OnForThisCatalog", "Copy referenced masters (on for this catalog)"},
         {"SettingsPane.CopyReferenced.OffForThisCatalog", "Copy referenced masters (off for this catalog)"}},
        {{"SettingsPane.IncludeReferenced.OnByDefault", "Include referenced masters (on by default)"},
         {"SettingsPane.IncludeReferenced.OffByDefault", "Include referenced masters (off by default)"},
         {"SettingsPane.IncludeReferenced.OnForThisCatalog",
          "Include referenced masters (on for this catalog)"},
         {"SettingsPane.IncludeReferenced.OffForThisCatalog",
          "Include referenced masters (off for this catalog)"}},
    };
    // The first index picks the wording for catalogs or for the folder tree, the second the state.
    // With a default of on, a box switched off differs from the default and gives index 3, "off
    // for this catalog"; switched on again it gives index 0, "on by default".
    const auto& title = titles[_layout.copiesOnly ? 1 : 0][on == onByDefault ? (on ? 0 : 1) : (on ? 2 : 3)];
    copyReferencedMasterFilesCheckBox->setText(text(title.first, title.second));
}

std::shared_ptr<ConversionOptions> DestinationSettingsPane::makeOptions(CatalogType kind) const {
    return paneStartingOptions(kind);
}

// Asks the model each time instead of using the member, so a choice is written to the set the
// model holds now. Before viewDidLoad has set the kind the result is null, and the methods that
// apply choices then do nothing.
std::shared_ptr<ConversionOptions> DestinationSettingsPane::storedOptions() const {
    if (!destCatalogType)
        return nullptr;
    return ConversionModel::shared().conversionOptions(*destCatalogType);
}

// Puts the pane's set into the model, reads back what the model holds and ties the controls to it.
// A null set, or one of a class the pane does not accept, binds nothing. The caller must have
// disposed of earlier bindings, as catalogDidChange does; on the first load there are none.
void DestinationSettingsPane::bindConversionOptions() {
    if (destCatalogType && conversionOptions)
        ConversionModel::shared().setConversionOptions(*destCatalogType, conversionOptions);
    const std::shared_ptr<ConversionOptions> options = storedOptions();
    if (options && acceptsOptions(options)) {
        // Collects each binding in optionBindings, so that catalogDidChange can end them together.
        auto keep = [this](Disposable disposable) { optionBindings.insert(std::move(disposable)); };
        if (exportSideCarXMPCheckBox)
            keep(bindTwoWay(exportSideCarXMPCheckBox, options->exportSideCarXMP));
        keep(bindTwoWay(ignoreVideosCheckBox, options->ignoreVideos));
        keep(bindTwoWay(separateImageAndVideoHierarchiesCheckBox,
                        options->separateImageAndVideoMasterHierarchies));
        keep(bindTwoWay(copyReferencedMasterFilesCheckBox, options->copyReferencedMasterFiles));
        // A second subscription to the relay bound just above: the two-way binding handles the
        // tick, this one the words beside it.
        keep(observe<ControlState>(this, options->copyReferencedMasterFiles,
                                   [this](const ControlState& state) { showCopyBoxTitle(state); }));
        // The option exists only in the Luminar set and the box only in a pane with referenced
        // folders, so both are tested.
        if (auto luminar = std::dynamic_pointer_cast<LuminarConversionOptions>(options);
            luminar && createLuminarFoldersForReferencedFolders)
            keep(bindTwoWay(createLuminarFoldersForReferencedFolders,
                            luminar->createLuminarFoldersForReferencedFolders));
        keep(bindTwoWay(previewFileSuffixField, options->previewFileNameSuffix));
        if (previewNamingModifyVersionName)
            keep(bindTwoWay(previewNamingModifyVersionName, options->applyPreviewSuffixToVersionName));
        if (auto captureOne = std::dynamic_pointer_cast<CaptureOneConversionOptions>(options);
            captureOne && useIPTCStatusForVersionNameXMPCheckBox)
            keep(bindTwoWay(useIPTCStatusForVersionNameXMPCheckBox, captureOne->useIPTCStatusForVersionName));

        // Null means that the set offers no template choice, and there is nothing to follow.
        if (auto* relay = templateCatalogRelay(*options))
            keep(observe<std::optional<std::filesystem::path>>(
                this, *relay,
                [this](const std::optional<std::filesystem::path>& path) { showTemplateCatalog(path); }));
        // This direction only shows the value; the user's choice comes back through
        // applyFolderLayoutChoice. The other pop-ups below work in the same way.
        keep(observe<FolderLayoutType>(
            this, options->targetFolderStructure, [this](const FolderLayoutType& layout) {
                exportedFolderStructureTypePopUpButton->selectItemWithTag(static_cast<int>(layout));
            }));
        // The pop-ups whose items are positions show the position of the set's value.
        if (libraryStructureExportTypePopUpButton)
            keep(observe<LibraryStructureExportType>(
                this, options->targetLibraryStructure, [this](const LibraryStructureExportType& structure) {
                    libraryStructureExportTypePopUpButton->selectItemWithTag(
                        structure == settings_choices::libraryStructure(1) ? 1 : 0);
                }));
        // The stored version is compared with libraryVersionAt for each position, the same mapping
        // that applyLibraryVersionChoice writes with, so the two directions agree. A version that
        // matches no position leaves the selection as it was.
        if (libraryVersionPopUpButton)
            keep(
                observe<std::string>(this, options->targetLibraryVersion, [this](const std::string& version) {
                    for (int position = 0; position < libraryVersionPopUpButton->count(); ++position)
                        if (libraryVersionAt(position) == version) {
                            libraryVersionPopUpButton->selectItemWithTag(position);
                            return;
                        }
                }));
        if (exifGPSBurnOptionPopUpButton)
            keep(observe<ExifBurnOption>(
                this, options->exifGPSBurnOption, [this](const ExifBurnOption& option) {
                    exifGPSBurnOptionPopUpButton->selectItemWithTag(static_cast<int>(option));
                }));
        keep(observe<PreviewImportType>(
            this, options->previewImportType, [this](const PreviewImportType& type) {
                availablePreviewsImportTypePopUpButton->selectItemWithTag(static_cast<int>(type));
            }));
        keep(observe<PreviewImportQuality>(
            this, options->previewImportQuality, [this](const PreviewImportQuality& quality) {
                availablePreviewsImportQualityPopUpButton->selectItemWithTag(static_cast<int>(quality));
            }));
        // A separate subscription to the same relay shows or hides what depends on importing.
        // Choosing "Never" hides the quality and suffix groups, which makes originalFrameSize
        // smaller; another choice brings them back with their values, since only the widgets
        // change here.
        keep(observe<PreviewImportType>(this, options->previewImportType,
                                        [this](const PreviewImportType& type) {
                                            const bool imports = type != PreviewImportType::Never;
                                            availablePreviewsImportQualityPopUpButton->setEnabled(imports);
                                            previewFileSuffixField->setEnabled(imports);
                                            previewSuffixStackView->setHidden(!imports);
                                            previewQualityStackView->setHidden(!imports);
                                        }));
        keep(observe<std::string>(this, options->previewFileNameSuffix,
                                  [this](const std::string& suffix) { updatePreviewNamingExample(suffix); }));
        if (auto luminar = std::dynamic_pointer_cast<LuminarConversionOptions>(options);
            luminar && handlingReferencedFolderStackView) {
            // The observer listens to a relay of this very set, so it refers to the set weakly; a
            // shared pointer could keep the set alive through its own subscription.
            std::weak_ptr<LuminarConversionOptions> weak = luminar;
            // The flag must last from one call to the next, and the function below cannot change a
            // plain copy of its own, so the flag is shared. It starts anew with each binding.
            auto shown = std::make_shared<bool>(false);
            keep(observe<ControlState>(
                this, options->copyReferencedMasterFiles, [this, weak, shown](const ControlState& state) {
                    // Referenced folders only matter while masters stay where they are; a change of
                    // the copy choice always clears the option (not the choice the set is shown with).
                    handlingReferencedFolderStackView->setHidden(state != ControlState::off);
                    // The first call comes with the value the set already has: the exchange
                    // returns false and the folder option stays as stored. From the second call on
                    // it returns true. So a set with copying off and folders on is shown
                    // unchanged, but switching copying on and off again leaves the folder box
                    // cleared.
                    if (auto set = weak.lock(); set && std::exchange(*shown, true))
                        set->createLuminarFoldersForReferencedFolders.accept(ControlState::off);
                }));
        }
    }
    // Sent last, when the observers have settled which groups are hidden, because the pane's size
    // depends on that. It is sent even if nothing could be bound.
    tellDelegateOptionsDidLoad();
}

// Without a path the row names our own catalog. A pane without this row returns at once, as
// neither the label nor the button exists there.
void DestinationSettingsPane::showTemplateCatalog(const std::optional<std::filesystem::path>& path) {
    if (!templateCatalogField)
        return;
    const QString full = path ? QString::fromStdString(path->string())
                              : text("SettingsPane.TemplateCatalog.Ours", "Brontavel's empty catalog");
    // The cast is unchecked and holds because loadView creates this field as an ElidedPathLabel; a
    // change of the class there must be made here too. Calling setText instead would lose the
    // shortening and the tooltip.
    static_cast<ElidedPathLabel*>(templateCatalogField)->setFullText(full);
    // There is something to go back from only while a path is chosen.
    useOwnTemplateCatalogButton->setEnabled(path.has_value());
}

// With an empty suffix there is nothing to add to version names, so that box is hidden.
void DestinationSettingsPane::updatePreviewNamingExample(const std::string& suffix) {
    previewNamingExampleField->setText(
        QString::fromStdString(settings_choices::previewNamingExample(suffix)));
    if (previewNamingModifyVersionName)
        previewNamingModifyVersionName->setHidden(suffix.empty());
}

// The height is the full one less that of each hidden group. In the folder tree pane with previews
// set to "Never", the suffix group (54) and the quality group (30) are hidden, so 84 is taken off
// 343 + paneExtraHeight. isHidden looks at the group's own state, so a group does not count as
// hidden merely because the pane around it is off the screen.
std::optional<QSize> DestinationSettingsPane::originalFrameSize() const {
    double height = _layout.fullHeight;
    for (const QWidget* group : _collapsibleGroups)
        if (group->isHidden())
            height -= group->height();
    return QSize(width(), static_cast<int>(height));
}

// Counts the groups whether hidden or not, which gives the largest amount by which the pane can
// shrink: 54 + 30 = 84 for the folder tree.
double DestinationSettingsPane::heightDelta() const {
    double delta = 0;
    for (const QWidget* group : _collapsibleGroups)
        delta += group->height();
    return delta;
}

// The pane's own folder menu is passed beside the identifier asked about, so that the shared rule
// can tell which menu is meant. The source is read at each call and is therefore the current one.
bool DestinationSettingsPane::validateMenuItem(std::string_view menuIdentifier, int tag) const {
    return settings_choices::isMenuItemEnabled(menuIdentifier, _layout.folderMenu, tag, sourceCatalogType());
}

// Translates the item's tag, not its position. Accepting the value also runs the observer made by
// the binding, which selects the same item.
void DestinationSettingsPane::applyFolderLayoutChoice() {
    if (auto options = storedOptions())
        options->targetFolderStructure.accept(
            settings_choices::folderLayout(exportedFolderStructureTypePopUpButton->selectedTag()));
}

void DestinationSettingsPane::applyLibraryStructureExportChoice() {
    if (!libraryStructureExportTypePopUpButton)
        return;
    if (auto options = storedOptions())
        options->targetLibraryStructure.accept(
            settings_choices::libraryStructure(libraryStructureExportTypePopUpButton->selectedPosition()));
}

// Stores what libraryVersionAt returns for the position, not the text the user sees. The empty
// case is tested because some panes have no version list.
void DestinationSettingsPane::applyLibraryVersionChoice() {
    if (!libraryVersionPopUpButton)
        return;
    if (auto options = storedOptions())
        options->targetLibraryVersion.accept(libraryVersionAt(libraryVersionPopUpButton->selectedPosition()));
}

// One accepted value reaches two observers: one selects the item, the other shows or hides the
// preview groups.
void DestinationSettingsPane::applyPreviewImportChoice() {
    if (auto options = storedOptions())
        options->previewImportType.accept(
            settings_choices::previewImportType(availablePreviewsImportTypePopUpButton->selectedTag()));
}

void DestinationSettingsPane::applyPreviewQualityChoice() {
    if (auto options = storedOptions())
        options->previewImportQuality.accept(
            settings_choices::previewImportQuality(availablePreviewsImportQualityPopUpButton->selectedTag()));
}

void DestinationSettingsPane::applyExifBurningOption() {
    if (!exifGPSBurnOptionPopUpButton)
        return;
    if (auto options = storedOptions())
        options->exifGPSBurnOption.accept(
            settings_choices::exifBurnOption(exifGPSBurnOptionPopUpButton->selectedTag()));
}

// The panes ------------------------------------------------------------------------------------------

LightroomSettingsViewController::LightroomSettingsViewController(QWidget* parent)
    : DestinationSettingsPane(Layout{.folderMenu = settings_choices::lightroomFolderMenu,
                                     .fullHeight = 413 + 36 + settings_choices::paneExtraHeight,
                                     .exportXMP = true,
                                     .libraryStructure = true,
                                     .libraryVersions = {"Lightroom Classic 10 and later",
                                                         "Lightroom Classic 9", "Lightroom Classic 8"},
                                     // Every choice writes the same catalog schema: the choice is
                                     // the Camera Raw version of the edits, not the catalog's.
                                     .libraryVersionNoteKey = "SettingsPane.LibraryVersion.Lightroom.Note",
                                     .libraryVersionNote =
                                         "Each choice writes a catalog of the Lightroom Classic 7 format "
                                         "(7.0.3), which Lightroom Classic upgrades when it first opens it; "
                                         "the choice sets the Camera Raw version the edits are written "
                                         "for."},
                              parent) {
    setObjectName(QStringLiteral("LightroomSettings"));
}

// Position 0 is the first text of the constructor's list, "Lightroom Classic 10 and later", and
// position 2 the last, so a change of that list needs the same change in this mapping.
std::string LightroomSettingsViewController::libraryVersionAt(std::optional<int> position) const {
    return settings_choices::lightroomLibraryVersion(position);
}

// Of the panes here this is the only one with the GPS and IPTC controls, and the only one whose
// template is chosen as a folder. The version texts are shown in the order given, which is also
// the order of the positions passed to libraryVersionAt.
CaptureOneSettingsViewController::CaptureOneSettingsViewController(QWidget* parent)
    : DestinationSettingsPane(Layout{.folderMenu = settings_choices::captureOneFolderMenu,
                                     .fullHeight = 519 + 36 + settings_choices::paneExtraHeight,
                                     .exportXMP = true,
                                     .libraryStructure = true,
                                     .libraryVersions = {"v16", "v21", "v20"},
                                     .exifBurn = true,
                                     .iptcStatus = true,
                                     .templateCatalogFilter = "*.cocatalog",
                                     .templateCatalogIsFolder = true},
                              parent) {
    setObjectName(QStringLiteral("CaptureOneSettings"));
    // Capture One subtracts its quality row before its suffix row; the sum is the same.
}

// False for a null pointer and for a set of another class. catalogDidChange then makes a new set,
// and bindConversionOptions leaves the controls unbound.
bool CaptureOneSettingsViewController::acceptsOptions(
    const std::shared_ptr<ConversionOptions>& options) const {
    return std::dynamic_pointer_cast<CaptureOneConversionOptions>(options) != nullptr;
}

std::string CaptureOneSettingsViewController::libraryVersionAt(std::optional<int> position) const {
    return settings_choices::captureOneLibraryVersion(position);
}

// The pointer leads into the set passed in, so it is valid only while the caller keeps that set
// alive. A set of another class gives null.
BehaviorRelay<std::optional<std::filesystem::path>>*
CaptureOneSettingsViewController::templateCatalogRelay(ConversionOptions& options) const {
    auto* captureOne = dynamic_cast<CaptureOneConversionOptions*>(&options);
    return captureOne ? &captureOne->templateCatalog : nullptr;
}

// Leaves out the XMP box, the library structure and the version list, so those pointers stay unset
// in this pane. It adds the referenced folders group, a third group that can be hidden. The
// template is a file here, so the dialog uses the filter with its two patterns.
LuminarSettingsViewController::LuminarSettingsViewController(QWidget* parent)
    : DestinationSettingsPane(Layout{.folderMenu = settings_choices::luminarFolderMenu,
                                     .fullHeight = 390 + 36,
                                     .libraryVersions = {},
                                     .referencedFolders = true,
                                     .templateCatalogFilter = "Luminar catalogs (*.luminar *.luminarai)"},
                              parent) {
    setObjectName(QStringLiteral("LuminarSettings"));
}

bool LuminarSettingsViewController::acceptsOptions(const std::shared_ptr<ConversionOptions>& options) const {
    return std::dynamic_pointer_cast<LuminarConversionOptions>(options) != nullptr;
}

BehaviorRelay<std::optional<std::filesystem::path>>*
LuminarSettingsViewController::templateCatalogRelay(ConversionOptions& options) const {
    auto* luminar = dynamic_cast<LuminarConversionOptions*>(&options);
    return luminar ? &luminar->templateCatalog : nullptr;
}

// Runs once, at the end of viewDidLoad, after the observers have set their own enabled states.
void LuminarSettingsViewController::afterLoading() {
    // A source whose kind keeps no previews (Luminar 4, Luminar AI) has none to bring over.
    const auto source = sourceCatalogType();
    // While the source is unknown it counts as having previews, so the pop-ups stay usable.
    // Disabling them does not change the choice stored in the set.
    const bool hasPreviews = !source || catalog_families::of(*source).hasPreviews;
    availablePreviewsImportTypePopUpButton->setEnabled(hasPreviews);
    availablePreviewsImportQualityPopUpButton->setEnabled(hasPreviews);
}

// copiesOnly selects the "Include" wording for the box of referenced masters and its tooltip.
// Without the version name box the suffix group has the smaller height of 54, which the full
// height of this pane has to allow for.
FileSystemSettingsViewController::FileSystemSettingsViewController(QWidget* parent)
    : DestinationSettingsPane(Layout{.folderMenu = settings_choices::fileSystemFolderMenu,
                                     .fullHeight = 343 + settings_choices::paneExtraHeight,
                                     .exportXMP = true,
                                     .libraryVersions = {},
                                     .modifyVersionName = false,
                                     .copiesOnly = true},
                              parent) {
    setObjectName(QStringLiteral("FileSystemSettings"));
}

// Legacy Photos ---------------------------------------------------------------------------------------

ApplePhotosSettingsViewController::ApplePhotosSettingsViewController(QWidget* parent)
    : SettingsViewController(parent) {
    setObjectName(QStringLiteral("ApplePhotosSettings"));
}

// This pane derives directly from SettingsViewController and has no Layout, so it builds its
// single check box by hand; the stretch below keeps the box at the top.
void ApplePhotosSettingsViewController::loadView() {
    auto* column = new QVBoxLayout(contentView());
    column->setContentsMargins(20, 10, 20, 10);
    exportXMPCheckBox =
        checkBox(contentView(), "exportXMPCheckBox", "SettingsPane.ExportXMP", "Write XMP sidecar files");
    column->addWidget(exportXMPCheckBox);
    column->addStretch(1);
}

void ApplePhotosSettingsViewController::viewDidLoad() {
    destCatalogType = CatalogType::ApplePhotos;
    conversionOptions = std::make_shared<ConversionOptions>(CatalogType::ApplePhotos);
}

} // namespace quor
