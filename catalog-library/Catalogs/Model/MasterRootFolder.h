#pragma once

// A top folder under which a catalog's masters lie (the readers report them; before a conversion
// the application checks they can be reached, see HasMasters::offlineMasterRootFolders), and a
// change of a catalog described in words.

#include <functional>
#include <string>

namespace quor {

// Equal when the paths are equal as texts (exact, case-sensitive); hashed by the path alone.
struct MasterRootFolder {
    explicit MasterRootFolder(std::string path) : _path(std::move(path)) {}
    const std::string& path() const { return _path; }
    bool operator==(const MasterRootFolder&) const = default;

private:
    std::string _path;
};

class CatalogChange {
public:
    explicit CatalogChange(std::string message) : _message(std::move(message)) {}
    const std::string& message() const { return _message; }

private:
    std::string _message;
};

} // namespace quor

template <>
struct std::hash<quor::MasterRootFolder> {
    std::size_t operator()(const quor::MasterRootFolder& folder) const noexcept {
        return std::hash<std::string>()(folder.path());
    }
};
