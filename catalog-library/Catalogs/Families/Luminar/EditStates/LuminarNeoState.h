#pragma once

// Luminar Neo edit states: one JSON document a state, snake_case keys, every scalar held as text.
// The system only reads them.
//
// Decoding is strict about the document's shape (a required key missing, a null where a value is
// required, a string that is a JSON number, fail the whole document with the key path) and lenient
// about the texts inside: a number or flag text that does not parse gives 0, false or nothing. The
// one place an error is swallowed is a layer's "edits_array": anything wrong inside drops that
// layer's edits and nothing else.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/PlistKeyedCoding.h"
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarEffect.h"
#include "core/Geometry/Rect.h"
#include "core/Geometry/Size.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

struct LuminarNeoLimits {
    static constexpr std::size_t maxStateSize = 32 * 1024 * 1024;
    // The format nests seven levels; anything far deeper is not a state.
    static constexpr std::size_t maxNesting = 32;
};

// The texts of the format. Booleans: true only for exactly "true". Reals: an optional sign, decimal
// digits with "." and an optional exponent, or the hexadecimal form ("0x1p3"), read without the
// user's locale; no leading white space, nothing left over, and no infinity or NaN (a NaN would reach
// the neutral model and every writer). Integers: an optional sign and decimal digits only, within
// the 64-bit range.
bool luminarNeoBoolean(std::string_view text);
std::optional<double> luminarNeoDouble(std::string_view text);
std::optional<std::int64_t> luminarNeoInteger(std::string_view text);

// Each side an integer text; a text that is not one gives 0.
struct LuminarSize {
    std::string w;
    std::string h;

    Size size() const;
    friend bool operator==(const LuminarSize&, const LuminarSize&) = default;
};

struct LuminarRect {
    std::string x;
    std::string y;
    std::string w;
    std::string h;

    Rect rect() const;
    friend bool operator==(const LuminarRect&, const LuminarRect&) = default;
};

struct LuminarNeoEffectParameter {
    std::string name;
    std::optional<double> valueDefault;
    double value = 0;
    std::optional<double> min;
    std::optional<double> max;
    std::optional<std::int64_t> optDataType;
    // "opt_data_value" is a text for type 0 and a list of real texts for type 1; other types leave
    // it unread.
    std::optional<std::string> optDataValueOne;
    std::optional<std::vector<double>> optDataValueArray;
    std::optional<std::string> prettyName;

    // The parameter as the Luminar 4 and AI readers answer one: name, value, range, data type and,
    // for type 1 only, the list of reals.
    LuminarEffectParameter effectParameter() const;
    friend bool operator==(const LuminarNeoEffectParameter&, const LuminarNeoEffectParameter&) = default;
};

struct LuminarNeoToolEffect {
    std::string id;
    // By parameter name; of two parameters with one name the later one stays.
    std::map<std::string, LuminarNeoEffectParameter> paramsDictionary;
    friend bool operator==(const LuminarNeoToolEffect&, const LuminarNeoToolEffect&) = default;
};

// One tool of a layer.
struct LuminarNeoToolEffectList {
    bool permanent = false;
    bool enabled = false;
    std::optional<std::string> toolName;
    std::optional<std::string> mask;
    std::optional<std::string> sourceImage;
    std::optional<std::string> blendMode;
    // By effect id; of two effects with one id the later one stays.
    std::map<std::string, LuminarNeoToolEffect> effectsDictionary;
    friend bool operator==(const LuminarNeoToolEffectList&, const LuminarNeoToolEffectList&) = default;
};

struct LuminarNeoLayer {
    bool enabled = false;
    bool alive = false;
    // The format's own spelling of the key, "curr_edit_inedx", kept letter for letter.
    std::optional<std::string> currEditInedx;
    std::optional<std::string> sourceImage;
    std::optional<std::string> mask;
    std::optional<std::string> blendMode;
    std::optional<std::string> opacity;
    std::optional<std::string> defaultBlendMode;
    std::optional<std::string> defaultOpacity;
    std::optional<std::vector<std::string>> transformation;
    // Absent when the key is missing or anything inside fails to decode.
    std::optional<std::vector<LuminarNeoToolEffectList>> editsArray;
    friend bool operator==(const LuminarNeoLayer&, const LuminarNeoLayer&) = default;
};

struct LuminarNeoState {
    struct CropCanvas {
        std::string cropRotation;
        LuminarRect cropRect;
        LuminarSize cropRatio;
        bool cropFlipH = false;
        bool cropFlipV = false;
        friend bool operator==(const CropCanvas&, const CropCanvas&) = default;
    };
    struct CreationInfo {
        std::optional<std::string> appName;
        std::optional<std::string> miplVersion;
        std::optional<std::string> platform;
        std::optional<std::string> stateVersion;
        std::optional<std::string> resourceVersion;
        friend bool operator==(const CreationInfo&, const CreationInfo&) = default;
    };

    std::optional<CropCanvas> cropCanvas;
    std::optional<LuminarSize> canvasSize;
    std::optional<std::vector<LuminarNeoLayer>> layersArray;
    CreationInfo creationInfo;
    // Not in the document: the state reader sets them after decoding.
    std::optional<std::string> stateId;
    std::optional<std::string> imagePath;

    // Throws StateCodingError (keyNotFound, valueNotFound, typeMismatch, dataCorrupted with the key
    // path, or limitExceeded for a document over LuminarNeoLimits); a failure yields no state at all.
    static LuminarNeoState fromJSON(std::string_view bytes);
    friend bool operator==(const LuminarNeoState&, const LuminarNeoState&) = default;
};

} // namespace quor
