#pragma once

// Whether anything of a window's page is cut, as a person would see it:
// - a visible widget that reaches past its parent's visible area. Inside a scroll area the content may
//   run past the view only in the direction the area scrolls in; across a direction it cannot scroll
//   (the panes never scroll sideways) it must fit the view.
// - a text shown cut: a one-line label or a button narrower than its text, a wrapped label shorter than
//   its lines, a pop-up narrower than its longest item, a big number narrower than its figures;
// - a text elided where the whole would fit: an elided text ("…") whose tooltip holds the whole, in a
//   widget wide enough for the whole.
//
// `clippedWidgets(window)` lists every such widget under the window by object name, class and
// geometry; `noClippedWidget(window)` is the assertion.

#include "core/Views/NumberScrollView.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace quor::testing {

namespace clipping {

inline QString describe(const QWidget* widget) {
    const QRect place = widget->geometry();
    return (widget->objectName().isEmpty() ? QStringLiteral("(no name)") : widget->objectName()) +
           QLatin1Char('/') + QString::fromLatin1(widget->metaObject()->className()) +
           QStringLiteral(" at %1,%2 %3x%4")
               .arg(place.x())
               .arg(place.y())
               .arg(place.width())
               .arg(place.height());
}

inline constexpr QChar ellipsis = QChar(0x2026);

// The width one line of `text` takes in the widget's font.
inline int advance(const QWidget* widget, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, widget->fontMetrics().horizontalAdvance(line));
    return widest;
}

// The scroll area whose content `widget` is, when it is one.
inline const QAbstractScrollArea* scrollAreaOfContent(const QWidget* widget) {
    const QWidget* viewport = widget->parentWidget();
    const QWidget* area = viewport ? viewport->parentWidget() : nullptr;
    const auto* scroll = qobject_cast<const QAbstractScrollArea*>(area);
    return scroll && scroll->viewport() == viewport ? scroll : nullptr;
}

inline bool scrolls(const QScrollBar* bar, Qt::ScrollBarPolicy policy) {
    return policy != Qt::ScrollBarAlwaysOff && bar && bar->isVisible() && bar->maximum() > bar->minimum();
}

// Why the widget reaches past where its parent shows it; empty when it does not.
inline QString outsideItsParent(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    if (!parent)
        return {};
    const QRect place = widget->geometry();
    if (const QAbstractScrollArea* scroll = scrollAreaOfContent(widget)) {
        const QRect view = parent->rect();
        const bool sideways = scrolls(scroll->horizontalScrollBar(), scroll->horizontalScrollBarPolicy());
        const bool upAndDown = scrolls(scroll->verticalScrollBar(), scroll->verticalScrollBarPolicy());
        if (!sideways && (place.left() < view.left() || place.right() > view.right()))
            return QStringLiteral("wider than the view of its scroll area (%1 px)").arg(view.width());
        if (!upAndDown && (place.top() < view.top() || place.bottom() > view.bottom()))
            return QStringLiteral("taller than the view of its scroll area (%1 px), which does not scroll")
                .arg(view.height());
        return {};
    }
    if (!parent->rect().contains(place))
        return QStringLiteral("outside its parent %1").arg(describe(parent));
    return {};
}

// Whether an elided text (its tooltip the whole) would fit whole in `room` pixels of text.
inline bool elidedWithRoom(const QWidget* widget, const QString& shown, int room) {
    return shown.contains(ellipsis) && !widget->toolTip().isEmpty() && widget->toolTip() != shown &&
           advance(widget, widget->toolTip()) <= room;
}

// Why the widget's text is cut or elided for nothing; empty when it is whole.
inline QString cutText(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return {};
        const QRect contents = label->contentsRect();
        const int room = contents.width() - 2 * label->margin() - 2 * std::max(0, label->indent());
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height() + 1)
                return QStringLiteral("lines cut: \"%1\" needs %2 px of height")
                    .arg(label->text())
                    .arg(label->heightForWidth(label->width()));
            return {};
        }
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
            QTextDocument document;
            document.setDefaultFont(label->font());
            document.setDocumentMargin(0);
            document.setHtml(label->text());
            if (document.idealWidth() > room + 1)
                return QStringLiteral("cut: \"%1\" in %2 px").arg(label->text()).arg(room);
            return {};
        }
        if (advance(label, label->text()) > room + 1)
            return QStringLiteral("cut: \"%1\" in %2 px").arg(label->text()).arg(room);
        if (elidedWithRoom(label, label->text(), room))
            return QStringLiteral("elided with room: \"%1\"").arg(label->text());
        return {};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        if (button->text().isEmpty())
            return {};
        const int needed = button->sizeHint().width();
        // The button's own room for text: its width less what it takes besides the text.
        const int room = button->width() - (needed - advance(button, button->text()));
        if (button->text().contains(ellipsis) && !button->toolTip().isEmpty()) {
            if (elidedWithRoom(button, button->text(), room))
                return QStringLiteral("elided with room: \"%1\"").arg(button->text());
            return {};
        }
        if (button->width() + 1 < needed)
            return QStringLiteral("cut: \"%1\" needs %2 px").arg(button->text()).arg(needed);
        return {};
    }
    if (const auto* popUp = qobject_cast<const QComboBox*>(widget)) {
        if (popUp->width() + 1 < popUp->sizeHint().width())
            return QStringLiteral("narrower than its items (%1 px)").arg(popUp->sizeHint().width());
        return {};
    }
    if (const auto* number = qobject_cast<const NumberScrollView*>(widget)) {
        if (number->width() + 1 < number->sizeHint().width())
            return QStringLiteral("figures cut: \"%1\" needs %2 px")
                .arg(number->text())
                .arg(number->sizeHint().width());
        return {};
    }
    return {};
}

} // namespace clipping

// Every visible widget below `window` that is cut, with the reason.
inline QStringList clippedWidgets(const QWidget* window) {
    QStringList problems;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->isWindow() || widget->width() <= 0 || widget->height() <= 0)
            continue;
        if (const QString outside = clipping::outsideItsParent(widget); !outside.isEmpty())
            problems << clipping::describe(widget) + QStringLiteral(": ") + outside;
        if (const QString cut = clipping::cutText(widget); !cut.isEmpty())
            problems << clipping::describe(widget) + QStringLiteral(": ") + cut;
    }
    return problems;
}

inline ::testing::AssertionResult noClippedWidget(const QWidget* window) {
    const QStringList problems = clippedWidgets(window);
    if (problems.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << problems.size() << " clipped:\n  " << problems.join(QStringLiteral("\n  ")).toStdString();
}

} // namespace quor::testing
