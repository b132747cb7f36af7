#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneSessionHelper.h"

#include "catalog-library/Catalogs/Model/CatalogError.h"

#include <algorithm>
#include <cctype>

namespace quor {

namespace fs = std::filesystem;

CatalogReaderMaker CaptureOneSessionHelper::maker() {
    return [](const fs::path& location,
              const CatalogHelperConfiguration& configuration) -> CatalogReaderMakerResult {
        // A session is named by its database file or by its folder; the reader is made at the folder.
        fs::path folder = location;
        if (location.extension() == ".cosessiondb")
            folder = location.parent_path();
        auto reader = make<CaptureOneSessionHelper>(folder, configuration);
        if (!reader)
            return Unexpected(CatalogError::cannotLoad("No Capture One session at " + location.string()));
        return reader;
    };
}

std::string CaptureOneSessionHelper::thumbnailPath(const CaptureOneVersionDefinition& version) const {
    std::string key = version._uuid;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string file =
        version._masterPath ? fs::path(*version._masterPath).filename().string() : std::string();
    const std::string name = file + ".[" + key + "].cot";
    if (!capture_one_reader::isSingleComponent(name))
        return {};
    const auto folder =
        capture_one_reader::insideDocument(catalogUrl, version.masterPathLocation.value_or(""));
    if (!folder)
        return {};
    return (*folder / "CaptureOne" / "Cache" / "Thumbnails" / name).string();
}

} // namespace quor
