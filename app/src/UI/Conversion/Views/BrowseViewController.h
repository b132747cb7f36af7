#pragma once

// The last page of the destination settings: a Browse button and the chosen folder's path, shortened
// in the middle when it is long. Choosing is the conversion screen's work (its path delegate).

#include "app/src/UI/Conversion/Views/SettingsViewController.h"

#include <QLabel>
#include <QPushButton>

namespace quor {

class BrowseViewController : public SettingsViewController {
    Q_OBJECT
public:
    explicit BrowseViewController(QWidget* parent = nullptr);

    // Hidden until a path was chosen; plain text, elided in the middle.
    QLabel* destinationPath = nullptr;
    QLabel* label = nullptr;
    QPushButton* browseButton = nullptr;
    PathSettingsViewControllerDelegate* pathDelegate = nullptr;

    // The Browse action: asks the path delegate (nothing without one).
    void browse();
    // Shows `path` in the path field.
    void showDestinationPath(const QString& path);

protected:
    void loadView() override;
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateElidedPath();
    QString _fullPath;
};

} // namespace quor
