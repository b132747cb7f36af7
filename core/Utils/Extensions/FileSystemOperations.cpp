/*
 * Finds, names and creates files and folders for the rest of the program, and reads free space and
 * type information about existing ones. There are two ways to get a free name:
 * createUniqueDirectory lets mkdir claim it on disk, while uniqueFilePath records it in a
 * mutex-guarded table shared by the whole process, which releaseUniqueFilePath shrinks. The
 * application and group folder functions start from the user's data or Pictures folder and pass
 * names through safeComponent before joining them. Nearly every test for an existing entry looks
 * at the entry itself without following a link.
 */
#include "core/Utils/Extensions/FileSystemOperations.h"

#include "platform/UserDefaults/PrivateFiles.h"

#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "core/Utils/UniformTypeIdentifiers.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace fs = std::filesystem;

namespace quor {

std::string_view toString(QuorFileManagerErrors::Code code) {
    using Code = QuorFileManagerErrors::Code;
    switch (code) {
    case Code::failToGetApplicationSupportDir:
        return "failToGetApplicationSupportDir";
    case Code::failToAccessGroupContainer:
        return "failToAccessGroupContainer";
    case Code::failToWriteInGroupContainer:
        return "failToWriteInGroupContainer";
    case Code::failToCreateApplicationFolderInApplicationSupportDir:
        return "failToCreateApplicationFolderInApplicationSupportDir";
    case Code::emptyAccountID:
        return "emptyAccountID";
    case Code::emptyApplicationKey:
        return "emptyApplicationKey";
    case Code::bucketIsNotInitialized:
        return "bucketIsNotInitialized";
    case Code::malformedListOfFilesJSON:
        return "malformedListOfFilesJSON";
    }
    // Reached only by a value outside the enumerators, such as a cast integer. With no default
    // case above, the compiler can warn when a new code is not handled.
    return "";
}

// No domain or text of its own: the standard bridging text with the type name and the code.
QuorFileManagerErrors::QuorFileManagerErrors(Code code)
    : Error(
          fmt::format("The operation couldn\u2019t be completed. (QuorCore.QuorFileManagerErrors error {}.)",
                      static_cast<int>(code))),
      _code(code) {}

namespace {

[[noreturn]] void throwSystemError(const std::string& what, const fs::path& path, int error) {
    throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

// Something (a file, a folder, a link, even a dangling one) is at `path`.
bool somethingExists(const fs::path& path) {
    // A failure other than "no such entry" (no permission) cannot tell either; taking the name then
    // fails later with a clear error, which beats looping over names that can never be checked.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// XDG_PICTURES_DIR from user-dirs.dirs, else ~/Pictures. Not created here.
std::optional<fs::path> picturesFolder() {
    const auto home = userHomeFolder();
    const fs::path config = userConfigFolder().value_or(fs::path());
    if (!config.empty()) {
        std::ifstream dirs(config / "user-dirs.dirs");
        std::string line;
        while (std::getline(dirs, line)) {
            static constexpr std::string_view key = "XDG_PICTURES_DIR=\"";
            // The length test proves that the last quote is a closing one: the bare key, 18
            // characters long, also ends with a quote, and the length computed below would then
            // wrap around.
            if (!line.starts_with(key) || line.size() < key.size() + 1 || line.back() != '"')
                continue;
            std::string value = line.substr(key.size(), line.size() - key.size() - 1);
            if (value.starts_with("$HOME")) {
                if (!home)
                    continue;
                // "$HOME" is five characters, so "$HOME/Bilder" with the home /home/u becomes
                // "/home/u/Bilder".
                value = home->string() + value.substr(5);
            }
            // A relative value is passed over and the search goes on; the first absolute one wins.
            if (fs::path(value).is_absolute())
                return fs::path(value);
        }
    }
    if (home)
        return *home / "Pictures";
    return std::nullopt;
}

// Attempt 0 is the base itself, and later ones get "-1", "-2" and so on. The base gives way to the
// suffix, not the reverse: for n = 12 it may keep three bytes less than the maximum, so that long
// names still differ in their numbers.
std::string candidateName(const std::string& base, std::size_t n) {
    if (n == 0)
        return base;
    const std::string suffix = fmt::format("-{}", n);
    return truncatedUTF8(base, maximumComponentBytes - suffix.size()) + suffix;
}

// Paths handed out by uniqueFilePath that may not exist on disk yet. The mutex must be held for
// the other two fields.
struct ReservedPaths {
    std::mutex mutex;
    std::unordered_set<std::string> paths;
    std::size_t insertionsSinceSweep = 0;
};

// One table per process, built on first use; the language makes that first initialization
// thread-safe.
ReservedPaths& reservedPaths() {
    static ReservedPaths reserved;
    return reserved;
}

} // namespace

fs::path createUniqueDirectory(const fs::path& parent, const std::optional<std::string>& name,
                               std::optional<fs::perms> permissions) {
    const std::string base = name ? safeComponent(*name, randomUUIDString()) : randomUUIDString();
    for (std::size_t n = 0;; ++n) {
        const fs::path candidate = parent / candidateName(base, n);
        // Checked before mkdir, so a name that leads elsewhere creates nothing.
        if (!isPathInside(candidate, parent) || candidate.filename().empty())
            throw Error("The folder name \"" + base + "\" does not stay inside its parent folder");
        // The process's umask still narrows 0777, whereas the explicit permissions below replace
        // the mode exactly.
        if (::mkdir(candidate.c_str(), 0777) == 0) {
            if (permissions) {
                std::error_code error;
                fs::permissions(candidate, *permissions, fs::perm_options::replace, error);
                if (error)
                    throw fs::filesystem_error("cannot set the permissions of the new folder", candidate,
                                               error);
            }
            return candidate;
        }
        // Kept at once, because later calls may overwrite errno.
        const int error = errno;
        // Only a taken name leads to the next number. A missing parent or a denied access would
        // fail for every number, and the loop has no other end.
        if (error != EEXIST)
            throwSystemError("cannot create the folder", candidate, error);
    }
}

fs::path uniqueFilePath(const fs::path& path) {
    ReservedPaths& reserved = reservedPaths();
    std::lock_guard lock(reserved.mutex);
    // Sweeping once in 1024 calls keeps the table from growing with files long since written,
    // without an lstat of every reservation on each call.
    if (++reserved.insertionsSinceSweep >= 1024) {
        // A reservation whose file now exists is guarded by the file itself.
        std::erase_if(reserved.paths, [](const std::string& p) { return somethingExists(p); });
        reserved.insertionsSinceSweep = 0;
    }
    // Both tests are needed: the disk does not know of promised names, and the table does not know
    // of files made by others. Both run under the lock held here, so test and insertion are one
    // step for other threads.
    const auto isFree = [&](const fs::path& candidate) {
        return !somethingExists(candidate) && !reserved.paths.contains(candidate.string());
    };
    if (isFree(path)) {
        reserved.paths.insert(path.string());
        return path;
    }
    const std::string name = lastPathComponent(path.string());
    const std::string extension = pathExtension(name);
    const std::string stem = deletingPathExtension(name);
    const fs::path folder = path.parent_path();
    for (std::size_t i = 1;; ++i) {
        const std::string number = fmt::format("{}", i);
        // For "photo.jpg" and number 12, two digits and ".jpg" take six bytes, and the stem may
        // fill the rest.
        const std::size_t room =
            maximumComponentBytes - number.size() - (extension.empty() ? 0 : extension.size() + 1);
        // The number follows the stem directly, so a taken "photo1.jpg" leads to "photo11.jpg",
        // not "photo2.jpg".
        std::string candidateName = truncatedUTF8(stem, room) + number;
        if (!extension.empty())
            candidateName += "." + extension;
        const fs::path candidate = folder / candidateName;
        if (isFree(candidate)) {
            reserved.paths.insert(candidate.string());
            return candidate;
        }
    }
}

void releaseUniqueFilePath(const fs::path& path) {
    ReservedPaths& reserved = reservedPaths();
    std::lock_guard lock(reserved.mutex);
    // Matches by exact text, so pass the path that uniqueFilePath returned, not the one it was
    // asked for. An unknown path changes nothing.
    reserved.paths.erase(path.string());
}

fs::path applicationFolderURL(std::string_view name, const std::optional<std::string>& subfolder,
                              bool inPicturesFolder) {
    const std::optional<fs::path> base = inPicturesFolder ? picturesFolder() : userDataFolder();
    if (!base)
        throw QuorFileManagerErrors(QuorFileManagerErrors::Code::failToGetApplicationSupportDir);
    const fs::path folder = *base / safeComponent(name);
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        fs::create_directories(folder, error);
        if (error || !fs::is_directory(folder))
            throw QuorFileManagerErrors(
                QuorFileManagerErrors::Code::failToCreateApplicationFolderInApplicationSupportDir);
    }
    // Only the application folder exists for certain at this point; a caller that writes into the
    // sub-folder has to create it.
    return subfolder ? folder / safeComponent(*subfolder) : folder;
}

namespace {

// Group identifiers are reverse-DNS names; anything else has no container.
bool isGroupIdentifier(std::string_view identifier) {
    // Both dot names consist of allowed characters and would pass the loop below.
    if (identifier.empty() || identifier == "." || identifier == "..")
        return false;
    for (const char c : identifier)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '-' || c == '_'))
            return false;
    return true;
}

} // namespace

fs::path groupContainerURL(std::string_view identifier, const std::optional<std::string>& subfolder) {
    const auto data = userDataFolder();
    if (!isGroupIdentifier(identifier) || !data)
        throw QuorFileManagerErrors(QuorFileManagerErrors::Code::failToAccessGroupContainer);
    // The identifier is only validated: every well-formed one leads to this same folder.
    fs::path location = *data / "quor";
    if (subfolder)
        location /= safeComponent(*subfolder);
    std::error_code error;
    // Whatever already stands at the location is accepted as it is, even when it is not a folder.
    if (!somethingExists(location)) {
        fs::create_directories(location, error);
        if (error)
            throw QuorFileManagerErrors(QuorFileManagerErrors::Code::failToWriteInGroupContainer);
    }
    return location;
}

fs::path groupContainerFileURL(std::string_view identifier, const std::optional<std::string>& subfolder,
                               std::string_view fileName) {
    return groupContainerURL(identifier, subfolder) / safeComponent(fileName);
}

void createParentDirectoryIfNeeded(const fs::path& file) {
    const fs::path parent = file.parent_path();
    // A bare file name has an empty parent, meaning the current folder, and there is nothing to
    // create.
    if (parent.empty() || somethingExists(parent))
        return;
    fs::create_directories(parent); // throws the platform's error
}

std::optional<std::int64_t> volumeAvailableCapacity(const std::string& path) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0)
        throwSystemError("cannot read the free capacity", path, errno);
    // f_bavail is counted in fragments of f_frsize; the preferred block size serves only when that
    // field is zero.
    const std::uint64_t blockSize = info.f_frsize ? info.f_frsize : info.f_bsize;
    const std::uint64_t blocks = info.f_bavail;
    constexpr std::uint64_t maximum = static_cast<std::uint64_t>(INT64_MAX);
    // Dividing first avoids overflowing the product. With 4096-byte blocks, any count above
    // 2251799813685247 is reported as INT64_MAX.
    if (blockSize != 0 && blocks > maximum / blockSize)
        return INT64_MAX;
    return static_cast<std::int64_t>(blocks * blockSize);
}

std::optional<std::string> typeIdentifier(const fs::path& path) {
    std::error_code error;
    // The link itself is examined, so a dangling one still gets the symbolic link type.
    const fs::file_status status = fs::symlink_status(path, error);
    if (error || !fs::exists(status))
        return std::nullopt;
    if (fs::is_symlink(status))
        return std::string(symbolicLinkTypeIdentifier);
    // The type comes from the extension alone; the content is not read.
    const auto type = typeIdentifierForPathExtension(pathExtension(path.string()));
    // A folder called "trip.jpg" therefore stays a folder, while a file with an unknown extension
    // gets the general data type.
    if (fs::is_directory(status)) {
        // A folder is a folder unless its extension names a library package.
        if (type && type->ends_with(".library"))
            return std::string(*type);
        return std::string(folderTypeIdentifier);
    }
    return std::string(type.value_or(dataTypeIdentifier));
}

std::optional<std::string> localizedName(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error)) || error)
        return std::nullopt;
    // The name is the last path component unchanged, with no translation and with its extension.
    return lastPathComponent(path.string());
}

} // namespace quor
