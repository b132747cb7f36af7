#pragma once

#include "core/Base/Date.h"

#include <cstdint>
#include <string>

namespace quor {

// How many items fall on one date: the unit of a catalog's timeline.
//
// The ordering compares the count alone (timelines are sorted by density), while equality needs the
// same date as well: two records with equal counts on different dates are neither less nor greater
// than each other, yet not equal.
struct CountOnDate {
    Date date;
    std::int64_t count = 0;

    CountOnDate() = default;
    CountOnDate(Date date, std::int64_t count) : date(date), count(count) {}

    // "Count: 12 onDate: 2020-01-02T03:04:05.678Z"
    std::string debugDescription() const;

    friend bool operator==(const CountOnDate& a, const CountOnDate& b) {
        return a.date == b.date && a.count == b.count;
    }
    friend bool operator<(const CountOnDate& a, const CountOnDate& b) { return a.count < b.count; }
    friend bool operator<=(const CountOnDate& a, const CountOnDate& b) { return a.count <= b.count; }
    friend bool operator>(const CountOnDate& a, const CountOnDate& b) { return a.count > b.count; }
    friend bool operator>=(const CountOnDate& a, const CountOnDate& b) { return a.count >= b.count; }
};

} // namespace quor
