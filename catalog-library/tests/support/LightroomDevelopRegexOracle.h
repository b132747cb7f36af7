#pragma once

// The first way the develop-settings text was read: fifteen regular-expression replacements (ICU
// syntax) that rewrite the Lua table into JSON text. It is kept only to check the parser against:
// wherever these steps give a JSON object, the parser must give the same object. They are
// quadratic in the length of a token and fail on lists of tables, negative numbers in lists and
// " = " inside strings, which is why the library does not use them.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quor::testing {

// The JSON text of the fifteen steps, or nothing when the text lacks the "s = { " prefix or a
// pattern does not compile.
std::optional<std::string> regexLuaTextToJSON(std::string_view text);

// That JSON text parsed, or nothing when it is not a JSON object.
std::optional<nlohmann::json> regexLuaTextToObject(std::string_view text);

// The object without the "Group" and "SortName" entries whose values are tables, at any depth: the
// steps remove them (their tables hold bracketed keys), the parser keeps them.
nlohmann::json withoutGroupEntries(const nlohmann::json& value);

} // namespace quor::testing
