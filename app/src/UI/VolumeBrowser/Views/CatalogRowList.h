#pragma once

// The catalog table: a scrolling list of rows of one height that holds widgets for the visible
// rows only. A row's widget is asked for when the row comes into view (`viewForRow`), which takes a
// widget of the right kind from the pool of its identifier (`dequeueReusableView`) or makes one;
// widgets of rows that leave the view go back to their pool.

#include <QAbstractScrollArea>
#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace quor {

class CatalogRowList : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CatalogRowList(QWidget* parent = nullptr);

    // Makes or configures the widget of a row; the list parents and places it.
    std::function<QWidget*(int row)> viewForRow;
    std::function<int()> numberOfRows;

    int rowHeight() const { return _rowHeight; }
    void setRowHeight(int height);
    // The rows the list shows now (the table's own count, which insertRows and reloadData update).
    int rowCount() const { return _rowCount; }

    void reloadData();
    void insertRows(int first, int last);
    void removeAllRows();
    // Scrolls just enough for the whole row to be in view; nothing for a row in view or none.
    void scrollRowToVisible(int row);
    // A pooled widget of that identifier, or nullptr.
    QWidget* dequeueReusableView(const QString& identifier);
    // The widget of a visible row; with `make`, one is made for a row out of view.
    QWidget* viewAtRow(int row, bool make);
    // The identifier a widget is pooled under.
    static void setReuseIdentifier(QWidget* view, const QString& identifier);
    std::vector<int> visibleRows() const;
    int pooledCount() const;

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layoutRows();
    void recycle(QWidget* view);
    void updateScrollBar();

    int _rowHeight = 64;
    int _rowCount = 0;
    std::map<int, QWidget*> _visible;
    std::map<QString, std::vector<QWidget*>> _pool;
};

} // namespace quor
