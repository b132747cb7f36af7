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

// The same tree with the files the listing could not size ("BAD" where the size stands: the RAW
// halves of the RAW+JPEG pairs among them) made too, as small files of different bytes, so that it
// holds every file the real takeout holds.
inline std::filesystem::path rebuildWholeTakeoutTree(const std::filesystem::path& source,
                                                     const std::filesystem::path& into) {
    const auto takeout = rebuildTakeoutTree(source, into);
    if (takeout.empty())
        return takeout;
    std::ifstream list(source / "takeout-tree.tsv");
    std::string line;
    while (std::getline(list, line)) {
        if (line.rfind("BAD\t", 0) != 0)
            continue;
        const auto target = into / line.substr(4);
        std::error_code error;
        std::filesystem::create_directories(target.parent_path(), error);
        std::ofstream(target, std::ios::binary) << "placeholder of " << line.substr(4);
    }
    return takeout;
}

} // namespace quor::testing
