/*
 * Gives settings panes their common life cycle and the plumbing between controls and option
 * relays. Loading happens once and in a fixed order: container, the pane's own controls, a check
 * of its pop-up items, then viewDidLoad(), where a pane can bind its options. The bindings carry
 * values both ways and keep programmatic updates from being reported as user input. Integer tags
 * identify pop-up items and, separately, serve as bit masks that decide which views are shown.
 */
#include "app/src/UI/Conversion/Views/SettingsViewController.h"

#include "app/src/UI/Conversion/CatalogKindIcons.h"

#include <QAbstractButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace quor {

namespace conversion_tab_event {

std::string_view rawValue(ConversionTabEvent event) {
    switch (event) {
    case ConversionTabEvent::RefreshHorizontal:
        return "com.brontavelEvent.refreshHorizontal";
    case ConversionTabEvent::RefreshVertical:
        return "com.brontavelEvent.refreshVertical";
    case ConversionTabEvent::Convert:
        return "com.brontavelEvent.convert";
    }
    return {};
}

// Inverts rawValue() by trying the listed events, so a new event has to be added to this list as
// well as to the switch, or its text gives no result.
std::optional<ConversionTabEvent> fromRawValue(std::string_view text) {
    for (auto event : {ConversionTabEvent::RefreshHorizontal, ConversionTabEvent::RefreshVertical,
                       ConversionTabEvent::Convert})
        if (rawValue(event) == text)
            return event;
    return std::nullopt;
}

} // namespace conversion_tab_event

// An untagged view and one tagged 0 both give 0; code that must tell them apart checks whether the
// property is valid.
int viewTag(const QWidget* view) {
    return view ? view->property(viewTagProperty).toInt() : 0;
}

// The view must not be null here, unlike in viewTag(). Setting 0 still counts as tagging:
// showSupportedSourceControls() then hides the view, since 0 shares no bit with any mask.
void setViewTag(QWidget* view, int tag) {
    view->setProperty(viewTagProperty, tag);
}

CenteredClipView::CenteredClipView(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Pop-up button -------------------------------------------------------------------------------------

PopUpButton::PopUpButton(QWidget* parent) : QComboBox(parent) {
    // The wheel gives no focus: a page scrolled under the pointer does not change its choices.
    setFocusPolicy(Qt::StrongFocus);
    // Only the user's choices are actions; selections made from the options are not.
    connect(this, &QComboBox::activated, this, [this](int) { emit choiceMade(); });
}

void PopUpButton::wheelEvent(QWheelEvent* event) {
    if (!hasFocus()) {
        event->ignore(); // to the scroll area around it
        return;
    }
    QComboBox::wheelEvent(event);
}

// The tag goes into the item's user data, the role that findData() and itemData() read by default.
void PopUpButton::addTaggedItem(const QString& title, int tag) {
    addItem(title, tag);
}

std::optional<int> PopUpButton::selectedTag() const {
    if (currentIndex() < 0)
        return std::nullopt;
    return itemTag(currentIndex());
}

std::optional<int> PopUpButton::selectedPosition() const {
    if (currentIndex() < 0)
        return std::nullopt;
    return currentIndex();
}

void PopUpButton::selectItemWithTag(int tag) {
    const int index = findData(tag);
    if (index >= 0) {
        const QSignalBlocker blocker(this);
        setCurrentIndex(index);
    }
}

// An item without data, or an index out of range, reads as 0 and so looks like tag 0.
int PopUpButton::itemTag(int index) const {
    return itemData(index).toInt();
}

// A missing item, or a model other than QStandardItemModel, counts as enabled, because there is no
// item flag to consult.
bool PopUpButton::isItemEnabled(int index) const {
    const auto* items = qobject_cast<const QStandardItemModel*>(model());
    const QStandardItem* item = items ? items->item(index) : nullptr;
    return !item || item->isEnabled();
}

void PopUpButton::setValidator(Validator validator) {
    _validator = std::move(validator);
    revalidate();
}

// Only the items' enabled state changes: a selected item that becomes disabled stays selected.
// Without a validator the states are left alone.
void PopUpButton::revalidate() {
    auto* items = qobject_cast<QStandardItemModel*>(model());
    if (!_validator || !items)
        return;
    for (int index = 0; index < count(); ++index)
        if (QStandardItem* item = items->item(index))
            item->setEnabled(_validator(_menuIdentifier, itemTag(index)));
}

void PopUpButton::showPopup() {
    revalidate();
    QComboBox::showPopup();
}

// Bindings ------------------------------------------------------------------------------------------

Disposable bindTwoWay(QAbstractButton* control, const BehaviorRelay<ControlState>& relay) {
    // The relay can outlive the control, so the subscription checks a guarded pointer before
    // writing.
    QPointer<QAbstractButton> box(control);
    Disposable fromRelay = relay.asObservable().subscribe([box](const ControlState& state) {
        if (!box)
            return;
        const QSignalBlocker blocker(box);
        box->setChecked(isOn(state));
    });
    // clicked is sent for user clicks and not by setChecked(), so a value arriving from the relay
    // does not return to it.
    auto connection = QObject::connect(control, &QAbstractButton::clicked, control, [relay](bool checked) {
        relay.accept(checked ? ControlState::on : ControlState::off);
    });
    return Disposable([fromRelay, connection] {
        fromRelay.dispose();
        QObject::disconnect(connection);
    });
}

Disposable bindTwoWay(QLineEdit* control, const BehaviorRelay<std::string>& relay) {
    QPointer<QLineEdit> field(control);
    Disposable fromRelay = relay.asObservable().subscribe([field](const std::string& text) {
        if (!field)
            return;
        const QString value = QString::fromStdString(text);
        // Each edit comes back through the relay. Setting the same text again would move the
        // cursor to the end and clear the undo history while the user types.
        if (field->text() == value)
            return;
        const QSignalBlocker blocker(field);
        field->setText(value);
    });
    auto connection = QObject::connect(control, &QLineEdit::textEdited, control,
                                       [relay](const QString& text) { relay.accept(text.toStdString()); });
    return Disposable([fromRelay, connection] {
        fromRelay.dispose();
        QObject::disconnect(connection);
    });
}

// The pane base --------------------------------------------------------------------------------------

SettingsViewController::SettingsViewController(QWidget* parent) : QWidget(parent) {}

// Child widgets are deleted by the QWidget destructor after this body, so the base's controls
// still exist while the subscriptions end.
SettingsViewController::~SettingsViewController() {
    // The subscriptions go before the controls they write to.
    optionBindings.disposeAll();
    disposeBag.disposeAll();
}

void SettingsViewController::setSourceCatalogType(std::optional<CatalogType> source) {
    _sourceCatalogType = source;
    // Validators may depend on the source kind. Pop-ups already deleted have become null in the
    // list and are skipped.
    for (const auto& popUp : _popUps)
        if (popUp)
            popUp->revalidate();
}

void SettingsViewController::useScrollView() {
    _wantsScrollView = true;
}

void SettingsViewController::loadViewIfNeeded() {
    if (_viewLoaded)
        return;
    // Set before building, so a nested call during loading returns instead of building twice. As a
    // result isViewLoaded() is already true inside loadView() and viewDidLoad().
    _viewLoaded = true;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Made without a parent; the scroll area or the layout takes ownership below.
    _contentView = new QWidget;
    _contentView->setObjectName(QStringLiteral("settingsForm"));
    if (_wantsScrollView) {
        _scrollView = new CenteredClipView(this);
        _scrollView->setWidget(_contentView);
        layout->addWidget(_scrollView);
    } else {
        layout->addWidget(_contentView);
    }
    loadView();
    // makePopUp() sets the validator while the pop-up is still empty, so the items added in
    // loadView() get their first check here.
    for (const auto& popUp : _popUps)
        if (popUp)
            popUp->revalidate();
    viewDidLoad();
}

// For children A and B, where A holds A1, A1 holds A2 and B holds B1, the result is A, B, A1, A2,
// B1. The recursive result can be dereferenced unchecked because only a null view gives none.
std::optional<std::vector<QWidget*>> SettingsViewController::allSubviews(QWidget* view) {
    if (!view)
        return std::nullopt;
    const auto children = view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    std::vector<QWidget*> all(children.begin(), children.end());
    for (QWidget* child : children) {
        const auto below = allSubviews(child);
        all.insert(all.end(), below->begin(), below->end());
    }
    return all;
}

void SettingsViewController::showSupportedSourceControls() {
    const std::int64_t supportedBits = shownViewTagBits();
    const auto views = allSubviews(this);
    for (QWidget* view : *views) {
        if (!view->property(viewTagProperty).isValid())
            continue;
        // With supported bits 4, a tag of 6 is shown (6 & 4 = 4) and a tag of 3 is hidden (3 & 4 =
        // 0).
        view->setVisible((viewTag(view) & supportedBits) != 0);
    }
}

bool SettingsViewController::validateMenuItem(std::string_view, int) const {
    return true;
}

PopUpButton* SettingsViewController::makePopUp(std::string_view menuIdentifier, QWidget* parent) {
    auto* popUp = new PopUpButton(parent);
    popUp->setMenuIdentifier(std::string(menuIdentifier));
    // The call is virtual, so a pane's override decides. The validator holds a plain pointer to
    // the pane, so the pop-up must not be used after the pane is gone.
    popUp->setValidator([this](std::string_view menu, int tag) { return validateMenuItem(menu, tag); });
    _popUps.emplace_back(popUp);
    return popUp;
}

// Does nothing if any of the three is unset, and setting the source kind later does not repeat it.
// A pane therefore needs its delegate and source before it binds.
void SettingsViewController::tellDelegateOptionsDidLoad() {
    if (delegate && destCatalogType && _sourceCatalogType)
        delegate->conversionOptionsDidLoad(*destCatalogType, *_sourceCatalogType);
}

} // namespace quor
