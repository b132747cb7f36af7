/*
 * Asks for one path in a modal Qt dialog and blocks until it closes. It starts in the requested
 * directory, or else in the pictures folder if that exists, or else in the home folder.
 */
#include "app/src/UI/Conversion/Views/QtFolderChooser.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace quor {

std::filesystem::path QtFolderChooser::picturesFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Qt can name a standard location that was never created, so its existence is checked as well.
    if (!pictures.isEmpty() && QDir(pictures).exists())
        return pictures.toStdString();
    return QDir::homePath().toStdString();
}

std::optional<std::filesystem::path> QtFolderChooser::choose(const FolderChooserRequest& request) {
    QFileDialog dialog(_parent, QString::fromStdString(request.title));
    dialog.setObjectName(QStringLiteral("folderChooser"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(request.canChooseFiles ? QFileDialog::ExistingFile : QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, !request.canChooseFiles);
    // ReadOnly removes folder creation, and also renaming and deleting inside the dialog.
    dialog.setOption(QFileDialog::ReadOnly, !request.canCreateDirectories);
    // Without a prompt the accept button keeps Qt's own caption.
    if (!request.prompt.empty())
        dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(request.prompt));
    const std::filesystem::path start = request.directory.value_or(picturesFolder());
    dialog.setDirectory(QString::fromStdString(start.string()));
    dialog.setWindowModality(Qt::ApplicationModal);
    // Cancelling gives no value, while accepting with nothing selected gives an empty path.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::filesystem::path();
    return std::filesystem::path(chosen.front().toStdString());
}

} // namespace quor
