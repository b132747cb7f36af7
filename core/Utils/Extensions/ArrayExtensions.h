#pragma once

// Additions to arrays: chunks of a fixed size (the conversion coordinator commits its database tasks
// in chunks of 50), dropping repeated elements, indexing by a key, and the smallest or largest number
// with its position.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quor {

// The position that says "no element" (the platform's NSNotFound).
inline constexpr std::int64_t NSNotFound = std::numeric_limits<std::int64_t>::max();

// Consecutive chunks of `size` elements, the last one possibly shorter, in order. A size below 1
// gives one chunk holding the whole array (an empty one for an empty array); an empty array with a
// positive size gives no chunk.
template <class T>
std::vector<std::vector<T>> chunked(const std::vector<T>& elements, std::int64_t size) {
    if (size < 1)
        return {elements};
    std::vector<std::vector<T>> chunks;
    const auto step = static_cast<std::size_t>(size);
    for (std::size_t start = 0; start < elements.size(); start += step) {
        const std::size_t end = std::min(start + step, elements.size());
        chunks.emplace_back(elements.begin() + static_cast<std::ptrdiff_t>(start),
                            elements.begin() + static_cast<std::ptrdiff_t>(end));
        if (end == elements.size())
            break;
    }
    return chunks;
}

// The first occurrence of each value, in the array's order.
template <class T, class Hash = std::hash<T>>
std::vector<T> removingDuplicates(const std::vector<T>& elements) {
    std::unordered_set<T, Hash> seen;
    std::vector<T> kept;
    for (const T& element : elements)
        if (seen.insert(element).second)
            kept.push_back(element);
    return kept;
}

template <class T, class Hash = std::hash<T>>
void removeDuplicates(std::vector<T>& elements) {
    elements = removingDuplicates<T, Hash>(elements);
}

// Each element under its key; when keys repeat, the last element with the key wins.
template <class T, class KeyFunction>
auto dictionaryKeyedBy(const std::vector<T>& elements, KeyFunction key) {
    using Key = std::decay_t<decltype(key(elements.front()))>;
    std::unordered_map<Key, T> dictionary;
    for (const T& element : elements)
        dictionary.insert_or_assign(key(element), element);
    return dictionary;
}

// (position, value) of the smallest element: the first of equal minima; a not-a-number element is
// never chosen. (NSNotFound, 0) for an empty array.
inline std::pair<std::int64_t, double> minimumWithIndex(const std::vector<double>& values) {
    std::pair<std::int64_t, double> best{NSNotFound, 0};
    double bestValue = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double value = std::isnan(values[i]) ? std::numeric_limits<double>::infinity() : values[i];
        if (best.first == NSNotFound || value < bestValue) {
            bestValue = value;
            best = {static_cast<std::int64_t>(i), value};
        }
    }
    return best;
}

// (position, value) of the largest element, as minimumWithIndex.
inline std::pair<std::int64_t, double> maximumWithIndex(const std::vector<double>& values) {
    std::pair<std::int64_t, double> best{NSNotFound, 0};
    double bestValue = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double value = std::isnan(values[i]) ? -std::numeric_limits<double>::infinity() : values[i];
        if (best.first == NSNotFound || value > bestValue) {
            bestValue = value;
            best = {static_cast<std::int64_t>(i), value};
        }
    }
    return best;
}

} // namespace quor
