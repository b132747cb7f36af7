/*
 * Turns a conversion result into a column of rows, one per issue category, and points out a
 * requested row with a fading grey panel. Setting a result deletes the old rows, asks for the row
 * count and builds and fills a view for each index; the same count decides, later on the main
 * queue, whether the table shows at all. A request for a category is resolved to its position in
 * the result's category list, which is also the index into the stored row views. The table then
 * scrolls there and fades the panels, remembering the row so that the next request can release it.
 * Animations and queued work hold guarded pointers, because a reload can destroy rows while they
 * are pending.
 */
#include "app/src/UI/Conversion/Views/ConversionIssueTable.h"

#include "app/src/Support/TextFormat.h"
#include "app/src/UI/Conversion/FinishedSummary.h"
#include "core/Localization/Localized.h"
#include "platform/Dispatch/Dispatch.h"
#include "ui-controls/Foundation/AnimationContext.h"
#include "ui-controls/Foundation/UIKitResources.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>

namespace quor {

namespace {
// Seconds for fading a row's panel in or out, shared by the new row, the row it replaces and the
// blink, so that the two fades of a change of row run equally long.
constexpr double pointingDuration = 1.0;
// Side of the square icon label; scaled contents stretch the image to fill it, whatever the
// image's own size.
constexpr int imageSize = 40;
} // namespace

// The panel starts at opacity 0, so a new row looks plain. It ignores the mouse, so a click on a
// bare part of the row reaches the row itself.
HighlightPanel::HighlightPanel(QWidget* parent) : QWidget(parent), _color(77, 77, 77) {
    setObjectName(QStringLiteral("backgroundView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Values outside 0 to 1 are pulled to the nearest end, so 1.2 paints as fully opaque and -0.1 as
// hidden.
void HighlightPanel::setAlphaValue(double alpha) {
    _alpha = std::clamp(alpha, 0.0, 1.0);
    update();
}

void HighlightPanel::paintEvent(QPaintEvent*) {
    if (_alpha <= 0)
        return;
    QPainter painter(this);
    // The opacity goes into a copy, so color() keeps returning the plain grey during a fade.
    QColor fill = _color;
    fill.setAlphaF(static_cast<float>(_alpha));
    painter.fillRect(rect(), fill);
}

// The panel is a child of the row but not part of its layout, so it takes no space there;
// resizeEvent gives it its size, and the lower() at the end keeps it under the labels and the
// button.
CatalogCreatorResultCellView::CatalogCreatorResultCellView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("IssueCategoryDescriptionID"));
    backgroundView = new HighlightPanel(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    issueCategory = new QLabel(this);
    issueCategory->setObjectName(QStringLiteral("issueCategory"));
    issueCategory->setFixedSize(imageSize, imageSize);
    issueCategory->setScaledContents(true);
    row->addWidget(issueCategory, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* header = new QHBoxLayout;
    issueCategoryName = new QLabel(this);
    issueCategoryName->setObjectName(QStringLiteral("issueCategoryName"));
    issueCountPerCategory = new QLabel(this);
    issueCountPerCategory->setObjectName(QStringLiteral("issueCountPerCategory"));
    issueCategoryDescription = new QLabel(this);
    issueCategoryDescription->setObjectName(QStringLiteral("issueCategoryDescription"));
    issueCategoryDescription->setWordWrap(true);
    // Category names and issue texts come from catalogs and the library: never markup.
    for (QLabel* label : {issueCategoryName, issueCountPerCategory, issueCategoryDescription})
        label->setTextFormat(Qt::PlainText);
    QFont bold = issueCategoryName->font();
    bold.setBold(true);
    issueCategoryName->setFont(bold);
    header->addWidget(issueCategoryName);
    header->addStretch(1);
    header->addWidget(issueCountPerCategory);
    texts->addLayout(header);
    texts->addWidget(issueCategoryDescription);
    // The button's checked state is the open state of the item list. The list's visibility and the
    // button's title follow from the toggled signal, so code that opens or closes the list should
    // go through setChecked.
    showItemsButton = new QPushButton(this);
    showItemsButton->setObjectName(QStringLiteral("showItemsButton"));
    showItemsButton->setCheckable(true);
    showItemsButton->setFlat(true);
    showItemsButton->setFocusPolicy(Qt::StrongFocus);
    showItemsButton->hide();
    issueItems = new QLabel(this);
    issueItems->setObjectName(QStringLiteral("issueItems"));
    issueItems->setTextFormat(Qt::PlainText);
    issueItems->setWordWrap(true);
    issueItems->setTextInteractionFlags(Qt::TextSelectableByMouse);
    issueItems->hide();
    connect(showItemsButton, &QPushButton::toggled, this, [this](bool open) {
        issueItems->setVisible(open);
        showItemsButton->setText(open ? QString::fromStdString(localized(
                                            "ConversionIssues.HideItems",
                                            "Closes the list of a category's items", "Hide the items"))
                                      : _showItemsTitle);
    });
    texts->addWidget(showItemsButton, 0, Qt::AlignLeft);
    texts->addWidget(issueItems);
    row->addLayout(texts, 1);
    backgroundView->lower();
}

// `total` may exceed the number of lines, and the difference becomes a last line: 200 lines with a
// total of 350 end in "and 150 more in the report". With a total of 0 the button stays hidden and
// the list closed.
void CatalogCreatorResultCellView::setItems(const QStringList& lines, std::size_t total) {
    QString text = lines.join(QLatin1Char('\n'));
    if (total > static_cast<std::size_t>(lines.size()))
        text += QLatin1Char('\n') +
                QString::fromStdString(countedText("ConversionIssues.MoreItems",
                                                   static_cast<std::int64_t>(total) - lines.size(),
                                                   "and %d more in the report", "and %d more in the report"));
    issueItems->setText(text);
    // The title is stored before setChecked(false) below, because closing an open list runs the
    // toggled handler, which reads it. A list that is already closed emits no signal, which is why
    // the text is also set directly.
    _showItemsTitle =
        QString::fromStdString(countedText("ConversionIssues.ShowItems", static_cast<std::int64_t>(total),
                                           "Show the item", "Show the %d items"));
    showItemsButton->setText(_showItemsTitle);
    showItemsButton->setVisible(total > 0);
    showItemsButton->setChecked(false);
}

void CatalogCreatorResultCellView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the panel, so without this it would keep its old size when the row grows,
    // for instance when the item list opens.
    backgroundView->setGeometry(rect());
}

// The fade starts from the panel's present opacity, so one that begins halfway through another
// goes on from there without a jump. The setter checks its guarded pointer because a reload may
// delete the row before the animation ends.
void CatalogCreatorResultCellView::fade(double target, double duration) {
    QPointer<HighlightPanel> panel(backgroundView);
    uikit::AnimationContext::runAnimationGroup(
        duration, uikit::TimingFunction::easeInEaseOut(),
        [&](uikit::AnimationContext& context) {
            context.animate(backgroundView, backgroundView->alphaValue(), target, [panel](double alpha) {
                if (panel)
                    panel->setAlphaValue(alpha);
            });
        },
        {});
}

void CatalogCreatorResultCellView::highlight(double duration) {
    fade(1, duration);
}

void CatalogCreatorResultCellView::unhighlight(double duration) {
    fade(0, duration);
}

// Hiding happens during the call and the fade only when the returned function runs, so the caller
// has to pass that function on as a completion; dropping it would leave the row without its
// highlight.
std::function<void()> CatalogCreatorResultCellView::flash() {
    backgroundView->setAlphaValue(0);
    QPointer<CatalogCreatorResultCellView> self(this);
    return [self] {
        if (self)
            self->highlight(pointingDuration);
    };
}

// The table --------------------------------------------------------------------------------------------

ConversionIssueTable::ConversionIssueTable(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("catalogCreatorResultTableView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _rows = new QWidget;
    _rowLayout = new QVBoxLayout(_rows);
    _rowLayout->setContentsMargins(0, 0, 0, 0);
    _rowLayout->setSpacing(2);
    // The stretch stays the last layout item and takes up spare height, which keeps a few rows
    // together at the top instead of spread over the area.
    _rowLayout->addStretch(1);
    setWidget(_rows);
    hide();
}

void ConversionIssueTable::setResult(std::shared_ptr<const CatalogCreatorResult> result) {
    _result = std::move(result);
    reloadData();
}

// Deleting a row view also takes it out of the layout, so only the stretch is left before the new
// rows go in. An entry whose view is already gone yields null, and deleting null does nothing.
void ConversionIssueTable::reloadData() {
    for (auto& cell : _cells)
        delete cell.data();
    _cells.clear();
    const std::size_t count = numberOfRows();
    for (std::size_t row = 0; row < count; ++row)
        if (CatalogCreatorResultCellView* cell = viewForRow(row)) {
            // Inserting at the row's own index puts each view after the earlier rows and before
            // the stretch, and keeps layout order, `_cells` and the result's category order in
            // step. showIssues relies on that match.
            _rowLayout->insertWidget(static_cast<int>(row), cell);
            _cells.emplace_back(cell);
        }
}

std::size_t ConversionIssueTable::numberOfRows() {
    const std::size_t count = _result ? _result->issueCategoryCount() : 0;
    // The closure takes the count by value and checks the table when it runs, since the table may
    // be destroyed before the queue gets to it. Right after setResult the visibility is therefore
    // still the former one.
    QPointer<ConversionIssueTable> self(this);
    DispatchQueue::main().async([self, count] {
        if (self)
            self->setResultListVisible(count);
    });
    return count;
}

// Each call makes a new view with `_rows` as its parent and does not put it into the layout or
// into `_cells`; reloadData does both. Use existingRowView to reach a row that is already shown.
CatalogCreatorResultCellView* ConversionIssueTable::viewForRow(std::size_t row) {
    if (!_result)
        return nullptr;
    const auto categories = _result->issueCategories();
    if (row >= categories.size())
        return nullptr;
    const CatalogCreatorIssueCategory category = categories[row];
    auto* cell = new CatalogCreatorResultCellView(_rows);
    const QImage image = uikit::namedImage(
        QString::fromStdString(std::string(catalog_creator_issue_category::iconName(category))));
    if (!image.isNull())
        cell->issueCategory->setPixmap(QPixmap::fromImage(image));
    cell->issueCategoryName->setText(
        QString::fromStdString(catalog_creator_issue_category::localizedName(category)).toUpper());
    // The timing and usage notes are no issues: they carry no number, which adds up to the count
    // the page announces, and no list of items.
    const bool counted = isCountedIssueCategory(category);
    cell->issueCountPerCategory->setText(counted ? QString::number(_result->issueCounts(category).second)
                                                 : QString());
    QStringList lines;
    for (const std::string& line : _result->summaryLines(category, false))
        lines << QString::fromStdString(line);
    cell->issueCategoryDescription->setText(lines.join(QStringLiteral("\r\n")));
    // The items themselves, the first ones here, all of them in the report.
    constexpr std::size_t shownItems = 200;
    // For a category that is not counted both stay empty and 0, which makes setItems hide the
    // button. For a counted one the total is the number in the row's header, so the lines and the
    // "more" note agree with it.
    QStringList items;
    std::size_t total = 0;
    if (counted) {
        for (const std::string& line : issueEntryLines(*_result, category, shownItems))
            items << QString::fromStdString(line);
        total = _result->issueCounts(category).second;
    }
    cell->setItems(items, total);
    return cell;
}

CatalogCreatorResultCellView* ConversionIssueTable::existingRowView(std::size_t row) const {
    return row < _cells.size() ? _cells[row].data() : nullptr;
}

// The signal goes out on each call, also when the visibility stays as it was, so a receiver must
// cope with repeated values.
void ConversionIssueTable::setResultListVisible(std::size_t rowCount) {
    setVisible(rowCount != 0);
    emit resultListVisibilityChanged(rowCount != 0);
}

void ConversionIssueTable::scrollRowToVisible(std::size_t row, bool animated) {
    CatalogCreatorResultCellView* cell = existingRowView(row);
    if (!cell)
        return;
    QScrollBar* bar = verticalScrollBar();
    if (!animated) {
        // Without margins this scrolls just far enough to show the row and does not move when it
        // is already in view.
        ensureWidgetVisible(cell, 0, 0);
        return;
    }
    // Aligns the middle of the row with the middle of the viewport, within the bar's range. With a
    // viewport of 400, a row at 600 of height 100 gives 600 + 50 - 200 = 450; if the content is
    // 820 high the bar ends at 420 and that is used. A first row at 0 gives -150 and so 0.
    const double target = std::clamp(cell->y() + cell->height() / 2.0 - viewport()->height() / 2.0, 0.0,
                                     static_cast<double>(bar->maximum()));
    QPointer<QScrollBar> guard(bar);
    uikit::AnimationContext::runAnimationGroup(0.3, uikit::TimingFunction::easeInEaseOut(),
                                               [&](uikit::AnimationContext& context) {
                                                   context.animate(
                                                       bar, bar->value(), target, [guard](double value) {
                                                           if (guard)
                                                               guard->setValue(static_cast<int>(value));
                                                       });
                                               },
                                               {});
}

// Without a result, or when the result lacks the category, nothing scrolls and the earlier
// highlight stays.
void ConversionIssueTable::showIssues(CatalogCreatorIssueCategory category) {
    if (!_result)
        return;
    const auto categories = _result->issueCategories();
    const auto found = std::find(categories.begin(), categories.end(), category);
    if (found == categories.end())
        return;
    const auto row = static_cast<std::size_t>(found - categories.begin());
    scrollRowToVisible(row, true);
    // The remembered row starts at 0, so a first request for row 0 also takes this branch; its
    // panel is hidden already and simply fades in. `cell->flash()` is an argument, so it hides the
    // panel before the group is started.
    if (row == formerSelectedRowId) {
        if (CatalogCreatorResultCellView* cell = existingRowView(row)) {
            // The panel vanishes now and fades back in once the group has ended.
            uikit::AnimationContext::runAnimationGroup(
                0, uikit::TimingFunction::linear(), [](uikit::AnimationContext&) {}, cell->flash());
        }
        return;
    }
    // Both fades start together, one out and one in. The former row may no longer exist after a
    // reload with fewer rows, hence the null check; the remembered index moves on only when the
    // new row has a view.
    if (CatalogCreatorResultCellView* former = existingRowView(formerSelectedRowId))
        former->unhighlight(pointingDuration);
    if (CatalogCreatorResultCellView* cell = existingRowView(row)) {
        cell->highlight(pointingDuration);
        formerSelectedRowId = row;
    }
}

} // namespace quor
