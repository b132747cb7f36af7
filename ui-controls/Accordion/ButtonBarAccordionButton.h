#pragma once

// The buttons of the accordion bar: a common base that carries an item, a collapsed state, weak links
// to its bar and an optional hover tool tip; the section (main) button, whose click opens or closes
// its section; and the action (content) button, whose click goes to the action delegate and which
// animates its width bound, opacity and visibility when its section opens or closes.

#include "ui-controls/Accordion/AccordionTypes.h"
#include "ui-controls/Foundation/TrackingAreas.h"
#include "ui-controls/Foundation/WeakDelegate.h"
#include "ui-controls/ToolTip/ToolTip.h"

#include <QAbstractButton>
#include <QImage>

#include <optional>

namespace quor::uikit {

// A width rule of a button: exactly, or at most, `constant` points.
struct WidthConstraint {
    enum class Relation { equal, lessOrEqual };
    Relation relation = Relation::equal;
    double constant = 0;
};

class ButtonBarAccordionButton : public QAbstractButton {
    Q_OBJECT
public:
    ButtonBarAccordionButton(const QRect& frame, AccordionItem item, QWidget* parent = nullptr);
    ~ButtonBarAccordionButton() override;

    WeakDelegate<AccordionButtonCollapseExpandDelegate> collapseExpandDelegate;
    WeakDelegate<AccordionActionDelegate> actionDelegate;
    WeakDelegate<AccordionMetaDelegate> metaDelegate;

    ToolTip& tooltip() { return _tooltip; }
    const TrackingArea* trackingArea() const { return _trackingArea; }
    TrackingAreas& trackingAreas() { return *_trackingAreas; }

    double savedWidth = 0;
    const std::optional<WidthConstraint>& widthConstraint() const { return _widthConstraint; }
    void setWidthConstraint(std::optional<WidthConstraint> constraint);
    // Moves the constant of the width rule (nothing without one).
    void setWidthConstant(double constant);

    std::optional<AccordionItem> accordionItem;

    bool showToolTip() const { return _showToolTip; }
    void setShowToolTip(bool show);

    std::vector<QWidget*> arrayOfLines; // the separators shown and hidden with this button

    bool isCollapsed() const { return _isCollapsed; }
    // Every assignment restyles the button (also when the value does not change).
    void setCollapsed(bool collapsed);
    void toggleCollapsed() { setCollapsed(!_isCollapsed); }

    virtual void performAction() {}
    // The action the bar installs (the button is its own target).
    virtual void doAction() { performAction(); }

    int accordionTag() const;
    std::optional<QUuid> accordionUUID() const;
    QVariant accordionData() const;

    // The opacity the button paints with (animated by the bar).
    double alphaValue() const { return _alpha; }
    void setAlphaValue(double alpha);

    QImage image() const { return _image; }
    void setImage(const QImage& image);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void pointerCrossed(const TrackingArea* area, bool entered);

private:
    ToolTip _tooltip;
    TrackingAreas* _trackingAreas;
    const TrackingArea* _trackingArea = nullptr;
    std::optional<WidthConstraint> _widthConstraint;
    bool _showToolTip = false;
    bool _isCollapsed = true;
    double _alpha = 1.0;
    QImage _image;
};

class ButtonBarAccordionMainButton : public ButtonBarAccordionButton, public AccordionButtonDelegate {
    Q_OBJECT
public:
    using ButtonBarAccordionButton::ButtonBarAccordionButton;
    void performAction() override { requestCollapseExpand(); }
    void updateCollapseAppearance() override {}
    void requestCollapseExpand() override;
};

class ButtonBarAccordionContentButton : public ButtonBarAccordionButton, public AccordionButtonDelegate {
    Q_OBJECT
public:
    using ButtonBarAccordionButton::ButtonBarAccordionButton;
    void performAction() override;
    void updateCollapseAppearance() override;
    void requestCollapseExpand() override {}
};

} // namespace quor::uikit
