#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"

#include <fstream>
#include <string>
#include <system_error>

namespace quor::unfinished_output {

namespace fs = std::filesystem;

fs::path markerIn(const fs::path& folder) {
    return folder / fs::path(std::string(markerName));
}

std::optional<fs::path> markedFolderOf(const fs::path& path) {
    fs::path folder = fs::absolute(path).lexically_normal();
    if (!folder.has_filename())
        folder = folder.parent_path();
    // Every folder up to the root: a reader may be pointed at any folder inside the output (a plain
    // folder of it reads as a catalog of its own). A few checks, once per load.
    while (!folder.empty()) {
        std::error_code error;
        if (fs::is_regular_file(fs::symlink_status(markerIn(folder), error)))
            return folder;
        if (folder == folder.parent_path())
            break;
        folder = folder.parent_path();
    }
    return std::nullopt;
}

std::vector<fs::path> listedPaths(const fs::path& folder) {
    std::vector<fs::path> paths;
    std::ifstream marker(markerIn(folder));
    std::string line;
    while (std::getline(marker, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const fs::path path(line);
        if (line.empty() || !path.is_absolute() || path.lexically_normal() != path)
            continue;
        paths.push_back(path);
    }
    return paths;
}

} // namespace quor::unfinished_output
