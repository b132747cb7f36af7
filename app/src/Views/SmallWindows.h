#pragma once

// The small windows of the shell: the release notes, the preferences and the about window, and the
// toolbar measurement the preferences window sizes itself with.

// moc reads no further than the Qt declarations (it cannot parse C++20 library headers).
#ifndef Q_MOC_RUN
#include "platform/UserDefaults/UserDefaults.h"
#include "ui-controls/AboutDialog/AboutWindowViewController.h"
#endif

#include <QCheckBox>
#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QTabWidget>
#include <QTextBrowser>

#include <string>

namespace quor {

// The height of a window's visible toolbar (0 without one, or when it is hidden).
double toolbarHeight(const QWidget* window);

// The release notes in a modal dialog (object name "releaseNotesWindow"): the Markdown rendered by
// cmark in a text browser that follows no link itself and loads nothing remote, and the skip box.
class BetaProgramViewController : public QDialog {
    Q_OBJECT
public:
    BetaProgramViewController(UserDefaults& defaults, const std::string& runningVersion,
                              QWidget* parent = nullptr);
    QTextBrowser* mdContainerView = nullptr;
    QCheckBox* skipOnNextLaunchCheckBox = nullptr;
    bool showsNotes() const { return _showsNotes; }

private:
    void apply(bool skip);
    UserDefaults& _defaults;
    std::string _runningVersion;
    bool _showsNotes = false;
};

// One preferences pane: the tour box and the release-notes box, written at once.
class PreferencesViewController : public QWidget {
    Q_OBJECT
public:
    PreferencesViewController(UserDefaults& defaults, const std::string& runningVersion,
                              QWidget* parent = nullptr);
    QCheckBox* showOnBoardingCheckBox = nullptr;
    QCheckBox* showBetaProgramWarningCheckBox = nullptr;
    QSizeF size;
    // Sets `size` from the pane's own size and the window's toolbar, then resizes the window.
    void computeSize(const QSize& paneSize);
    void resizeWindow();

private:
    UserDefaults& _defaults;
    std::string _runningVersion;
};

// The preferences window (object name "preferencesWindow"): a tab widget of panes, the window
// keeping its top edge when a pane gives it its height.
class PreferencesWindowController : public QMainWindow {
    Q_OBJECT
public:
    PreferencesWindowController(UserDefaults& defaults, const std::string& runningVersion,
                                QWidget* parent = nullptr);
    QTabWidget* tabs() const { return _tabs; }
    PreferencesViewController* generalPane() const { return _general; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTabWidget* _tabs;
    PreferencesViewController* _general;
};

// The about window (object name "aboutWindow"): the control library's about view over our picture.
class AboutViewController : public QDialog {
    Q_OBJECT
public:
    explicit AboutViewController(QWidget* parent = nullptr);
    uikit::AboutWindowViewController* contentView = nullptr;
};

} // namespace quor
