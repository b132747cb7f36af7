#pragma once

// A generated Lightroom Classic catalog of many small photos, the source of the runs that fill, break
// or stop a destination: `count` JPEG files of `bytes` bytes each (the JPEG signature first, the rest
// filler) in <folder>/Pictures/<n / 100>/, one image per file.

#include "catalog-library/tests/support/LightroomClassicCatalog.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace quor::testing {

struct PhotoCatalog {
    std::filesystem::path catalog;
    std::filesystem::path pictures;
};

inline PhotoCatalog makePhotoCatalog(const std::filesystem::path& folder, int count, std::size_t bytes) {
    namespace fs = std::filesystem;
    PhotoCatalog made{folder / "Source.lrcat", folder / "Pictures"};
    std::string body(bytes < 4 ? 4 : bytes, 'x');
    body.replace(0, 4, "\xFF\xD8\xFF\xE0", 4);
    LightroomClassicCatalog catalog(made.catalog);
    catalog.db().execute("BEGIN");
    catalog.addRootFolder(1, made.pictures.string() + "/", "Pictures", std::nullopt);
    for (int n = 0; n < count; ++n) {
        const int folderId = 1 + n / 100;
        if (n % 100 == 0) {
            const std::string sub = std::to_string(n / 100) + "/";
            catalog.addFolder(folderId, 1, sub);
            fs::create_directories(made.pictures / sub);
        }
        const std::string base = "IMG_" + std::to_string(10000 + n);
        std::ofstream(made.pictures / std::to_string(n / 100) / (base + ".jpg"), std::ios::binary) << body;
        catalog.addFile(1 + n, folderId, base, "jpg");
        LightroomImageRow row;
        row.id = 100000 + n;
        row.uuid = "IMG-" + std::to_string(n);
        row.rootFile = 1 + n;
        row.fileFormat = "JPG";
        row.captureTime = "2020-06-01T10:00:00";
        row.fileWidth = 640;
        row.fileHeight = 480;
        catalog.addImage(row);
    }
    catalog.db().execute("COMMIT");
    catalog.close();
    return made;
}

} // namespace quor::testing
