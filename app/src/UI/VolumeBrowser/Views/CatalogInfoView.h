#pragma once

// Small views of the browser: the strip of four catalog facts (a number over a caption each,
// separated by thin lines), the row of a volume (its path and a scan button), and two plain view
// controllers that add nothing to a widget.

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace quor {

class CatalogInfoView : public QWidget {
    Q_OBJECT
public:
    // A strip built with its four columns.
    static CatalogInfoView* makeStrip(QWidget* parent = nullptr);
    // An empty view: shows nothing.
    explicit CatalogInfoView(QWidget* parent = nullptr);

    // The row of columns and separators; null in an empty view.
    QHBoxLayout* stackView() const { return _stackView; }
    // A one-point line 20 points high in the colour "LineColor" (no background without it).
    static QWidget* makeSeparator();

private:
    void build();
    QHBoxLayout* _stackView = nullptr;
};

class VolumeBrowserCellView : public QWidget {
    Q_OBJECT
public:
    explicit VolumeBrowserCellView(QWidget* parent = nullptr);
    QLabel* volumePath;
    QPushButton* scanButton;
};

class CatalogInfoViewController : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

class CatalogBrowserViewController : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

} // namespace quor
