// Arbitrary bytes as a Luminar Neo state, which either fails with a coding error or decodes; and as
// a real text, which the Neo reader must read as strtod does in the C locale whenever strtod reads
// the whole text to a finite number (leading white space aside, which the format refuses).
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarNeoState.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>

namespace {

void compareWithStrtod(std::string_view text) {
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const std::optional<double> ours = quor::luminarNeoDouble(text);
    const std::string copy(text);
    char* end = nullptr;
    const double theirs = strtod_l(copy.c_str(), &end, classic);
    const bool whole = !copy.empty() && end == copy.c_str() + copy.size();
    const bool leadingSpace = !copy.empty() && std::strchr(" \t\n\v\f\r", copy.front()) != nullptr;
    if (whole && std::isfinite(theirs) && !leadingSpace) {
        if (!ours || std::memcmp(&*ours, &theirs, sizeof theirs) != 0)
            std::abort();
    } else if (ours) {
        // Ours reads only what strtod reads whole to a finite number.
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const quor::LuminarNeoState state = quor::LuminarNeoState::fromJSON(bytes);
        if (state.stateId || state.imagePath)
            std::abort();
    } catch (const quor::StateCodingError&) {
    }
    if (size <= 64)
        compareWithStrtod(bytes);
    return 0;
}
