/*
 * Turns resizes of two views into notifications, posted when the new size differs from the one
 * saved at the last report. The tab view reports its width and height apart, while the scroll view
 * posts both notices for a change of either.
 */
#include "app/src/UI/Conversion/Views/ConversionTabViews.h"

#include "ui-controls/Foundation/NotificationCenter.h"

#include <QResizeEvent>

namespace quor {

ConversionTabView::ConversionTabView(QWidget* parent) : QWidget(parent) {}

void ConversionTabView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    // A change of both dimensions reports only the width: the saved size then holds the new height.
    if (_savedSized.width() != size.width()) {
        _savedSized = size;
        uikit::NotificationCenter::defaultCenter().post(conversion_tab_event::refreshHorizontal, this);
    }
    if (_savedSized.height() != size.height()) {
        _savedSized = size;
        uikit::NotificationCenter::defaultCenter().post(conversion_tab_event::refreshVertical, this);
    }
}

ConversionResultScrollView::ConversionResultScrollView(QWidget* parent) : QScrollArea(parent) {}

bool ConversionResultScrollView::event(QEvent* event) {
    // The base class handles the event first and lays out its viewport and scroll bars, so an
    // observer that measures on the notice finds them already resized.
    const bool handled = QScrollArea::event(event);
    if (event->type() != QEvent::Resize)
        return handled;
    const QSize size = static_cast<QResizeEvent*>(event)->size();
    if (_savedSized != size) {
        _savedSized = size;
        uikit::NotificationCenter::defaultCenter().post(conversion_tab_event::refreshVertical, this);
        uikit::NotificationCenter::defaultCenter().post(conversion_tab_event::refreshHorizontal, this);
    }
    return handled;
}

} // namespace quor
