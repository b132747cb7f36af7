/*
 * Builds the settings panes on demand, keeps them by page identifier and moves between them in a
 * stacked widget, with or without animation. `pages` and `types` run in parallel: a page whose
 * index has an entry in `types` gets that kind's pane, and a page beyond them gets the folder
 * page. A change of page is worked out as a plan, whose preparation is applied at once and whose
 * steps then run as a chain of animation groups, each started by the end of the one before. One
 * token object stands for the running transition, and replacing it stops the older chain.
 */
#include "app/src/UI/Conversion/Views/ConversionPageController.h"

#include "app/src/UI/Conversion/Views/BrowseViewController.h"
#include "app/src/UI/Conversion/Views/DestinationSettingsPanes.h"
#include "app/src/UI/Conversion/Views/NewApplePhotosSettingsViewController.h"
#include "ui-controls/Foundation/AnimationContext.h"

#include <QGraphicsOpacityEffect>
#include <QVBoxLayout>

#include <algorithm>

namespace quor {

// A pane without an opacity effect counts as fully opaque, which matches setPaneAlpha, where
// reaching 1 removes the effect. Fades read their starting value here.
double paneAlpha(const QWidget* pane) {
    if (const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(pane->graphicsEffect()))
        return effect->opacity();
    return 1;
}

namespace {

// Whether a widget lies inside another one's graphics effect.
bool insideAnEffect(const QWidget* widget) {
    // The walk starts at the parent, so a widget's own effect does not count, only one on a
    // container around it.
    for (const QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (up->graphicsEffect())
            return true;
    return false;
}

} // namespace

// An alpha of 0.4 creates the effect on first use and reuses it afterwards, 1 or more removes it,
// and a negative value counts as 0. Inside a fading container any value leaves the pane opaque, so
// paneAlpha then reports 1. The pane owns its effect, and setting null deletes it.
void setPaneAlpha(QWidget* pane, double alpha) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(pane->graphicsEffect());
    // Effects nested in one another paint with two painters on one device: while the pane's container
    // fades (a slow machine lets the two fades overlap), the pane draws opaque inside it.
    if (alpha >= 1 || insideAnEffect(pane)) {
        // An opaque pane draws without the effect (and keeps its children's own rendering).
        if (effect)
            pane->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new QGraphicsOpacityEffect(pane);
        pane->setGraphicsEffect(effect);
    }
    effect->setOpacity(std::max(0.0, alpha));
}

ConversionPageController::ConversionPageController(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("conversionPageController"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget(this);
    layout->addWidget(_stack);
}

// `parentDelegate` has to be set before this call; without it no pages are requested.
void ConversionPageController::viewDidLoad() {
    if (parentDelegate)
        parentDelegate->reloadSettingsPages();
}

// Selects the first page without a transition and without telling the delegate. Panes made earlier
// are kept, so an identifier that comes back finds its old pane; an empty list leaves the selected
// index and the shown pane alone.
void ConversionPageController::setArrangedObjects(const std::vector<std::string>& identifiers) {
    pages = identifiers;
    if (!pages.empty())
        setSelectedIndex(0);
}

void ConversionPageController::setSelectedIndex(int index) {
    // The index is stored even when no page has it. showPane then finds no page to leave and
    // returns without a transition.
    _selectedIndex = index;
    if (index < 0 || index >= static_cast<int>(pages.size()))
        return;
    if (SettingsViewController* pane = settingsViewController(pages[static_cast<std::size_t>(index)]))
        _stack->setCurrentWidget(pane);
}

// Some kinds share a pane class, yet each page identifier still gets an instance of its own,
// because the panes are saved by identifier. Null means that the kind has no pane; the caller then
// saves nothing and leaves the current pane as it is.
SettingsViewController* ConversionPageController::makePane(CatalogType kind) {
    switch (kind) {
    case CatalogType::Lightroom:
        return new LightroomSettingsViewController;
    case CatalogType::ApplePhotos:
        return new ApplePhotosSettingsViewController;
    case CatalogType::NewApplePhotos:
        return new NewApplePhotosSettingsViewController;
    case CatalogType::CaptureOne:
    case CatalogType::CaptureOneSession:
        return new CaptureOneSettingsViewController;
    case CatalogType::Luminar3:
    case CatalogType::Luminar4:
        return new LuminarSettingsViewController;
    case CatalogType::LuminarAI:
        return new LuminarAISettingsViewController;
    case CatalogType::FileSystem:
        return new FileSystemSettingsViewController;
    default:
        return nullptr;
    }
}

// Besides returning the pane, this makes it the current one. A saved pane is found first, even if
// `pages` no longer lists it, and is given the present source kind. An identifier that is neither
// saved nor listed returns the current pane, which may belong to another page.
SettingsViewController* ConversionPageController::settingsViewController(const std::string& identifier) {
    if (auto saved = savedViewControllers.find(identifier); saved != savedViewControllers.end()) {
        currentViewController = saved->second;
        currentViewController->setSourceCatalogType(sourceCatalogType);
        return currentViewController;
    }
    const auto found = std::find(pages.begin(), pages.end(), identifier);
    if (found == pages.end())
        return currentViewController;
    const auto index = static_cast<std::size_t>(found - pages.begin());
    SettingsViewController* pane = nullptr;
    // With three kinds and four pages, indexes 0 to 2 get settings panes and index 3 the folder
    // page.
    if (index >= types.size()) {
        auto* browse = new BrowseViewController;
        browse->pathDelegate = parentPathDelegate;
        pane = browse;
    } else {
        pane = makePane(types[index]);
        if (!pane)
            return nullptr;
        pane->destCatalogType = types[index];
        pane->setSourceCatalogType(sourceCatalogType);
    }
    currentViewController = pane;
    pane->delegate = parentDelegate;
    pane->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The scroll bar shows whenever the pane is taller than its area (the screen reads that to give
    // the pane the timeline's height).
    if (QScrollArea* scroll = pane->scrollView())
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The stack becomes the pane's parent and so owns it. The delegate and, for a settings pane,
    // both catalog kinds are set before the view is loaded, and the size is recorded only after
    // that.
    _stack->addWidget(pane);
    pane->loadViewIfNeeded();
    savedViewControllers[identifier] = pane;
    pane->setOriginalFrameSize(pane->size());
    return currentViewController;
}

void ConversionPageController::apply(const PaneTransitionStep& step, SettingsViewController* oldPane,
                                     SettingsViewController* newPane, int newIndex, bool animated) {
    // The page is switched before anything is placed, so the position and opacity that follow
    // apply to the pane the stack now shows. A value the step leaves unset keeps that pane's
    // present state.
    if (step.selectsNewPage)
        setSelectedIndex(newIndex);
    auto move = [](QWidget* pane, double x) {
        if (pane)
            pane->move(static_cast<int>(x), 0);
    };
    if (!animated) {
        if (step.oldX)
            move(oldPane, *step.oldX);
        if (step.oldAlpha)
            setPaneAlpha(oldPane, *step.oldAlpha);
        if (step.newX)
            move(newPane, *step.newX);
        if (step.newAlpha)
            setPaneAlpha(newPane, *step.newAlpha);
        return;
    }
    // The transition's token guards its moves: a transition that a newer one replaced stops where it is.
    uikit::AnimationContext* context = uikit::AnimationContext::current();
    QObject* guard = _transition;
    QPointer<QWidget> oldGuard(oldPane), newGuard(newPane);
    const auto fade = [](const QPointer<QWidget>& pane, double alpha) {
        if (pane)
            setPaneAlpha(pane, alpha);
    };
    if (step.oldX)
        context->animate(guard, oldPane->x(), *step.oldX, [oldGuard, move](double x) { move(oldGuard, x); });
    if (step.oldAlpha)
        context->animate(guard, paneAlpha(oldPane), *step.oldAlpha,
                         [oldGuard, fade](double alpha) { fade(oldGuard, alpha); });
    if (step.newX)
        context->animate(guard, newPane->x(), *step.newX, [newGuard, move](double x) { move(newGuard, x); });
    if (step.newAlpha)
        context->animate(guard, paneAlpha(newPane), *step.newAlpha,
                         [newGuard, fade](double alpha) { fade(newGuard, alpha); });
}

void ConversionPageController::showPane(int index, PaneTransition transition) {
    _oldIndex = _selectedIndex;
    const int count = static_cast<int>(pages.size());
    if (index < 0 || index >= count)
        return;
    SettingsViewController* newPane = settingsViewController(pages[static_cast<std::size_t>(index)]);
    if (!newPane)
        return;
    if (_oldIndex < 0 || _oldIndex >= count)
        return;
    // This lookup makes the old pane the current one again, after the new pane was fetched above.
    // The step that selects the new page sets it right through setSelectedIndex.
    SettingsViewController* oldPane = settingsViewController(pages[static_cast<std::size_t>(_oldIndex)]);
    if (!oldPane)
        return;
    // A transition still playing ends here: its panes are taken over from where it left them.
    delete _transition;
    // Deleting the old token also empties the guarded pointer in the older chain's completion, so
    // that chain starts no further step and does not emit transitionCompleted.
    _transition = new QObject(this);
    auto plan = std::make_shared<PaneTransitionPlan>(pane_transition::plan(transition, _oldIndex, index));
    apply(plan->preparation, oldPane, newPane, index, false);
    if (parentDelegate)
        parentDelegate->settingsPageDidChange(oldPane, newPane);
    // The unanimated path applies the first step at once, so the plan needs at least one. It does
    // not emit transitionCompleted; the delegate has already been told of the change.
    if (transition == PaneTransition::none || plan->steps.front().duration <= 0) {
        _playing = false;
        apply(plan->steps.front(), oldPane, newPane, index, false);
        return;
    }
    _playing = true;
    play(plan, 0, oldPane, newPane, index);
}

// Plays one step and calls itself from the group's completion with the next index. A plan of two
// steps runs 0 and 1, then arrives with 2, which is past the end, and emits transitionCompleted.
// The chain also ends there when either pane has been destroyed. The shared plan stays alive
// through the copies in the completions.
void ConversionPageController::play(std::shared_ptr<PaneTransitionPlan> plan, std::size_t step,
                                    QPointer<SettingsViewController> oldPane,
                                    QPointer<SettingsViewController> newPane, int newIndex) {
    if (step >= plan->steps.size() || !oldPane || !newPane) {
        _playing = false;
        emit transitionCompleted();
        return;
    }
    const PaneTransitionStep& current = plan->steps[step];
    QPointer<ConversionPageController> self(this);
    QPointer<QObject> transition(_transition);
    uikit::AnimationContext::runAnimationGroup(
        current.duration, uikit::TimingFunction::easeInEaseOut(),
        [&](uikit::AnimationContext&) { apply(current, oldPane, newPane, newIndex, true); },
        [self, transition, plan, step, oldPane, newPane, newIndex] {
            if (self && transition)
                self->play(plan, step + 1, oldPane, newPane, newIndex);
        });
}

} // namespace quor
