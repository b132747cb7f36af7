/*
 * Rewrites develop-settings text from Lua table syntax to JSON by running a fixed list of ICU
 * replacements over the whole string, each on the result of the one before. The JSON text is then
 * parsed strictly, and a bad prefix, an ICU error or a result that is not an object gives an empty
 * optional instead of an exception. A separate recursive filter prepares JSON values for
 * comparison and does not depend on the steps.
 */
#include "catalog-library/tests/support/LightroomDevelopRegexOracle.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

namespace quor::testing {

namespace {

struct Step {
    const char* pattern;
    const char* replacement;
};

// The steps in their order; "$n" in a replacement is capture group n.
const Step steps[] = {
    {R"(Group = \{([^\}]+)\},\R)", ""},
    {R"(SortName = \{([^\}]+)\},\R)", ""},
    {R"(([^\s]+) (=))", R"("$1" :)"},
    {R"(("\w*") : \{ ([\s\d\R\.,d"]*?) \})", R"($1 : [ $2 ])"},
    {R"(("Dabs") : (\{)(\X*?)(\}))", R"($1 : [ $3 ])"},
    {R"(("Masks") : (\{ \{)(\X*?)(\} \}))", R"($1 : [ { $3 } ])"},
    {R"(("RedEyeInfo") : (\{ \{)(\X*?)(\} \}))", R"($1 : [ { $3 } ])"},
    {R"(("CorrectionMasks") : (\{ \{)(\X*?)(\} \}))", R"($1 : [ { $3 } ])"},
    {R"(("PaintBasedCorrections") : (\{ \{)(\X*?)(\} \}))", R"($1 : [ { $3 } ])"},
    {R"(("GradientBasedCorrections") : (\{ \{)(\X*?)(\} \}))", R"($1 : [ { $3 } ])"},
    {R"(("CircularGradientBasedCorrections") : (\{ \{)(\X*?)(\} \}))", R"($1 : [ { $3 } ])"},
    {R"(("MaskGroupBasedCorrections") : (\{ \{)(\X*?)(\} \}))", R"($1 : [ { $3 } ])"},
    {R"(("AreaModels") : (\{ \{)(\X*?)(\} \}))", R"($1 : [ { $3 } ])"},
    {R"(("RetouchAreas") : (\{ \{)(\X*?)(\} \}))", R"($1 : [ { $3 } ])"},
    {R"(("RetouchInfo") : (\{ \{)(\X*?)(\} \}))", R"($1 : [ { $3 } ])"},
};

} // namespace

std::optional<std::string> regexLuaTextToJSON(std::string_view text) {
    if (text.substr(0, 6) != "s = { ")
        return std::nullopt;
    // Only three characters are dropped, so the opening brace stays and the table becomes the root
    // JSON object: "s = { A = 1 }" goes on as " { A = 1 }".
    icu::UnicodeString current =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data() + 3, int(text.size() - 3)));
    // The order matters: the third step turns Dabs = { into "Dabs" : {, and the later patterns
    // look for that quoted form.
    for (const Step& step : steps) {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        std::unique_ptr<icu::RegexPattern> pattern(
            icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(step.pattern), 0, parseError, status));
        if (U_FAILURE(status))
            return std::nullopt;
        // The matcher keeps a reference to current, not a copy, so the result is built in next and
        // assigned only after matching is done.
        std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(current, status));
        if (U_FAILURE(status))
            return std::nullopt;
        icu::UnicodeString next = matcher->replaceAll(icu::UnicodeString::fromUTF8(step.replacement), status);
        if (U_FAILURE(status))
            return std::nullopt;
        current = next;
    }
    std::string json;
    current.toUTF8String(json);
    return json;
}

std::optional<nlohmann::json> regexLuaTextToObject(std::string_view text) {
    const auto json = regexLuaTextToJSON(text);
    if (!json)
        return std::nullopt;
    // With exceptions turned off, malformed JSON comes back as a discarded value.
    nlohmann::json object = nlohmann::json::parse(*json, nullptr, false);
    if (object.is_discarded() || !object.is_object())
        return std::nullopt;
    return object;
}

nlohmann::json withoutGroupEntries(const nlohmann::json& value) {
    if (value.is_object()) {
        nlohmann::json out = nlohmann::json::object();
        for (const auto& [key, member] : value.items()) {
            // A "Group" or "SortName" holding a string or number is kept.
            if ((key == "Group" || key == "SortName") && (member.is_object() || member.is_array()))
                continue;
            out[key] = withoutGroupEntries(member);
        }
        return out;
    }
    if (value.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& member : value)
            out.push_back(withoutGroupEntries(member));
        return out;
    }
    return value;
}

} // namespace quor::testing
