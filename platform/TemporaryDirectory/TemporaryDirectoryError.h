#pragma once

#include "core/Base/Error.h"

#include <filesystem>
#include <string>
#include <utility>

namespace quor {

// Failures of the private temporary folder. `unsafeLocation`: the folder exists but is not one we
// may trust (a link, not a folder, another user's, writable by others); nothing is written there.
class TemporaryDirectoryError : public Error {
public:
    enum class Code { unsafeLocation, cannotCreate, cannotRemove, invalidName };

    TemporaryDirectoryError(Code code, std::filesystem::path path, const std::string& reason)
        : Error("temporary folder \"" + path.string() + "\": " + reason), _code(code),
          _path(std::move(path)) {}

    Code code() const { return _code; }
    const std::filesystem::path& path() const { return _path; }

private:
    Code _code;
    std::filesystem::path _path;
};

} // namespace quor
