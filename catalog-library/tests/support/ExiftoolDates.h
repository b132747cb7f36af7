#pragma once

// What exiftool reads as a file's capture date, for the tests that hold our dates against it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

namespace quor::testing {

// The instant exiftool gives for a file's composite original date ("2022:07:04 18:30:15.123-05:00"),
// in seconds since 1970, and its offset in seconds.
inline std::pair<double, std::int32_t> exiftoolInstant(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, zoneHours = 0, zoneMinutes = 0;
    char sign = '+';
    double fraction = 0;
    const std::size_t dot = text.find('.');
    EXPECT_EQ(std::sscanf(text.c_str(), "%d:%d:%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second), 6)
        << text;
    const std::size_t zone = text.find_first_of("+-", 19);
    if (dot != std::string::npos)
        fraction = std::stod("0" + text.substr(dot, zone - dot));
    EXPECT_NE(zone, std::string::npos) << text;
    std::sscanf(text.c_str() + zone, "%c%d:%d", &sign, &zoneHours, &zoneMinutes);
    const std::int32_t offset = (sign == '-' ? -1 : 1) * (zoneHours * 3600 + zoneMinutes * 60);
    std::tm wall{};
    wall.tm_year = year - 1900;
    wall.tm_mon = month - 1;
    wall.tm_mday = day;
    wall.tm_hour = hour;
    wall.tm_min = minute;
    wall.tm_sec = second;
    return {static_cast<double>(::timegm(&wall)) - offset + fraction, offset};
}

} // namespace quor::testing
