#pragma once

// The failures of the archive and sealing helpers besides EncryptedArchiveHelper's own cases.

#include "core/Base/Error.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace quor {

// A file-system operation failed: the operation, the path and the system's error code.
class ArchiveFileError : public Error {
public:
    ArchiveFileError(const std::string& operation, const std::filesystem::path& path, std::error_code code)
        : Error(operation + " " + path.string() + ": " + code.message()), _path(path), _code(code) {}

    const std::filesystem::path& path() const { return _path; }
    std::error_code code() const { return _code; }

private:
    std::filesystem::path _path;
    std::error_code _code;
};

// The archive library could not read, write or extract an archive, or an entry of an archive was
// refused because extracting it would reach outside the destination folder.
class ArchiveProcessingError : public Error {
public:
    explicit ArchiveProcessingError(const std::string& message) : Error(message) {}
};

// Sealing or opening a sealed box failed.
class SealedBoxError : public Error {
public:
    enum class Code {
        incorrectKeySize,       // the key is not 256 bits long
        incorrectParameterSize, // the sealed data is shorter than nonce and tag (28 bytes)
        authenticationFailure,  // wrong key, or the sealed data was altered
        underlyingCryptoError,  // the cipher library itself failed
    };

    SealedBoxError(Code code, const std::string& message) : Error(message), _code(code) {}
    Code code() const { return _code; }

private:
    Code _code;
};

} // namespace quor
