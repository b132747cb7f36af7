#pragma once

// The values and delegate protocols of the accordion button bar.

#include "ui-controls/ToolTip/ToolTip.h"

#include <QString>
#include <QUuid>
#include <QVariant>

#include <optional>
#include <vector>

namespace quor::uikit {

class ButtonBarAccordion;
class ButtonBarAccordionButton;

enum class ButtonKind { main, content };

// Told to the collapse delegate around every animated opening or closing.
enum class CollapseStatus {
    prepareAllClosed,        // before an animation that leaves no section open
    prepareAtLeastOneOpened, // before an animation that opens a section
    allClosed,               // after an animation that left no section open
    endAtLeastOneOpened,     // after an animation that opened a section
};

struct AccordionItem {
    QString iconName;                   // an image of the application's resources; empty for none
    QString caption;                    // text of a content button
    std::vector<AccordionItem> content; // a section's content items (top-level items only)
    ButtonKind kind = ButtonKind::main;
    int targetID = -1;         // the client's identifier, key of the button lookup
    QVariant actionDescriptor; // opaque to the bar; travels to the action delegate
    QVariant subject;          // opaque to the bar; travels to the action delegate
    ToolTipInfo toolTipInfo;

    AccordionItem() = default;
    AccordionItem(QString iconName, std::vector<AccordionItem> content, QString caption, ButtonKind kind,
                  int targetID, QVariant actionDescriptor = {}, QVariant subject = {})
        : iconName(std::move(iconName)), caption(std::move(caption)), content(std::move(content)), kind(kind),
          targetID(targetID), actionDescriptor(std::move(actionDescriptor)), subject(std::move(subject)) {}
};

class AccordionCollapseExpandDelegate {
public:
    virtual ~AccordionCollapseExpandDelegate() = default;
    virtual void collapseStatusChanged(CollapseStatus status, ButtonBarAccordion* sender) = 0;
};

class AccordionActionDelegate {
public:
    virtual ~AccordionActionDelegate() = default;
    virtual void triggerAction(ButtonBarAccordionButton* item) = 0;
};

class AccordionDataSource {
public:
    virtual ~AccordionDataSource() = default;
    virtual std::vector<AccordionItem> accordionItems(ButtonBarAccordion* bar) = 0;
    virtual void didAddButton(int targetID) = 0;
};

class AccordionButtonDelegate {
public:
    virtual ~AccordionButtonDelegate() = default;
    virtual void updateCollapseAppearance() = 0;
    virtual void requestCollapseExpand() = 0;
};

class AccordionMetaDelegate {
public:
    virtual ~AccordionMetaDelegate() = default;
    virtual int getTag() const = 0;
    virtual std::optional<QUuid> getUUID() const = 0;
    virtual QVariant getData() const = 0;
};

class AccordionButtonCollapseExpandDelegate {
public:
    virtual ~AccordionButtonCollapseExpandDelegate() = default;
    virtual void toggleCollapse(ButtonBarAccordionButton* button) = 0;
};

} // namespace quor::uikit
