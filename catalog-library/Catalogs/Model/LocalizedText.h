#pragma once

// A localized constant of the library: its key in the string table and the translator's note. The
// owning object resolves it once, when it is made, so later changes of the table do not reach it.

#include "core/Localization/Localized.h"

#include <string>
#include <string_view>

namespace quor {

struct LocalizedText {
    std::string_view key;
    std::string_view note;

    std::string resolved() const { return localized(key, note); }
};

} // namespace quor
