#pragma once

// The browser's share of the screenshot walk-through: its four pages over a home folder holding a
// Lightroom Classic catalog and a takeout, and the drop zone.

#include "app/src/UI/VolumeBrowser/Views/BrowserSampleHome.h"
#include "app/src/UI/VolumeBrowser/Views/VolumeBrowserViewController.h"
#include "ui-controls/ComponentSelector/ComponentSelectorItemView.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace quor::walkthrough {

// Fills `home` with the sample catalogs (the catalog library's test data).
inline void prepareBrowserHome(const QString& home) {
    sample::makeBrowserSampleHome(std::filesystem::path(QUOR_WALKTHROUGH_DATA_DIR), home.toStdString());
}

inline bool waitUntil(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

inline void pictureBrowser(VolumeBrowserViewController* browser, QWidget* window,
                           const std::function<void(QWidget*, const QString&)>& save) {
    if (!browser || !window)
        return;
    const auto page = [browser] { return browser->switchingTabView()->currentIndex(); };
    save(window, "8-browser-welcome");

    // The start-up volume: its catalogs are searched from the home folder.
    auto* selector = browser->componentSelectorController();
    const QString root = QString::fromStdString(CatalogVolume::rootVolume().volumeUUID());
    const auto views = selector->componentViews();
    for (std::size_t index = 0; index < views.size(); ++index)
        if (views[index]->contentData() && views[index]->contentData()->uuid == root)
            selector->selectComponent(static_cast<int>(index));
    waitUntil([&] { return browser->browserTableView()->rowCount() > 0; }, 15000);
    waitUntil([] { return false; }, 1500);
    save(window, "9-browser-catalog-list");

    // A name nothing matches: the scanning page, then the "no catalog" page.
    browser->searchField()->setText(QStringLiteral("no such catalog"));
    waitUntil([&] { return page() == static_cast<int>(BrowserPage::scanning); }, 3000);
    waitUntil([] { return false; }, 300);
    save(window, "10-browser-scanning");
    waitUntil([&] { return page() == static_cast<int>(BrowserPage::noCatalog); }, 8000);
    save(window, "11-browser-no-catalog");
    browser->searchField()->clear();

    // The drop zone, as a catalog is dragged over the window.
    browser->dragNDropView()->droppedProjectCatalogType = CatalogType::Lightroom;
    browser->dragNDropView()->playDropAnimation(std::nullopt);
    waitUntil([] { return false; }, 800);
    save(window, "12-browser-drop-zone");
    browser->dragNDropView()->removeDropLayers();
    browser->dragNDropView()->animateOut();
    waitUntil([] { return false; }, 600);
}

} // namespace quor::walkthrough
