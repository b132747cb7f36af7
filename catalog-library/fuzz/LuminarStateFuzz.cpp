// Arbitrary bytes as a Luminar 4 state, a Luminar AI state and a crop description: each either fails
// with a coding, property-list or Luminar error or gives a record that, written and read again, is
// the same record.
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateText.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStates.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarError.h"
#include "platform/PropertyList/PropertyList.h"

#include <cstdlib>
#include <string_view>

namespace {

template <class Record, class Write>
void roundTrip(std::string_view text, Write write) {
    Record record;
    try {
        record = quor::decodeLuminarStateText<Record>(text);
    } catch (const quor::StateCodingError&) {
        return;
    } catch (const quor::PropertyListError&) {
        return;
    }
    std::string written;
    try {
        written = write(record);
    } catch (const quor::LuminarError&) {
        return; // text that XML cannot carry, a non-finite real read from "nan"
    }
    if (quor::decodeLuminarStateText<Record>(written) != record)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    roundTrip<quor::Luminar4State>(text, [](const auto& state) { return state.stringRepresentation(); });
    roundTrip<quor::LuminarAIState>(text, [](const auto& state) { return state.stringRepresentation(); });
    roundTrip<quor::LuminarStateCropInfo>(text,
                                          [](const auto& crop) { return quor::xmlRepresentation(crop); });
    return 0;
}
