// Arbitrary bytes as an Aperture version file (".apversion"): read into its adjustment list (entries
// that do not decode are left out) and built into the version's stack.
#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureImageAdjustmentData.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureEntities.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("aperture-version-fuzz-" + std::to_string(::getpid()) + ".apversion");
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    quor::AperturePhotoVersionDefinition version;
    version.apversionUrl = file;
    const auto list = version._getRawImageAdjustmentsFromPList();
    const auto stack = version.makeAdjustmentsFromVersionFile(true);
    if (!stack)
        std::abort();
    (void)list.size();
    return 0;
}
