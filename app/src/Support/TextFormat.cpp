/*
 * Fills interface texts and puts counts and file sizes into words. formatText works in three
 * passes: it parses the format into a list of placeholders, matches each one that takes a value
 * with an argument and a type, and only then builds the result, so a mismatch is reported before
 * any text is put together. countedText picks a plural form and runs it through formatText, with
 * fallbacks when the form is refused. fileSizeText stands apart and uses neither.
 */
#include "app/src/Support/TextFormat.h"

#include "core/Localization/Localized.h"

#include <fmt/format.h>

#include <optional>

namespace quor {

namespace {

enum class Conversion { text, integer };

// One '%' sequence of the format, covering begin up to but not including end. For a plain form,
// position is empty until the matching pass sets it.
struct Placeholder {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::optional<std::size_t> position; // 1-based, for the numbered form
    Conversion conversion = Conversion::text;
    bool percent = false;
};

Unexpected<TextFormatError> failure(std::string reason) {
    return Unexpected(TextFormatError{std::move(reason)});
}

} // namespace

Expected<std::string, TextFormatError> formatText(std::string_view format,
                                                  const std::vector<FormatArgument>& arguments) {
    std::vector<Placeholder> placeholders;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        Placeholder placeholder;
        placeholder.begin = i;
        std::size_t j = i + 1;
        if (j >= format.size())
            return failure(fmt::format("a lone '%' ends the text at {}", i));
        if (format[j] == '%') {
            placeholder.percent = true;
            placeholder.end = j + 1;
            placeholders.push_back(placeholder);
            // The second '%' is consumed here, so in "%%d" the d is ordinary text.
            i = j;
            continue;
        }
        if (format[j] >= '1' && format[j] <= '9') {
            std::size_t number = 0;
            while (j < format.size() && format[j] >= '0' && format[j] <= '9') {
                number = number * 10 + static_cast<std::size_t>(format[j] - '0');
                // Stopping above 99 while the digits are being read keeps number from overflowing:
                // "%100$d" is refused at its third digit.
                if (number > 99)
                    return failure(fmt::format("placeholder number too large at {}", i));
                ++j;
            }
            if (j >= format.size() || format[j] != '$')
                return failure(fmt::format("unknown placeholder at {}", i));
            placeholder.position = number;
            ++j;
        }
        if (j >= format.size())
            return failure(fmt::format("unfinished placeholder at {}", i));
        if (format[j] == '@')
            placeholder.conversion = Conversion::text;
        else if (format[j] == 'd')
            placeholder.conversion = Conversion::integer;
        else
            return failure(fmt::format("unknown placeholder '%{}' at {}", format[j], i));
        placeholder.end = j + 1;
        placeholders.push_back(placeholder);
        // i is left on the placeholder's last character; the loop's ++i then steps past it.
        i = j;
    }

    // Which argument each placeholder takes, and what type every argument must have.
    bool numbered = false;
    bool plain = false;
    std::size_t next = 0;
    // One slot per argument: empty until a placeholder claims it, then the type it was claimed as.
    std::vector<std::optional<Conversion>> expected(arguments.size());
    for (auto& placeholder : placeholders) {
        if (placeholder.percent)
            continue;
        std::size_t index;
        if (placeholder.position) {
            numbered = true;
            index = *placeholder.position - 1;
        } else {
            plain = true;
            index = next++;
        }
        if (numbered && plain)
            return failure("numbered and plain placeholders are mixed");
        if (index >= arguments.size())
            return failure(fmt::format("the text asks for argument {} of {}", index + 1, arguments.size()));
        // An argument may be used twice, as in "%1$@ %1$@", but only as one type.
        if (expected[index] && *expected[index] != placeholder.conversion)
            return failure(fmt::format("argument {} is used as a text and as a number", index + 1));
        expected[index] = placeholder.conversion;
        // Stored for both forms, so the last pass can treat them alike: in "%@ %d" the positions
        // become 1 and 2.
        placeholder.position = index + 1;
    }
    // "%1$@ %3$@" with three arguments fails here, because no placeholder claimed the second.
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        if (!expected[index])
            return failure(fmt::format("argument {} of {} is not used", index + 1, arguments.size()));
        const bool isText = std::holds_alternative<std::string>(arguments[index]);
        if (isText != (*expected[index] == Conversion::text))
            return failure(fmt::format("argument {} is not a {}", index + 1, isText ? "number" : "text"));
    }

    std::string result;
    result.reserve(format.size());
    std::size_t copied = 0;
    for (const auto& placeholder : placeholders) {
        result.append(format.substr(copied, placeholder.begin - copied));
        copied = placeholder.end;
        if (placeholder.percent) {
            result += '%';
            continue;
        }
        const auto& argument = arguments[*placeholder.position - 1];
        if (const auto* text = std::get_if<std::string>(&argument))
            result += *text;
        else
            result += fmt::format("{}", std::get<std::int64_t>(argument));
    }
    result.append(format.substr(copied));
    return result;
}

std::string countedText(std::string_view key, std::int64_t count, std::string_view one,
                        std::string_view other) {
    std::string form = localizedPlural(key, count);
    // Getting the key itself back means the table has no entry. Zero and negative counts take the
    // other form.
    if (form == key)
        form = std::string(count == 1 ? one : other);
    if (auto filled = formatText(form, {count}))
        return *filled;
    // A form without the number (English "Show the item"), which the filling refuses as an argument
    // left unused: before, the page showed a bare "1" in its place.
    if (auto bare = formatText(form, {}))
        return *bare;
    // Reached by a form such as "%@ photos": it is refused with the count, which is a number, and
    // again without it, for want of an argument.
    return std::to_string(count);
}

std::string fileSizeText(std::uint64_t bytes) {
    if (bytes < 1000)
        return bytes == 1 ? "1 byte" : fmt::format("{} bytes", bytes);
    static const char* units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    // Kilobytes without a fraction, megabytes with one digit, larger units with two, trailing zeros
    // dropped; a count that rounds up to a whole next unit is said in that unit.
    double value = static_cast<double>(bytes) / 1000.0;
    std::size_t unit = 0;
    const auto digits = [](std::size_t of) { return of == 0 ? 0 : of == 1 ? 1 : 2; };
    // The rounded text is compared, not the value: 999,999 bytes is 999.999 KB, which prints as
    // "1000", so it moves on to MB, prints as "1.0" and ends as "1 MB". The test on unit stops the
    // loop at EB.
    while (unit + 1 < std::size(units) && std::stod(fmt::format("{:.{}f}", value, digits(unit))) >= 1000.0) {
        value /= 1000.0;
        ++unit;
    }
    std::string text = fmt::format("{:.{}f}", value, digits(unit));
    // Only a fraction may lose its zeros; without this test the "500" of 500 KB would become "5".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    return text + " " + units[unit];
}

} // namespace quor
