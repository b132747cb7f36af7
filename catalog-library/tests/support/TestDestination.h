#pragma once

// A run's destination in a test's own folder, as every real run holds one: the folder claimed (its
// marker in it) and the one value its file tasks take their folders and names from. A test of a task
// makes one instead of handing the task a path.
//
//   TestDestination out(folder.path());                   // claims the folder (made when missing)
//   FileKitCopyItemTask copy(source, out.folder(out.root() / "Masters"), false);
//   out.finish();                                          // or nothing: the claim is abandoned

#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"

#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace quor::testing {

class TestDestination {
public:
    explicit TestDestination(const std::filesystem::path& root, std::string writer = "FS")
        : claim(DestinationClaim::claim(root, std::move(writer))), destination(RunDestination::of(claim)) {}
    ~TestDestination() {
        if (claim && !claim->isOver())
            claim->abandon();
    }
    TestDestination(const TestDestination&) = delete;
    TestDestination& operator=(const TestDestination&) = delete;

    const std::filesystem::path& root() const { return claim->folder(); }
    DestinationFolder folder(const std::filesystem::path& path) const { return destination->folder(path); }
    // The run ended well: its marker goes (and the stamps of the folders it made).
    void finish() { claim->finish(); }

    std::shared_ptr<DestinationClaim> claim;
    std::shared_ptr<RunDestination> destination;
};

// The run's own hidden files (its marker, the stamps and records of its folders, its lists of copies):
// what a listing of a folder it writes into holds besides the files.
inline bool isRunsOwnName(const std::string& name) {
    return name.rfind(".brontavel-", 0) == 0;
}

// The names in `folder` but the run's own hidden files.
inline std::set<std::string> namesBesideTheRunsOwn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (!isRunsOwnName(name))
            names.insert(name);
    }
    return names;
}

} // namespace quor::testing
