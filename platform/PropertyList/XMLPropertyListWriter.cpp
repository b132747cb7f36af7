// Writer of XML property lists in the customary layout: the declaration, the document type, one
// element per line indented with tabs, empty collections as <array/> and <dict/>.

#include "platform/PropertyList/PropertyListCoding.h"

#include <fmt/format.h>

#include <cmath>

namespace quor::propertylist {

namespace {

// Because it never returns, the null case in add needs no break.
[[noreturn]] void notRepresentable(const std::string& what) {
    throw PropertyListError(PropertyListError::Reason::notRepresentable, what);
}

// Collects the whole document in _out while add walks the value recursively. A value that cannot
// be written throws, so the caller gets either the complete document or nothing.
class XMLWriter {
public:
    explicit XMLWriter(std::size_t maxDepth) : _maxDepth(maxDepth) {}

    // The header is assigned, not appended, so text left from an earlier call is dropped. The root
    // value is at depth 0 and therefore stands unindented inside plist.
    Bytes write(const PropertyValue& value) {
        _out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n";
        add(value, 0);
        _out += "</plist>\n";
        return Bytes(_out.begin(), _out.end());
    }

private:
    void indent(std::size_t depth) { _out.append(depth, '\t'); }

    void escaped(std::string_view text) {
        // The whole string is checked before its first byte is written. After that, bytes can be
        // copied one by one, since in valid UTF-8 the three escaped characters never occur inside
        // a longer sequence.
        if (!isValidUTF8(text))
            notRepresentable("A string of the value is not valid UTF-8");
        for (const char c : text) {
            // Each input character is looked at once, so the '&' of an inserted entity is not
            // escaped again: "a<b&c" becomes "a&lt;b&amp;c". Quotes can stay because the text goes
            // only between tags, not into attributes.
            switch (c) {
            case '&':
                _out += "&amp;";
                break;
            case '<':
                _out += "&lt;";
                break;
            case '>':
                _out += "&gt;";
                break;
            default:
                _out += c;
            }
        }
    }

    // The content is written unescaped, so it must hold no markup characters. Callers pass only
    // formatted numbers and dates; strings take the path through escaped.
    void element(std::size_t depth, std::string_view name, std::string_view content) {
        indent(depth);
        _out += fmt::format("<{}>{}</{}>\n", name, content, name);
    }

    // The depth serves both as the number of tabs and as the nesting level that checkDepth
    // compares with the limit.
    void add(const PropertyValue& value, std::size_t depth) {
        switch (value.type()) {
        case PropertyValue::Type::null:
            notRepresentable("A property list cannot hold null");
        case PropertyValue::Type::boolean:
            indent(depth);
            _out += value.boolValue() ? "<true/>\n" : "<false/>\n";
            break;
        case PropertyValue::Type::integer:
            element(depth, "integer", fmt::format("{}", value.intValue()));
            break;
        case PropertyValue::Type::real:
            element(depth, "real", realText(value.realValue()));
            break;
        case PropertyValue::Type::string:
            indent(depth);
            _out += "<string>";
            escaped(value.stringValue());
            _out += "</string>\n";
            break;
        case PropertyValue::Type::date:
            element(depth, "date", dateText(value.dateValue()));
            break;
        case PropertyValue::Type::data: {
            const std::string encoded = base64Encoded(value.dataValue());
            indent(depth);
            _out += "<data>\n";
            constexpr std::size_t lineLength = 68;
            // 100 bytes encode to 136 characters and so fill two lines of 68. The append stops at
            // the end of the string by itself, which covers a shorter last line; empty data writes
            // no line between the tags.
            for (std::size_t i = 0; i < encoded.size(); i += lineLength) {
                indent(depth);
                _out.append(encoded, i, lineLength);
                _out += '\n';
            }
            indent(depth);
            _out += "</data>\n";
            break;
        }
        case PropertyValue::Type::array: {
            // Checked before the size, so an empty collection counts as a level too, as it does in
            // the reader.
            checkDepth(depth);
            indent(depth);
            if (value.size() == 0) {
                _out += "<array/>\n";
                break;
            }
            _out += "<array>\n";
            for (const PropertyValue& element : value.arrayValue())
                add(element, depth + 1);
            indent(depth);
            _out += "</array>\n";
            break;
        }
        case PropertyValue::Type::dictionary: {
            checkDepth(depth);
            indent(depth);
            if (value.size() == 0) {
                _out += "<dict/>\n";
                break;
            }
            _out += "<dict>\n";
            // Each key is followed directly by its value at the same indentation, the pairing the
            // reader insists on.
            for (const auto& [key, element] : value.dictionaryValue()) {
                indent(depth + 1);
                _out += "<key>";
                escaped(key);
                _out += "</key>\n";
                add(element, depth + 1);
            }
            indent(depth);
            _out += "</dict>\n";
            break;
        }
        }
    }

    // Uses the same comparison as the reader's enter, so what is written under one limit does not
    // exceed the same limit when read.
    void checkDepth(std::size_t depth) const {
        if (depth >= _maxDepth)
            notRepresentable(fmt::format("The value nests deeper than {} levels", _maxDepth));
    }

    // The names for NaN and the infinities are among those the reader's real accepts. Other values
    // get the shortest digits that read back as the same double.
    static std::string realText(double value) {
        if (std::isnan(value))
            return "nan";
        if (std::isinf(value))
            return value > 0 ? "+infinity" : "-infinity";
        return fmt::format("{}", value);
    }

    // Whole seconds (the format's precision), rounded down, in UTC.
    static std::string dateText(Date date) {
        const double seconds = date.timeIntervalSinceReferenceDate();
        // Years 1 to 9999 keep the four-digit form every reader understands.
        if (!std::isfinite(seconds) || seconds < -63113904000.0 || seconds >= 252423993600.0)
            notRepresentable("A date of the value lies outside the years 1 to 9999");
        // Floor, not truncation, matters before the reference date: -0.5 becomes -1, the second
        // that contains the moment.
        const auto whole = static_cast<std::int64_t>(std::floor(seconds)) +
                           static_cast<std::int64_t>(Date::timeIntervalBetween1970AndReferenceDate);
        std::int64_t days = whole / 86400;
        std::int64_t rest = whole % 86400;
        // Integer division rounds toward zero, so times before 1970 leave a negative rest. For -1
        // the result is day 0 and rest -1, corrected to day -1 and rest 86399, which is 23:59:59
        // on 31 December 1969.
        if (rest < 0) {
            rest += 86400;
            --days;
        }
        const CivilDate civil = civilFromDays(days);
        return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", civil.year, civil.month, civil.day,
                           rest / 3600, rest / 60 % 60, rest % 60);
    }

    std::size_t _maxDepth;
    std::string _out;
};

} // namespace

// Throws a PropertyListError with the reason notRepresentable for null, invalid UTF-8, a date out
// of range or nesting beyond maxDepth.
Bytes writeXML(const PropertyValue& value, std::size_t maxDepth) {
    return XMLWriter(maxDepth).write(value);
}

} // namespace quor::propertylist
