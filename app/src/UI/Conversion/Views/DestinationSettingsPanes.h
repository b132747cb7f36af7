#pragma once

// The settings panes of the writable destinations: Lightroom Classic, Capture One, Luminar (4 and
// AI), the folder tree, and the small pane of the legacy Photos library. Each large pane makes a
// fresh option set for its destination when it loads, stores it in the shared model and keeps every
// control equal to its relay; the pop-ups write their relay through their actions, with a fixed
// fall-back for an unknown item.
//
// Its preferred size is its full height less the heights of the collapsible groups that are hidden
// (the preview rows while no preview is imported, Luminar's referenced-folder row while masters are
// copied); `heightDelta` is the sum of those groups' heights.

#include "app/src/UI/Conversion/Views/SettingsViewController.h"

#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace quor {

class DestinationSettingsPane : public SettingsViewController {
    Q_OBJECT
public:
    std::optional<QSize> originalFrameSize() const override;
    void setOriginalFrameSize(std::optional<QSize>) override {}
    double heightDelta() const override;
    bool validateMenuItem(std::string_view menuIdentifier, int tag) const override;
    void catalogDidChange() override;

    // Controls; a pane without one leaves it null.
    QCheckBox* exportSideCarXMPCheckBox = nullptr;
    QCheckBox* ignoreVideosCheckBox = nullptr;
    QCheckBox* separateImageAndVideoHierarchiesCheckBox = nullptr;
    QCheckBox* copyReferencedMasterFilesCheckBox = nullptr;
    QCheckBox* createLuminarFoldersForReferencedFolders = nullptr;
    QCheckBox* useIPTCStatusForVersionNameXMPCheckBox = nullptr;
    PopUpButton* exportedFolderStructureTypePopUpButton = nullptr;
    PopUpButton* libraryStructureExportTypePopUpButton = nullptr;
    PopUpButton* libraryVersionPopUpButton = nullptr;
    QLabel* libraryVersionNoteLabel = nullptr;
    // The empty catalog the writer starts from: the user's own or ours (Capture One, Luminar).
    QLabel* templateCatalogField = nullptr;
    QPushButton* chooseTemplateCatalogButton = nullptr;
    QPushButton* useOwnTemplateCatalogButton = nullptr;
    // Asks for an empty catalog made by the destination application; none when the user cancels.
    // Tests answer it; by default a file dialog.
    std::function<std::optional<std::filesystem::path>()> chooseTemplateCatalog;
    PopUpButton* availablePreviewsImportTypePopUpButton = nullptr;
    PopUpButton* availablePreviewsImportQualityPopUpButton = nullptr;
    PopUpButton* exifGPSBurnOptionPopUpButton = nullptr;
    QLineEdit* previewFileSuffixField = nullptr;
    QCheckBox* previewNamingModifyVersionName = nullptr;
    QLabel* previewNamingExampleField = nullptr;
    QWidget* previewSuffixStackView = nullptr;
    QWidget* previewQualityStackView = nullptr;
    QWidget* handlingReferencedFolderStackView = nullptr;

    // Pop-up actions: each reads its own pop-up and writes the option set the model holds for the
    // pane's destination (nothing when it holds none).
    void applyFolderLayoutChoice();
    void applyLibraryStructureExportChoice();
    void applyLibraryVersionChoice();
    void applyPreviewImportChoice();
    void applyPreviewQualityChoice();
    void applyExifBurningOption();

protected:
    struct Layout {
        std::string_view folderMenu;
        double fullHeight = 0;
        bool exportXMP = false;
        bool libraryStructure = false;
        // Library version items (none: no pop-up).
        std::vector<std::string_view> libraryVersions;
        // What the version choice writes, under the pop-up (no key: no note).
        std::string_view libraryVersionNoteKey = {};
        std::string_view libraryVersionNote = {};
        bool exifBurn = false;
        bool iptcStatus = false;
        bool referencedFolders = false;
        bool modifyVersionName = true;
        // The template catalog row: what the user picks ("folder": a package, chosen as a folder;
        // else a file) and the name filter of the dialog. No filter: no row.
        std::string_view templateCatalogFilter = {};
        bool templateCatalogIsFolder = false;
        // The destination holds copies only (a folder tree): its copy box says whether the referenced
        // masters are copied in too or left out, there being no reference to keep instead.
        bool copiesOnly = false;
    };
    explicit DestinationSettingsPane(Layout layout, QWidget* parent);

    // The kind the pane stands for and the option set it makes for it: the set every pane starts
    // from (paneStartingOptions), so that what tests convert "with the panes' defaults" is this.
    virtual CatalogType paneKind() const = 0;
    virtual std::shared_ptr<ConversionOptions> makeOptions(CatalogType kind) const;
    // Whether the stored set is one the pane binds to.
    virtual bool acceptsOptions(const std::shared_ptr<ConversionOptions>& options) const = 0;
    virtual void afterLoading() {}
    // The writer's own version text at the given pop-up position.
    virtual std::string libraryVersionAt(std::optional<int> /*position*/) const { return {}; }

    // The option set's template catalog, for the panes whose writer takes one.
    virtual BehaviorRelay<std::optional<std::filesystem::path>>*
    templateCatalogRelay(ConversionOptions&) const {
        return nullptr;
    }
    void showTemplateCatalog(const std::optional<std::filesystem::path>& path);

    void loadView() override;
    void viewDidLoad() override;
    void bindConversionOptions() override;
    std::shared_ptr<ConversionOptions> storedOptions() const;
    void updatePreviewNamingExample(const std::string& suffix);
    // The copy box's title: its default beside it while it shows it, else what it is for this catalog.
    void showCopyBoxTitle(ControlState state);

    Layout _layout;
    // The collapsible groups in the order their heights are subtracted.
    std::vector<QWidget*> _collapsibleGroups;
};

class LightroomSettingsViewController : public DestinationSettingsPane {
    Q_OBJECT
public:
    explicit LightroomSettingsViewController(QWidget* parent = nullptr);

protected:
    CatalogType paneKind() const override { return CatalogType::Lightroom; }
    bool acceptsOptions(const std::shared_ptr<ConversionOptions>&) const override { return true; }
    std::string libraryVersionAt(std::optional<int> position) const override;
};

class CaptureOneSettingsViewController : public DestinationSettingsPane {
    Q_OBJECT
public:
    explicit CaptureOneSettingsViewController(QWidget* parent = nullptr);

protected:
    CatalogType paneKind() const override { return CatalogType::CaptureOne; }
    bool acceptsOptions(const std::shared_ptr<ConversionOptions>& options) const override;
    std::string libraryVersionAt(std::optional<int> position) const override;
    BehaviorRelay<std::optional<std::filesystem::path>>*
    templateCatalogRelay(ConversionOptions& options) const override;
};

class LuminarSettingsViewController : public DestinationSettingsPane {
    Q_OBJECT
public:
    explicit LuminarSettingsViewController(QWidget* parent = nullptr);
    // The destination the pane stands for.
    virtual CatalogType paneCatalogType() const { return CatalogType::Luminar4; }

protected:
    CatalogType paneKind() const override { return paneCatalogType(); }
    bool acceptsOptions(const std::shared_ptr<ConversionOptions>& options) const override;
    void afterLoading() override;
    BehaviorRelay<std::optional<std::filesystem::path>>*
    templateCatalogRelay(ConversionOptions& options) const override;
};

class LuminarAISettingsViewController : public LuminarSettingsViewController {
    Q_OBJECT
public:
    using LuminarSettingsViewController::LuminarSettingsViewController;
    CatalogType paneCatalogType() const override { return CatalogType::LuminarAI; }
};

// The folder-tree destination. Its check boxes and suffix are bound whatever the source.
class FileSystemSettingsViewController : public DestinationSettingsPane {
    Q_OBJECT
public:
    explicit FileSystemSettingsViewController(QWidget* parent = nullptr);

protected:
    CatalogType paneKind() const override { return CatalogType::FileSystem; }
    bool acceptsOptions(const std::shared_ptr<ConversionOptions>&) const override { return true; }
};

// The legacy Photos library: an option set with the base defaults, no bindings, nothing stored.
class ApplePhotosSettingsViewController : public SettingsViewController {
    Q_OBJECT
public:
    explicit ApplePhotosSettingsViewController(QWidget* parent = nullptr);
    QCheckBox* exportXMPCheckBox = nullptr;

protected:
    void loadView() override;
    void viewDidLoad() override;
};

} // namespace quor
