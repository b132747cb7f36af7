#pragma once

// Window styling and the embedding of the library's views into the application's.

#include <QImage>

class QWidget;

namespace quor::uikit {

class AboutWindowViewController;

enum class TypeOfView { kAboutDialog };

struct QuorUIViewHelper {
    // Makes the window that holds `view` borderless (no title bar, no minimise or zoom button),
    // transparent behind its content, centred on its screen, and brings it to the front; returns it.
    // A view that is in no window (it has no parent) changes nothing and gives nullptr.
    static QWidget* styleBorderlessWindow(QWidget* view);

    // Embeds a new view of `type` filling `host` (and following its size); returns its controller.
    static QWidget* addView(TypeOfView type, QWidget* host, const QImage& backgroundImage);
    static AboutWindowViewController* addAboutDialog(QWidget* host, const QImage& backgroundImage);
};

} // namespace quor::uikit
