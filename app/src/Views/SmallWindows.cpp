/*
 * Builds the shell's release-notes dialog, preferences window and about dialog. The release-notes
 * dialog and the preferences pane hold the UserDefaults by reference, so it must outlive them, and
 * they write a choice as soon as a box changes, with no save step on closing. Their release-notes
 * boxes steer the same stored choice in opposite senses: ticked means hide in the dialog and show
 * in the pane. The pane works out a height in computeSize, and resizeWindow then gives it to the
 * surrounding window.
 */
#include "app/src/Views/SmallWindows.h"

#include "app/src/AppDelegate/LaunchSupport.h"
#include "app/src/Support/ApplicationLogger.h"
#include "app/src/UI/Beta/ReleaseNotesDocument.h"
#include "app/src/Views/AppDelegate.h"
#include "app/src/Views/ShellPorts.h"
#include "core/Localization/Localized.h"
#include "platform/Bundle/Bundle.h"
#include "ui-controls/Foundation/QuorUIViewHelper.h"
#include "ui-controls/Foundation/UIKitResources.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace quor {

// Adds up the toolbars that are direct children, so heights of 30 and 24 give 54. Null, or a
// widget that is not a QMainWindow, gives 0 because qobject_cast returns null for both.
double toolbarHeight(const QWidget* window) {
    const auto* main = qobject_cast<const QMainWindow*>(window);
    if (!main)
        return 0;
    double height = 0;
    for (const QToolBar* toolbar : main->findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Children of a window not yet shown report isVisible() as false. The second half counts
        // them unless they were hidden explicitly, so a height asked for before the first show
        // includes the toolbars about to appear.
        if (toolbar->isVisible() || (!main->isVisible() && !toolbar->isHidden()))
            height += toolbar->height();
    }
    return height;
}

namespace {
// Outside text in a text browser: no remote resources, links handed to the one opener.
class LocalTextBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    // The invalid QVariant leaves images and style sheets named in the notes unloaded, local ones
    // too. The page itself comes in through setHtml and is not affected.
    QVariant loadResource(int, const QUrl&) override { return {}; }
};
} // namespace

BetaProgramViewController::BetaProgramViewController(UserDefaults& defaults,
                                                     const std::string& runningVersion, QWidget* parent)
    : QDialog(parent), _defaults(defaults), _runningVersion(runningVersion) {
    setObjectName(QStringLiteral("releaseNotesWindow"));
    setWindowModality(Qt::ApplicationModal);
    resize(620, 480);
    auto* layout = new QVBoxLayout(this);
    mdContainerView = new LocalTextBrowser(this);
    mdContainerView->setObjectName(QStringLiteral("mdContainerView"));
    // The browser stays on the notes when a link is clicked but still emits anchorClicked, which
    // the connection below relies on.
    mdContainerView->setOpenLinks(false);
    mdContainerView->setOpenExternalLinks(false);
    connect(mdContainerView, &QTextBrowser::anchorClicked, this,
            [](const QUrl& url) { WebLinkOpener::open(url); });
    layout->addWidget(mdContainerView, 1);
    try {
        // No page, or a std::exception, leaves the browser blank and _showsNotes false; the rest
        // of the dialog is still built.
        if (const auto page = loadReleaseNotesPage(Bundle::main())) {
            mdContainerView->setHtml(QString::fromStdString(*page));
            _showsNotes = true;
            QUOR_LOG_INFO(applicationLogger(), "Markdown for the Release Notes was rendered.");
        }
    } catch (const std::exception& error) {
        QUOR_LOG_ERROR(applicationLogger(), "Got an error in the Release Notes dialog: {}", error.what());
    }
    auto* row = new QHBoxLayout();
    skipOnNextLaunchCheckBox =
        new QCheckBox(QString::fromStdString(localized(
                          "ReleaseNotes.SkipOnNextLaunch",
                          "The check box of the release notes that hides them until the next version.")),
                      this);
    skipOnNextLaunchCheckBox->setObjectName(QStringLiteral("skipOnNextLaunchCheckBox"));
    row->addWidget(skipOnNextLaunchCheckBox);
    row->addStretch(1);
    auto* close = new QPushButton(
        QString::fromStdString(localized("ReleaseNotes.Close", "The close button of the release notes.")),
        this);
    close->setObjectName(QStringLiteral("doClose"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(close);
    layout->addLayout(row);
    // The box shows on when the notes are not due; its current value is written back at once.
    skipOnNextLaunchCheckBox->setChecked(!shouldShowReleaseNotes(_defaults, _runningVersion));
    // Called directly because toggled fires only on a change: a box that stays unticked would
    // write nothing. Connecting afterwards keeps the first setChecked from writing a second time.
    apply(skipOnNextLaunchCheckBox->isChecked());
    connect(skipOnNextLaunchCheckBox, &QCheckBox::toggled, this, [this](bool on) { apply(on); });
}

void BetaProgramViewController::apply(bool skip) {
    if (skip)
        hideReleaseNotesForCurrentVersion(_defaults, _runningVersion);
    else
        showReleaseNotesAgain(_defaults);
}

PreferencesViewController::PreferencesViewController(UserDefaults& defaults,
                                                     const std::string& runningVersion, QWidget* parent)
    : QWidget(parent), _defaults(defaults), _runningVersion(runningVersion) {
    setObjectName(QStringLiteral("generalPane"));
    auto* layout = new QVBoxLayout(this);
    showOnBoardingCheckBox =
        new QCheckBox(QString::fromStdString(
                          localized("Preferences.ShowOnBoarding",
                                    "The preference box that shows the on-boarding tour at the next start.")),
                      this);
    showOnBoardingCheckBox->setObjectName(QStringLiteral("showOnBoardingCheckBox"));
    showBetaProgramWarningCheckBox =
        new QCheckBox(QString::fromStdString(
                          localized("Preferences.ShowReleaseNotes",
                                    "The preference box that shows the release notes at the next start.")),
                      this);
    showBetaProgramWarningCheckBox->setObjectName(QStringLiteral("showBetaProgramWarningCheckBox"));
    layout->addWidget(showOnBoardingCheckBox);
    layout->addWidget(showBetaProgramWarningCheckBox);
    layout->addStretch(1);

    // Each box shows its stored choice, which is written back once now and on every change.
    showOnBoardingCheckBox->setChecked(!_defaults.value(defaults_keys::hideOnBoarding));
    // The stored key says hide and the box says show, so the value is negated on reading and on
    // writing: a ticked box stores false.
    auto writeOnBoarding = [this](bool on) { _defaults.set(defaults_keys::hideOnBoarding, !on); };
    writeOnBoarding(showOnBoardingCheckBox->isChecked());
    connect(showOnBoardingCheckBox, &QCheckBox::toggled, this, writeOnBoarding);

    showBetaProgramWarningCheckBox->setChecked(shouldShowReleaseNotes(_defaults, _runningVersion));
    auto writeReleaseNotes = [this](bool on) {
        if (on)
            showReleaseNotesAgain(_defaults);
        else
            hideReleaseNotesForCurrentVersion(_defaults, _runningVersion);
    };
    writeReleaseNotes(showBetaProgramWarningCheckBox->isChecked());
    connect(showBetaProgramWarningCheckBox, &QCheckBox::toggled, this, writeReleaseNotes);
    setTabOrder(showOnBoardingCheckBox, showBetaProgramWarningCheckBox);
}

// Only stores the result in `size`; the window changes when resizeWindow runs. Inside a host
// window, a 480 x 120 pane under a toolbar 30 high gives 120 + 30 + 20 = 170. A pane that is its
// own window adds 76 instead.
void PreferencesViewController::computeSize(const QSize& paneSize) {
    double allowance = 76;
    if (QWidget* host = window(); host && host != this) {
        allowance = toolbarHeight(host) + 20;
    } else {
        QUOR_LOG_DEBUG(applicationLogger(), "error while getting the toolbar height value");
    }
    size = QSizeF(paneSize.width(), paneSize.height() + allowance);
}

void PreferencesViewController::resizeWindow() {
    QPointer<PreferencesViewController> self(this);
    // The zero delay moves the change to a later pass of the event loop, after the caller has
    // returned. `size` is read at that point, so the last computeSize before it counts.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        QWidget* host = self->window();
        if (!host || host == self.data())
            return;
        // Keeps the width and the top edge; the bottom edge moves.
        QRect frame = host->geometry();
        frame.setHeight(int(std::lround(self->size.height())));
        host->setGeometry(frame);
    });
}

PreferencesWindowController::PreferencesWindowController(UserDefaults& defaults,
                                                         const std::string& runningVersion, QWidget* parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("preferencesWindow"));
    // The window deletes itself once closed, so it must be created with new, and pointers to it or
    // its pane must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    _tabs = new QTabWidget(this);
    _general = new PreferencesViewController(defaults, runningVersion, _tabs);
    _tabs->addTab(_general, QString::fromStdString(
                                localized("Preferences.General", "The tab of the general preferences.")));
    setCentralWidget(_tabs);
    setWindowTitle(_tabs->tabText(0));
    resize(480, 200);
    // The pane already sits in the tabs, so window() finds this window. It has no toolbar yet, so
    // the height becomes 120 + 0 + 20 = 140, which is applied in place of 200 once the event loop
    // runs.
    _general->computeSize(QSize(480, 120));
    _general->resizeWindow();
}

void PreferencesWindowController::keyPressEvent(QKeyEvent* event) {
    // A QMainWindow, unlike a QDialog, does not close on Escape by itself.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

AboutViewController::AboutViewController(QWidget* parent) : QDialog(parent) {
    installApplicationArtwork();
    setObjectName(QStringLiteral("aboutWindow"));
    setWindowModality(Qt::ApplicationModal);
    resize(600, 400);
    contentView =
        uikit::QuorUIViewHelper::addAboutDialog(this, uikit::namedImage(QStringLiteral("AboutBackground")));
}

} // namespace quor
