#pragma once

// The colour gradient an effect parameter may carry, stored under "GradientColors".

#include "catalog-library/Catalogs/Families/Luminar/EditStates/PlistKeyedCoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quor {

struct LuminarGradient {
    std::optional<std::int64_t> rawDefColorIdx;
    // Written under "Default", each "#" and six hexadecimal digits in the case they were given.
    std::vector<std::string> colors;

    static LuminarGradient decode(const PlistKeyedDecoder& decoder) {
        return {decoder.optional<std::int64_t>("RAWDefColorIdx"),
                decoder.require<std::vector<std::string>>("Default")};
    }
    void encode(PlistKeyedEncoder& encoder) const {
        encoder.encodeIfPresent("RAWDefColorIdx", rawDefColorIdx);
        encoder.encode("Default", colors);
    }
    friend bool operator==(const LuminarGradient&, const LuminarGradient&) = default;

    // The colour lists the builders attach, each built once on first use.
    static const std::vector<std::string>& defaultColors();
    static const std::vector<std::string>& temperatureColors();
    static const std::vector<std::string>& tintColors();
    static const std::vector<std::string>& saturationColors();
    static const std::vector<std::string>& hueColors();
};

} // namespace quor
