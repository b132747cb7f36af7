#pragma once

// The building blocks of a synthesised develop-settings text: the number formats of its entries and
// the fixed entries (the two looks, the linear and medium-contrast curves, the fixed keys), kept as
// one table of Lua values that is written in the compact or the indented layout.
//
// A formatted entry is "Key =  value" (two blanks after "="); a fixed entry "Key = value" (one). The
// numbers never go through the C locale, and no formatter here is ever handed a value that is not
// finite: Lightroom's reader refuses "nan" and "inf", and with them the whole text.

#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopDefaults.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quor::lightroom_develop {

// The value truncated toward zero and held to the signed 64-bit range (the caller never passes a
// value that is not finite; one that slips through is 0).
std::int64_t truncatedInteger(double value);

// "Key =  <integer>" (the value truncated as above), "Key =  <value to 2 decimals>", "… 6 decimals",
// "… 0 decimals", each rounded as printf rounds the double.
std::string integerEntry(std::string_view key, double value);
std::string twoDecimalEntry(std::string_view key, double value);
std::string sixDecimalEntry(std::string_view key, double value);
// "Key = \"value\"".
std::string stringEntry(std::string_view key, std::string_view value);

// MARK: The fixed entries as data

struct LuaValue;

// A key and its value. A bracketed key is written ["key"].
struct LuaPair {
    std::string key;
    bool bracketed = false;
    std::vector<LuaValue> value; // exactly one element; a vector so that LuaValue may be incomplete here
};

struct LuaValue {
    struct Literal {
        std::string text; // written as it is: 1, false, 0
    };
    struct String {
        std::string text; // written between double quotation marks
    };
    struct NumberList {
        std::vector<int> numbers;
    };
    struct Table {
        std::vector<LuaPair> pairs;
    };
    std::variant<Literal, String, NumberList, Table> content;
};

enum class EntryLayout {
    // Tables are "{ " elements joined by ",\n" " }", every element at the start of its line.
    compact,
    // As compact, but the elements of a number list after the first start with eight blanks (the
    // last with four), and every top-level key after the first with four.
    indented,
};

// One entry of the text: one or more top-level pairs.
struct FixedEntry {
    EntryLayout layout = EntryLayout::compact;
    std::vector<LuaPair> pairs;
};

std::string writeEntry(const FixedEntry& entry);

// The written entries, made once.
const std::string& adobeColorLookEntry();
const std::string& adobeMonochromeLookEntry();
const std::string& linearToneCurveEntry();
const std::string& mediumContrastToneCurveEntry();

// The entries every synthesised text holds whatever its adjustments: the fixed keys with the
// generation's process and settings versions, and the medium-contrast curve.
const std::vector<std::string>& fixedEntries(LRLibraryVersion version);
// The latest generation's four detail entries, or the older generations' grey-mix switch.
const std::vector<std::string>& generationEntries(LRLibraryVersion version);

} // namespace quor::lightroom_develop
