/*
 * Stores a catalog snapshot as one JSON file for each location and kind, and reads milestones
 * back. Saving asks snapshotURL() for a path in a folder checked to be private, encodes the object
 * with its new status and hands the bytes to writeReplacing(). Loading takes the same path, then
 * checks the size, parses and decodes. Failures of path, file or parsing surface as SnapshotError
 * with a localized reason, while an encoding failure during a save passes through unchanged. The
 * application group identifier is process-wide state behind a mutex.
 */
#include "catalog-library/Catalogs/ReaderBase/CatalogSnapshot.h"

#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "core/Base/DurableWrite.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/FileSystemOperations.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {

namespace {

namespace fs = std::filesystem;

constexpr const char* kSnapshotsFolder = "Snapshots";
// Snapshots are small; anything larger is not one of ours.
constexpr std::uintmax_t kMaximumSnapshotSize = 64u << 20;

// Being a function-local static, the mutex is built on first use, so it is ready even when another
// file's static initialiser asks for the identifier.
std::mutex& identifierMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& identifierStorage() {
    static std::string identifier = "io.quor.brontavel";
    return identifier;
}

std::string reason(const char* key, const char* comment, const std::string& detail) {
    return formatLocalized(localized(key, comment), detail);
}

// Reads errno, so it must run before any other call that could overwrite it.
std::string systemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Writes the bytes to a new private file beside `target`, flushes it and renames it over the target.
void writeReplacing(const fs::path& target, const std::string& bytes) {
    // The temporary file sits in the target's own folder because rename() replaces a file
    // atomically only within one file system.
    std::string temporary = target.string() + ".XXXXXX";
    // mkstemp() overwrites the six X characters in this buffer, so from here on `temporary` holds
    // the real name that the clean-up and the rename need.
    const int fd = ::mkstemp(temporary.data()); // mode 0600
    if (fd < 0)
        throw Error(systemError("cannot create a temporary file"));
    // The message is built first because close() and unlink() may change errno.
    auto fail = [&](const char* what) {
        const std::string message = systemError(what);
        ::close(fd);
        ::unlink(temporary.c_str());
        throw Error(message);
    };
    if (const auto error = durable::writeAll(fd, bytes)) {
        // The durable helpers return their error instead of leaving it in errno, so it is put
        // there for systemError() to read.
        errno = error.value();
        fail("cannot write the snapshot");
    }
    // Flushing comes before the rename; otherwise a crash could leave the final name pointing at a
    // file whose data never reached the disk.
    if (const auto error = durable::syncFile(fd)) {
        errno = error.value();
        fail("cannot flush the snapshot");
    }
    // This path doesn't go through fail(), which would close the descriptor a second time; by then
    // the number might belong to a file opened by another thread.
    if (::close(fd) != 0) {
        const std::string message = systemError("cannot close the snapshot");
        ::unlink(temporary.c_str());
        throw Error(message);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const std::string message = systemError("cannot move the snapshot into place");
        ::unlink(temporary.c_str());
        throw Error(message);
    }
}

} // namespace

DefaultCatalogSnapshot::DefaultCatalogSnapshot(CatalogLocation catalogLocation, double timestamp,
                                               std::shared_ptr<CatalogSignature> signature)
    : _catalogLocation(std::move(catalogLocation)), _timestamp(timestamp), _signature(std::move(signature)) {}

// Returns a copy, since a reference would let the caller read the text after the lock is released.
std::string DefaultCatalogSnapshot::applicationGroupIdentifier() {
    std::lock_guard lock(identifierMutex());
    return identifierStorage();
}

void DefaultCatalogSnapshot::setApplicationGroupIdentifier(std::string identifier) {
    std::lock_guard lock(identifierMutex());
    identifierStorage() = std::move(identifier);
}

fs::path DefaultCatalogSnapshot::snapshotURL(const CatalogLocation& location, bool milestone) {
    const auto identity = location.signature();
    if (!identity)
        throw SnapshotError::snapshotSaveFailed(localized(
            "CatalogSnapshot.Error.CannotBuildFileName",
            "CatalogSnapshot Error reason when the catalog location does not let construct the file name."));
    fs::path url;
    try {
        url = groupContainerFileURL(applicationGroupIdentifier(), std::string(kSnapshotsFolder), *identity);
        // The folder holds what the user's catalogs contain: only its owner may look in.
        const fs::path folder = url.parent_path();
        // lstat() doesn't follow a symbolic link, so a link in the folder's place fails the
        // S_ISDIR test even if it leads to a folder.
        struct stat status {};
        if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            throw Error("the snapshot folder is not a folder");
        // The mask keeps the permission bits plus set-id and sticky bits. A folder with mode 0755
        // differs from 0700 and is changed; one already at 0700 skips the chmod().
        if ((status.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
            throw Error(systemError("cannot make the snapshot folder private"));
    } catch (const std::exception& error) {
        throw SnapshotError::snapshotSaveFailed(reason(
            "CatalogSnapshot.Error.CannotBuildPersistenceURL",
            "CatalogSnapshot Error reason when the snapshot url cannot be built. Expects 1 %@ parameter.",
            error.what()));
    }
    // Appends to the file name as plain text, so an identity that contains a dot stays whole:
    // "a.b" becomes "a.b.milestone.csnap". Replacing the extension would drop the "b".
    url += milestone ? ".milestone.csnap" : ".csnap";
    return url;
}

fs::path DefaultCatalogSnapshot::save(bool asMilestone) {
    if (!_catalogLocation.url)
        throw SnapshotError::snapshotSaveFailed(
            localized("CatalogSnapshot.Error.UnspecifiedLocation",
                      "CatalogSnapshot Error reason when the catalog location is unspecified."));
    // The specific reason from snapshotURL() is replaced here by a general one. The status hasn't
    // been touched yet, so nothing needs restoring.
    fs::path url;
    try {
        url = snapshotURL(_catalogLocation, asMilestone);
    } catch (const SnapshotError&) {
        throw SnapshotError::snapshotSaveFailed(
            localized("CatalogSnapshot.Error.CannotBuildLocation",
                      "CatalogSnapshot Error reason when the snapshot location cannot be constructed."));
    }
    // encode() writes _status, so the new value has to be set before encoding for the file to
    // carry it. Both failure paths below put the old value back.
    const SnapshotStatus previous = _status;
    _status = asMilestone ? SnapshotStatus::Valid : SnapshotStatus::Unset;
    std::string bytes;
    try {
        // dump() throws when a string isn't valid UTF-8; that error is rethrown as it is, not
        // wrapped in SnapshotError.
        bytes = encode().dump(2);
    } catch (...) {
        _status = previous;
        throw;
    }
    try {
        writeReplacing(url, bytes);
    } catch (const std::exception& error) {
        _status = previous;
        throw SnapshotError::snapshotSaveFailed(reason(
            "CatalogSnapshot.Error.CannotSaveJSON",
            "CatalogSnapshot Error reason when the snapshot JSON cannot be saved. Expects 1 %@ parameter.",
            error.what()));
    }
    return url;
}

// Building the path goes through snapshotURL(), so even a lookup that finds nothing checks the
// folder and may tighten its mode.
std::optional<DefaultCatalogSnapshot> DefaultCatalogSnapshot::loadMilestone(const CatalogLocation& location) {
    fs::path url;
    try {
        url = snapshotURL(location, true);
    } catch (const SnapshotError&) {
        throw SnapshotError::snapshotLoadFailed(
            localized("CatalogSnapshot.Error.CannotBuildLocation",
                      "CatalogSnapshot Error reason when the snapshot location cannot be constructed."));
    }
    std::error_code error;
    // The link itself is examined, not what it points to. A dangling link therefore counts as
    // present and fails below as a load error instead of being reported as no milestone.
    if (!fs::exists(fs::symlink_status(url, error)))
        return std::nullopt;
    try {
        // The size is tested before reading because the whole text is held in memory. The limit is
        // 67,108,864 bytes, and a file of exactly that size is still accepted.
        if (fs::file_size(url) > kMaximumSnapshotSize)
            throw Error("the snapshot file is too large");
        std::ifstream file(url, std::ios::binary);
        if (!file)
            throw Error(systemError("cannot open the snapshot"));
        std::stringstream text;
        text << file.rdbuf();
        // An empty file arrives here as an empty text, which parse() rejects, so it ends as a load
        // failure and not as an absent milestone.
        return decode(nlohmann::json::parse(text.str()));
    } catch (const std::exception& failure) {
        throw SnapshotError::snapshotLoadFailed(
            reason("CatalogSnapshot.Error.CannotLoad",
                   "CatalogSnapshot Error reason when the snapshot cannot be loaded. Expects 1 %@ parameter.",
                   failure.what()));
    }
}

nlohmann::json DefaultCatalogSnapshot::encode() const {
    nlohmann::json json = nlohmann::json::object();
    json["catalogLocation"] = _catalogLocation.toJSON();
    json["timestamp"] = _timestamp;
    // A missing signature is written as null, so the key is present in every encoded snapshot.
    json["signature"] = _signature ? _signature->encode() : nlohmann::json();
    json["status"] = static_cast<int>(_status);
    return json;
}

DefaultCatalogSnapshot DefaultCatalogSnapshot::decode(const nlohmann::json& json) {
    auto location = CatalogLocation::fromJSON(json.at("catalogLocation"));
    const auto& timestamp = json.at("timestamp");
    // Integers pass as well as fractions: both 5 and 5.0 are numbers here.
    if (!timestamp.is_number())
        throw nlohmann::json::type_error::create(302, "\"timestamp\" is not a number", &timestamp);
    auto signature = CatalogSignature::decode(json.at("signature"));
    const auto& status = json.at("status");
    // The value is compared at 64 bits before it is narrowed to int. 4294967296 would typically
    // shrink to 0 and pass as Unset if it were narrowed first. A fractional 1.0 or a boolean is
    // refused too.
    if (!status.is_number_integer() || (status.get<std::int64_t>() != 0 && status.get<std::int64_t>() != 1))
        throw nlohmann::json::type_error::create(302, "\"status\" is neither 0 nor 1", &status);
    DefaultCatalogSnapshot snapshot(std::move(location), timestamp.get<double>(), std::move(signature));
    // The constructor leaves the status Unset, so the stored one is set afterwards.
    snapshot._status = static_cast<SnapshotStatus>(status.get<int>());
    return snapshot;
}

bool DefaultCatalogSnapshot::operator==(const DefaultCatalogSnapshot& other) const {
    // Timestamps are compared exactly, with no tolerance.
    return _catalogLocation == other._catalogLocation && _timestamp == other._timestamp;
}

} // namespace quor
