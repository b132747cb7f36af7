#pragma once

// What the export benchmarks share besides their bare side: scratch folders that go when the program
// ends, and a fake source that answers a master's versions from an index.

#include "catalog-library/tests/support/FakeCatalog.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_map>

#include <unistd.h>

namespace quor::bench {

// The folder `name` under the program's scratch root (`program`-<pid> in the temporary folder), emptied
// and made. A converted catalog can hold a file per version, so the whole root is removed when the
// program ends. A program has one scratch root: the first `program` names it.
inline std::filesystem::path scratchFolder(const std::string& program, const std::string& name) {
    static const std::filesystem::path root =
        std::filesystem::temp_directory_path() / (program + "-" + std::to_string(::getpid()));
    static const int registered = std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    });
    (void)registered;
    const auto folder = root / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// The test fake answers a master's versions by scanning all of them: over 100,000 versions that scan,
// not the writer, would be measured. This source answers them from an index made once.
class IndexedReader : public testing::FakeFullReader {
public:
    using FakeFullReader::versions;
    std::unordered_map<std::string, Versions> byMaster;
    std::optional<Versions> versions(const MasterDefinition& master) override {
        const auto found = byMaster.find(master.uuid());
        return found == byMaster.end() ? Versions() : found->second;
    }
    CatalogInfo getInfo() override { return countedPhotosInfo(); }
};

} // namespace quor::bench
