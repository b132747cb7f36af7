// The walk-through's pictures of the destination side of the conversion screen: every settings pane,
// the folder page with a chosen folder, and an issue list with a pointed-out row.

#include "app/src/UI/Conversion/ConversionModel.h"
#include "app/src/UI/Conversion/Views/BrowseViewController.h"
#include "app/src/UI/Conversion/Views/ConversionIssueTable.h"
#include "app/src/UI/Conversion/Views/DestinationSettingsPanes.h"
#include "app/src/UI/Conversion/Views/NewApplePhotosSettingsViewController.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Runs a nested event loop for the given time, so paints, timers and queued calls are still
// delivered while the caller waits. A plain sleep would hold them back, and the widget would be
// grabbed before it had drawn itself.
void settle(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Shows the widget, lets it settle, grabs it and hides it again, so that one picture's widget is
// off the screen before the next appears. `name` comes without its extension: "27-folder-page" is
// written as 27-folder-page.png. The folder must already exist, since saving a pixmap does not
// create it. A failed write is reported on the standard error and the remaining pictures are still
// taken.
void picture(QWidget* widget, const QString& folder, const QString& name) {
    widget->show();
    settle(400);
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!widget->grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    else
        std::printf("%s\n", qPrintable(file));
    widget->hide();
}

} // namespace

void pictureDestinationSettings(const QString& folder) {
    using namespace quor;
    struct Pane {
        const char* name;
        // A factory rather than a finished widget, so that a pane is made only when its turn
        // comes.
        std::function<SettingsViewController*()> make;
        bool previews;
    };
    const Pane panes[] = {
        {"20-settings-lightroom", [] { return new LightroomSettingsViewController; }, true},
        {"21-settings-capture-one", [] { return new CaptureOneSettingsViewController; }, true},
        {"22-settings-luminar", [] { return new LuminarSettingsViewController; }, false},
        {"23-settings-luminar-ai", [] { return new LuminarAISettingsViewController; }, false},
        {"24-settings-photos", [] { return new NewApplePhotosSettingsViewController; }, false},
        {"25-settings-legacy-photos", [] { return new ApplePhotosSettingsViewController; }, false},
        {"26-settings-folder-tree", [] { return new FileSystemSettingsViewController; }, true},
    };
    for (const Pane& entry : panes) {
        // Owned for a single turn of the loop: the pane is destroyed before the next one is made.
        std::unique_ptr<SettingsViewController> pane(entry.make());
        pane->setSourceCatalogType(CatalogType::Aperture);
        pane->resize(620, 560);
        pane->loadViewIfNeeded();
        // Both tests are needed: the flag picks the panes whose preview choices are filled in, and
        // the pointer may be null.
        if (entry.previews && pane->conversionOptions) {
            pane->conversionOptions->previewImportType.accept(PreviewImportType::WhenLossy);
            pane->conversionOptions->previewFileNameSuffix.accept("_preview");
        }
        picture(pane.get(), folder, QString::fromLatin1(entry.name));
    }

    BrowseViewController page;
    page.resize(620, 300);
    page.loadViewIfNeeded();
    page.showDestinationPath(QDir::homePath() +
                             QStringLiteral("/Pictures/Conversions/Family archive 2004-2019"));
    picture(&page, folder, QStringLiteral("27-folder-page"));

    auto result =
        std::make_shared<CatalogCreatorResult>(120, 140, 6, 6, 12, 3, CatalogCreatorMLUsageState::On);
    // Short form for the issues below that concern a master, which differ only in the file name.
    const auto master = [](const char* name) {
        return CatalogObjectProxy::named(CatalogObjectProxy::Kind::master, name);
    };
    result->addIssue(CatalogCreatorIssueCategory::catalogStructure,
                     CatalogCreatorIssueSubCategory::missingConceptInDestination("Smart albums"),
                     CatalogObjectProxy::named(CatalogObjectProxy::Kind::album, "Best of 2019"));
    result->addIssue(CatalogCreatorIssueCategory::catalogContent,
                     CatalogCreatorIssueSubCategory::missingFile(), master("IMG_0042.CR2"));
    // Same category and subcategory as the issue before it, so the list gets two entries that
    // differ only by their object.
    result->addIssue(CatalogCreatorIssueCategory::catalogContent,
                     CatalogCreatorIssueSubCategory::missingFile(), master("IMG_0043.CR2"));
    result->addIssue(CatalogCreatorIssueCategory::catalogEdits,
                     CatalogCreatorIssueSubCategory::missingFeatureInDestination("Retouch brushes"),
                     master("IMG_0107.CR2"));
    ConversionIssueTable table;
    table.resize(620, 360);
    table.setResult(result);
    // Lets events queued by setResult run before a row is pointed out; the table is not on screen
    // yet, as picture() shows it later.
    settle(50);
    table.showVideosIssues();
    picture(&table, folder, QStringLiteral("28-issue-list"));
    // The model is shared by the whole process, so it is emptied once the last picture is taken.
    ConversionModel::shared().removeAll();
}
