/*
 * Builds a row of icon and text buttons from a data source and animates their sections open and
 * closed. Loading creates the widgets, lists them for later removal and registers the buttons
 * under their target identifier, and the toggling code finds them again through that lookup. The
 * buttons report back to the bar, which passes actions on to its own delegate and handles collapse
 * requests itself. A transition flips the collapsed states and fades the main buttons inside an
 * animation group, and content is hidden only once the group has ended. Model, lookup and widget
 * list describe the same load, so they have to be replaced together.
 */
#include "ui-controls/Accordion/ButtonBarAccordion.h"

#include "ui-controls/Foundation/AnimationContext.h"
#include "ui-controls/Foundation/UIKitResources.h"
#include "ui-controls/ImageHelpers/ImageUtils.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace quor::uikit {

namespace {

constexpr double kAnimationDuration = 0.2;

// A one-point line between content buttons, in the application's "LineColor".
class Separator : public QWidget {
public:
    explicit Separator(QWidget* parent) : QWidget(parent), _color(namedColor(QStringLiteral("LineColor"))) {
        setFixedSize(1, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Without the named colour nothing is drawn, but the line still takes its 1 by 20 area
        // when shown.
        if (_color) {
            QPainter(this).fillRect(rect(), *_color);
        }
    }

private:
    std::optional<QColor> _color;
};

} // namespace

ButtonBarAccordion::ButtonBarAccordion(QWidget* parent) : QWidget(parent), _accordion(new QWidget(this)) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(_accordion);
    _stack = new QHBoxLayout(_accordion);
    _stack->setContentsMargins(0, 0, 0, 0);
    _stack->setSpacing(accordionSpacing);
    // Everything goes to the trailing side.
    _stack->addStretch(1);
}

// Takes out what the last load created; the leading stretch is not in the list, so it survives and
// later buttons still end up on the trailing side. Deletion is deferred because a reload may be
// started from a handler of one of these buttons, and hiding them first keeps them from showing
// until then.
void ButtonBarAccordion::removeButtons() {
    for (QWidget* view : _createdViews) {
        _stack->removeWidget(view);
        view->hide();
        view->deleteLater();
    }
    _createdViews.clear();
    _buttonDictionnary.clear();
}

void ButtonBarAccordion::reloadData() {
    removeButtons();
    // Without a data source the model becomes empty, so a reload then just clears the bar.
    _accordionModel =
        dataSourceDelegate ? dataSourceDelegate->accordionItems(this) : std::vector<AccordionItem>();
    if (_accordionModel.empty()) {
        return;
    }
    for (const AccordionItem& item : _accordionModel) {
        if (auto* button = makeButton(item.kind, item.iconName, QString(), item)) {
            _stack->addWidget(button);
            _createdViews.push_back(button);
            // Registered before didAddButton is sent, so the data source can already fetch the
            // button by its identifier. If an identifier occurs twice, the later button replaces
            // the earlier one in the lookup, though both stay in the row.
            _buttonDictionnary[item.targetID] = button;
            if (dataSourceDelegate) {
                dataSourceDelegate->didAddButton(item.targetID);
            }
        }
        for (std::size_t j = 0; j < item.content.size(); ++j) {
            const AccordionItem& c = item.content[j];
            auto* button = makeButton(c.kind, QString(), c.caption, c);
            if (!button) {
                continue;
            }
            _buttonDictionnary[c.targetID] = button;
            _stack->addWidget(button);
            _createdViews.push_back(button);
            if (dataSourceDelegate) {
                dataSourceDelegate->didAddButton(c.targetID);
            }
            // Lines go only between neighbours: three content items get two lines. A line belongs
            // to the button before it, so the last button of a section has none.
            if (j + 1 < item.content.size()) {
                auto* line = new Separator(_accordion);
                button->arrayOfLines.push_back(line);
                _stack->addWidget(line);
                _createdViews.push_back(line);
                // Hidden explicitly, since a layout shows newly added widgets by itself when their
                // parent is already visible.
                line->setHidden(true);
            }
        }
    }
}

std::pair<int, bool> ButtonBarAccordion::mainButtonState() const {
    std::pair<int, bool> state{-1, false};
    for (const AccordionItem& item : _accordionModel) {
        // The cast also yields null for an unknown identifier, so such items are passed over like
        // top-level content buttons. The search does not stop at an open section: with section 1
        // open and section 2 closed the result is (2, true).
        if (auto* main = dynamic_cast<ButtonBarAccordionMainButton*>(button(item.targetID))) {
            state = {item.targetID, main->isCollapsed()};
        }
    }
    return state;
}

// An absent value means "leave as it is", and an unknown identifier is ignored.
void ButtonBarAccordion::setCollapsed(int targetID, std::optional<bool> collapsed) {
    if (!collapsed) {
        return;
    }
    auto* found = button(targetID);
    if (found && found->isCollapsed() != *collapsed) {
        found->setCollapsed(*collapsed);
    }
}

// Works from the model alone, not from the widgets: two sections with three and no content items
// give 50 + 3 * 8 + 50 = 124.
double ButtonBarAccordion::requiredWidth() const {
    double width = 0;
    for (const AccordionItem& item : _accordionModel) {
        if (item.kind == ButtonKind::main) {
            width += buttonWidth + double(accordionSpacing) * double(item.content.size());
        }
    }
    return width;
}

ButtonBarAccordionButton* ButtonBarAccordion::makeButton(ButtonKind kind, const QString& iconName,
                                                         const QString& caption, const AccordionItem& item) {
    ButtonBarAccordionButton* button = nullptr;
    if (kind == ButtonKind::main) {
        button = new ButtonBarAccordionMainButton(QRect(0, 0, 30, 30), item, _accordion);
    } else {
        button = new ButtonBarAccordionContentButton(QRect(0, 0, 50, 30), item, _accordion);
    }
    // The same font is used for measuring the caption and for the button, otherwise the computed
    // width would not fit the text.
    QFont font = QApplication::font();
    font.setPointSizeF(12);
    button->collapseExpandDelegate = this;
    button->actionDelegate = this;
    button->metaDelegate = this;
    if (!iconName.isEmpty()) {
        const QImage image = namedImage(iconName);
        if (!image.isNull()) {
            button->setImage(image);
        }
    }
    button->setFont(font);
    button->setText(caption);
    // The caption, not the kind, decides the layout, so a top-level content item, which is made
    // without one, becomes a visible icon button of fixed size.
    if (caption.isEmpty()) {
        button->setWidthConstraint(WidthConstraint{WidthConstraint::Relation::equal, buttonWidth});
        button->setFixedHeight(30);
    } else {
        const double measured = ImageUtils::textSize(caption, font).width();
        button->resize(int(std::ceil(1.2 * measured)), 26);
        // Keeps the unrounded open width while the constraint below holds the button to at most 2.
        // A caption measuring 41 gives 49.2 here and a widget resized to 50.
        button->savedWidth = 1.2 * measured;
        button->setFixedHeight(26);
        button->setWidthConstraint(WidthConstraint{WidthConstraint::Relation::lessOrEqual, 2});
        button->setAlphaValue(0);
        button->setHidden(true);
    }
    return button;
}

ButtonBarAccordionButton* ButtonBarAccordion::button(int targetID) const {
    // Negative identifiers, such as the default -1, never match, even though loading stores them
    // in the lookup.
    if (targetID < 0) {
        return nullptr;
    }
    const auto it = _buttonDictionnary.find(targetID);
    return it == _buttonDictionnary.end() ? nullptr : it->second;
}

void ButtonBarAccordion::triggerAction(ButtonBarAccordionButton* item) {
    if (actionDelegate) {
        actionDelegate->triggerAction(item);
    }
}

void ButtonBarAccordion::tell(CollapseStatus status) {
    if (collapseExpandDelegate) {
        collapseExpandDelegate->collapseStatusChanged(status, this);
    }
}

// Call this only for an open section: the content buttons are toggled, not set, so closing a
// closed section would open them again.
void ButtonBarAccordion::closeSection(ButtonBarAccordionButton* mainButton, const AccordionItem& item) {
    mainButton->setCollapsed(true);
    for (const AccordionItem& c : item.content) {
        if (auto* content = button(c.targetID)) {
            content->toggleCollapsed();
        }
    }
}

void ButtonBarAccordion::hideCollapsedContent(const AccordionItem& item) {
    for (const AccordionItem& c : item.content) {
        if (c.targetID < 0) {
            continue;
        }
        // The state is read again when the animation ends, because the section may have been
        // reopened meanwhile and its content must then stay visible.
        if (auto* content = button(c.targetID); content && content->isCollapsed()) {
            content->setHidden(true);
        }
    }
}

void ButtonBarAccordion::toggleCollapse(ButtonBarAccordionButton* clicked) {
    auto* mainButton = dynamic_cast<ButtonBarAccordionMainButton*>(clicked);
    // Content buttons and sections without content have nothing to open, so no animation runs and
    // no status is told.
    if (!mainButton || !mainButton->accordionItem || mainButton->accordionItem->content.empty()) {
        return;
    }
    // A copy, because the delegate told below may reload the bar and so replace the model.
    const AccordionItem clickedItem = *mainButton->accordionItem;
    // Read before anything is toggled; the statuses, the dimming and the completion all depend on
    // the direction of this click.
    const bool opening = mainButton->isCollapsed();
    tell(opening ? CollapseStatus::prepareAtLeastOneOpened : CollapseStatus::prepareAllClosed);

    // Shared, because the group fills the list and the completion reads it after this function may
    // have returned.
    auto changed = std::make_shared<std::vector<AccordionItem>>();
    QPointer<ButtonBarAccordion> self(this);
    AnimationContext::runAnimationGroup(
        kAnimationDuration, TimingFunction::linear(),
        [&](AnimationContext& context) {
            mainButton->toggleCollapsed();
            for (const AccordionItem& c : clickedItem.content) {
                if (auto* content = button(c.targetID)) {
                    content->toggleCollapsed();
                }
            }
            if (!mainButton->isCollapsed()) {
                context.animate(mainButton, mainButton->alphaValue(), 1.0,
                                [b = QPointer<ButtonBarAccordionButton>(mainButton)](double v) {
                                    if (b)
                                        b->setAlphaValue(v);
                                });
            }
            // The clicked section is listed whichever way it goes, since the completion hides only
            // content that is collapsed by then. Clicking B while A is open lists B and A, and
            // only A's content gets hidden.
            changed->push_back(clickedItem);
            for (const AccordionItem& item : _accordionModel) {
                if (item.targetID == clickedItem.targetID) {
                    continue;
                }
                auto* other = dynamic_cast<ButtonBarAccordionMainButton*>(button(item.targetID));
                if (!other) {
                    continue;
                }
                if (!other->isCollapsed()) {
                    closeSection(other, item);
                    changed->push_back(item);
                }
                // Opening dims the other main buttons to 0.5 and closing brings them back to 1.0.
                // This runs for sections that were already closed too, so they all match.
                context.animate(other, other->alphaValue(), opening ? 0.5 : 1.0,
                                [b = QPointer<ButtonBarAccordionButton>(other)](double v) {
                                    if (b)
                                        b->setAlphaValue(v);
                                });
            }
        },
        [self, changed, opening] {
            // The bar may have been destroyed while the animation was running.
            if (!self) {
                return;
            }
            for (const AccordionItem& item : *changed) {
                self->hideCollapsedContent(item);
            }
            self->tell(opening ? CollapseStatus::endAtLeastOneOpened : CollapseStatus::allClosed);
        });
}

void ButtonBarAccordion::applyCollapseState(bool animated) {
    // The immediate path tells the delegate nothing, as the statuses only frame animations, and it
    // can hide the content right away.
    if (!animated) {
        for (const AccordionItem& item : _accordionModel) {
            auto* mainButton = dynamic_cast<ButtonBarAccordionMainButton*>(button(item.targetID));
            if (!mainButton) {
                continue;
            }
            if (!mainButton->isCollapsed()) {
                closeSection(mainButton, item);
                hideCollapsedContent(item);
            }
            // Also applied to closed sections, which may still be dimmed to 0.5 from when another
            // one was open.
            mainButton->setAlphaValue(1.0);
        }
        return;
    }
    tell(CollapseStatus::prepareAllClosed);
    auto closed = std::make_shared<std::vector<AccordionItem>>();
    QPointer<ButtonBarAccordion> self(this);
    AnimationContext::runAnimationGroup(
        kAnimationDuration, TimingFunction::linear(),
        [&](AnimationContext& context) {
            for (const AccordionItem& item : _accordionModel) {
                auto* mainButton = dynamic_cast<ButtonBarAccordionMainButton*>(button(item.targetID));
                if (!mainButton) {
                    continue;
                }
                if (!mainButton->isCollapsed()) {
                    // Recorded while the section is still known to be open; afterwards it could
                    // not be told from those that were closed before.
                    closed->push_back(item);
                    closeSection(mainButton, item);
                }
                context.animate(mainButton, mainButton->alphaValue(), 1.0,
                                [b = QPointer<ButtonBarAccordionButton>(mainButton)](double v) {
                                    if (b)
                                        b->setAlphaValue(v);
                                });
            }
        },
        [self, closed] {
            if (!self || closed->empty()) {
                return;
            }
            for (const AccordionItem& item : *closed) {
                self->hideCollapsedContent(item);
            }
            self->tell(CollapseStatus::allClosed);
        });
}

} // namespace quor::uikit
