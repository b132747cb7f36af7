#pragma once

// The paged settings area of the conversion screen: one page per destination tab, each showing that
// destination's pane, and the folder page last. Panes are made on first use and kept, so a
// destination keeps the user's choices while the user moves between tabs; a pane shown again only
// learns the current source kind. Pages change at once, with a cross-fade or with a slide.

#ifndef Q_MOC_RUN
#include "app/src/UI/Conversion/PaneTransitionPlan.h"
#endif
#include "app/src/UI/Conversion/Views/SettingsViewController.h"

#include <QPointer>
#include <QStackedWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quor {

class ConversionPageController : public QWidget {
    Q_OBJECT
public:
    explicit ConversionPageController(QWidget* parent = nullptr);

    SettingsViewControllerDelegate* parentDelegate = nullptr;
    PathSettingsViewControllerDelegate* parentPathDelegate = nullptr;
    std::vector<std::string> pages;
    std::vector<CatalogType> types;
    std::optional<CatalogType> sourceCatalogType;
    SettingsViewController* currentViewController = nullptr;
    std::map<std::string, SettingsViewController*> savedViewControllers;

    // Asks the parent delegate for the pages (the screen calls it once it is wired).
    void viewDidLoad();
    // Replaces the pages and shows the first one.
    void setArrangedObjects(const std::vector<std::string>& identifiers);
    int selectedIndex() const { return _selectedIndex; }
    void setSelectedIndex(int index);

    // The pane of a page, made and remembered on first use; the current pane for an unknown page,
    // none for a kind without pane.
    SettingsViewController* settingsViewController(const std::string& identifier);
    void showPane(int index, PaneTransition transition);
    // The pane class a destination kind is shown with; none for a kind without one.
    static SettingsViewController* makePane(CatalogType kind);

    QStackedWidget* stack() const { return _stack; }
    // A transition is playing (it has not reached its end, nor been replaced by one that has).
    bool transitionPlaying() const { return _playing; }

signals:
    // A transition has played to its end.
    void transitionCompleted();

private:
    void apply(const PaneTransitionStep& step, SettingsViewController* oldPane,
               SettingsViewController* newPane, int newIndex, bool animated);
    void play(std::shared_ptr<PaneTransitionPlan> plan, std::size_t step,
              QPointer<SettingsViewController> oldPane, QPointer<SettingsViewController> newPane,
              int newIndex);

    QStackedWidget* _stack;
    int _selectedIndex = 0;
    int _oldIndex = 0;
    // The token of the transition playing: deleted when a newer one starts, which stops it.
    QPointer<QObject> _transition;
    bool _playing = false;
};

// The pane's opacity (1 unless a transition changed it) and its setter.
double paneAlpha(const QWidget* pane);
void setPaneAlpha(QWidget* pane, double alpha);

} // namespace quor
