/*
 * Produces the develop-settings entries as Lua table text, by two routes. Single values go
 * straight through the formatting functions, one key and one value per call. The larger constant
 * entries are first built as a tree of LuaValue and LuaPair and then turned into text by
 * writeEntry, which walks the tree through writePair and writeValue. The accessors at the end keep
 * their finished texts in function-local statics and return references to them, so the tree is
 * built and written only on the first call.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomDevelopEntries.h"

#include <fmt/format.h>

#include <cmath>
#include <iterator>

namespace quor::lightroom_develop {

std::int64_t truncatedInteger(double value) {
    if (std::isnan(value))
        return 0;
    const double truncated = std::trunc(value);
    // The limits are 2^63 and -2^63, both exact as doubles, while INT64_MAX is not. The upper test
    // therefore includes its limit and the lower one does not, because -2^63 still fits. Without
    // these tests the cast of a larger value or an infinity would be undefined behaviour.
    if (truncated >= 9223372036854775808.0)
        return INT64_MAX;
    if (truncated < -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<std::int64_t>(truncated);
}

namespace {

// A value that is not finite never reaches the text; 0 stands in should one slip through.
double finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

std::string integerEntry(std::string_view key, double value) {
    // Drops the fraction instead of rounding: 12.9 gives 12 and -2.7 gives -2, whereas
    // twoDecimalEntry rounds 1.257 to 1.26. The numeric formats put two spaces after the equals
    // sign, stringEntry and writePair one.
    return fmt::format("{} =  {}", key, truncatedInteger(value));
}

std::string twoDecimalEntry(std::string_view key, double value) {
    return fmt::format("{} =  {:.2f}", key, finiteOrZero(value));
}

std::string sixDecimalEntry(std::string_view key, double value) {
    return fmt::format("{} =  {:.6f}", key, finiteOrZero(value));
}

std::string stringEntry(std::string_view key, std::string_view value) {
    return fmt::format("{} = \"{}\"", key, value);
}

// MARK: Writing the table

namespace {

using Out = std::back_insert_iterator<std::string>;

// Declared ahead because writePair and writeValue call each other for nested tables.
void writeValue(std::string& out, const LuaValue& value, EntryLayout layout);

void writePair(std::string& out, const LuaPair& pair, EntryLayout layout) {
    if (pair.bracketed)
        fmt::format_to(Out(out), "[\"{}\"]", pair.key);
    else
        out += pair.key;
    out += " = ";
    // The value sits in a container that must hold one element, since front() on an empty one is
    // undefined; pair() and bracketedPair() both fill it.
    writeValue(out, pair.value.front(), layout);
}

void writeValue(std::string& out, const LuaValue& value, EntryLayout layout) {
    if (const auto* literal = std::get_if<LuaValue::Literal>(&value.content)) {
        out += literal->text;
    } else if (const auto* string = std::get_if<LuaValue::String>(&value.content)) {
        fmt::format_to(Out(out), "\"{}\"", string->text);
    } else if (const auto* list = std::get_if<LuaValue::NumberList>(&value.content)) {
        out += "{ ";
        const std::size_t count = list->numbers.size();
        for (std::size_t index = 0; index < count; ++index) {
            if (index > 0) {
                out += ",\n";
                // Each number after the first starts a new line. In the indented layout it gets
                // eight spaces, but the last number gets four, so {0, 0, 255, 255} has eight
                // before the second 0 and the first 255, and four before the final 255. The
                // compact layout adds none.
                if (layout == EntryLayout::indented)
                    out += index + 1 == count ? "    " : "        ";
            }
            fmt::format_to(Out(out), "{}", list->numbers[index]);
        }
        out += " }";
    } else if (const auto* table = std::get_if<LuaValue::Table>(&value.content)) {
        // Opening and closing each bring their own space, so an empty table such as RedEyeInfo
        // comes out as braces with two spaces between them. Nested pairs start at the beginning of
        // the line in either layout.
        out += "{ ";
        for (std::size_t index = 0; index < table->pairs.size(); ++index) {
            if (index > 0)
                out += ",\n";
            writePair(out, table->pairs[index], layout);
        }
        out += " }";
    }
}

// MARK: The table

LuaValue literal(std::string text) {
    // Written without quotes, which is why numbers and the words true and false are passed as
    // literals: literal("8") gives 8, while string("8") gives "8".
    return LuaValue{LuaValue::Literal{std::move(text)}};
}
LuaValue string(std::string text) {
    return LuaValue{LuaValue::String{std::move(text)}};
}
LuaValue numbers(std::vector<int> values) {
    return LuaValue{LuaValue::NumberList{std::move(values)}};
}
LuaValue table(std::vector<LuaPair> pairs) {
    return LuaValue{LuaValue::Table{std::move(pairs)}};
}
LuaPair pair(std::string key, LuaValue value) {
    return LuaPair{std::move(key), false, {std::move(value)}};
}
// For keys that are not valid Lua names: the hyphen in x-default requires the form ["x-default"].
LuaPair bracketedPair(std::string key, LuaValue value) {
    return LuaPair{std::move(key), true, {std::move(value)}};
}

// Curve points are a flat list of x and y in turn, so this is the straight line from (0, 0) to
// (255, 255).
const std::vector<int> linearCurve = {0, 0, 255, 255};

// The two profile looks differ only in these values.
struct LookData {
    std::string name;
    bool monochrome;
    std::string lookTable;
    std::vector<int> toneCurve;
    std::string uuid;
};

FixedEntry lookEntry(const LookData& look) {
    std::vector<LuaPair> parameters;
    parameters.push_back(pair("CameraProfile", string("Adobe Standard")));
    // Pairs are written in the order they are added, so this optional one has to be inserted here
    // to keep the keys alphabetical.
    if (look.monochrome)
        parameters.push_back(pair("Clarity2012", literal("8")));
    parameters.push_back(pair("ConvertToGrayscale", literal(look.monochrome ? "true" : "false")));
    parameters.push_back(pair("LookTable", string(look.lookTable)));
    // This version and the one at the end of the parameters belong to the look and stay the same
    // for every catalog generation, unlike the entries of the same names in fixedKeyEntries.
    parameters.push_back(pair("ProcessVersion", string("11.0")));
    parameters.push_back(pair("ToneCurveName2012", string("")));
    parameters.push_back(pair("ToneCurvePV2012", numbers(look.toneCurve)));
    parameters.push_back(pair("ToneCurvePV2012Blue", numbers(linearCurve)));
    parameters.push_back(pair("ToneCurvePV2012Green", numbers(linearCurve)));
    parameters.push_back(pair("ToneCurvePV2012Red", numbers(linearCurve)));
    parameters.push_back(pair("Version", string("11.3")));
    // The whole look is one pair holding nested tables, so the written text begins with "Look = {
    // Amount = 1," and goes on with the group on the next line.
    return FixedEntry{
        EntryLayout::compact,
        {pair("Look", table({
                          pair("Amount", literal("1")),
                          pair("Group", table({bracketedPair("x-default", string("Profiles"))})),
                          pair("Name", string(look.name)),
                          pair("Parameters", table(std::move(parameters))),
                          pair("SupportsAmount", literal("false")),
                          pair("SupportsMonochrome", literal("false")),
                          pair("SupportsOutputReferred", literal("false")),
                          pair("UUID", string(look.uuid)),
                      }))}};
}

FixedEntry linearEntry() {
    return FixedEntry{EntryLayout::compact,
                      {pair("ToneCurveName2012", string("Linear")),
                       pair("ToneCurvePV2012", numbers(linearCurve)),
                       pair("ToneCurvePV2012Blue", numbers(linearCurve)),
                       pair("ToneCurvePV2012Green", numbers(linearCurve)),
                       pair("ToneCurvePV2012Red", numbers(linearCurve))}};
}

// Serves both fixedKeyEntries and mediumContrastToneCurveEntry, so a change here reaches both. Its
// keys lack the PV2012 part that linearEntry uses, and its five pairs form a single entry, not
// five.
FixedEntry mediumContrastEntry() {
    return FixedEntry{
        EntryLayout::indented,
        {pair("ToneCurve", numbers({0, 0, 32, 22, 64, 56, 128, 128, 192, 196, 255, 255})),
         pair("ToneCurveBlue", numbers(linearCurve)), pair("ToneCurveGreen", numbers(linearCurve)),
         pair("ToneCurveName", string("Medium Contrast")), pair("ToneCurveRed", numbers(linearCurve))}};
}

// Only ProcessVersion and Version depend on the argument. The result has eleven entries: ten of
// one pair each, then the medium contrast curve.
std::vector<FixedEntry> fixedKeyEntries(LRLibraryVersion version) {
    std::vector<FixedEntry> entries;
    const auto single = [&entries](std::string key, LuaValue value) {
        entries.push_back(FixedEntry{EntryLayout::compact, {pair(std::move(key), std::move(value))}});
    };
    single("AutoLateralCA", literal("0"));
    single("CameraProfile", string("Adobe Standard"));
    single("CameraProfileDigest", string("87FB0EDC503E332309FB5DE5C5C65125"));
    single("LensManualDistortionAmount", literal("0"));
    single("LensProfileEnable", literal("0"));
    single("LensProfileSetup", string("LensDefaults"));
    single("RedEyeInfo", table({}));
    single("RetouchInfo", table({}));
    single("ProcessVersion", string(std::string(processVersion(version))));
    single("Version", string(std::string(cameraRawVersion(version))));
    entries.push_back(mediumContrastEntry());
    return entries;
}

std::vector<std::string> written(const std::vector<FixedEntry>& entries) {
    std::vector<std::string> texts;
    texts.reserve(entries.size());
    for (const auto& entry : entries)
        texts.push_back(writeEntry(entry));
    return texts;
}

// The numbers are positions in the byGeneration array of fixedEntries, so the two must change
// together. A value outside the listed cases gets the v10 texts.
std::size_t generationIndex(LRLibraryVersion version) {
    switch (version) {
    case LRLibraryVersion::v10:
        return 0;
    case LRLibraryVersion::v9:
        return 1;
    case LRLibraryVersion::v8:
        return 2;
    }
    return 0;
}

} // namespace

// Pairs are joined by a comma and a line break, with nothing after the last, and the first is
// never indented. An entry without pairs gives an empty text.
std::string writeEntry(const FixedEntry& entry) {
    std::string out;
    for (std::size_t index = 0; index < entry.pairs.size(); ++index) {
        if (index > 0) {
            out += ",\n";
            if (entry.layout == EntryLayout::indented)
                out += "    ";
        }
        writePair(out, entry.pairs[index], entry.layout);
    }
    return out;
}

const std::string& adobeColorLookEntry() {
    // The language runs this initialisation once, even when first calls come from several threads,
    // and the returned reference stays valid until the statics are destroyed at program exit.
    static const std::string entry =
        writeEntry(lookEntry({"Adobe Color",
                              false,
                              "E1095149FDB39D7A057BAB208837E2E1",
                              {0, 0, 22, 16, 40, 35, 127, 127, 224, 230, 240, 246, 255, 255},
                              "B952C231111CD8E0ECCF14B86BAA7077"}));
    return entry;
}

const std::string& adobeMonochromeLookEntry() {
    static const std::string entry = writeEntry(lookEntry({"Adobe Monochrome",
                                                           true,
                                                           "73ED6C18DDE909DD7EA2D771F5AC282D",
                                                           {0, 0, 64, 56, 128, 128, 192, 197, 255, 255},
                                                           "0CFE8F8AB5F63B2A73CE0B0077D20817"}));
    return entry;
}

const std::string& linearToneCurveEntry() {
    static const std::string entry = writeEntry(linearEntry());
    return entry;
}

const std::string& mediumContrastToneCurveEntry() {
    static const std::string entry = writeEntry(mediumContrastEntry());
    return entry;
}

const std::vector<std::string>& fixedEntries(LRLibraryVersion version) {
    // The first call writes the texts of all three generations, whichever one is asked for; later
    // calls only pick an element.
    static const std::vector<std::string> byGeneration[] = {
        written(fixedKeyEntries(LRLibraryVersion::v10)),
        written(fixedKeyEntries(LRLibraryVersion::v9)),
        written(fixedKeyEntries(LRLibraryVersion::v8)),
    };
    return byGeneration[generationIndex(version)];
}

const std::vector<std::string>& generationEntries(LRLibraryVersion version) {
    // These texts are complete as they stand and do not pass through the writer. isLatest alone
    // chooses between the lists, which share no key, so a version gets either the four settings or
    // the single older one.
    static const std::vector<std::string> latest = {"GrainSize = 25", "Sharpness = 40",
                                                    "LuminanceNoiseReductionContrast = 0",
                                                    "ColorNoiseReduction = 25"};
    static const std::vector<std::string> older = {"AutoGrayscaleMix = false"};
    return lr_library_version::isLatest(version) ? latest : older;
}

} // namespace quor::lightroom_develop
