#pragma once

// A horizontal bar of buttons grouped in sections that open and close like an accordion. Each
// section has an icon (main) button that stays visible and a row of text (content) buttons that are
// visible only while the section is open; at most one section is open, and while one is, the other
// sections' main buttons are dimmed. Top-level items of kind `content` are single icon buttons whose
// click goes straight to the action delegate.
//
// The bar is filled from its data source by `reloadData()`; a later reload replaces the buttons of
// the earlier one. Opening and closing are 0.2-second linear animation groups; the collapse delegate
// hears a preparing phase before and an end phase after every animated transition.

#include "ui-controls/Accordion/ButtonBarAccordionButton.h"

#include <QWidget>

#include <map>

class QHBoxLayout;

namespace quor::uikit {

class ButtonBarAccordion : public QWidget,
                           public AccordionActionDelegate,
                           public AccordionButtonCollapseExpandDelegate,
                           public AccordionMetaDelegate {
    Q_OBJECT
    Q_PROPERTY(int tag READ tag WRITE setTag)
public:
    explicit ButtonBarAccordion(QWidget* parent = nullptr);

    WeakDelegate<AccordionCollapseExpandDelegate> collapseExpandDelegate;
    WeakDelegate<AccordionActionDelegate> actionDelegate;
    WeakDelegate<AccordionDataSource> dataSourceDelegate;

    static constexpr double buttonWidth = 50;
    static constexpr int accordionSpacing = 8;

    int tag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    std::optional<QUuid> uuid;
    QVariant data;

    const std::vector<AccordionItem>& accordionModel() const { return _accordionModel; }
    QWidget* accordion() const { return _accordion; }

    void reloadData();
    // The target identifier and collapsed state of the last main button of the model, (−1, false)
    // without one.
    std::pair<int, bool> mainButtonState() const;
    void setCollapsed(int targetID, std::optional<bool> collapsed);
    double requiredWidth() const;
    ButtonBarAccordionButton* makeButton(ButtonKind kind, const QString& iconName, const QString& caption,
                                         const AccordionItem& item);
    ButtonBarAccordionButton* button(int targetID) const;
    // Closes every open section, in a 0.2-second animation or at once.
    void applyCollapseState(bool animated);

    // The adopted protocols.
    void triggerAction(ButtonBarAccordionButton* item) override;
    void toggleCollapse(ButtonBarAccordionButton* button) override;
    int getTag() const override { return _tag; }
    std::optional<QUuid> getUUID() const override { return uuid; }
    QVariant getData() const override { return data; }

private:
    void tell(CollapseStatus status);
    void closeSection(ButtonBarAccordionButton* mainButton, const AccordionItem& item);
    void hideCollapsedContent(const AccordionItem& item);
    void removeButtons();

    QWidget* _accordion;
    QHBoxLayout* _stack;
    int _tag = -1;
    std::vector<AccordionItem> _accordionModel;
    std::map<int, ButtonBarAccordionButton*> _buttonDictionnary;
    std::vector<QWidget*> _createdViews; // every button and separator of the last load
};

} // namespace quor::uikit
