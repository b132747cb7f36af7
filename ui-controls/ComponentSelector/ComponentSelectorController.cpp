#include "ui-controls/ComponentSelector/ComponentSelectorController.h"

#include "ui-controls/Foundation/AnimationContext.h"
#include "ui-controls/Foundation/NotificationCenter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace quor::uikit {

namespace {

// The row: it paints the items' pictures and shadows, which reach outside the items' own frames.
class SelectorRow : public QWidget {
public:
    explicit SelectorRow(const std::vector<ComponentSelectorItemView*>& items) : _items(items) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        for (auto* item : _items) {
            if (item && item->isVisible()) {
                painter.save();
                painter.translate(item->pos());
                item->paintPicture(painter);
                painter.restore();
            }
        }
    }

private:
    const std::vector<ComponentSelectorItemView*>& _items;
};

bool isTextInput(const QWidget* widget) {
    if (!widget) {
        return false;
    }
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)) {
        return true;
    }
    // Anything else that takes typed text (combo box editors, custom inputs).
    return widget->testAttribute(Qt::WA_InputMethodEnabled);
}

} // namespace

ComponentSelectorController::ComponentSelectorController(QWidget* parent) : QWidget(parent) {}

ComponentSelectorController::~ComponentSelectorController() {
    if (_keyMonitor) {
        qApp->removeEventFilter(this);
    }
    NotificationCenter::defaultCenter().removeObserver(this);
}

void ComponentSelectorController::loadViewIfNeeded() {
    if (!_scrollView) {
        viewDidLoad();
    }
}

void ComponentSelectorController::viewDidLoad() {
    _scrollView = new ComponentSelectoreScrollView(this);
    _scrollView->setGeometry(rect());
    _scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scrollView->setFrameShape(QFrame::NoFrame);
    _scrollView->setStyleSheet(QStringLiteral("background: transparent;"));
    _scrollView->viewport()->setAutoFillBackground(false);
    _scrollView->delegate = static_cast<ComponentSelectorDelegate*>(this);

    _stack = new SelectorRow(_subViewList);
    _stack->setAutoFillBackground(false);
    auto* layout = new QBoxLayout(
        settings.orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, _stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(int(settings.spacing));
    layout->setAlignment(Qt::AlignVCenter);
    layout->addWidget(makeSpacerView(), 0, Qt::AlignVCenter);
    layout->addWidget(makeSpacerView(), 0, Qt::AlignVCenter);
    _scrollView->setWidget(_stack);
    _scrollView->setWidgetResizable(false);
    _scrollView->show();

    qApp->installEventFilter(this);
    _keyMonitor = true;
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("resize"),
                                                    [this](QObject*) { onViewResizeEvent(); });
    layoutRow();
}

QWidget* ComponentSelectorController::makeSpacerView() {
    auto* spacer = new QWidget;
    spacer->setFixedWidth(5 * width());
    spacer->setMinimumHeight(0);
    return spacer;
}

void ComponentSelectorController::layoutRow() {
    if (!_stack) {
        return;
    }
    _stack->layout()->activate();
    const QSize content = _stack->layout()->minimumSize();
    _stack->resize(content.width(), std::max(content.height(), _scrollView->viewport()->height()));
    // A hidden row hears of its new size only when shown: place the items now.
    _stack->layout()->setGeometry(_stack->rect());
    _stack->update();
}

void ComponentSelectorController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!_scrollView)
        return;
    _scrollView->setGeometry(rect());
    // The room at either end of the row follows the width, so that any item can still be brought to
    // the middle; a new width brings the selected item (or the whole row) back there.
    if (QLayout* row = _stack->layout(); row && row->count() >= 2)
        for (int end : {0, row->count() - 1})
            if (QWidget* spacer = row->itemAt(end)->widget())
                spacer->setFixedWidth(5 * width());
    layoutRow();
    if (event->oldSize().width() != width())
        onViewResizeEvent();
}

bool ComponentSelectorController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && isVisible() && window()->isActiveWindow()) {
        auto* key = static_cast<QKeyEvent*>(event);
        QWidget* focus = QApplication::focusWidget();
        // Each key event is seen once: at the widget it is sent to first.
        const bool first = focus ? watched == focus : watched == window();
        if (first && !isTextInput(focus) && (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            keyDown(key->key());
        }
    }
    return false;
}

void ComponentSelectorController::keyPressEvent(QKeyEvent* event) {
    // The application-wide watcher has acted already; the event goes on to the parent.
    QWidget::keyPressEvent(event);
}

void ComponentSelectorController::keyDown(int key) {
    if (key == Qt::Key_Left) {
        selectPrevious();
    } else if (key == Qt::Key_Right) {
        selectNext();
    }
}

int ComponentSelectorController::positionOf(const ComponentSelectorItemView* item) const {
    const auto it = std::find(_subViewList.begin(), _subViewList.end(), item);
    return it == _subViewList.end() ? 0 : int(it - _subViewList.begin());
}

ComponentSelectorItemView* ComponentSelectorController::componentView(int position) const {
    if (position < 0 || position >= int(_subViewList.size())) {
        return nullptr;
    }
    return _subViewList[std::size_t(position)];
}

ComponentSelectorItemView* ComponentSelectorController::formerSelectedComponentView() const {
    return componentView(_formerSelectedViewIndex);
}

ComponentSelectorItemView* ComponentSelectorController::componentView(const QString& uuid) const {
    for (auto* item : _subViewList) {
        if (item && item->contentData() && item->contentData()->uuid == uuid) {
            return item;
        }
    }
    return nullptr;
}

std::vector<ContentData> ComponentSelectorController::selectedContents() const {
    std::vector<ContentData> contents;
    for (int position : _currentSelection) {
        auto* item = componentView(position);
        if (item && item->contentData()) {
            contents.push_back(*item->contentData());
        }
    }
    return contents;
}

void ComponentSelectorController::report(const std::vector<ContentData>& contents) {
    if (auto* client = delegate.get()) {
        client->selectionDidChange(contents);
    }
}

// Items.

void ComponentSelectorController::appendComponent(const ContentData& content, bool animated) {
    insertComponent(content, int(_subViewList.size()) + 1, animated);
}

void ComponentSelectorController::insertComponent(const ContentData& content, int arrangedPosition,
                                                  bool animated) {
    loadViewIfNeeded();
    for (auto* item : _subViewList) {
        if (item && item->contentData() && item->contentData()->uuid == content.uuid) {
            item->setContentData(content);
            item->toBePurged = false;
            return;
        }
    }
    auto* item = new ComponentSelectorItemView(content, rect());
    item->scrollDelegate = static_cast<ComponentSelectorItemScrollDelegate*>(this);
    item->rendererDelegate = static_cast<ComponentSelectorItemRendererDelegate*>(this);
    item->applyLabelColors();
    item->selectionDelegate = static_cast<ComponentSelectorItemSelectionDelegate*>(this);
    connect(item, &ComponentSelectorItemView::pictureChanged, _stack, qOverload<>(&QWidget::update));
    // Positions outside 1 … count + 1 are taken to the nearest end.
    const int n = std::clamp(arrangedPosition, 1, int(_subViewList.size()) + 1);
    _subViewList.insert(_subViewList.begin() + (n - 1), item);
    static_cast<QBoxLayout*>(_stack->layout())->insertWidget(n, item, 0, Qt::AlignVCenter);
    item->show();
    layoutRow();
    if (animated) {
        item->animateAppearance(_currentSelection.empty());
    }
}

void ComponentSelectorController::removeComponent(int position, bool animated) {
    if (shouldResetSelection(position)) {
        deselectAll();
    }
    auto* item = componentView(position);
    if (item && animated) {
        item->setAlphaValue(1.0);
        _stack->layout()->removeWidget(item);
        _subViewList.erase(_subViewList.begin() + position);
        item->hide();
        item->deleteLater();
        layoutRow();
    }
    report({});
}

bool ComponentSelectorController::shouldResetSelection(int) const {
    return true;
}

void ComponentSelectorController::purgeComponents(bool animated) {
    for (int p = int(_subViewList.size()) - 1; p >= 0; --p) {
        if (p >= int(_subViewList.size())) {
            continue;
        }
        auto* item = _subViewList[std::size_t(p)];
        if (item && item->toBePurged) {
            removeComponent(p, animated);
        }
    }
}

// Selection.

void ComponentSelectorController::unselectWithAnimation(ComponentSelectorItemView* item) {
    auto* selection = item->selectionDelegate.get();
    if (selection && selection->shouldChangeSelection(item, false)) {
        item->isSelected = false;
        QPointer<ComponentSelectorItemView> guard(item);
        item->animateSelection(false, [guard] {
            if (guard) {
                guard->reportSelectionIfSelected();
            }
        });
    }
}

bool ComponentSelectorController::shouldChangeSelection(ComponentSelectorItemView* item, bool selected) {
    if (singleSelection() && !_currentSelection.empty()) {
        auto* former = componentView(_formerSelectedViewIndex);
        if (former && former != item) {
            unselectWithAnimation(former);
        }
    }
    auto* client = delegate.get();
    return client ? client->shouldChangeSelection(item, selected) : true;
}

void ComponentSelectorController::itemSelectionDidChange(ComponentSelectorItemView* item, bool selected) {
    const int p = positionOf(item);
    if (singleSelection()) {
        auto* former = _currentSelection.empty() ? nullptr : componentView(_formerSelectedViewIndex);
        if (former) {
            if (former != item) {
                unselectWithAnimation(former);
            }
        } else {
            _currentSelection.push_back(p);
        }
    } else {
        const auto it = std::find(_currentSelection.begin(), _currentSelection.end(), p);
        if (it != _currentSelection.end()) {
            if (!selected) {
                _currentSelection.erase(it);
            }
        } else if (selected) {
            _currentSelection.push_back(p);
        }
    }
    report(selectedContents());
}

void ComponentSelectorController::rememberFormerSelection() {
    if (!_currentSelection.empty()) {
        _formerSelectedViewIndex = _currentSelection.front();
    }
}

void ComponentSelectorController::itemWasClicked(ComponentSelectorItemView* item) {
    const int p = positionOf(item);
    if (_currentSelection.empty()) {
        _currentSelection.push_back(p);
    } else {
        _currentSelection.front() = p;
    }
    _formerSelectedViewIndex = _currentSelection.front();
}

void ComponentSelectorController::selectNext() {
    const int count = int(_subViewList.size());
    if (count == 0) {
        return;
    }
    if (_currentSelection.empty()) {
        _currentSelection.push_back(0);
        if (auto* item = componentView(0)) {
            item->toggleSelection();
        }
        return;
    }
    const int s = _currentSelection.front();
    if (s >= count - 1 || !componentView(s + 1)) {
        return;
    }
    _formerSelectedViewIndex = s;
    _currentSelection.front() = s + 1;
    componentView(s + 1)->toggleSelection();
}

void ComponentSelectorController::selectPrevious() {
    const int count = int(_subViewList.size());
    if (count == 0) {
        return;
    }
    if (_currentSelection.empty()) {
        _currentSelection.push_back(count - 1);
        if (auto* item = componentView(count - 1)) {
            item->toggleSelection();
        }
        return;
    }
    const int s = _currentSelection.front();
    if (s < 1 || !componentView(s - 1)) {
        return;
    }
    _formerSelectedViewIndex = s;
    _currentSelection.front() = s - 1;
    componentView(s - 1)->toggleSelection();
}

void ComponentSelectorController::toggleComponent(int position) {
    if (auto* item = componentView(position)) {
        item->toggleSelection();
    }
}

void ComponentSelectorController::selectComponent(int position) {
    auto* item = componentView(position);
    if (!item || item->isSelected) {
        return;
    }
    auto* selection = item->selectionDelegate.get();
    if (selection && selection->shouldChangeSelection(item, true)) {
        item->isSelected = true;
        QPointer<ComponentSelectorItemView> guard(item);
        item->animateSelection(true, [guard] {
            if (guard) {
                guard->reportSelectionIfSelected();
            }
        });
    }
    _currentSelection.push_back(position);
}

void ComponentSelectorController::deselectComponent(int position) {
    auto* item = componentView(position);
    if (!item || !item->isSelected) {
        return;
    }
    unselectWithAnimation(item);
    const auto it = std::find(_currentSelection.begin(), _currentSelection.end(), position);
    if (it != _currentSelection.end()) {
        _currentSelection.erase(it);
    }
}

void ComponentSelectorController::deselectAll() {
    _currentSelection.clear();
    for (auto* item : std::vector<ComponentSelectorItemView*>(_subViewList)) {
        if (item) {
            auto* selection = item->selectionDelegate.get();
            if (selection && selection->shouldChangeSelection(item, false)) {
                item->isSelected = false;
                item->animateSelection(false, {});
            }
        }
    }
    report({});
}

void ComponentSelectorController::resetSelection() {
    _currentSelection.clear();
    for (auto* item : _subViewList) {
        if (item) {
            item->isSelected = false;
        }
    }
}

void ComponentSelectorController::animateDeselection(int position) {
    if (auto* item = componentView(position)) {
        item->animateDeselection();
    }
}

// Scrolling.

QRect ComponentSelectorController::visibleRect() const {
    if (!_scrollView) {
        return {};
    }
    const QSize viewport = _scrollView->viewport()->size();
    return {_scrollView->horizontalScrollBar()->value(), _scrollView->verticalScrollBar()->value(),
            viewport.width(), viewport.height()};
}

void ComponentSelectorController::moveClipView(double x, bool animated) {
    QScrollBar* bar = _scrollView->horizontalScrollBar();
    const quint64 generation = ++_scrollGeneration;
    auto apply = [this, bar, generation](double value) {
        if (generation == _scrollGeneration) {
            bar->setValue(int(std::lround(value)));
        }
    };
    const double from = bar->value();
    if (!animated) {
        apply(x);
    } else if (auto* context = AnimationContext::current(); context && context->duration() > 0) {
        context->animate(bar, from, x, apply);
    } else {
        AnimationContext::runAnimationGroup(
            0.3, TimingFunction::easeInEaseOut(),
            [&](AnimationContext& group) { group.animate(bar, from, x, apply); }, {});
    }
}

void ComponentSelectorController::scrollToItem(ComponentSelectorItemView* item, bool animated) {
    if (!singleSelection() || !item || !_scrollView) {
        return;
    }
    layoutRow();
    const QRect visible = visibleRect();
    const double x =
        visible.x() - (visible.x() + visible.width() / 2.0 - item->geometry().center().x() - 0.5);
    moveClipView(x, animated);
}

void ComponentSelectorController::centerContent(bool animated) {
    auto* first = componentView(0);
    auto* last = componentView(int(_subViewList.size()) - 1);
    if (!first || !last || !_scrollView) {
        return;
    }
    layoutRow();
    const QRect visible = visibleRect();
    const double w = (last->geometry().x() + last->width()) - first->geometry().x();
    if (w / 2 < visible.width() + first->settings.kSelectedSize) {
        const double offset = (visible.x() + visible.width() / 2.0) - (first->geometry().x() + w / 2);
        moveClipView(visible.x() - offset, animated);
    }
}

double ComponentSelectorController::distanceFromCenter(ComponentSelectorItemView* item) {
    if (!item || !_scrollView) {
        return 0;
    }
    const QRect visible = visibleRect();
    return std::abs(item->geometry().x() - (visible.width() - item->width()) / 2.0 - visible.x());
}

void ComponentSelectorController::onViewResizeEvent() {
    auto* current = _currentSelection.empty() ? nullptr : componentView(_currentSelection.front());
    if (current) {
        current->setShadowOffset(QSizeF(0, -current->settings.kShadowOffsetY));
        if (auto* scroll = current->scrollDelegate.get()) {
            scroll->scrollToItem(current, false);
        }
    } else if (auto* first = componentView(0)) {
        first->setShadowOffset(QSizeF(0, 0));
        if (auto* scroll = first->scrollDelegate.get()) {
            scroll->centerContent(false);
        }
    }
}

} // namespace quor::uikit
