/*
 * Builds a centred column of caption, button and path label, and keeps the label showing a
 * shortened form of the chosen path. _fullPath holds the whole path, and the label text is cut
 * from it anew at each change of path or size. loadView has to run before viewDidLoad, which uses
 * the label it creates.
 */
#include "app/src/UI/Conversion/Views/BrowseViewController.h"

#include "core/Localization/Localized.h"

#include <QFontMetrics>
#include <QVBoxLayout>

namespace quor {

BrowseViewController::BrowseViewController(QWidget* parent) : SettingsViewController(parent) {
    setObjectName(QStringLiteral("DestinationChooserPanel"));
}

void BrowseViewController::loadView() {
    auto* column = new QVBoxLayout(contentView());
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addStretch(1);
    label =
        new QLabel(QString::fromStdString(localized("DestinationChooser.Caption", {},
                                                    "Choose the folder that will receive the conversion.")),
                   contentView());
    label->setObjectName(QStringLiteral("label"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label);
    browseButton = new QPushButton(
        QString::fromStdString(localized("DestinationChooser.Browse", {}, "Browse…")), contentView());
    browseButton->setObjectName(QStringLiteral("browseButton"));
    column->addWidget(browseButton, 0, Qt::AlignHCenter);
    destinationPath = new QLabel(contentView());
    destinationPath->setObjectName(QStringLiteral("destinationPath"));
    // A folder name is never markup.
    destinationPath->setTextFormat(Qt::PlainText);
    destinationPath->setAlignment(Qt::AlignCenter);
    // With the Ignored policy and a minimum of 1, a long path can't widen the page; the text
    // follows the width, not the reverse.
    destinationPath->setMinimumWidth(1);
    destinationPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(destinationPath);
    column->addStretch(1);
    connect(browseButton, &QPushButton::clicked, this, &BrowseViewController::browse);
}

void BrowseViewController::viewDidLoad() {
    // Resets to the hidden state first, so a reload without a chosen path leaves no old one
    // behind.
    _fullPath.clear();
    destinationPath->clear();
    destinationPath->hide();
    if (pathDelegate)
        if (const auto chosen = pathDelegate->chosenDestinationPath())
            showDestinationPath(QString::fromStdString(chosen->string()));
}

void BrowseViewController::browse() {
    if (pathDelegate)
        pathDelegate->browseDestinationPath(this);
}

void BrowseViewController::showDestinationPath(const QString& path) {
    _fullPath = path;
    // The tool tip carries the path in full, as the label may show it shortened.
    destinationPath->setToolTip(path);
    destinationPath->show();
    updateElidedPath();
}

void BrowseViewController::resizeEvent(QResizeEvent* event) {
    SettingsViewController::resizeEvent(event);
    // A resize can arrive before loadView has made the label.
    if (destinationPath)
        updateElidedPath();
}

void BrowseViewController::updateElidedPath() {
    // Takes off the two side margins of 20 and never goes below 40: a width of 300 leaves 260.
    // Cutting from _fullPath lets a wider page show more again.
    const int available = std::max(40, contentView()->width() - 40);
    destinationPath->setText(
        QFontMetrics(destinationPath->font()).elidedText(_fullPath, Qt::ElideMiddle, available));
}

} // namespace quor
