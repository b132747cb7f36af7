#pragma once

// The fields of one iView catalog item as the reader collects them from the parser's reports: field
// name to value, the value's form following the report's type. Texts stay texts, except the repeating
// fields (IVParser::isRepeatingField), whose reports are appended to a list in reporting order; a
// signed or unsigned 32-bit integer stays one; a rational becomes its quotient; three rationals
// become their six numbers; a 16-bit unsigned integer (which only a scripted source reports) stays one. A
// later report of a field that does not repeat replaces the earlier one.
//
// The records of the family (masters, versions, videos, their metadata) are built from such a
// dictionary; a value of another form than a record asks for counts as absent there.

#include "catalog-library/Catalogs/Model/CatalogCounts.h"
#include "iview-parser/IVParser.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quor {

using IVSixIntegers = std::array<std::int64_t, 6>;
using IVFieldValue = std::variant<std::string, std::vector<std::string>, std::int32_t, std::uint32_t, double,
                                  IVSixIntegers, std::uint16_t>;

class IVFieldDictionary {
public:
    IVFieldDictionary() = default;
    IVFieldDictionary(std::initializer_list<std::pair<const std::string, IVFieldValue>> values)
        : _values(values) {}

    // Adds one report of the parser. A rational with a zero denominator is left out (it has no
    // quotient); the forms the parser never reports (16-bit integers, bytes) are not kept.
    void add(const IVField& field);
    void set(std::string name, IVFieldValue value) { _values[std::move(name)] = std::move(value); }

    const IVFieldValue* value(std::string_view name) const;
    const std::string* text(std::string_view name) const;
    const std::vector<std::string>* list(std::string_view name) const;
    std::optional<std::int32_t> int32(std::string_view name) const;
    std::optional<std::uint32_t> uint32(std::string_view name) const;
    std::optional<double> number(std::string_view name) const;
    const IVSixIntegers* sixIntegers(std::string_view name) const;

    bool empty() const { return _values.empty(); }
    std::size_t size() const { return _values.size(); }

private:
    std::map<std::string, IVFieldValue, std::less<>> _values;
};

// The sixteen user-field keys "UF_01" to "UF_16": the catalog's user-field name at position i (from 1)
// names the field under the i-th key.
const std::array<std::string, 16>& userFieldKeys();

// The colour of an iView label: 1 red, 2 green, 3 blue, 4 brown, 5 purple, 6 orange, 7 yellow,
// 8 cyan; no label and every other number unset.
PhotoColorTag ivLabelColorTag(std::optional<std::int32_t> label);

} // namespace quor
