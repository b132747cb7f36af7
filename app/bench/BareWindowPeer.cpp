// The peer of the start-up benchmark: a bare QMainWindow program that ends as soon as its window is
// on screen, as `Brontavel --quit-when-shown` does.

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QWindow>

#include <cstdlib>

namespace {
class QuitWhenShown : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && watched->isWindowType() &&
            static_cast<QWindow*>(watched)->isExposed())
            std::_Exit(0);
        return false;
    }
};
} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QuitWhenShown quitWhenShown;
    application.installEventFilter(&quitWhenShown);
    QMainWindow window;
    window.resize(1100, 720);
    window.show();
    return application.exec();
}
