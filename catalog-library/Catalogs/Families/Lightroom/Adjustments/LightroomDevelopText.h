#pragma once

// The develop-settings text of a Lightroom Classic version (the `text` column of
// Adobe_imageDevelopSettings): a Lua table constructor "s = { Key = value, … }" written by
// Lightroom's serializer. Reading turns it into a JSON object and that into AdobeDevelopSettings;
// the four RGB tone curves are read straight from the text.
//
// The text is read by one linear pass of a recursive-descent parser of the serializer's grammar:
// names, ["key"] and [n] keys, strings with Lua's escapes, signed numbers with fractions and
// exponents, true, false, nil, nested tables, lists and lists of tables. A table with named entries
// becomes a JSON object (a numbered key [n] keyed "[n]", positional entries among named ones keyed
// "1", "2", …); a table of positional entries only a JSON array. An empty table is an empty array
// as the value of a name ("RedEyeInfo = {  }") and an empty object elsewhere (the top level, an entry
// of a list of tables, the value of a bracketed key). Of repeated keys the last wins. Integers keep their
// integer form (JSON integers), other numbers are doubles; a number beyond the range of a double is
// malformed. Strings are made valid UTF-8 (each invalid sequence becomes U+FFFD). Texts over
// maximumTextSize, or nested deeper than maximumDepth, are malformed.
//
// Every operation works only on its arguments and may run on any thread.

#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/AdobeDevelopSettings.h"
#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopError.h"
#include "catalog-library/Catalogs/Model/Adjustments/CurvePoints.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quor::lightroom_develop {

constexpr std::size_t maximumTextSize = 8 * 1024 * 1024;
constexpr int maximumDepth = 200;

// The six characters every develop-settings text begins with.
constexpr std::string_view textPrefix = "s = { ";

// The text as a JSON object. Throws LightroomError: noAdjustmentsInDB without a text,
// malformedAdjustmentsInDB with "The adjustment text did not start with s = {" when the prefix is
// missing, and malformedAdjustmentsInDB naming the fault and its byte offset when the text is not
// a table of the grammar (or is too large or too deep).
nlohmann::json parseDevelopText(const std::optional<std::string_view>& text);

// The JSON text of parseDevelopText (keys in ascending order), with the same failures.
std::string luaTextToJSON(const std::optional<std::string_view>& text);

// The develop settings of a text. The failures of parseDevelopText pass through unchanged; a
// decoding failure is unableToConvertAdjustmentToJSON with a detail chosen by its kind (a missing
// key, corrupted data, any other failure, which is also logged at the severe level naming the
// version, or "-" without one).
AdobeDevelopSettings asSettings(const std::optional<std::string_view>& text,
                                const std::optional<std::string>& versionIdentifier = std::nullopt);

// The curve of the last entry "<name> = { … }" in the text whose table holds only blanks, digits,
// line breaks and commas (so a top-level curve that follows a look's curve of the same name wins):
// absent without a text, without such an entry, or with an odd count of numbers; empty for an empty
// table; otherwise the points (x / 255, y / 255) in the order of the text. Numbers that are not
// plain decimal integers of 64 bits log "Failed to decode LR Curve from text" at the error level and
// give no curve.
std::optional<CurvePoints> curvePoints(std::string_view name, const std::optional<std::string_view>& text);

// curvePoints of "ToneCurvePV2012" and its red, green and blue companions.
std::optional<CurvePoints> toneCurvePoints(const std::optional<std::string_view>& text);
std::optional<CurvePoints> redToneCurvePoints(const std::optional<std::string_view>& text);
std::optional<CurvePoints> greenToneCurvePoints(const std::optional<std::string_view>& text);
std::optional<CurvePoints> blueToneCurvePoints(const std::optional<std::string_view>& text);

} // namespace quor::lightroom_develop
