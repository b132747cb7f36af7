#pragma once

// The parts of a stored stack's description that every reader's stack writes alike, so that the
// debug texts of stacks from different applications line up and can be compared: the original's
// size, its raw flag, the geometry and the develop, local and red-eye adjustments, then (for the
// stacks that keep them) the three kinds of local correction. A stack adds what is its own before
// or after them.

#include <string>

namespace quor {

class StoredImageAdjustmentStack;

namespace stored_stack_description {

// "Original Size : [↔︎:<width> ↕︎:<height>]" of the size as stored, with " rot90:<degrees>" before
// the bracket when the original is rotated.
std::string originalSize(const StoredImageAdjustmentStack& stack);

// "\nOriginal File is RAW : Yes|No\nCrop : …\nStraighten : …\nFlip : …\nDevelop Adj: …\nLocal Adj:
// …\nRedEye Adj: …", each adjustment by its own description and "none" when absent (" none" for the
// develop settings).
std::string adjustments(const StoredImageAdjustmentStack& stack);

// "\nGradient Adj: …\nCircular Gradient Adj: …\nPaint Adj: …", "none" for an absent one.
std::string localCorrections(const StoredImageAdjustmentStack& stack);

} // namespace stored_stack_description

} // namespace quor
