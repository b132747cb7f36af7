/*
 * A scrolling list of equally high rows that keeps widgets only for the rows in or next to the
 * viewport. The row count comes from the numberOfRows callback and the widgets from viewForRow,
 * which can take a used one through dequeueReusableView. Widgets move between the map of visible
 * rows and pools keyed by reuse identifier. Changes to the count, height or size first refresh the
 * scroll bar and then run layoutRows, which reads the scroll position.
 */
#include "app/src/UI/VolumeBrowser/Views/CatalogRowList.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QVariant>

#include <algorithm>

namespace quor {

namespace {
constexpr const char* kReuseIdentifier = "reuseIdentifier";
}

CatalogRowList::CatalogRowList(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName("browserTableView");
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
}

void CatalogRowList::setRowHeight(int height) {
    // At least 1, because layoutRows divides by the height.
    _rowHeight = std::max(1, height);
    reloadData();
}

void CatalogRowList::setReuseIdentifier(QWidget* view, const QString& identifier) {
    view->setProperty(kReuseIdentifier, identifier);
}

// Files the view under the identifier stored on it as a property, so that must be set before the
// view is first recycled. The caller drops the view's entry in the visible map, if it has one.
void CatalogRowList::recycle(QWidget* view) {
    view->hide();
    _pool[view->property(kReuseIdentifier).toString()].push_back(view);
}

// Takes the most recently pooled view, still hidden and with its old content; null tells the
// caller to build a new one.
QWidget* CatalogRowList::dequeueReusableView(const QString& identifier) {
    auto found = _pool.find(identifier);
    if (found == _pool.end() || found->second.empty())
        return nullptr;
    QWidget* view = found->second.back();
    found->second.pop_back();
    return view;
}

int CatalogRowList::pooledCount() const {
    int count = 0;
    for (const auto& [identifier, views] : _pool)
        count += static_cast<int>(views.size());
    return count;
}

void CatalogRowList::reloadData() {
    // Pooling the old widgets before the layout lets viewForRow reuse them for the new rows.
    for (auto& [row, view] : _visible)
        recycle(view);
    _visible.clear();
    _rowCount = numberOfRows ? numberOfRows() : 0;
    updateScrollBar();
    layoutRows();
}

void CatalogRowList::insertRows(int first, int last) {
    if (last < first)
        return;
    // Rows are only ever appended; the visible ones keep their widgets.
    _rowCount = std::max(_rowCount, last + 1);
    updateScrollBar();
    layoutRows();
}

void CatalogRowList::removeAllRows() {
    for (auto& [row, view] : _visible)
        recycle(view);
    _visible.clear();
    _rowCount = 0;
    updateScrollBar();
}

// Scrolls by the least amount needed, and not at all for a row in full view. With rows of 40 in a
// viewport of 200 at position 0, row 9 ends at 400, so the bar moves to 200.
void CatalogRowList::scrollRowToVisible(int row) {
    if (row < 0 || row >= _rowCount)
        return;
    QScrollBar* bar = verticalScrollBar();
    const int top = row * _rowHeight;
    const int bottom = top + _rowHeight;
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + viewport()->height())
        bar->setValue(bottom - viewport()->height());
}

QWidget* CatalogRowList::viewAtRow(int row, bool make) {
    if (auto found = _visible.find(row); found != _visible.end())
        return found->second;
    if (!make || row < 0 || row >= _rowCount || !viewForRow)
        return nullptr;
    QWidget* view = viewForRow(row);
    if (!view)
        return nullptr;
    // Made for an answer only: it goes back to its pool at once.
    recycle(view);
    return view;
}

std::vector<int> CatalogRowList::visibleRows() const {
    std::vector<int> rows;
    for (const auto& [row, view] : _visible)
        rows.push_back(row);
    return rows;
}

void CatalogRowList::updateScrollBar() {
    const int total = _rowCount * _rowHeight;
    // A list shorter than the viewport gets the range 0 to 0. A shrinking range also pulls the
    // current value back into it, which is why layouts come afterwards.
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(_rowHeight / 2);
}

void CatalogRowList::layoutRows() {
    const int offset = verticalScrollBar()->value();
    const int first = std::max(0, offset / _rowHeight);
    // With rows of 40, a viewport of 200 and an offset of 100, rows 2 to 7 are laid out, row 2
    // starting at -20. An empty list gives -1, so the first loop recycles everything and the
    // second does not run.
    const int last = std::min(_rowCount - 1, (offset + viewport()->height()) / _rowHeight);
    // Rows that left the range are recycled before new ones are made, so scrolling can reuse their
    // widgets.
    for (auto it = _visible.begin(); it != _visible.end();) {
        if (it->first < first || it->first > last) {
            recycle(it->second);
            it = _visible.erase(it);
        } else {
            ++it;
        }
    }
    for (int row = first; row <= last; ++row) {
        QWidget* view = nullptr;
        if (auto found = _visible.find(row); found != _visible.end()) {
            view = found->second;
        } else if (viewForRow) {
            view = viewForRow(row);
            // A row without a widget stays blank and is asked for again at the next layout.
            if (!view)
                continue;
            _visible[row] = view;
        }
        if (!view)
            continue;
        if (view->parentWidget() != viewport())
            view->setParent(viewport());
        view->setGeometry(0, row * _rowHeight - offset, viewport()->width(), _rowHeight);
        // Needed for pooled widgets, which recycle hid, and after setParent, which hides a widget
        // too.
        view->show();
    }
}

// The deltas are ignored: positions are recomputed from the scroll bar's value.
void CatalogRowList::scrollContentsBy(int, int) {
    layoutRows();
}

void CatalogRowList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
    layoutRows();
}

void CatalogRowList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Down:
        // The arrow keys scroll by one row height and select nothing; the bar clamps the value at
        // both ends.
        verticalScrollBar()->setValue(verticalScrollBar()->value() + _rowHeight);
        return;
    case Qt::Key_Up:
        verticalScrollBar()->setValue(verticalScrollBar()->value() - _rowHeight);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

} // namespace quor
