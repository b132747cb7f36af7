#pragma once

// File-system operations several parts of the system need in the same form. Failures of the
// operating system are reported as std::filesystem::filesystem_error (the platform's own error);
// the application- and group-folder operations replace them with QuorFileManagerErrors.

#include "core/Base/Error.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

class QuorFileManagerErrors : public Error {
public:
    // In order: the order is the error code.
    enum class Code {
        failToGetApplicationSupportDir = 0,
        failToAccessGroupContainer = 1,
        failToWriteInGroupContainer = 2,
        failToCreateApplicationFolderInApplicationSupportDir = 3,
        emptyAccountID = 4,
        emptyApplicationKey = 5,
        bucketIsNotInitialized = 6,
        malformedListOfFilesJSON = 7,
    };

    explicit QuorFileManagerErrors(Code code);

    Code code() const { return _code; }
    int errorCode() const override { return static_cast<int>(_code); }
    bool operator==(const QuorFileManagerErrors& other) const { return _code == other._code; }

private:
    Code _code;
};

std::string_view toString(QuorFileManagerErrors::Code code);

// Creates a new folder in `parent` named `name` (a fresh UUID text when absent), or "name-1",
// "name-2", … when the name is taken. The name is made a safe component first. Creation itself is
// the reservation (mkdir fails on an existing entry), so concurrent callers never get the same
// folder. A missing parent fails at once. `permissions` are applied to the new folder when given.
std::filesystem::path createUniqueDirectory(const std::filesystem::path& parent,
                                            const std::optional<std::string>& name = std::nullopt,
                                            std::optional<std::filesystem::perms> permissions = std::nullopt);

// A path in the same folder at which nothing exists yet: the path itself, else "photo1.jpg",
// "photo2.jpg", … ("photo1" for a name without extension). The answer is reserved for this process
// (until releaseUniqueFilePath or until something exists there), so two concurrent callers never
// get the same name.
std::filesystem::path uniqueFilePath(const std::filesystem::path& path);
// Gives a reservation of uniqueFilePath back (for a file that will not be written after all).
void releaseUniqueFilePath(const std::filesystem::path& path);

// The application's folder `name` in the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share), or in the Pictures folder when `inPicturesFolder`; created when missing. With a
// sub-folder name, that sub-folder's location inside it (not created).
std::filesystem::path applicationFolderURL(std::string_view name,
                                           const std::optional<std::string>& subfolder = std::nullopt,
                                           bool inPicturesFolder = false);

// The shared container of an application group ($XDG_DATA_HOME/quor), or a sub-folder in it; the
// folder is created when missing. An empty or malformed identifier has no container.
std::filesystem::path groupContainerURL(std::string_view identifier,
                                        const std::optional<std::string>& subfolder = std::nullopt);
// As groupContainerURL, with a file name appended (the file is not created).
std::filesystem::path groupContainerFileURL(std::string_view identifier,
                                            const std::optional<std::string>& subfolder,
                                            std::string_view fileName);

// Creates the folder that will hold `file` (with its intermediate folders) when it is missing.
void createParentDirectoryIfNeeded(const std::filesystem::path& file);

// Bytes free for an unprivileged user on the volume holding `path`; throws the platform's error
// when the path cannot be examined.
std::optional<std::int64_t> volumeAvailableCapacity(const std::string& path);

// The uniform type identifier of the file at `path` ("public.jpeg", "public.folder", …); nothing when
// it cannot be read.
std::optional<std::string> typeIdentifier(const std::filesystem::path& path);

// The name under which the file is shown; nothing when it cannot be read.
std::optional<std::string> localizedName(const std::filesystem::path& path);

} // namespace quor
