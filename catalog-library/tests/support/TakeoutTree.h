#pragma once

// A Google Photos takeout rebuilt from its listing in the test data. The repository keeps the
// takeout's side files but not its media: "takeout-tree.tsv" lists every file as its size, a tab and
// its path; side files are copied as they are, media become sparse files of their listed sizes.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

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

// A takeout as the takeout kit measures it, generated: `photos` photos "IMG_<n>.jpg" (bytes of their
// own) in the year folders of their taken times ("Photos from <year>"), each with its side file
// "<name>.json" (title, description, taken time, place), and `albums` album folders ("Album <n>",
// with their "metadata.json") each holding copies of `photosPerAlbum` of them, spread over the years:
// the same bytes under the same name with the same side file, as the archive holds an album's photos.
// Its "Takeout" folder holds "Google Photos" and, with `browserPage`, "archive_browser.html".
struct GeneratedTakeout {
    int photos = 20'000;
    int albums = 20;
    int photosPerAlbum = 50;
    bool browserPage = true;

    // The taken time of photo `n`, in seconds since 1970 (UTC), about 83 minutes apart from 2000 on.
    static std::int64_t takenTime(int photo) { return 946'684'800 + std::int64_t{photo} * 5'000; }
    static std::string name(int photo) { return "IMG_" + std::to_string(photo) + ".jpg"; }
    // The photos of album `album`, in order.
    int albumPhoto(int album, int index) const {
        const int stride = photos / (albums * photosPerAlbum) > 0 ? photos / (albums * photosPerAlbum) : 1;
        return ((album * photosPerAlbum + index) * stride) % photos;
    }
};

// Writes the takeout into `into`; its "Takeout" folder.
inline std::filesystem::path writeGeneratedTakeout(const std::filesystem::path& into,
                                                   const GeneratedTakeout& layout = {}) {
    namespace fs = std::filesystem;
    const fs::path takeout = into / "Takeout";
    const fs::path photosFolder = takeout / "Google Photos";
    fs::create_directories(photosFolder);
    if (layout.browserPage)
        std::ofstream(takeout / "archive_browser.html") << "<html><body>Takeout</body></html>";
    const auto yearFolder = [&](int photo) {
        const std::time_t seconds = static_cast<std::time_t>(GeneratedTakeout::takenTime(photo));
        std::tm utc{};
        ::gmtime_r(&seconds, &utc);
        return photosFolder / ("Photos from " + std::to_string(1900 + utc.tm_year));
    };
    const auto sideFile = [](int photo) {
        const std::string taken = std::to_string(GeneratedTakeout::takenTime(photo));
        return R"({"title":")" + GeneratedTakeout::name(photo) + R"(","description":"Photo )" +
               std::to_string(photo) + R"(","imageViews":"0","creationTime":{"timestamp":")" + taken +
               R"("},"photoTakenTime":{"timestamp":")" + taken + R"("},"geoData":{"latitude":)" +
               std::to_string(40.0 + (photo % 1000) / 1000.0) + R"(,"longitude":)" +
               std::to_string(-3.0 - (photo % 997) / 1000.0) +
               R"(,"altitude":0.0,"latitudeSpan":0.0,"longitudeSpan":0.0}})";
    };
    const auto writePhoto = [&](const fs::path& folder, int photo) {
        const std::string name = GeneratedTakeout::name(photo);
        std::ofstream(folder / name, std::ios::binary) << "photo " << photo;
        std::ofstream(folder / (name + ".json"), std::ios::binary) << sideFile(photo);
    };
    fs::path folder;
    for (int photo = 0; photo < layout.photos; ++photo) {
        const fs::path year = yearFolder(photo);
        if (year != folder) {
            fs::create_directories(year);
            folder = year;
        }
        writePhoto(folder, photo);
    }
    for (int album = 0; album < layout.albums; ++album) {
        const fs::path albumFolder = photosFolder / ("Album " + std::to_string(album));
        fs::create_directories(albumFolder);
        std::ofstream(albumFolder / "metadata.json")
            << R"({"title":"Album )" << album
            << R"(","description":"","access":"protected","date":{"timestamp":"1669356087"}})";
        for (int index = 0; index < layout.photosPerAlbum; ++index)
            writePhoto(albumFolder, layout.albumPhoto(album, index));
    }
    return takeout;
}

// How the archives of a split takeout were unpacked: side by side as a Mac's unarchiver does
// ("Takeout", "Takeout 2", "Takeout 3"), or each into a folder of its archive's name
// ("takeout-20240102T030405Z-001/Takeout", …, as "extract all" does).
enum class TakeoutUnpacking { sideBySide, archiveFolders };

// The takeout whose "Takeout" folder is `takeout` as an export of `parts` archives holds it, unpacked
// into `into` as `unpacking` says: the files of its photos folder (every file below it, side files,
// album files and the account's files alike) dealt out to the parts in turn in name order, so that an
// album, a year folder and a photo's pair of files lie split across parts, as the archives split them
// by size; each part's "Takeout" holds the browser page when the whole one does. A part's file is a
// hard link to the whole one's where the file system makes one (the same file, so the same file
// number), a copy elsewhere. The parts' "Takeout" folders, in order.
inline std::vector<std::filesystem::path> splitTakeoutTree(const std::filesystem::path& takeout,
                                                           const std::filesystem::path& into, int parts,
                                                           TakeoutUnpacking unpacking) {
    namespace fs = std::filesystem;
    std::vector<fs::path> folders;
    for (int part = 1; part <= parts; ++part) {
        if (unpacking == TakeoutUnpacking::sideBySide) {
            folders.push_back(into /
                              (part == 1 ? std::string("Takeout") : "Takeout " + std::to_string(part)));
        } else {
            std::string number = std::to_string(part);
            number.insert(0, 3 - std::min<std::size_t>(3, number.size()), '0');
            folders.push_back(into / ("takeout-20240102T030405Z-" + number) / "Takeout");
        }
        fs::create_directories(folders.back());
        if (fs::exists(takeout / "archive_browser.html"))
            fs::copy_file(takeout / "archive_browser.html", folders.back() / "archive_browser.html");
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(takeout))
        if (entry.is_regular_file() && entry.path().filename() != "archive_browser.html")
            files.push_back(entry.path().lexically_relative(takeout));
    std::sort(files.begin(), files.end());
    for (std::size_t index = 0; index < files.size(); ++index) {
        const fs::path target = folders[index % folders.size()] / files[index];
        fs::create_directories(target.parent_path());
        std::error_code error;
        fs::create_hard_link(takeout / files[index], target, error);
        if (error)
            fs::copy_file(takeout / files[index], target);
    }
    return folders;
}

} // namespace quor::testing
