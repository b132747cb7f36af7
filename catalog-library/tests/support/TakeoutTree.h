#pragma once

// A Google Photos takeout rebuilt from its listing in the test data. The repository keeps the
// takeout's side files but not its media: "takeout-tree.tsv" lists every file as its size, a tab and
// its path; side files are copied as they are, media become sparse files of their listed sizes.

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace quor::testing {

// Rebuilds the takeout whose listing and side files are in `source` inside `into`; its "Takeout"
// folder, or an empty path when the listing cannot be read.
inline std::filesystem::path rebuildTakeoutTree(const std::filesystem::path& source,
                                                const std::filesystem::path& into) {
    namespace fs = std::filesystem;
    std::ifstream list(source / "takeout-tree.tsv");
    if (!list)
        return {};
    std::error_code error;
    std::string line;
    while (std::getline(list, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos || line.empty() || !std::isdigit(static_cast<unsigned char>(line[0])))
            continue;
        const auto relative = line.substr(tab + 1);
        const fs::path target = into / relative;
        fs::create_directories(target.parent_path(), error);
        if (fs::exists(source / relative)) {
            fs::copy_file(source / relative, target, fs::copy_options::overwrite_existing, error);
        } else {
            std::ofstream(target, std::ios::binary).close();
            fs::resize_file(target, std::stoull(line.substr(0, tab)), error);
        }
    }
    return into / "Takeout";
}

} // namespace quor::testing
