// Arbitrary bytes as a Luminar 4 state, a Luminar AI state and a Luminar Neo document, each through
// its proxy: every question of the interface for every case, the eighteen native records with their
// texts, and the develop-adjustment reader. Nothing may crash, leak or take long.
#include "catalog-library/Catalogs/Families/Luminar/EditStates/Luminar4StateProxy.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarAIStateProxy.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarNeoStateProxy.h"
#include "catalog-library/tests/support/LuminarProxyQuestions.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quor;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = "/catalog/History/FUZZ.state";
    std::size_t digest = 0;
    if (const auto proxy = Luminar4StateProxy::fromBytes(bytes, path, Date::now()))
        digest += test::askEveryLuminarQuestion(*proxy);
    if (const auto proxy = LuminarAIStateProxy::fromBytes(bytes, path, Date::now()))
        digest += test::askEveryLuminarQuestion(*proxy);
    if (const auto proxy = LuminarNeoStateProxy::fromBytes(bytes, path, "/photos/a.nef",
                                                           EXIFOrientation::TopLeft, true, Date::now()))
        digest += test::askEveryLuminarQuestion(*proxy);
    static_cast<void>(digest);
    return 0;
}
