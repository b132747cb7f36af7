#pragma once

// The list of a finished conversion's issues, one row per issue category (image, name in capitals,
// number of issues, the issues' texts), and the grey panel with which a row is pointed out: it fades
// in on the row the user asked for, out on the row pointed out before, and blinks when the same row
// is asked for again. The list hides itself when the result has no category, or when there is none.

#ifndef Q_MOC_RUN
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#endif

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quor {

// The panel behind a row: a flat grey whose opacity the highlight animates.
class HighlightPanel : public QWidget {
    Q_OBJECT
public:
    explicit HighlightPanel(QWidget* parent = nullptr);
    double alphaValue() const { return _alpha; }
    void setAlphaValue(double alpha);
    QColor color() const { return _color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _color;
    double _alpha = 0;
};

class CatalogCreatorResultCellView : public QWidget {
    Q_OBJECT
public:
    explicit CatalogCreatorResultCellView(QWidget* parent = nullptr);

    QLabel* issueCategory;
    QLabel* issueCountPerCategory;
    QLabel* issueCategoryName;
    QLabel* issueCategoryDescription;
    // Opens and closes the list of the category's items under the description.
    QPushButton* showItemsButton;
    QLabel* issueItems;
    HighlightPanel* backgroundView;

    // The items the button opens ("type: object — issue" lines); the button hides without any.
    void setItems(const QStringList& lines, std::size_t total);

    // Fades the panel in or out over `duration` seconds (ease in, ease out).
    void highlight(double duration);
    void unhighlight(double duration);
    // Hides the panel at once; the returned completion fades it back in over 1 second when the
    // caller's animation group ends.
    std::function<void()> flash();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fade(double target, double duration);
    QString _showItemsTitle;
};

class ConversionIssueTable : public QScrollArea {
    Q_OBJECT
public:
    explicit ConversionIssueTable(QWidget* parent = nullptr);

    // Shows the rows of `result` (none: no rows).
    void setResult(std::shared_ptr<const CatalogCreatorResult> result);
    const std::shared_ptr<const CatalogCreatorResult>& catalogCreatorResult() const { return _result; }

    // The number of rows; queues the visibility update with it on the main queue.
    std::size_t numberOfRows();
    // The row's view, filled; null when there is no result or the row is out of range.
    CatalogCreatorResultCellView* viewForRow(std::size_t row);
    // The row views that exist.
    CatalogCreatorResultCellView* existingRowView(std::size_t row) const;

    // Shows the list when `rowCount` is not zero and hides it otherwise.
    void setResultListVisible(std::size_t rowCount);

    // Brings the category's row into view and points it out.
    void showIssues(CatalogCreatorIssueCategory category);
    void showFacesIssues() { showIssues(CatalogCreatorIssueCategory::catalogStructure); }
    void showAlbumsIssues() { showIssues(CatalogCreatorIssueCategory::catalogStructure); }
    void showVideosIssues() { showIssues(CatalogCreatorIssueCategory::catalogContent); }
    void showMastersIssues() { showIssues(CatalogCreatorIssueCategory::catalogContent); }
    void showVersionsIssues() { showIssues(CatalogCreatorIssueCategory::catalogContent); }
    // Scrolls so that the row is visible, to the middle of the area when animated.
    void scrollRowToVisible(std::size_t row, bool animated);

    std::size_t formerSelectedRowId = 0;

signals:
    // The list was shown (true) or hidden (false); the screen centres its result area on false.
    void resultListVisibilityChanged(bool visible);

private:
    void reloadData();

    std::shared_ptr<const CatalogCreatorResult> _result;
    QWidget* _rows;
    QVBoxLayout* _rowLayout;
    std::vector<QPointer<CatalogCreatorResultCellView>> _cells;
};

} // namespace quor
