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
};

} // namespace quor
