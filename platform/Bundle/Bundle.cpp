/*
 * Finds resource files under one folder held in _folder. The static methods choose that folder
 * from the environment, the executable's place or the current folder, and url() turns a name into
 * a path below it, giving an answer just when something exists there. Nothing is cached except the
 * bundle that main() keeps.
 */
#include "platform/Bundle/Bundle.h"

#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

namespace quor {

namespace {

namespace fs = std::filesystem;

// A relative path that stays below its starting folder: no root, no "..".
bool staysInside(const fs::path& relative) {
    // Joining a rooted path with operator/ would replace the bundle folder instead of extending
    // it.
    if (relative.has_root_path())
        return false;
    // Whole components are compared, so "a..b" passes while "a/../b" does not.
    for (const auto& component : relative)
        if (component == "..")
            return false;
    return true;
}

} // namespace

Bundle::Bundle(std::filesystem::path resourceFolder) : _folder(std::move(resourceFolder)) {}

const Bundle& Bundle::main() {
    static const Bundle bundle(mainResourceFolder());
    return bundle;
}

std::optional<std::filesystem::path> Bundle::executableFolder() {
    std::error_code ec;
    const fs::path executable = fs::read_symlink("/proc/self/exe", ec);
    if (ec || executable.empty())
        return std::nullopt;
    return executable.parent_path();
}

std::filesystem::path Bundle::mainResourceFolder() {
    if (const char* folder = std::getenv("QUOR_RESOURCE_DIR"); folder != nullptr && *folder != '\0') {
        std::error_code ec;
        fs::path absolute = fs::absolute(folder, ec);
        return ec ? fs::path(folder) : absolute.lexically_normal();
    }
    if (auto folder = executableFolder())
        return *folder / "resources";
    return fs::current_path() / "resources";
}

std::optional<Bundle> Bundle::open(const std::filesystem::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return std::nullopt;
    return Bundle(folder);
}

std::optional<std::filesystem::path> Bundle::url(std::string_view name, std::string_view extension,
                                                 std::string_view subdirectory) const {
    if (name.empty())
        return std::nullopt;
    std::string fileName(name);
    if (!extension.empty()) {
        fileName += '.';
        fileName += extension;
    }
    // For example "strings", "json" and "en" give "en/strings.json"; an empty subdirectory adds
    // nothing. The check must see the joined path, because name may hold slashes too.
    const fs::path relative = fs::path(std::string(subdirectory)) / fileName;
    if (!staysInside(relative))
        return std::nullopt;
    fs::path candidate = _folder / relative;
    std::error_code ec;
    if (!fs::exists(candidate, ec))
        return std::nullopt;
    return candidate;
}

} // namespace quor
