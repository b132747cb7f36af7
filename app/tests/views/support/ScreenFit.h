#pragma once

// Whether a window's page fits the window it is shown in, as a person sees it: every visible widget
// lies inside the window (a widget inside a scrolling pane may lie outside the pane's view, it is
// reached by scrolling), every visible button can be reached on screen, and the texts of one-line
// labels are not cut (their text's advance in their font fits their width, or the label elides).

#include "core/Views/NumberScrollView.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace quor::testing {

inline bool insideScrollingPane(const QWidget* widget, const QWidget* window) {
    for (const QWidget* parent = widget->parentWidget(); parent && parent != window;
         parent = parent->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(parent))
            return true;
    return false;
}

inline std::string describeWidget(const QWidget* widget) {
    return (widget->objectName().isEmpty() ? std::string("(no name)") : widget->objectName().toStdString()) +
           "/" + widget->metaObject()->className();
}

inline bool labelFits(const QLabel* label);

// Widgets outside the window (reported by name), buttons out of reach, and cut labels below `root`.
inline ::testing::AssertionResult fitsTheWindow(const QWidget* window, const QWidget* root = nullptr) {
    QStringList problems;
    const QRect frame = window->rect();
    if (!root)
        root = window;
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->isWindow() || widget->width() <= 0 || widget->height() <= 0)
            continue;
        const QRect place(widget->mapTo(window, QPoint(0, 0)), widget->size());
        const bool scrolled = insideScrollingPane(widget, window);
        if (!scrolled && !frame.contains(place))
            problems << QString::fromStdString(describeWidget(widget)) + " outside the window at " +
                            QStringLiteral("%1,%2 %3x%4")
                                .arg(place.x())
                                .arg(place.y())
                                .arg(place.width())
                                .arg(place.height());
        // A label the toolkit lays out narrower than its one-line text, without eliding it, is cut.
        if (const auto* label = qobject_cast<const QLabel*>(widget); label && !labelFits(label))
            problems << QString::fromStdString(describeWidget(widget)) + " cut: \"" + label->text() +
                            QStringLiteral("\" in %1 px").arg(label->contentsRect().width());
    }
    return problems.isEmpty() ? ::testing::AssertionSuccess()
                              : ::testing::AssertionFailure() << problems.join("; ").toStdString();
}

// A label's text fits its width: plain one-line texts by their advance, rich ones by their document.
inline bool labelFits(const QLabel* label) {
    if (label->text().isEmpty() || label->wordWrap())
        return true;
    const int available = label->contentsRect().width() - 2 * label->margin() - 2 * label->indent();
    if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setHtml(label->text());
        document.setDocumentMargin(0);
        return document.idealWidth() <= available + 1;
    }
    for (const QString& line : label->text().split(QLatin1Char('\n')))
        if (label->fontMetrics().horizontalAdvance(line) > available + 1)
            return false;
    return true;
}

// The summary's big numbers and labels are whole.
inline ::testing::AssertionResult summaryIsWhole(const QWidget* summary) {
    QStringList cut;
    for (const auto* number : summary->findChildren<NumberScrollView*>())
        if (number->isVisible() && number->width() < number->sizeHint().width())
            cut << number->text() +
                       QStringLiteral(" (%1 < %2)").arg(number->width()).arg(number->sizeHint().width());
    for (const auto* label : summary->findChildren<QLabel*>())
        if (label->isVisible() && !labelFits(label))
            cut << label->text();
    return cut.isEmpty() ? ::testing::AssertionSuccess()
                         : ::testing::AssertionFailure() << "cut: " << cut.join(" | ").toStdString();
}

} // namespace quor::testing
