#pragma once

// Every step a run takes through its claim, on whatever disk the claimed folder lies on: the tests of
// the disks photographers carry (the FUSE disks, the kernel drivers' shims) and of the writers on
// them take the same steps and look at what they left the same way.
//
//   const auto sources = claim_steps::makeSources(folder.makeDirectory("sources"));
//   auto claim = DestinationClaim::claimNewFolder(disk, "Export", "LR");
//   const auto made = claim_steps::takeSteps(claim, sources);   // each step's outcome checked
//   EXPECT_TRUE(claim->discard());                               // or finish(), or abandon()

#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationFiles.h"
#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>

namespace quor::testing::claim_steps {

namespace fs = std::filesystem;

inline std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeBytes(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Every entry below `root` (relative to it) with its kind, and a file's size and bytes: what a
// photographer's tree beside the output must keep, and what a take-back must leave.
using TreeRecord = std::map<std::string, std::string>;

inline TreeRecord recordOf(const fs::path& root) {
    TreeRecord record;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const std::string relative = it->path().lexically_relative(root).string();
        if (it->is_directory(error))
            record[relative] = "folder";
        else
            record[relative] = "file " + std::to_string(std::hash<std::string>{}(bytesOf(it->path())));
    }
    return record;
}

// The files a run copies from: photos (larger than one write), a raw with the JPEG of its pair, and a
// catalog's empty template.
struct Sources {
    fs::path jpeg;
    fs::path raw;
    fs::path pairJpeg;
    fs::path catalogTemplate;
};

inline std::string photoBytes(char fill, std::size_t size) {
    std::string bytes = "\xFF\xD8\xFF\xE0";
    bytes.resize(size, fill);
    return bytes;
}

inline Sources makeSources(const fs::path& folder) {
    Sources sources{folder / "IMG.jpg", folder / "P.nef", folder / "P.jpg", folder / "Empty.lrcat"};
    writeBytes(sources.jpeg, photoBytes('j', 3 * 1024 * 1024 + 17));
    writeBytes(sources.raw, std::string("II*\0", 4) + std::string(200 * 1024, 'r'));
    writeBytes(sources.pairJpeg, photoBytes('p', 90 * 1024));
    writeBytes(sources.catalogTemplate, "SQLite format 3" + std::string(8192, '\0'));
    return sources;
}

// What the steps made.
struct Made {
    fs::path catalog;
    fs::path masters;
    fs::path copy;
    fs::path renamed;
    CopiedTogether together;
    fs::path log;
};

inline constexpr std::string_view sidecarPacket = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>\n";

// A template put whole, a folder of the run's, a whole copy and a second one of the same name (which
// takes the next free one), a copy with its pair's JPEG and the place of its sidecar, the sidecar
// filled through its own descriptor, the application's log written and rewritten. Each checked: whole,
// at the name it took.
inline Made takeSteps(const std::shared_ptr<DestinationClaim>& claim, const Sources& sources) {
    Made made;
    const fs::path output = claim->folder() / "Converted";
    made.catalog = output / "Converted.lrcat";
    std::error_code error;
    claim->putWhole(unfinished_output::PlaceKind::database, made.catalog,
                    destination_files::copyOf(sources.catalogTemplate, false), error);
    EXPECT_FALSE(error) << "the template: " << error.message();
    EXPECT_EQ(bytesOf(made.catalog), bytesOf(sources.catalogTemplate));

    made.masters = output / "Masters";
    claim->makeFolder(made.masters, FolderNeed::mustBeNew);
    const auto destination = RunDestination::of(claim);
    const DestinationFolder masters = destination->folder(made.masters);
    const auto folder = destination->open(masters, true, "FileSystem error [Failed to copy a file]");
    made.copy = made.masters / copyWholeIntoFreeName(sources.jpeg, masters, folder->get(),
                                                     destination->plan(masters, "IMG.jpg"), true);
    made.renamed = made.masters / copyWholeIntoFreeName(sources.jpeg, masters, folder->get(),
                                                        destination->plan(masters, "IMG.jpg"), true);
    EXPECT_EQ(made.copy, made.masters / "IMG.jpg");
    EXPECT_EQ(made.renamed, made.masters / "IMG1.jpg");
    EXPECT_EQ(bytesOf(made.copy), bytesOf(sources.jpeg));
    EXPECT_EQ(bytesOf(made.renamed), bytesOf(sources.jpeg));

    made.together =
        copyIntoFreeNameWith(sources.raw, masters, folder->get(), destination->plan(masters, "P.nef"),
                             {{"jpg", sources.pairJpeg}, {"xmp", std::nullopt}}, true);
    EXPECT_EQ(made.together.name, "P.nef");
    EXPECT_EQ(bytesOf(made.masters / made.together.name), bytesOf(sources.raw));
    if (made.together.companions.size() == 2) {
        EXPECT_EQ(bytesOf(made.masters / made.together.companions[0]), bytesOf(sources.pairJpeg));
        const fs::path sidecar = made.masters / made.together.companions[1];
        EXPECT_EQ(fs::file_size(sidecar), 0u) << "the sidecar's place, empty until its task fills it";
        const auto filled = destination_files::fillReservedFileAt(folder->get(), sidecar.filename().string(),
                                                                  sidecarPacket, claim.get());
        EXPECT_FALSE(filled) << "the sidecar: " << filled.message();
        EXPECT_EQ(bytesOf(sidecar), sidecarPacket);
    } else {
        ADD_FAILURE() << "the copy's companions: " << made.together.companions.size();
    }

    made.log = claim->folder() / "Conversion.log";
    EXPECT_FALSE(claim->writeFile("Conversion.log", "the start\n"));
    EXPECT_FALSE(claim->writeFile("Conversion.log", "the start\nthe end\n"));
    EXPECT_EQ(bytesOf(made.log), "the start\nthe end\n");
    return made;
}

// The text with which the readers' factory refuses `path` as what a conversion that did not finish
// left; empty when it does not.
inline std::string refusalOf(const fs::path& path) {
    try {
        CatalogHelperFactory::getCatalogHelper(path.string(), {});
    } catch (const CatalogError& error) {
        const std::string text = error.what();
        if (text.find("a conversion that did not finish") != std::string::npos ||
            text.find("an unfinished conversion") != std::string::npos ||
            text.find("being written") != std::string::npos)
            return text;
    }
    return {};
}

} // namespace quor::testing::claim_steps
