#pragma once

// The tests' private folders: each file-based test works in a folder of its own, made with mkdtemp
// (a fresh name, mode 0700) and removed afterwards, so that tests run in parallel (ctest -j) never
// share a file. Shared by the test programs of every folder.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quor::testing {

class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix = "quor-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        _path = buffer.data();
    }
    ~TemporaryFolder() {
        // A test may have taken its own permissions away to provoke a failure.
        std::error_code ignored;
        std::filesystem::permissions(_path, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(_path, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return _path; }
    std::filesystem::path file(const std::string& name) const { return _path / name; }

    // Creates the folder (and its parents) below this one.
    std::filesystem::path makeDirectory(const std::string& relative) const {
        auto p = _path / relative;
        std::filesystem::create_directories(p);
        return p;
    }
    // Writes a file (creating its folders) below this one.
    std::filesystem::path makeFile(const std::string& relative, const std::string& contents = "x") const {
        auto p = _path / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << contents;
        return p;
    }

    // The names in `folder` (this folder by default), sorted.
    std::vector<std::string> names(const std::optional<std::filesystem::path>& folder = std::nullopt) const {
        std::vector<std::string> result;
        for (const auto& entry : std::filesystem::directory_iterator(folder.value_or(_path)))
            result.push_back(entry.path().filename().string());
        std::sort(result.begin(), result.end());
        return result;
    }

    // The names of the files in the folder, sorted.
    std::vector<std::string> fileNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(_path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path _path;
};

} // namespace quor::testing
