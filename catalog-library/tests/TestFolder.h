/*
 * Creates an empty directory under the system's temporary path on construction and deletes it with
 * all its contents on destruction. In between, the helpers create entries relative to it, missing
 * parents included.
 */
#pragma once

// A private temporary folder per test, removed at the end; tests build their catalog trees in it.

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace quor::testing {

class TestFolder {
public:
    TestFolder()
    {
        // The process id separates test programs running side by side, the counter separates
        // folders within one: "-4711-1", then "-4711-2".
        static int counter = 0;
        _path = std::filesystem::temp_directory_path() /
                ("quor-catalog-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
    }
    ~TestFolder()
    {
        std::error_code error;
        // Gives back rights a test took from the folder; the error_code overloads keep the
        // destructor from throwing.
        std::filesystem::permissions(_path, std::filesystem::perms::owner_all, error);
        std::filesystem::remove_all(_path, error);
    }
    // Two copies would delete the same directory.
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return _path; }

    std::filesystem::path makeDirectory(const std::string& relative) const
    {
        auto p = _path / relative;
        std::filesystem::create_directories(p);
        return p;
    }
    std::filesystem::path makeFile(const std::string& relative, const std::string& contents = "x") const
    {
        auto p = _path / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << contents;
        return p;
    }

private:
    std::filesystem::path _path;
};

} // namespace quor::testing
