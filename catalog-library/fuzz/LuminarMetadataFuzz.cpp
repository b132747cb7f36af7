// Arbitrary text as the migrated IPTC of a Luminar image's metadata: decoding never throws, and what
// decodes answers the getters and the neutral IPTC and EXIF values from it.
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarPhotoMetadata.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quor;
    const std::string json(reinterpret_cast<const char*>(data), size);
    LuminarExifMetadata row{};
    row.is_full_filled_bool = true;
    row.date_time_int_64 = static_cast<std::int64_t>(size) * 1000;
    const auto metadata = luminar_metadata::buildPhotoMetadata(row, std::nullopt, 3, true, json);
    if (!metadata)
        std::abort();
    (void)metadata->title();
    (void)metadata->caption();
    (void)metadata->creator();
    (void)metadata->description();
    const IPTC iptc = metadata->iptc(std::nullopt, std::vector<std::string>{"b", "a"});
    if (metadata->migratedIPTC && iptc.status.title != metadata->migratedIPTC->status.title)
        std::abort();
    (void)metadata->exif();
    return 0;
}
