#pragma once

// The component selector: a horizontally scrolling row of tiles from which the user picks one with
// the mouse, the left and right arrow keys, or the scroll wheel or trackpad. A selected tile is
// lifted by its shadow and scrolled to the middle. The client hands in contents, may refuse any
// change of selection, and hears after each change which contents are selected.
//
// The row holds a leading spacer, the items in list order and a trailing spacer; each spacer is five
// times as wide as the view was when it loaded, so the first and last item can reach the middle.
// The arrow keys act only while the selector's window is active and no text input has the focus;
// the key events go on to their receiver either way.

#include "ui-controls/ComponentSelector/ComponentSelectorItemView.h"
#include "ui-controls/ComponentSelector/ComponentSelectorScrollView.h"
#include "ui-controls/ComponentSelector/ComponentSelectorTypes.h"
#include "ui-controls/Foundation/WeakDelegate.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace quor::uikit {

class ComponentSelectorController : public QWidget,
                                    public ComponentSelectorItemScrollDelegate,
                                    public ComponentSelectorItemSelectionDelegate,
                                    public ComponentSelectorItemRendererDelegate,
                                    public ComponentSelectorDelegate {
    Q_OBJECT
public:
    explicit ComponentSelectorController(QWidget* parent = nullptr);
    ~ComponentSelectorController() override;

    WeakDelegate<ComponentSelectorDelegate> delegate;
    ComponentSelectorSettings settings;
    QImage selectedThumbImage;
    std::optional<QColor> mainLabelColorInspectable;
    std::optional<QColor> subLabelColorInspectable;

    // Builds the row the first time (reads `settings.spacing` and `orientation` then).
    void loadViewIfNeeded();
    bool isViewLoaded() const { return _scrollView != nullptr; }
    ComponentSelectoreScrollView* scrollView() const { return _scrollView; }
    QWidget* stack() const { return _stack; }

    const std::vector<ComponentSelectorItemView*>& subViewList() const { return _subViewList; }
    const std::vector<int>& currentSelection() const { return _currentSelection; }
    int formerSelectedViewIndex() const { return _formerSelectedViewIndex; }

    // Left (−1) and right (+1) arrows; other keys do nothing.
    void keyDown(int key);
    // Key equivalents are all answered (nothing routes shortcuts here; none is swallowed).
    bool performKeyEquivalent() const { return true; }

    void onViewResizeEvent();
    void selectNext();
    void selectPrevious();
    void appendComponent(const ContentData& content, bool animated);
    void insertComponent(const ContentData& content, int arrangedPosition, bool animated);
    void removeComponent(int position, bool animated);
    void toggleComponent(int position);
    void selectComponent(int position);
    void deselectComponent(int position);
    void deselectAll();
    void resetSelection();
    bool shouldResetSelection(int position) const;
    std::vector<ContentData> selectedContents() const;
    ComponentSelectorItemView* componentView(int position) const;
    ComponentSelectorItemView* formerSelectedComponentView() const;
    ComponentSelectorItemView* componentView(const QString& uuid) const;
    std::vector<int> selectedIndices() const { return _currentSelection; }
    QWidget* makeSpacerView();
    void animateDeselection(int position);
    std::vector<ComponentSelectorItemView*> componentViews() const { return _subViewList; }
    void purgeComponents(bool animated);

    // The visible part of the row, in the row's coordinates.
    QRect visibleRect() const;

    // ComponentSelectorItemScrollDelegate
    void scrollToItem(ComponentSelectorItemView* item, bool animated) override;
    void centerContent(bool animated) override;
    double distanceFromCenter(ComponentSelectorItemView* item) override;
    // ComponentSelectorItemSelectionDelegate (and the client-facing question, the same operation)
    void itemSelectionDidChange(ComponentSelectorItemView* item, bool selected) override;
    SelectionMode currentSelectionMode() override { return settings.selectionMode; }
    bool shouldChangeSelection(ComponentSelectorItemView* item, bool selected) override;
    void rememberFormerSelection() override;
    void itemWasClicked(ComponentSelectorItemView* item) override;
    // ComponentSelectorItemRendererDelegate
    QImage selectedThumbnail() override { return selectedThumbImage; }
    std::optional<QColor> mainLabelColor() override { return mainLabelColorInspectable; }
    std::optional<QColor> subLabelColor() override { return subLabelColorInspectable; }
    // ComponentSelectorDelegate, for the scroll view
    void selectionDidChange(const std::vector<ContentData>&) override {}
    void scrollToNextComponent() override { selectNext(); }
    void scrollToPreviousComponent() override { selectPrevious(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void viewDidLoad();
    void layoutRow();
    void moveClipView(double x, bool animated);
    bool singleSelection() const { return !settings.selectionMode.allowMutipleSelection; }
    int positionOf(const ComponentSelectorItemView* item) const;
    void unselectWithAnimation(ComponentSelectorItemView* item);
    void report(const std::vector<ContentData>& contents);

    ComponentSelectoreScrollView* _scrollView = nullptr;
    QWidget* _stack = nullptr;
    std::vector<ComponentSelectorItemView*> _subViewList;
    std::vector<int> _currentSelection;
    int _formerSelectedViewIndex = 0;
    quint64 _scrollGeneration = 0;
    bool _keyMonitor = false;
};

} // namespace quor::uikit
