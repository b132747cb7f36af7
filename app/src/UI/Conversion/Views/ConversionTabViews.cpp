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

void ConversionResultScrollView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    const QSize size = event->size();
    if (_savedSized == size)
        return;
    _savedSized = size;
    uikit::NotificationCenter::defaultCenter().post(conversion_tab_event::refreshVertical, this);
    uikit::NotificationCenter::defaultCenter().post(conversion_tab_event::refreshHorizontal, this);
}

} // namespace quor
