#pragma once

// The base of every destination settings pane, the two roles through which panes report to the
// conversion screen, the events of the destination tabs, the top-aligned scroll area the panes put
// their form in, the pop-up button whose items carry tags, and the two-way binding of a control and
// an option relay.
//
// A pane is made, given its kinds and delegate, and only then loaded (`loadViewIfNeeded()`): loading
// builds its controls (`loadView()`) and runs `viewDidLoad()`, where the pane makes its option set
// and binds it. Views carry their tag in the int property "viewTag"; widgets without one are layout
// holders and Qt's own parts, which tag visibility leaves alone.

// moc reads no further than the Qt declarations (it cannot parse C++20 library headers).
#ifndef Q_MOC_RUN
#include "app/src/UI/Conversion/ConversionOptions.h"
#include "core/Reactive/Disposable.h"
#endif

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QSize>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QAbstractButton;

namespace quor {

class SettingsViewController;

// The conversion screen as the panes and their page controller see it.
class SettingsViewControllerDelegate {
public:
    virtual ~SettingsViewControllerDelegate() = default;
    // A pane has stored and bound its option set for `destination`.
    virtual void conversionOptionsDidLoad(CatalogType destination, CatalogType source) = 0;
    // The page controller is about to show `to` in place of `from`.
    virtual void settingsPageDidChange(SettingsViewController* from, SettingsViewController* to) = 0;
    // The page controller has loaded and asks for its pages.
    virtual void reloadSettingsPages() = 0;
};

// The conversion screen as the folder page sees it.
class PathSettingsViewControllerDelegate {
public:
    virtual ~PathSettingsViewControllerDelegate() = default;
    // The Browse button of the folder page was pressed; `sender` is the page.
    virtual void browseDestinationPath(QObject* sender) = 0;
    // The folder chosen so far (a folder page made later shows it); none by default.
    virtual std::optional<std::filesystem::path> chosenDestinationPath() const { return std::nullopt; }
};

// The notifications of the destination tabs.
enum class ConversionTabEvent { RefreshHorizontal, RefreshVertical, Convert };

namespace conversion_tab_event {
std::string_view rawValue(ConversionTabEvent event);
// Exact comparison with the three raw values.
std::optional<ConversionTabEvent> fromRawValue(std::string_view text);
} // namespace conversion_tab_event

// The tag of a view (0 when it has none) and its setter.
inline constexpr char viewTagProperty[] = "viewTag";
int viewTag(const QWidget* view);
void setViewTag(QWidget* view, int tag);

// A scroll area whose content, when shorter than the area, sits at its top and follows its width.
class CenteredClipView : public QScrollArea {
    Q_OBJECT
public:
    explicit CenteredClipView(QWidget* parent = nullptr);
};

// A pop-up button whose items carry an int tag (item data). Before its list opens, it asks its
// validator for every item's enabled state; `revalidate()` does the same when what the validator
// reads has changed. Its menu identifier tells the validator which menu it is.
class PopUpButton : public QComboBox {
    Q_OBJECT
public:
    using Validator = std::function<bool(std::string_view menuIdentifier, int tag)>;
    explicit PopUpButton(QWidget* parent = nullptr);

    void addTaggedItem(const QString& title, int tag);
    // The tag of the selected item; none when nothing is selected.
    std::optional<int> selectedTag() const;
    // The position of the selected item; none when nothing is selected.
    std::optional<int> selectedPosition() const;
    // Selects the first item with the tag (nothing when there is none).
    void selectItemWithTag(int tag);
    int itemTag(int index) const;
    bool isItemEnabled(int index) const;

    void setMenuIdentifier(std::string menuIdentifier) { _menuIdentifier = std::move(menuIdentifier); }
    const std::string& menuIdentifier() const { return _menuIdentifier; }
    void setValidator(Validator validator);
    void revalidate();

    void showPopup() override;

signals:
    // The user chose an item (the pop-up's action).
    void choiceMade();

protected:
    // The wheel changes the choice only of a focused pop-up; over any other it scrolls the page.
    void wheelEvent(QWheelEvent* event) override;

private:
    std::string _menuIdentifier;
    Validator _validator;
};

// Keeps a check box's state and a relay equal: the relay's value is pushed into the box at once and
// on every change (without the box reporting it), and every click is accepted into the relay.
// Disposing ends both directions.
Disposable bindTwoWay(QAbstractButton* control, const BehaviorRelay<ControlState>& relay);
// The same for a text field's text, the user's edits only.
Disposable bindTwoWay(QLineEdit* control, const BehaviorRelay<std::string>& relay);
// Runs `reaction` with the relay's value now and on every change while `guard` lives.
template <class T>
Disposable observe(const QObject* guard, const BehaviorRelay<T>& relay,
                   std::function<void(const T&)> reaction) {
    QPointer<const QObject> alive(guard);
    return relay.asObservable().subscribe([alive, reaction = std::move(reaction)](const T& value) {
        if (alive)
            reaction(value);
    });
}

class SettingsViewController : public QWidget {
    Q_OBJECT
public:
    explicit SettingsViewController(QWidget* parent = nullptr);
    ~SettingsViewController() override;

    // The size the pane asks for; the page controller records the first layout's size here. Panes
    // that compute their own size override the getter and ignore assignments.
    virtual std::optional<QSize> originalFrameSize() const { return _originalFrameSize; }
    virtual void setOriginalFrameSize(std::optional<QSize> size) { _originalFrameSize = size; }
    // The height of the pane's collapsible groups.
    virtual double heightDelta() const { return _heightDelta; }

    std::shared_ptr<ConversionOptions> conversionOptions;
    std::optional<CatalogType> destCatalogType;
    // Setting it re-checks the pane's pop-up menus.
    std::optional<CatalogType> sourceCatalogType() const { return _sourceCatalogType; }
    void setSourceCatalogType(std::optional<CatalogType> source);
    // Ends every subscription of the pane when the pane goes.
    DisposeBag disposeBag;
    // The bindings of the controls to the option set shown, ended when another set is shown.
    DisposeBag optionBindings;
    SettingsViewControllerDelegate* delegate = nullptr;

    // Builds the controls and runs viewDidLoad(), once.
    void loadViewIfNeeded();
    bool isViewLoaded() const { return _viewLoaded; }
    // The pane's scroll area; null for a pane without one.
    QScrollArea* scrollView() const { return _scrollView; }
    // The pane's form (inside the scroll area when there is one).
    QWidget* contentView() const { return _contentView; }

    // Every descendant of `view`: its direct children first, then each child's own descendants in
    // turn; none for none.
    static std::optional<std::vector<QWidget*>> allSubviews(QWidget* view);
    // Hides every tagged view of the pane whose tag has none of the bits of the kinds whose controls
    // are shown (shownViewTagBits()), and shows the others.
    void showSupportedSourceControls();

    // Whether a pop-up item is enabled (every item, unless a pane says otherwise).
    virtual bool validateMenuItem(std::string_view menuIdentifier, int tag) const;

    // The screen shows another catalog (ConversionModel::selectCatalog): a loaded pane shows and binds
    // the set the model holds for it, as the user left it, or a set of the pane's defaults for a
    // catalog without one. Nothing for a pane that keeps no set.
    virtual void catalogDidChange() {}

protected:
    // Builds the controls into contentView().
    virtual void loadView() {}
    virtual void viewDidLoad() {}
    virtual void bindConversionOptions() {}
    // Puts the form into a top-aligned scroll area (before loadView()).
    void useScrollView();
    // Makes a pop-up whose items this pane validates.
    PopUpButton* makePopUp(std::string_view menuIdentifier, QWidget* parent);
    // Tells the delegate that the option set is bound, when the delegate and both kinds are set.
    void tellDelegateOptionsDidLoad();

private:
    std::optional<QSize> _originalFrameSize;
    double _heightDelta = 0;
    std::optional<CatalogType> _sourceCatalogType;
    bool _viewLoaded = false;
    bool _wantsScrollView = false;
    QScrollArea* _scrollView = nullptr;
    QWidget* _contentView = nullptr;
    std::vector<QPointer<PopUpButton>> _popUps;
};

} // namespace quor
