#include "app/src/UI/Conversion/Views/DestinationTabBar.h"

#include "app/src/Support/ApplicationLogger.h"
#include "app/src/UI/Conversion/ConversionConstants.h"
#include "app/src/UI/Conversion/SettingsChoices.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "ui-controls/Foundation/AnimationContext.h"

#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>

namespace quor {

namespace {
// The cursor starts this far left of its tab.
constexpr double cursorInset = 20;
constexpr double cursorDuration = 0.3;
} // namespace

DestinationTabBar::DestinationTabBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("destinationTabBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 6);
    column->setSpacing(0);
    _tabs = new QWidget(this);
    _tabs->setObjectName(QStringLiteral("convertToHorizontalStackView"));
    _tabLayout = new QHBoxLayout(_tabs);
    _tabLayout->setContentsMargins(0, 0, 0, 0);
    _tabLayout->setSpacing(static_cast<int>(conversion_constants::maximumTabSpacing));
    column->addWidget(_tabs, 0, Qt::AlignHCenter);
    _cursor = new QFrame(this);
    _cursor->setObjectName(QStringLiteral("lineTabCursor"));
    _cursor->setFrameShape(QFrame::NoFrame);
    _cursor->setAutoFillBackground(true);
    QPalette palette = _cursor->palette();
    palette.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
    _cursor->setPalette(palette);
    _cursor->setFixedSize(
        static_cast<int>(conversion_constants::destinationTabButtonSize.width + 2 * cursorInset), 2);
    _cursor->move(0, static_cast<int>(conversion_constants::destinationTabButtonSize.height) + 4);
    _tabs->installEventFilter(this);
    setMinimumHeight(static_cast<int>(conversion_constants::destinationTabButtonSize.height) + 8);
}

std::vector<std::pair<std::string, DestinationTabContent*>> DestinationTabBar::sortedContents() {
    std::vector<std::pair<std::string, DestinationTabContent*>> sorted;
    for (auto& [key, content] : destinationTabContents)
        sorted.emplace_back(key, &content);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.second->contentIndex < b.second->contentIndex;
    });
    return sorted;
}

void DestinationTabBar::buildDestinationTabs(std::map<std::string, DestinationTabContent> contents) {
    destinationTabContents = std::move(contents);
    const auto size = conversion_constants::destinationTabButtonSize;
    QFont font = this->font();
    font.setPointSize(17);
    for (auto& [key, content] : sortedContents()) {
        auto* button = new QPushButton(content->icon, content->caption, _tabs);
        button->setFixedSize(static_cast<int>(size.width), static_cast<int>(size.height));
        button->setFlat(true);
        button->setFont(font);
        button->setProperty(viewTagProperty, content->contentIndex);
        button->setObjectName(QString::number(catalog_type::rawValue(content->catalogType)));
        connect(button, &QPushButton::clicked, this, [this, button] { selectDestinationFormatTab(button); });
        if (_tabLayout->count() == 0 || _tabLayout->count() < content->contentIndex)
            _tabLayout->addWidget(button);
        else
            _tabLayout->insertWidget(content->contentIndex, button);
        content->view = button;
    }
}

void DestinationTabBar::refreshDestinationTabVisibility(std::optional<CatalogType> source) {
    for (auto& [key, content] : destinationTabContents) {
        if (content.contentIndex >= _tabLayout->count())
            continue;
        QLayoutItem* item = _tabLayout->itemAt(content.contentIndex);
        auto* button = item ? qobject_cast<QPushButton*>(item->widget()) : nullptr;
        if (!button)
            continue;
        button->setVisible(source && isSupportedConversion(*source, content.catalogType));
    }
}

void DestinationTabBar::updateDestinationTabSpacing(double viewWidth) {
    const double spacing = settings_choices::tabSpacing(destinationTabContents.size(), viewWidth,
                                                        conversion_constants::destinationTabButtonSize.width);
    _tabLayout->setSpacing(static_cast<int>(spacing));
}

std::pair<std::vector<std::string>, std::vector<CatalogType>> DestinationTabBar::settingsPages() {
    std::vector<std::string> identifiers;
    std::vector<CatalogType> kinds;
    for (const auto& [key, content] : sortedContents()) {
        const auto name = catalog_type::appName(content->catalogType);
        if (!name)
            continue;
        const auto position = static_cast<std::size_t>(std::max(0, content->contentIndex));
        if (position >= identifiers.size()) {
            identifiers.emplace_back(*name);
            kinds.push_back(content->catalogType);
        } else {
            identifiers.insert(identifiers.begin() + static_cast<std::ptrdiff_t>(position),
                               std::string(*name));
            kinds.insert(kinds.begin() + static_cast<std::ptrdiff_t>(position), content->catalogType);
        }
    }
    identifiers.emplace_back(folderPageIdentifier);
    return {identifiers, kinds};
}

void DestinationTabBar::selectDestinationFormatTab(QObject* sender) {
    auto* button = qobject_cast<QPushButton*>(sender);
    if (!button) {
        const QString printed =
            sender ? QString::fromLatin1(sender->metaObject()->className()) : QStringLiteral("nil");
        QUOR_LOG_ERROR(applicationLogger(), "unexpected sender for action : {}", printed.toStdString());
        return;
    }
    const std::string identifier = button->objectName().toStdString();
    if (returnToIdle)
        returnToIdle();
    if (identifier.empty())
        return;
    int rawValue = 0;
    const auto [end, error] =
        std::from_chars(identifier.data(), identifier.data() + identifier.size(), rawValue);
    if (error != std::errc() || end != identifier.data() + identifier.size())
        return;
    const auto type = catalog_type::fromRawValue(rawValue);
    if (type && publishDestination)
        publishDestination(*type);
}

void DestinationTabBar::selectDestinationTab(CatalogType type) {
    const auto key = catalog_type::appName(type);
    if (!key)
        return;
    currentTabSelected = std::string(*key);
    if (auto found = destinationTabContents.find(currentTabSelected); found != destinationTabContents.end())
        showDestinationTab(found->second, true);
}

double DestinationTabBar::cursorX(const DestinationTabContent& content) const {
    return content.view->x() + _tabs->x() - cursorInset;
}

void DestinationTabBar::followTab(QPushButton* tab) {
    if (_followedTab == tab)
        return;
    if (_followedTab)
        _followedTab->removeEventFilter(this);
    _followedTab = tab;
    if (tab)
        tab->installEventFilter(this);
}

bool DestinationTabBar::eventFilter(QObject* watched, QEvent* event) {
    const bool moved = event->type() == QEvent::Move || event->type() == QEvent::Resize;
    if (moved && !analysisOnly && _followedTab && (watched == _tabs || watched == _followedTab))
        _cursor->move(_followedTab->x() + _tabs->x() - static_cast<int>(cursorInset), _cursor->y());
    return QWidget::eventFilter(watched, event);
}

void DestinationTabBar::showDestinationTab(const DestinationTabContent& content, bool animated) {
    if (analysisOnly)
        return;
    followTab(content.view);
    if (animated && content.view) {
        const double target = cursorX(content);
        QPointer<QFrame> cursor(_cursor);
        uikit::AnimationContext::runAnimationGroup(
            cursorDuration, uikit::TimingFunction::easeInEaseOut(),
            [&](uikit::AnimationContext& context) {
                context.animate(_cursor, _cursor->x(), target, [cursor](double x) {
                    if (cursor)
                        cursor->move(static_cast<int>(x), cursor->y());
                });
            },
            {});
        if (conversionPageController) {
            const bool onFolderPage =
                conversionPageController->selectedIndex() == static_cast<int>(destinationTabContents.size());
            conversionPageController->showPane(
                content.contentIndex, onFolderPage ? PaneTransition::slide : PaneTransition::crossFade);
        }
        return;
    }
    if (content.view)
        _cursor->move(static_cast<int>(cursorX(content)), _cursor->y());
    if (conversionPageController)
        conversionPageController->showPane(content.contentIndex, PaneTransition::none);
}

void DestinationTabBar::placeTabCursor(const DestinationTabContent& content) {
    if (analysisOnly || !content.view)
        return;
    followTab(content.view);
    _cursor->move(static_cast<int>(cursorX(content)), _cursor->y());
}

} // namespace quor
