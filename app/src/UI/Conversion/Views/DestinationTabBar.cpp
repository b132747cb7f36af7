/*
 * Draws the row of destination tabs with a cursor line under the current one and tells the rest of
 * the window which destination was picked. The row is built once from a map of contents; after
 * that the source catalog decides which tabs show, and the bar's width decides their spacing,
 * tightness and elision. A click only publishes the catalog kind stored in the button's object
 * name; cursor and settings page move when selectDestinationTab or showDestinationTab is called.
 * Cursor placement follows one tab at a time through an event filter, and while analysisOnly is
 * set it stays still.
 */
#include "app/src/UI/Conversion/Views/DestinationTabBar.h"

#include "app/src/Support/ApplicationLogger.h"
#include "app/src/UI/Conversion/ConversionConstants.h"
#include "app/src/UI/Conversion/SettingsChoices.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "ui-controls/Foundation/AnimationContext.h"

#include <QEvent>
#include <QResizeEvent>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quor {

namespace {
// The cursor starts this far left of its tab.
constexpr double cursorInset = 20;
constexpr double cursorDuration = 0.3;
constexpr int tabHeight = static_cast<int>(conversion_constants::destinationTabButtonSize.height);
constexpr int tabBaseWidth = static_cast<int>(conversion_constants::destinationTabButtonSize.width);
} // namespace

// The caption is kept apart from the button's text, because elide() overwrites the text with a
// shortened form and all measuring needs the whole label.
DestinationTabButton::DestinationTabButton(const QIcon& icon, const QString& caption, QWidget* parent)
    : QPushButton(icon, caption, parent), _caption(caption) {
    setFixedHeight(tabHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int DestinationTabButton::widthFor(const QString& text) const {
    // As the button measures itself, for the given label.
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = text;
    int width = fontMetrics().size(Qt::TextShowMnemonic, text).width();
    int height = fontMetrics().height();
    if (!icon().isNull()) {
        // The 4 pixels are the gap between icon and label; the style adds its own padding and
        // frame below.
        width += option.iconSize.width() + 4;
        height = std::max(height, option.iconSize.height());
    }
    return style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(width, height), this).width();
}

QSize DestinationTabButton::sizeHint() const {
    return {_tight ? widthFor(_caption) : preferredWidth(), tabHeight};
}

// Ignores the tight state on purpose: the bar sums these widths to decide whether the loose row
// fits, and a width that shrank with the tabs would make that decision flip back and forth.
int DestinationTabButton::preferredWidth() const {
    return std::max(tabBaseWidth, widthFor(_caption));
}

void DestinationTabButton::setTight(bool tight) {
    if (_tight == tight)
        return;
    _tight = tight;
    // The size hint has changed, so the layout must ask for it again; an unchanged state returns
    // earlier and costs no new layout.
    updateGeometry();
}

// Lets the layout squeeze a tab down to a lone ellipsis, below its caption's width; resizeEvent
// then shortens the label to match.
QSize DestinationTabButton::minimumSizeHint() const {
    return {widthFor(QStringLiteral("…")), tabHeight};
}

void DestinationTabButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    elide();
}

void DestinationTabButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        elide();
}

// Fits the label to the present width. The hints measure _caption and not the shown text, so a
// shortened label never shrinks the tab further.
void DestinationTabButton::elide() {
    const int whole = widthFor(_caption);
    QString shown = _caption;
    if (width() < whole) {
        // Whole width less the label's own leaves what icon and padding take. With 120 whole and a
        // label of 80 that is 40, so a tab 100 wide has room for 60.
        const int room = width() - (whole - fontMetrics().size(Qt::TextShowMnemonic, _caption).width());
        shown = fontMetrics().elidedText(_caption, Qt::ElideRight, std::max(0, room));
    }
    // setText asks for a new layout, which can resize the button and lead back here; skipping
    // equal text ends that circle.
    if (shown != text())
        setText(shown);
    setToolTip(shown == _caption ? QString() : _caption);
}

DestinationTabBar::DestinationTabBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("destinationTabBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 6);
    column->setSpacing(0);
    _tabs = new QWidget(this);
    _tabs->setObjectName(QStringLiteral("convertToHorizontalStackView"));
    _tabLayout = new QHBoxLayout(_tabs);
    _tabLayout->setContentsMargins(0, 0, 0, 0);
    _tabLayout->setSpacing(static_cast<int>(conversion_constants::maximumTabSpacing));
    column->addWidget(_tabs, 0, Qt::AlignHCenter);
    _cursor = new QFrame(this);
    _cursor->setObjectName(QStringLiteral("lineTabCursor"));
    _cursor->setFrameShape(QFrame::NoFrame);
    _cursor->setAutoFillBackground(true);
    QPalette palette = _cursor->palette();
    palette.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    _cursor->setPalette(palette);
    _cursor->setFixedHeight(2);
    // The cursor is in no layout, so its size and place are set by hand: one base tab width plus
    // the inset on both sides, until a tab is followed.
    _cursor->resize(static_cast<int>(conversion_constants::destinationTabButtonSize.width + 2 * cursorInset),
                    2);
    _cursor->move(0, static_cast<int>(conversion_constants::destinationTabButtonSize.height) + 4);
    // The row is centred, so it can shift inside the bar while a tab keeps its place in the row;
    // the cursor has to hear of both.
    _tabs->installEventFilter(this);
    setMinimumHeight(static_cast<int>(conversion_constants::destinationTabButtonSize.height) + 8);
}

// The pointers lead into destinationTabContents and hold only until that map is replaced. Equal
// indexes keep the map's key order.
std::vector<std::pair<std::string, DestinationTabContent*>> DestinationTabBar::sortedContents() {
    std::vector<std::pair<std::string, DestinationTabContent*>> sorted;
    for (auto& [key, content] : destinationTabContents)
        sorted.emplace_back(key, &content);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.second->contentIndex < b.second->contentIndex;
    });
    return sorted;
}

void DestinationTabBar::buildDestinationTabs(std::map<std::string, DestinationTabContent> contents) {
    destinationTabContents = std::move(contents);
    QFont font = this->font();
    font.setPointSize(17);
    for (auto& [key, content] : sortedContents()) {
        auto* button = new DestinationTabButton(content->icon, content->caption, _tabs);
        button->setFlat(true);
        button->setFont(font);
        button->setProperty(viewTagProperty, content->contentIndex);
        // selectDestinationFormatTab parses this number back into the catalog kind, so the name
        // must stay a plain decimal raw value.
        button->setObjectName(QString::number(catalog_type::rawValue(content->catalogType)));
        connect(button, &QPushButton::clicked, this, [this, button] { selectDestinationFormatTab(button); });
        // Places each button at its contentIndex, appending when the row is still shorter.
        // refreshDestinationTabVisibility looks buttons up by that same position, so the indexes
        // need to run from 0 without gaps.
        if (_tabLayout->count() == 0 || _tabLayout->count() < content->contentIndex)
            _tabLayout->addWidget(button);
        else
            _tabLayout->insertWidget(content->contentIndex, button);
        content->view = button;
    }
}

void DestinationTabBar::refreshDestinationTabVisibility(std::optional<CatalogType> source) {
    for (auto& [key, content] : destinationTabContents) {
        if (content.contentIndex >= _tabLayout->count())
            continue;
        QLayoutItem* item = _tabLayout->itemAt(content.contentIndex);
        auto* button = item ? qobject_cast<QPushButton*>(item->widget()) : nullptr;
        if (!button)
            continue;
        // With no source every tab is hidden.
        button->setVisible(source && isSupportedConversion(*source, content.catalogType));
    }
    updateDestinationTabSpacing(width());
}

void DestinationTabBar::updateDestinationTabSpacing(double viewWidth) {
    std::vector<DestinationTabButton*> tabs;
    double tabsWidth = 0;
    // isHidden, unlike isVisible, is also right before the window is shown: it tells only whether
    // the tab itself was hidden.
    for (const auto& [key, content] : destinationTabContents)
        if (auto* tab = qobject_cast<DestinationTabButton*>(content.view); tab && !tab->isHidden()) {
            tabs.push_back(tab);
            tabsWidth += tab->preferredWidth();
        }
    const std::size_t shown = tabs.size();
    // The space between the tabs narrows first, then the tabs give up their base width for their
    // labels' own, and only then does a label elide.
    const double gaps = shown > 1 ? static_cast<double>(shown - 1) : 0;
    // Three tabs of 100 with a least gap of 10 need 320: a bar 320 wide keeps them loose, one of
    // 319 makes them tight.
    const bool tight = tabsWidth + settings_choices::leastTabSpacing * gaps > viewWidth;
    if (tight) {
        tabsWidth = 0;
        for (DestinationTabButton* tab : tabs) {
            tab->setTight(true);
            tabsWidth += tab->sizeHint().width();
        }
    } else {
        for (DestinationTabButton* tab : tabs)
            tab->setTight(false);
    }
    const double spacing = settings_choices::tabSpacingFor(shown, viewWidth, tabsWidth);
    // The layout holds whole pixels, so the cut value is compared; an equal one starts no new
    // layout.
    if (_tabLayout->spacing() != static_cast<int>(spacing))
        _tabLayout->setSpacing(static_cast<int>(spacing));
}

void DestinationTabBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateDestinationTabSpacing(width());
    // The cursor is clipped to the bar's edges, so it can need refitting even when no tab has
    // moved.
    if (_followedTab && !analysisOnly)
        fitCursorTo(_followedTab);
}

// Returns page names and their kinds in tab order. The folder page comes last and has no kind, so
// the second list is one shorter.
std::pair<std::vector<std::string>, std::vector<CatalogType>> DestinationTabBar::settingsPages() {
    std::vector<std::string> identifiers;
    std::vector<CatalogType> kinds;
    for (const auto& [key, content] : sortedContents()) {
        const auto name = catalog_type::appName(content->catalogType);
        if (!name)
            continue;
        const auto position = static_cast<std::size_t>(std::max(0, content->contentIndex));
        // Contents arrive sorted, so this is the usual path. A repeated index goes before its
        // twin: with two contents at 0, the second is inserted at 0.
        if (position >= identifiers.size()) {
            identifiers.emplace_back(*name);
            kinds.push_back(content->catalogType);
        } else {
            identifiers.insert(identifiers.begin() + static_cast<std::ptrdiff_t>(position),
                               std::string(*name));
            kinds.insert(kinds.begin() + static_cast<std::ptrdiff_t>(position), content->catalogType);
        }
    }
    identifiers.emplace_back(folderPageIdentifier);
    return {identifiers, kinds};
}

void DestinationTabBar::selectDestinationFormatTab(QObject* sender) {
    auto* button = qobject_cast<QPushButton*>(sender);
    if (!button) {
        const QString printed =
            sender ? QString::fromLatin1(sender->metaObject()->className()) : QStringLiteral("nil");
        QUOR_LOG_ERROR(applicationLogger(), "unexpected sender for action : {}", printed.toStdString());
        return;
    }
    const std::string identifier = button->objectName().toStdString();
    // Runs for every button click, before anything is published and even when the name turns out
    // to hold no kind.
    if (returnToIdle)
        returnToIdle();
    if (identifier.empty())
        return;
    int rawValue = 0;
    const auto [end, error] =
        std::from_chars(identifier.data(), identifier.data() + identifier.size(), rawValue);
    // The whole name must be a number: "12a" stops at the letter and is dropped.
    if (error != std::errc() || end != identifier.data() + identifier.size())
        return;
    const auto type = catalog_type::fromRawValue(rawValue);
    if (type && publishDestination)
        publishDestination(*type);
}

void DestinationTabBar::selectDestinationTab(CatalogType type) {
    const auto key = catalog_type::appName(type);
    if (!key)
        return;
    // Remembered even when no tab has this key; the cursor and page then stay as they are.
    currentTabSelected = std::string(*key);
    if (auto found = destinationTabContents.find(currentTabSelected); found != destinationTabContents.end())
        showDestinationTab(found->second, true);
}

// Puts the cursor under the tab, widened by the inset and cut at the bar's edges. In a bar 600
// wide, a tab at 10 with width 140 would span -10 to 170, so the cursor runs from 0 to 170.
void DestinationTabBar::fitCursorTo(const QPushButton* tab) {
    const int left = tab->x() + _tabs->x();
    const int start = std::max(0, left - static_cast<int>(cursorInset));
    const int end = std::min(width(), left + tab->width() + static_cast<int>(cursorInset));
    _cursor->setGeometry(start, _cursor->y(), std::max(0, end - start), _cursor->height());
}

void DestinationTabBar::followTab(QPushButton* tab) {
    if (_followedTab == tab)
        return;
    if (_followedTab)
        _followedTab->removeEventFilter(this);
    _followedTab = tab;
    if (tab)
        tab->installEventFilter(this);
}

bool DestinationTabBar::eventFilter(QObject* watched, QEvent* event) {
    const bool moved = event->type() == QEvent::Move || event->type() == QEvent::Resize;
    if (moved && !analysisOnly && _followedTab && (watched == _tabs || watched == _followedTab))
        fitCursorTo(_followedTab);
    // The event is only observed, so it still reaches the tab or row.
    return QWidget::eventFilter(watched, event);
}

void DestinationTabBar::showDestinationTab(const DestinationTabContent& content, bool animated) {
    if (analysisOnly)
        return;
    followTab(content.view);
    if (animated && content.view) {
        // The cursor slides from where it is to under the tab, wherever the tab is by then (the row
        // may be laid out again meanwhile, another source's tabs shown): each step aims at the tab's
        // place of the moment, so the last one lands under it.
        const int from = _cursor->x();
        // Each call takes a new number, and steps of an older slide stop once theirs no longer
        // matches; two slides would otherwise pull the cursor in turn.
        const unsigned slide = ++_cursorSlide;
        QPointer<DestinationTabBar> self(this);
        uikit::AnimationContext::runAnimationGroup(
            cursorDuration, uikit::TimingFunction::easeInEaseOut(),
            [&](uikit::AnimationContext& context) {
                context.animate(_cursor, 0, 1, [self, from, slide](double progress) {
                    if (!self || !self->_followedTab || self->analysisOnly || self->_cursorSlide != slide)
                        return;
                    // Fits the cursor at its goal first, which sets its final width and yields the
                    // target, then moves it back along the way. From 100 to 300 at half progress
                    // it stands at 200.
                    self->fitCursorTo(self->_followedTab);
                    const int target = self->_cursor->x();
                    // On its way the cursor stays inside the bar too.
                    const int x = from + static_cast<int>(std::lround((target - from) * progress));
                    self->_cursor->move(std::clamp(x, 0, std::max(0, self->width() - self->_cursor->width())),
                                        self->_cursor->y());
                });
            },
            {});
        if (conversionPageController) {
            // The folder page follows the destination pages, so its index equals their count.
            const bool onFolderPage =
                conversionPageController->selectedIndex() == static_cast<int>(destinationTabContents.size());
            conversionPageController->showPane(
                content.contentIndex, onFolderPage ? PaneTransition::slide : PaneTransition::crossFade);
        }
        return;
    }
    // Ends any slide still running, which would otherwise carry the cursor off again.
    ++_cursorSlide;
    if (content.view)
        fitCursorTo(content.view);
    if (conversionPageController)
        conversionPageController->showPane(content.contentIndex, PaneTransition::none);
}

// Moves the cursor without touching the page. A slide under way is not ended but heads for this
// tab from now on.
void DestinationTabBar::placeTabCursor(const DestinationTabContent& content) {
    if (analysisOnly || !content.view)
        return;
    followTab(content.view);
    fitCursorTo(content.view);
}

} // namespace quor
