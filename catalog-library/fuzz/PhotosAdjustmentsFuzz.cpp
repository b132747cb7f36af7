// Arbitrary bytes as a Photos render plist: read (or refused) without a crash, decoded documents
// written back and read again to the same text, and a version's stack built from the file with and
// without master sizes. The stack is always made, read fully or partially.
#include "catalog-library/Catalogs/Families/Photos/Adjustments/NewApplePhotosImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Families/Photos/Adjustments/PHAdjustmentContainer.h"
#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosVersionDefinition.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

const std::filesystem::path& scratchPlist() {
    static const std::filesystem::path path = [] {
        const auto folder =
            std::filesystem::temp_directory_path() / ("photos-adjustments-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        return folder / "A.plist";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& path = scratchPlist();
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        if (const auto document = quor::PHAdjustmentContainer::load(path)) {
            const auto text = document->encode();
            if (quor::PHAdjustmentContainer::decode(text).encode() != text)
                std::abort();
        }
    } catch (const quor::Error&) {
    }
    (void)quor::PHAdjustmentContainer::jsonText(path);
    for (const bool sized : {false, true}) {
        quor::NewApplePhotosVersionDefinition version("A-MV", "A");
        if (sized) {
            version._masterFileWidth = 4000;
            version._masterFileHeight = 3000;
            version._pixelWidth = 3000;
            version._pixelHeight = 2000;
        }
        version.adjustmentDataPath = path.string();
        const auto stack = version.buildAdjustmentsFromData(true);
        if (!stack || version.adjustments() != stack ||
            (stack->origin() != quor::DataOrigin::originalOK &&
             stack->origin() != quor::DataOrigin::originalPartial))
            std::abort();
        (void)stack->description();
    }
    return 0;
}
