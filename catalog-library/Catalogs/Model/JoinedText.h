#pragma once

// A constant text made at compile time from other constant texts, for statements that share a long
// part (a select list and its joins) and differ in a clause: the shared part is written once, and each
// statement is still one text that lives as long as the program, as the statement tables hold them.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace quor {

template <const std::string_view&... parts>
struct JoinedText {
private:
    static constexpr auto characters = [] {
        std::array<char, (parts.size() + ... + 0)> all{};
        auto next = all.begin();
        ((next = std::copy(parts.begin(), parts.end(), next)), ...);
        return all;
    }();

public:
    static constexpr std::string_view text{characters.data(), characters.size()};
};

// The parts, one after the other, with nothing between them.
template <const std::string_view&... parts>
inline constexpr std::string_view joinedText = JoinedText<parts...>::text;

} // namespace quor
