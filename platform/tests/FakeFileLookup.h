#pragma once

// A file look-up over a made-up machine: nothing lies below the folders the test names, everything
// else is as the file system has it. Header only, so the catalog library's and the application's
// tests use it too.

#include "platform/PathMapping/FileLookup.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor::testing {

class FakeFileLookup : public FileLookup {
public:
    explicit FakeFileLookup(std::vector<std::string> absentFolders)
        : _absentFolders(std::move(absentFolders)) {}

    bool isRegularFile(const std::filesystem::path& path) const override {
        return !isAbsent(path) && FileLookup::isRegularFile(path);
    }
    bool isFolder(const std::filesystem::path& path) const override {
        return !isAbsent(path) && FileLookup::isFolder(path);
    }
    bool isPresent(const std::filesystem::path& path) const override {
        return !isAbsent(path) && FileLookup::isPresent(path);
    }

    std::optional<std::uintmax_t> fileSize(const std::filesystem::path& path) const override {
        if (isAbsent(path))
            return std::nullopt;
        return FileLookup::fileSize(path);
    }

    bool isAbsent(const std::filesystem::path& path) const {
        const std::string text = path.lexically_normal().generic_string();
        for (const auto& folder : _absentFolders)
            if (text == folder || (text.starts_with(folder) && text[folder.size()] == '/'))
                return true;
        return false;
    }

private:
    std::vector<std::string> _absentFolders;
};

// For as long as it lives, nothing lies in a Mac's home and volume folders ("/Users", "/Volumes"):
// the masters that the sample catalogs record there are absent whatever this machine holds at those
// paths.
class MacMastersAbsent {
public:
    // User-provided, so that a const member of this type needs no initialiser.
    MacMastersAbsent() {}
    MacMastersAbsent(const MacMastersAbsent&) = delete;
    MacMastersAbsent& operator=(const MacMastersAbsent&) = delete;

private:
    FakeFileLookup _lookup{{"/Users", "/Volumes"}};
    ScopedFileLookup _installed{_lookup};
};

} // namespace quor::testing
