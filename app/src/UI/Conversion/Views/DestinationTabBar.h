#pragma once

// The destination tabs of the conversion screen: one button per offered destination in a horizontal
// row, 39 high and at least 150 wide (wider when its label needs it), a cursor line under the selected
// one, and the choice a click makes. When the row is wider than the bar, the space between the tabs
// narrows first; only then do the labels give way, elided with the whole name as tooltip. Buttons are
// named after the decimal raw value of their kind ("2" for Lightroom, "200" for the folder tree); a
// click reads the kind back from that name and publishes it, and the screen answers by selecting the
// tab (`selectDestinationTab`), which moves the cursor and turns the settings page.
//
// Records are kept by the kind's application name; every walk that needs an order sorts them by
// their position.

#include "app/src/UI/Conversion/Views/ConversionPageController.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quor {

// A tab: its label elided only where the bar leaves it too little room.
class DestinationTabButton : public QPushButton {
    Q_OBJECT
public:
    DestinationTabButton(const QIcon& icon, const QString& caption, QWidget* parent = nullptr);
    const QString& caption() const { return _caption; }
    // The whole label with its icon, at least the base width unless the row is tight; the least is
    // the icon and an ellipsis.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The whole label with its icon, at least the base width, whether the row is tight or not.
    int preferredWidth() const;
    // In a row too tight for the base width, a tab asks only for its whole label.
    void setTight(bool tight);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The button's width for a label of that text.
    int widthFor(const QString& text) const;
    void elide();
    QString _caption;
    bool _tight = false;
};

struct DestinationTabContent {
    QPushButton* view = nullptr;
    int contentIndex = 0;
    QString caption;
    QIcon icon;
    CatalogType catalogType = CatalogType::Unknown;
};

class DestinationTabBar : public QWidget {
    Q_OBJECT
public:
    explicit DestinationTabBar(QWidget* parent = nullptr);

    std::map<std::string, DestinationTabContent> destinationTabContents;
    std::string currentTabSelected;
    // In analysis only, the cursor and the pages stay where they are.
    bool analysisOnly = false;
    // The page controller the tabs turn; may be null.
    QPointer<ConversionPageController> conversionPageController;
    // Publishes a clicked tab's kind (the screen's destination stream).
    std::function<void(CatalogType)> publishDestination;
    // A click returns the screen to its options (idle).
    std::function<void()> returnToIdle;

    QWidget* convertToHorizontalStackView() const { return _tabs; }
    QHBoxLayout* tabLayout() const { return _tabLayout; }
    QFrame* lineTabCursor() const { return _cursor; }

    // The records in bar order.
    std::vector<std::pair<std::string, DestinationTabContent*>> sortedContents();
    // One button per record, placed at its position (appended when the bar has fewer buttons).
    void buildDestinationTabs(std::map<std::string, DestinationTabContent> contents);
    // Shows exactly the tabs of the destinations a source of that kind can be converted to.
    void refreshDestinationTabVisibility(std::optional<CatalogType> source);
    // Spreads the visible tabs over `viewWidth` (the bar's width).
    void updateDestinationTabSpacing(double viewWidth);

    // The settings pages of the tabs in bar order (a record whose position lies past the pages
    // collected so far is appended), then the folder page, and the kind of each tab's page.
    std::pair<std::vector<std::string>, std::vector<CatalogType>> settingsPages();
    static constexpr char folderPageIdentifier[] = "BrowseViewController";

    // The tab buttons' action.
    void selectDestinationFormatTab(QObject* sender);
    void selectDestinationTab(CatalogType type);
    void showDestinationTab(const DestinationTabContent& content, bool animated);
    void placeTabCursor(const DestinationTabContent& content);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The cursor's span under a tab: the tab and an inset each side, kept inside the bar.
    void fitCursorTo(const QPushButton* tab);
    // The cursor stays under the selected tab when the row or that tab moves (a window resized after
    // the tab was chosen re-centres the row).
    void followTab(QPushButton* tab);
    QPointer<QPushButton> _followedTab;
    // The cursor's slide under way: a newer slide takes over, so that an older one still running does
    // not pull the cursor back from the tab it reached.
    unsigned _cursorSlide = 0;

    QWidget* _tabs;
    QHBoxLayout* _tabLayout;
    QFrame* _cursor;
};

} // namespace quor
