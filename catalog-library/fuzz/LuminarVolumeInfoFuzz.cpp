// Reads arbitrary bytes as the JSON description of a Luminar volume: a volume is made exactly when
// the text is an object with a mount-point text, its root is an absolute standardised path, and the
// folders below it stay below it.
#include "catalog-library/Catalogs/Families/Luminar/LuminarEntities.h"
#include "core/Utils/Extensions/PathText.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto info = quor::LuminarVolumeInfo::parse(text);
    const auto volume = quor::LuminarFileVolume::make(quor::LuminarVolume{1, "VOL", text});
    const bool expected =
        info.status == quor::LuminarVolumeInfo::Status::object && info.mountPoint.has_value();
    if (volume.has_value() != expected)
        std::abort();
    if (!volume)
        return 0;
    if (volume->mountPoint != *info.mountPoint || volume->bsdName != info.bsdName ||
        volume->volumeUUID() != info.volumeUUID || volume->internalDrive != info.internalDrive)
        std::abort();
    const std::string root = volume->urlPath();
    if (root.empty() || root.front() != '/' || root != quor::standardizingAbsolutePath(root))
        std::abort();
    if (root.size() > 1 &&
        (root.back() == '/' || root.find("//") != std::string::npos || root.find("/./") != std::string::npos))
        std::abort();
    const std::string folder = quor::luminar_rules::folderPath(volume->mountPoint, "2021/Trip");
    if (folder.compare(0, root.size(), root) != 0 || folder.size() <= root.size())
        std::abort();
    return 0;
}
