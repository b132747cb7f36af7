/*
 * Builds the debug text of a stack by joining labels with the descriptions of its fields. The
 * three public functions are independent and leave the stack unchanged. The size text starts
 * without a line break while the other two put one before each label, so they can be appended to
 * it with no separator.
 */
#include "catalog-library/Catalogs/Model/Adjustments/StoredStackDescription.h"

#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentTexts.h"
#include "catalog-library/Catalogs/Model/Adjustments/StoredImageAdjustmentStack.h"

#include <fmt/format.h>

namespace quor::stored_stack_description {

namespace {

// Works for any adjustment type whose description() converts to a string. The absent text must not
// be null, because a std::string is made from it.
template <class Adjustment>
std::string describedOr(const std::optional<Adjustment>& adjustment, const char* absent = "none") {
    return adjustment ? adjustment->description() : std::string(absent);
}

} // namespace

std::string originalSize(const StoredImageAdjustmentStack& stack) {
    // U+FE0E after each arrow asks for its plain text form instead of an emoji.
    std::string text =
        "Original Size : [\u2194\uFE0E:" + adjustment_text::number(stack._originalImageSize.width) +
        " \u2195\uFE0E:" + adjustment_text::number(stack._originalImageSize.height);
    // A stored rotation of 90 gives " rot90:90" before the closing bracket.
    if (stack._originalImageRotation != 0)
        text += fmt::format(" rot90:{}", stack._originalImageRotation);
    return text + "]";
}

std::string adjustments(const StoredImageAdjustmentStack& stack) {
    std::string text = std::string("\nOriginal File is RAW : ") + (stack._originalImageIsRaw ? "Yes" : "No");
    text += "\nCrop : " + describedOr(stack._cropAdjustment);
    text += "\nStraighten : " + describedOr(stack._straightenAdjustment);
    // The flip is described by its type's text, not by a description() of its own, so it can't go
    // through describedOr().
    text += "\nFlip : " + (stack._flipAdjustment ? std::string(flip_type::text(stack._flipAdjustment->type))
                                                 : std::string("none"));
    text += "\nDevelop Adj: " + describedOr(stack._developAdjustment, " none");
    text += "\nLocal Adj: " + describedOr(stack._localAdjustment);
    text += "\nRedEye Adj: " + describedOr(stack._redEyeAdjustment);
    return text;
}

std::string localCorrections(const StoredImageAdjustmentStack& stack) {
    return "\nGradient Adj: " + describedOr(stack._gradientBasedCorrections) +
           "\nCircular Gradient Adj: " + describedOr(stack._circularGradientBasedCorrections) +
           "\nPaint Adj: " + describedOr(stack._paintBasedCorrections);
}

} // namespace quor::stored_stack_description
