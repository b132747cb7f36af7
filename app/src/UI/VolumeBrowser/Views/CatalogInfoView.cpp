/*
 * Builds the fact strip and the volume row out of plain labels, buttons and box layouts. A strip
 * gets its columns only through makeStrip, which constructs the view and then runs build once; the
 * bare constructor leaves the layout pointer null. The texts set here are placeholders, and the
 * volume row starts with an empty path and a button without a caption.
 */
#include "app/src/UI/VolumeBrowser/Views/CatalogInfoView.h"

#include "ui-controls/Foundation/UIKitResources.h"

#include <QVBoxLayout>

namespace quor {

CatalogInfoView::CatalogInfoView(QWidget* parent) : QWidget(parent) {}

CatalogInfoView* CatalogInfoView::makeStrip(QWidget* parent) {
    auto* view = new CatalogInfoView(parent);
    view->build();
    return view;
}

QWidget* CatalogInfoView::makeSeparator() {
    // Created without a parent: the caller owns it until a layout takes it in, as build does at
    // once.
    auto* separator = new QWidget;
    separator->setObjectName(QStringLiteral("separator"));
    separator->setFixedSize(1, 20);
    if (const auto color = uikit::namedColor(QStringLiteral("LineColor"))) {
        // A plain child widget paints no background of its own, so the palette colour shows only
        // with this on.
        separator->setAutoFillBackground(true);
        QPalette palette = separator->palette();
        palette.setColor(QPalette::Window, *color);
        separator->setPalette(palette);
    }
    return separator;
}

void CatalogInfoView::build() {
    _stackView = new QHBoxLayout(this);
    _stackView->setContentsMargins(0, 0, 0, 0);
    // The captions are fixed texts, not translated; the figures are placeholders.
    const char* captions[] = {"VERSION", "MASTER", "PHOTOS", "VIDEOS"};
    // Puts lines between columns only: four captions give three separators, none at either end.
    bool first = true;
    for (const char* caption : captions) {
        if (!first)
            _stackView->addWidget(makeSeparator(), 0, Qt::AlignVCenter);
        first = false;
        auto* column = new QWidget(this);
        // The caption doubles as the object name, so a column can be looked up by it.
        column->setObjectName(QString::fromLatin1(caption));
        auto* rows = new QVBoxLayout(column);
        rows->setContentsMargins(0, 0, 0, 0);
        for (const QString& text : {QStringLiteral("100"), QString::fromLatin1(caption)}) {
            auto* label = new QLabel(text, column);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignHCenter);
            rows->addWidget(label);
        }
        _stackView->addWidget(column);
    }
}

VolumeBrowserCellView::VolumeBrowserCellView(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    volumePath = new QLabel(this);
    volumePath->setObjectName(QStringLiteral("volumePath"));
    // A volume's path is never markup.
    volumePath->setTextFormat(Qt::PlainText);
    scanButton = new QPushButton(this);
    scanButton->setObjectName(QStringLiteral("scanButton"));
    // The stretch of 1 hands spare width to the path; the button keeps its preferred size.
    row->addWidget(volumePath, 1);
    row->addWidget(scanButton);
}

} // namespace quor
