#pragma once

// Shared helpers of the application model's tests: a private folder per test (the tests' shared one),
// a logger whose lines the test reads, and the environment set for the length of a test.

#include "catalog-library/tests/support/TakeoutTree.h"
#include "core/Base/Logger.h"
#include "core/tests/support/TemporaryFolder.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace quor::testing {

inline std::string contents(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

inline void write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << text;
}

inline mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// A copy of the 2022 takeout: media of the listed size (sparse), the side files as they were.
inline std::filesystem::path rebuild2022Takeout(const std::filesystem::path& into) {
    return quor::testing::rebuildTakeoutTree(
        std::filesystem::path(QUOR_TEST_DATA_DIR) / "google-takeout" / "osxphotos-takeout-2022", into);
}

// A logger with one memory destination that keeps every level.
struct RecordingLogger {
    std::shared_ptr<Logger> logger = std::make_shared<Logger>("TestLogger");
    std::shared_ptr<MemoryLogDestination> memory = std::make_shared<MemoryLogDestination>();

    explicit RecordingLogger(LogLevel level = LogLevel::verbose) {
        memory->outputLevel = level;
        logger->addDestination(memory);
    }
    // "<level>: <message>" for each record.
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        for (const auto& record : memory->records())
            result.push_back(std::string(toString(record.level)) + ": " + record.message);
        return result;
    }
    std::vector<std::string> lines(LogLevel level) const {
        std::vector<std::string> result;
        for (const auto& record : memory->records())
            if (record.level == level)
                result.push_back(record.message);
        return result;
    }
};

// Sets an environment variable for the length of a scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : _name(name) {
        if (const char* old = std::getenv(name))
            _previous = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (_previous)
            ::setenv(_name, _previous->c_str(), 1);
        else
            ::unsetenv(_name);
    }

private:
    const char* _name;
    std::optional<std::string> _previous;
};

} // namespace quor::testing
