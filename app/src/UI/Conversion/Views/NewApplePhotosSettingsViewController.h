#pragma once

// The settings pane of the current Photos library destination: where the media go (copied into the
// library, or kept where they are), the folder layout of the media copied beside it, and the library
// generation (the older one always embeds).

#include "app/src/UI/Conversion/Views/SettingsViewController.h"

#include <QLabel>
#include <QRadioButton>

namespace quor {

class NewApplePhotosSettingsViewController : public SettingsViewController {
    Q_OBJECT
public:
    explicit NewApplePhotosSettingsViewController(QWidget* parent = nullptr);

    QRadioButton* embedMediaInLibrary = nullptr;
    QRadioButton* keepAtCurrentLocation = nullptr;
    PopUpButton* exportedFolderStructureTypePopUpButton = nullptr;
    QLabel* bigSurWarningLabel = nullptr;
    PopUpButton* libraryVersionPopUpButton = nullptr;
    QLabel* libraryVersionExplanationLabel = nullptr;

    void applyLibraryVersionChoice();
    void applyFolderLayoutChoice();
    void catalogDidChange() override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void bindConversionOptions() override;

private:
    std::shared_ptr<ConversionOptions> storedOptions() const;
};

} // namespace quor
