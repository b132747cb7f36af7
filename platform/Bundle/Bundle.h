#pragma once

// The application's resources: template catalogs, string tables, models and other files that ship
// with the program. They live in one folder, the main bundle's resource folder:
//   - $QUOR_RESOURCE_DIR when it is set and not empty (made absolute against the current folder),
//   - otherwise the folder "resources" beside the executable (the same in the build and the install
//     tree).
// A Bundle is just a folder of resources; a named bundle inside the resource folder (such as a
// library's own "<Name>.bundle") is opened with Bundle::open.

#include <filesystem>
#include <optional>
#include <string_view>

namespace quor {

class Bundle {
public:
    // A bundle over `resourceFolder` (which need not exist: look-ups then find nothing).
    explicit Bundle(std::filesystem::path resourceFolder);

    // The application's bundle, found on first use and kept for the life of the process.
    static const Bundle& main();
    // The main resource folder by the rule above, worked out now (main() keeps the first answer).
    static std::filesystem::path mainResourceFolder();
    // The folder of the running executable, or nullopt when the system does not tell.
    static std::optional<std::filesystem::path> executableFolder();

    // A bundle over an existing folder; nullopt when `folder` is not a folder.
    static std::optional<Bundle> open(const std::filesystem::path& folder);

    // The folder of the bundle and of its resources (one and the same here).
    const std::filesystem::path& bundleURL() const { return _folder; }
    const std::filesystem::path& resourceURL() const { return _folder; }

    // The resource `name` with extension `extension` (empty: `name` as it is) in `subdirectory`
    // (empty: the resource folder itself; several components such as "Assets/Data" are allowed).
    // A file or a folder (compiled models are folders). Nothing when it does not exist, or when the
    // name or subdirectory would lead outside the resource folder (absolute, or with "..").
    std::optional<std::filesystem::path> url(std::string_view name, std::string_view extension = {},
                                             std::string_view subdirectory = {}) const;

private:
    std::filesystem::path _folder;
};

} // namespace quor
