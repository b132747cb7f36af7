#pragma once

// Which preview sizes a writer accepts when it takes a version's preview in place of its master: an
// option of the writers that the previews of the model answer for.

namespace quor {

enum class PreviewImportQuality : int { FullSizeOnly = 0, LargeSize = 1, AnySize = 2 };

} // namespace quor
