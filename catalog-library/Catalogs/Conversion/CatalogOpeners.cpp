/*
 * Decides from the disk whether each kind of opener can be made, and shows a plain file by handing
 * its URL to xdg-open. A make() whose check fails returns nothing instead of throwing. openVersion
 * works on the calling thread and blocks until xdg-open ends; each of its paths calls the
 * completion once, with the path or an error.
 */
#include "catalog-library/Catalogs/Conversion/CatalogOpeners.h"

#include "catalog-library/QuorCatalogKit.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

// Passed to the child below, so that xdg-open runs with this process's environment, including its
// desktop session variables.
extern char** environ;

namespace quor {

namespace fs = std::filesystem;

namespace {

bool somethingAt(const std::string& path) {
    // Looks at the entry itself without following it, so even a link to a missing target counts as
    // something.
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The slash is let through because it separates the path's components. Bytes of 0x80 and above
// match no range, so each byte of a UTF-8 character is escaped separately.
bool isUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

} // namespace

std::string fileURLText(const std::string& absolutePath) {
    std::string text = "file://";
    for (const unsigned char c : absolutePath) {
        if (isUnreserved(c))
            text += static_cast<char>(c);
        else
            text += fmt::format("%{:02X}", c);
    }
    return text;
}

std::optional<ApertureCatalogOpener> ApertureCatalogOpener::make(const std::string& path) {
    return somethingAt(path) ? std::optional(ApertureCatalogOpener(path)) : std::nullopt;
}

std::optional<CaptureOneCatalogOpener> CaptureOneCatalogOpener::make(const std::string& path) {
    const fs::path package(path);
    // The database must bear the package's own name: "/p/Trip.cocatalog" needs
    // "/p/Trip.cocatalog/Trip.cocatalogdb".
    const fs::path database = package / (package.stem().string() + ".cocatalogdb");
    std::error_code error;
    if (!fs::is_regular_file(database, error))
        return std::nullopt;
    return CaptureOneCatalogOpener(path);
}

std::optional<Luminar4CatalogOpener> Luminar4CatalogOpener::make(const std::string& path) {
    return somethingAt(path) ? std::optional(Luminar4CatalogOpener(path)) : std::nullopt;
}

std::optional<LuminarAICatalogOpener> LuminarAICatalogOpener::make(const std::string& path) {
    return somethingAt(path) ? std::optional(LuminarAICatalogOpener(path)) : std::nullopt;
}

std::optional<LuminarNeoCatalogOpener> LuminarNeoCatalogOpener::make(const std::string& path) {
    return somethingAt(path) ? std::optional(LuminarNeoCatalogOpener(path)) : std::nullopt;
}

// Declines every path, so the factory answers null for a "photoslibrary" package.
std::optional<NewApplePhotosCatalogOpener> NewApplePhotosCatalogOpener::make(const std::string&) {
    QUOR_CATALOG_LOG(LogLevel::info, "init(forContentAtPath:)",
                     "The saved state of the Photos application cannot be read on this system");
    return std::nullopt;
}

std::optional<FSCatalogOpener> FSCatalogOpener::make(const std::string& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    return FSCatalogOpener(path);
}

// The version argument is not used: what opens is the file this opener was made for.
void FSCatalogOpener::openVersion(const std::string&, const Completion& completion) {
    std::error_code error;
    const fs::path absolute = fs::absolute(_path, error);
    if (error) {
        completion(Unexpected(CatalogOpenError(CatalogOpenError::Code::failedToPrepareForOpening, error.message())));
        return;
    }
    std::string program = "xdg-open";
    std::string url = fileURLText(absolute.lexically_normal().string());
    // The argument array points into the two local strings, which must stay alive and unchanged
    // until the spawn returns. The null ends the array.
    std::vector<char*> arguments = {program.data(), url.data(), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments.data(), environ);
    // posix_spawnp returns the error number itself, so errno is not consulted; ENOENT is reported
    // as xdg-open not being installed.
    if (spawned != 0) {
        QUOR_CATALOG_LOG(LogLevel::error, "openVersion(with:completion:)", "Cannot run xdg-open: {}",
                         std::strerror(spawned));
        completion(Unexpected(CatalogOpenError(spawned == ENOENT ? CatalogOpenError::Code::targetAppIsNotInstalled
                                                                 : CatalogOpenError::Code::failedToOpenTheCatalog,
                                               std::string(std::strerror(spawned)))));
        return;
    }
    int status = 0;
    pid_t waited = 0;
    // A signal may interrupt the wait, which is then repeated. Waiting also reaps the child, which
    // would otherwise stay as a zombie.
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // The status is meaningful only after a successful wait, so that is tested first. A child
    // ended by a signal has no exit code and is reported as -1.
    if (waited < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const std::string why = waited < 0 ? std::string(std::strerror(errno))
                                           : fmt::format("xdg-open ended with status {}",
                                                         WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        QUOR_CATALOG_LOG(LogLevel::error, "openVersion(with:completion:)", "Cannot reveal {}: {}", _path, why);
        completion(Unexpected(CatalogOpenError(CatalogOpenError::Code::failedToOpenTheCatalog, why)));
        return;
    }
    // Success means that xdg-open exited with 0.
    completion(Result(_path));
}

} // namespace quor
