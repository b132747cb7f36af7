// The entry point: the Qt application, the main-queue executor, the launch, the main loop.

#include "app/src/Views/AppDelegate.h"
#include "app/src/Views/ShellPorts.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "platform/Dispatch/Dispatch.h"

#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QImageReader>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>

#include <dlfcn.h>

namespace {
// `--quit-when-shown`: the process ends as soon as its first window is on screen (start-up
// measurements; the launch runs as usual up to that moment).
class QuitWhenShown : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed())
            std::_Exit(0);
        return false;
    }
};

// The font configuration is read on a worker while the Qt application starts: the first window's
// texts need it, and reading it (the configuration files and the font caches) was a tenth of the time
// to that window. Qt's font database asks the same library afterwards and finds it read; the launch
// waits for it before the first widget, since a second reading started meanwhile would start over.
// Only when Qt has loaded that library: otherwise nothing is read here and nothing waits.
std::future<void> readFontConfigurationEarly() {
    void* library = ::dlopen("libfontconfig.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr)
        return {};
    using Initialize = int (*)();
    const auto initialize = reinterpret_cast<Initialize>(::dlsym(library, "FcInit"));
    if (initialize == nullptr)
        return {};
    auto read = std::make_shared<std::promise<void>>();
    std::future<void> done = read->get_future();
    quor::DispatchQueue::global(quor::QualityOfService::userInteractive).async([initialize, read] {
        initialize();
        read->set_value();
    });
    return done;
}

// The start-up disk's volume is made on a worker while the Qt application starts: the browser's
// volume list starts with it, and making it (the mount table, and for a disk without a UUID the digest
// of its path, whose library loads and reads its configuration first) took about 2 ms of the way to
// the first window. It is made once per process; the browser waits for it there if it is not made yet.
// The launch waits for it before the application goes.
std::future<void> makeRootVolumeEarly() {
    auto made = std::make_shared<std::promise<void>>();
    std::future<void> done = made->get_future();
    quor::DispatchQueue::global(quor::QualityOfService::userInteractive).async([made] {
        try {
            quor::CatalogVolume::rootVolume();
        } catch (...) {
            // Not made: the browser makes it again, and meets the error there.
        }
        made->set_value();
    });
    return done;
}

// The image-format plug-ins are loaded on a worker while the first window is made. The window's
// first picture (the search field's clear button) has Qt load every one of them to ask whether it
// reads the file, which was a tenth of the time to the window; an unnamed, empty picture has them
// asked, and loaded, all the same. Qt keeps each plug-in loaded once for every later reader.
// The launch waits for the load before the application goes, with the plug-in loaders it uses.
std::future<void> loadImagePluginsEarly() {
    auto loaded = std::make_shared<std::promise<void>>();
    std::future<void> done = loaded->get_future();
    quor::DispatchQueue::global(quor::QualityOfService::userInteractive).async([loaded] {
        QBuffer empty;
        empty.open(QIODevice::ReadOnly);
        QImageReader(&empty).canRead();
        loaded->set_value();
    });
    return done;
}
} // namespace

int main(int argc, char** argv) {
    std::future<void> fontConfiguration = readFontConfigurationEarly();
    std::future<void> rootVolume = makeRootVolumeEarly();
    QApplication application(argc, argv);
    std::future<void> imagePlugins = loadImagePluginsEarly();
    QuitWhenShown quitWhenShown;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--quit-when-shown") == 0)
            application.installEventFilter(&quitWhenShown);
    QApplication::setApplicationName(QStringLiteral("Brontavel"));
    QApplication::setQuitOnLastWindowClosed(true);
    quor::setMainExecutor(std::make_shared<quor::QtMainExecutor>());
    quor::installApplicationAppearance();
    if (fontConfiguration.valid())
        fontConfiguration.wait();

    // Files handed over at launch (an open-with request) are ignored.
    quor::AppDelegate delegate(quor::LaunchEnvironment::standard());
    delegate.installTerminationSignals();
    const auto finish = [&imagePlugins, &rootVolume](int status) {
        imagePlugins.wait();
        rootVolume.wait();
        return status;
    };
    if (const auto status = delegate.launch())
        return finish(*status);
    const int status = application.exec();
    quor::setMainExecutor(nullptr);
    return finish(status);
}
