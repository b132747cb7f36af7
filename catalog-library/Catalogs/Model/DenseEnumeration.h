#pragma once

// The cases of an enumeration whose raw values run without a gap, from `first` (0 or 1) through
// `first + count - 1` (the tables and statements of the SQLite families): all of them in raw-value
// order, and the case of a raw value, which is nothing outside the run.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace quor::dense_enumeration {

template <class Enum, std::size_t count, std::int64_t first = 0>
constexpr std::array<Enum, count> allCases() {
    std::array<Enum, count> cases{};
    for (std::size_t i = 0; i < count; ++i)
        cases[i] = static_cast<Enum>(first + static_cast<std::int64_t>(i));
    return cases;
}

template <class Enum, std::size_t count, std::int64_t first = 0>
constexpr std::optional<Enum> fromRawValue(std::int64_t rawValue) {
    if (rawValue < first || rawValue >= first + static_cast<std::int64_t>(count))
        return std::nullopt;
    return static_cast<Enum>(rawValue);
}

} // namespace quor::dense_enumeration
