#pragma once

// Fills the placeholders of an interface text: "%@" (a text), "%d" (an integer), their numbered
// forms "%1$@", "%2$d" (a translation may reorder them) and "%%" (a percent sign). The format is read
// once, left to right, and each argument is copied into the result as it is: a "%@" inside an
// argument (a catalog name, say) stays a "%@". A format whose placeholders do not match the arguments
// (count, type, an unknown placeholder, numbered and plain forms mixed, a number skipped) is an error,
// not a half-filled text.

#include "core/Base/Expected.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quor {

using FormatArgument = std::variant<std::string, std::int64_t>;

struct TextFormatError {
    std::string reason;
};

Expected<std::string, TextFormatError> formatText(std::string_view format,
                                                  const std::vector<FormatArgument>& arguments);

// "1 photo", "2 photos": the counted key's form for `count` (localizedPlural) filled with the count;
// the English forms `one` and `other` (each holding one "%d") while the table has no entry for the key.
// A form may leave the count out ("Show the item"): it is said as it is. Only a form that cannot be
// filled at all gives the bare count.
std::string countedText(std::string_view key, std::int64_t count, std::string_view one,
                        std::string_view other);

// "15.9 MB", "4 MB", "999 bytes": a size as the screen shows its estimate (units of 1000, as files
// are counted).
std::string fileSizeText(std::uint64_t bytes);

} // namespace quor
