#pragma once

// The folder chooser of the conversion screen: Qt's own (non-native) file dialog in folder mode,
// with folder creation allowed. Its object name is "folderChooser".

#ifndef Q_MOC_RUN
#include "app/src/Ports/FolderChooser.h"
#endif

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <optional>

namespace quor {

class QtFolderChooser final : public FolderChooser {
public:
    explicit QtFolderChooser(QWidget* parent = nullptr) : _parent(parent) {}
    std::optional<std::filesystem::path> choose(const FolderChooserRequest& request) override;

    // The user's pictures folder, else the home folder.
    static std::filesystem::path picturesFolder();

private:
    QPointer<QWidget> _parent;
};

} // namespace quor
