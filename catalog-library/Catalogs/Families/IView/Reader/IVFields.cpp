/*
 * Collects the parser's typed reports in a map from field name to value and hands them back by
 * exact type. The form add() stores decides which getter finds the field later: a text goes to
 * text() or list(), a rational to number(), three rationals to sixIntegers(). The typed getters go
 * through value() and convert nothing, so a field held in another form reads as absent. Two
 * helpers supply the user-field keys and the label colours.
 */
#include "catalog-library/Catalogs/Families/IView/Reader/IVFields.h"

#include <iterator>

namespace quor {

void IVFieldDictionary::add(const IVField& field) {
    const std::string_view name = field.name;
    std::visit(
        [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string_view>) {
                if (IVParser::isRepeatingField(name)) {
                    auto found = _values.find(name);
                    if (found == _values.end())
                        found = _values.emplace(std::string(name), std::vector<std::string>{}).first;
                    // A value set() in another form gives way to an empty list here, since
                    // std::get on the wrong alternative would throw.
                    if (!std::holds_alternative<std::vector<std::string>>(found->second))
                        found->second = std::vector<std::string>{};
                    std::get<std::vector<std::string>>(found->second).emplace_back(value);
                } else {
                    set(std::string(name), std::string(value));
                }
            } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint32_t>) {
                set(std::string(name), value);
            } else if constexpr (std::is_same_v<T, IVRational>) {
                // Dividing as doubles keeps the fraction, so 1/4 is held as 0.25. A zero
                // denominator erases the field, so that the quotient of an earlier report does not
                // stay behind.
                if (value.denominator != 0)
                    set(std::string(name), static_cast<double>(value.numerator) / value.denominator);
                else
                    _values.erase(std::string(name));
            } else if constexpr (std::is_same_v<T, IVRationalTriple>) {
                // Numerators take the even places and denominators the odd ones: 1/2, 3/4, 5/6
                // become 1, 2, 3, 4, 5, 6. Nothing is divided, so a zero denominator is kept.
                IVSixIntegers six{};
                for (std::size_t i = 0; i < 3; ++i) {
                    six[2 * i] = value[i].numerator;
                    six[2 * i + 1] = value[i].denominator;
                }
                set(std::string(name), six);
            }
        },
        field.value);
}

// The pointer leads into the map itself: erasing the field ends it, and a set() of the same name
// changes the value behind it.
const IVFieldValue* IVFieldDictionary::value(std::string_view name) const {
    const auto found = _values.find(name);
    return found == _values.end() ? nullptr : &found->second;
}

const std::string* IVFieldDictionary::text(std::string_view name) const {
    const IVFieldValue* v = value(name);
    return v ? std::get_if<std::string>(v) : nullptr;
}

const std::vector<std::string>* IVFieldDictionary::list(std::string_view name) const {
    const IVFieldValue* v = value(name);
    return v ? std::get_if<std::vector<std::string>>(v) : nullptr;
}

std::optional<std::int32_t> IVFieldDictionary::int32(std::string_view name) const {
    const IVFieldValue* v = value(name);
    if (const auto* number = v ? std::get_if<std::int32_t>(v) : nullptr)
        return *number;
    return std::nullopt;
}

std::optional<std::uint32_t> IVFieldDictionary::uint32(std::string_view name) const {
    const IVFieldValue* v = value(name);
    if (const auto* number = v ? std::get_if<std::uint32_t>(v) : nullptr)
        return *number;
    return std::nullopt;
}

std::optional<double> IVFieldDictionary::number(std::string_view name) const {
    const IVFieldValue* v = value(name);
    if (const auto* number = v ? std::get_if<double>(v) : nullptr)
        return *number;
    return std::nullopt;
}

const IVSixIntegers* IVFieldDictionary::sixIntegers(std::string_view name) const {
    const IVFieldValue* v = value(name);
    return v ? std::get_if<IVSixIntegers>(v) : nullptr;
}

const std::array<std::string, 16>& userFieldKeys() {
    static const std::array<std::string, 16> keys = [] {
        std::array<std::string, 16> list;
        // At i = 8 the key is "UF_09" and at i = 9 "UF_10", so the number always has two digits.
        for (std::size_t i = 0; i < list.size(); ++i)
            list[i] = (i < 9 ? "UF_0" : "UF_") + std::to_string(i + 1);
        return list;
    }();
    return keys;
}

PhotoColorTag ivLabelColorTag(std::optional<std::int32_t> label) {
    using C = PhotoColorTag;
    // The colours of labels 1 to 8.
    static constexpr C colours[] = {C::red,    C::green,  C::blue,   C::brown,
                                    C::purple, C::orange, C::yellow, C::cyan};
    // The range test has to come before the lookup: label 8 reads colours[7], while 0, 9 and
    // negative labels are unset.
    if (!label || *label < 1 || *label > static_cast<std::int32_t>(std::size(colours)))
        return C::unset;
    return colours[*label - 1];
}

} // namespace quor
