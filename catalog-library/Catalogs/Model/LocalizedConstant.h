#pragma once

// A localized constant that a constants struct declares as a static member in place of a function of
// its own: `Constants::NAME()` looks the text up when it is called, as `localized(key, note)` does,
// and `Constants::NAME.key` names it for the texts' completeness checks. So a text is written once,
// beside its name.

#include "catalog-library/Catalogs/Model/LocalizedText.h"

#include <string>
#include <string_view>

namespace quor {

struct LocalizedConstant : LocalizedText {
    constexpr LocalizedConstant(std::string_view key, std::string_view note) : LocalizedText{key, note} {}

    std::string operator()() const { return resolved(); }
};

} // namespace quor
