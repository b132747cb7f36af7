#pragma once

// The conversion screen's small value types: its run state, display mode, bottom areas and pre-flight
// outcome, the byte totals of a catalog's files (with the room they take, FileRoom.h), and the figures
// its loading look and estimate use.

#include "app/src/UI/Conversion/FileRoom.h"

#include <cstdint>
#include <optional>

namespace quor {

// The run state; the convert button's action dispatches on it.
enum class ConversionState { idle, browse, running, finished };

// What the screen shows of a catalog: only its analysis, the destination area too, or the error of a
// catalog that could not be read.
enum class ConversionViewMode { AnalysisOnly, Conversion, CannotConvert };

enum class PreliminaryChecksStatus { unset, OK, KO };

// The four pages of the bottom area, by index.
enum class BottomViewType : int {
    BottomViewOptions = 0,
    BottomViewProgress = 1,
    BottomViewFinished = 2,
    BottomViewError = 3,
};

// The page of an index; none outside 0...3.
constexpr std::optional<BottomViewType> bottomViewTypeFromRaw(std::int64_t raw) {
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<BottomViewType>(raw);
}

// Bytes of the files a catalog points to in place, bytes of the files inside the catalog, and whether
// the figures are estimates. Where the files were looked at one by one (those a run can copy), each
// kind's files are tallied too, for the room they take on the destination's disk; a figure the
// catalog only records has none.
struct CatalogFileSize {
    std::uint64_t referenced = 0;
    std::uint64_t embedded = 0;
    bool isEstimate = false;
    FileRoomTally referencedFiles{};
    FileRoomTally embeddedFiles{};
    // The same figures; the tallies say how those bytes lie in files, which the figures do not.
    bool operator==(const CatalogFileSize& other) const {
        return referenced == other.referenced && embedded == other.embedded && isEstimate == other.isEstimate;
    }
};

namespace conversion_screen {

// A handed-over catalog larger than this (or of unknown size, 0) gets the animated loading look.
inline constexpr std::int64_t loadingSizeThreshold = 400;

// Whether a catalog of this estimated size, dropped or not, gets the animated loading look: above the
// threshold, exactly 0, or dropped; a negative size counts as small.
constexpr bool usesAnimatedLoading(std::int64_t estimatedSize, bool comingFromDrop) {
    return comingFromDrop || estimatedSize > loadingSizeThreshold || estimatedSize == 0;
}

// Placeholders of a count, of a date part or the size, and of the duration.
inline constexpr const char* countPlaceholder = "- - -";
inline constexpr const char* shortPlaceholder = "-";
inline constexpr const char* durationPlaceholder = "?";

} // namespace conversion_screen

} // namespace quor
