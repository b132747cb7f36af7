#pragma once

// The passive view of the conversion screen: what `ConversionScreenModel` tells it to show, already
// turned into texts and figures. Every call comes on the main thread; the view keeps no state of the
// screen's own and calls nothing back but the model's actions.

#include "app/src/UI/Conversion/ConversionScreenTypes.h"
#include "catalog-library/Catalogs/Model/CatalogLocation.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "core/Types/CountOnDate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quor {

// A date shown as its year, abbreviated month and day of the month.
struct DateDisplay {
    std::string year;
    std::string month;
    std::string day;
    bool operator==(const DateDisplay&) const = default;
};

// The masters of a summary. Without pairs `pairText` is none and the counter shows `totalText`;
// with pairs the counter shows `counterText` ("1 000(1 000)") and the text field the total
// followed by the pair count in parentheses, the parenthesised part styled.
struct MasterCountDisplay {
    std::string label;
    std::string counterText;
    std::string totalText;
    std::optional<std::string> pairText;
    bool operator==(const MasterCountDisplay&) const = default;
};

// What the summary area shows of a catalog. A missing part is none: its counter shows the count
// placeholder and its text field keeps or gets what the comments say.
struct CatalogSummaryDisplay {
    // None: masters and versions show the placeholder in counters and fields; the label is kept.
    std::optional<MasterCountDisplay> masters;
    std::optional<std::string> versionText;
    // None: the counter shows the placeholder and the text field keeps its text.
    std::optional<std::string> videoText;
    // The placeholder when the catalog tells nothing of its cloud use.
    std::string cloudMastersText;
    std::string albumText;
    std::string faceText;
    DateDisplay startDate;
    DateDisplay endDate;
    std::string lastEditText;
    bool operator==(const CatalogSummaryDisplay&) const = default;
};

// The estimate of a conversion's output: bytes to write and the duration text.
struct EstimateDisplay {
    std::int64_t bytes = 0;
    std::string durationText;
    bool operator==(const EstimateDisplay&) const = default;
};

// The look of the convert button for one run state. `enabled` none leaves the enabled look as it is.
struct ConvertButtonLook {
    std::string title;
    std::string toolTip;
    double previousStepAlpha = 0;
    std::optional<bool> enabled;
    bool operator==(const ConvertButtonLook&) const = default;
};

// The error view of a catalog that could not be loaded.
struct LoadingErrorDisplay {
    DateDisplay today;
    std::string lastEditText;
    std::string detail;
    bool operator==(const LoadingErrorDisplay&) const = default;
};

class ConversionView {
public:
    virtual ~ConversionView() = default;

    // Loading look. `prepareLoadingLook` runs before a catalog is handed over: the animated look shows
    // the black panel without spinner and icon and hides the top-bar icon; the plain look shows the
    // top-bar icon.
    virtual void prepareLoadingLook(bool animated) = 0;
    virtual void resetSummaryDisplay() = 0;
    // The source kind's large icon in the middle of the loading panel (none for a kind without one).
    virtual void placeDroppedCatalogIcon(CatalogType sourceType) = 0;
    virtual void beginLoadingAppearance(bool animated) = 0;
    // Animated: the icon flies into the top bar; plain: the timeline fades in.
    virtual void endLoadingAppearance(bool animated) = 0;

    virtual void updateTopBar(const std::optional<CatalogLocation>& location) = 0;
    virtual void showBottomView(BottomViewType type) = 0;
    // Progress views and checkmarks hidden, the progress label empty, the percentage "0%".
    virtual void resetProgressDisplay() = 0;
    virtual void applyConvertButtonLook(const ConvertButtonLook& look) = 0;
    virtual void setConvertButtonEnabled(bool enabled) = 0;
    virtual void applyDisplayMode(ConversionViewMode mode) = 0;

    virtual void showCatalogSummary(const CatalogSummaryDisplay& summary) = 0;
    // None: the size and duration placeholders, at once.
    virtual void showEstimate(const std::optional<EstimateDisplay>& estimate) = 0;
    // The per-day counts of the timeline with year labels, the date range following the data.
    virtual void showTimeline(const std::vector<CountOnDate>& countOnDates) = 0;
    // An empty timeline (year labels as they were).
    virtual void clearTimeline() = 0;
    virtual void showLoadingError(const LoadingErrorDisplay& error) = 0;
};

} // namespace quor
