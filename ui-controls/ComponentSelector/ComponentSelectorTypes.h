#pragma once

// The vocabulary of the component selector: the content of one item, the selection rules, the
// settings of the row, and the four delegate protocols between the controller, its item views, its
// scroll view and the screen that hosts it.

#include <QImage>
#include <QString>
#include <QVariant>

#include <QColor>

#include <optional>
#include <vector>

namespace quor::uikit {

class ComponentSelectorItemView;

struct ContentData {
    QImage image;
    QString label;
    QString subLabel;
    QString uuid;  // two contents with the same uuid are the same item
    QVariant data; // the client's payload, handed back untouched
};

struct SelectionMode {
    bool allowMutipleSelection = false;
    bool allowNoSelection = false;
};

struct ComponentSelectorSettings {
    double spacing = 40;
    Qt::Orientation orientation = Qt::Horizontal;
    SelectionMode selectionMode;
};

enum class SelectionModes {};

class ComponentSelectorDelegate {
public:
    virtual ~ComponentSelectorDelegate() = default;
    virtual void selectionDidChange(const std::vector<ContentData>& selected) = 0;
    virtual bool shouldChangeSelection(ComponentSelectorItemView* item, bool selected) = 0;
    virtual void scrollToNextComponent() = 0;
    virtual void scrollToPreviousComponent() = 0;
};

class ComponentSelectorItemScrollDelegate {
public:
    virtual ~ComponentSelectorItemScrollDelegate() = default;
    virtual void scrollToItem(ComponentSelectorItemView* item, bool animated) = 0;
    virtual void centerContent(bool animated) = 0;
    virtual double distanceFromCenter(ComponentSelectorItemView* item) = 0;
};

class ComponentSelectorItemSelectionDelegate {
public:
    virtual ~ComponentSelectorItemSelectionDelegate() = default;
    virtual void itemSelectionDidChange(ComponentSelectorItemView* item, bool selected) = 0;
    virtual SelectionMode currentSelectionMode() = 0;
    virtual bool shouldChangeSelection(ComponentSelectorItemView* item, bool selected) = 0;
    virtual void rememberFormerSelection() = 0;
    virtual void itemWasClicked(ComponentSelectorItemView* item) = 0;
};

class ComponentSelectorItemRendererDelegate {
public:
    virtual ~ComponentSelectorItemRendererDelegate() = default;
    virtual QImage selectedThumbnail() = 0;
    virtual std::optional<QColor> mainLabelColor() = 0;
    virtual std::optional<QColor> subLabelColor() = 0;
};

} // namespace quor::uikit
