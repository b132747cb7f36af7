/*
 * Turns a path into a catalog reader, or just into the catalog's kind. Both entry points gather
 * the same facts about the path first and then branch on package, folder and extension. The
 * creating one looks up a maker in a process-wide registry and runs it; the classifying one never
 * asks the registry, so it can name a kind for which no maker is registered. The registry sits
 * behind one mutex, held for lookups and changes but not while a maker runs. Photos libraries need
 * an extra step, as their schema version chooses between two makers.
 */
#include "catalog-library/Catalogs/CatalogHelperFactory.h"

#include "catalog-library/Catalogs/CatalogError.h"
#include "catalog-library/Catalogs/FileSystem/FSCatalogHelperDetector.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Localization/Localized.h"
#include "platform/PropertyList/PropertyList.h"

#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;

// The built-in readers, one row per kind the factory creates. Each reader fills in its row when it
// is built; until then the kind is unsupported.
struct BuiltInReader {
    CatalogType type;
    // Null keeps the kind out of the registry, so creating it throws unsupportedCatalogType unless
    // registerReader supplies a maker.
    CatalogReaderMaker maker;
};

std::vector<BuiltInReader> builtInReaders()
{
    return {
        {CatalogType::Aperture, nullptr},
        {CatalogType::NewApplePhotos, nullptr},
        {CatalogType::ApplePhotos, nullptr},
        {CatalogType::CaptureOne, nullptr},
        {CatalogType::CaptureOneSession, nullptr},
        {CatalogType::GooglePhotos, nullptr},
        {CatalogType::FileSystem, nullptr},
        {CatalogType::Lightroom, nullptr},
        {CatalogType::Luminar4, nullptr},
        {CatalogType::LuminarAI, nullptr},
        {CatalogType::LuminarNeo, nullptr},
        {CatalogType::iViewMedia, nullptr},
        {CatalogType::MediaPro, nullptr},
    };
}

// The makers in force, keyed by kind; a key is present only with a callable maker. Code reaching
// the shared instance must hold the mutex around any use of the map.
struct Registry {
    std::mutex mutex;
    std::map<CatalogType, CatalogReaderMaker> makers;

    Registry() { reset(); }
    // Does not lock, so the caller must already hold the mutex; locking here too would deadlock
    // resetRegistry, since std::mutex is not recursive. The constructor needs no lock because no
    // other thread can see the object yet.
    void reset()
    {
        makers.clear();
        // The table is built afresh on each call, so moving makers out of its rows takes nothing
        // from a later reset.
        for (auto& row : builtInReaders()) {
            if (row.maker)
                makers.emplace(row.type, std::move(row.maker));
        }
    }
};

Registry& registry()
{
    // Built on first use, with initialisation the language makes thread-safe, so a registration
    // made during static start-up still finds a constructed registry.
    static Registry instance;
    return instance;
}

// Returns a copy of the maker, so that it can run after the lock is released. A maker may then use
// the registry itself, and replacing or removing it meanwhile does not destroy the copy being run.
std::optional<CatalogReaderMaker> makerFor(CatalogType type)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.makers.find(type);
    if (it == r.makers.end())
        return std::nullopt;
    return it->second;
}

struct PathFacts {
    bool isDirectory = false;
    bool isPackage = false;
    std::string extension;
};

// The text after the last dot of the last path component, as written (no lower-casing).
std::string extensionOf(const fs::path& path)
{
    // A trailing slash leaves the last component empty, so the parent is taken:
    // "/a/Trip.cocatalog/" still gives "cocatalog". A name whose only dot comes first, such as
    // ".lrcat", has no extension, and "a.b.ivc" gives "ivc".
    auto name = (path.has_filename() ? path : path.parent_path()).filename().string();
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

// Existence, readability and package tests, always in this order.
PathFacts examine(const std::string& path)
{
    std::error_code error;
    // The error-code overload reports failure through the status instead of throwing a filesystem
    // error. It follows symbolic links, so a link to a missing target counts as no file.
    auto status = fs::status(path, error);
    if (!fs::exists(status))
        throw CatalogError::cannotLoad(
            localized("CatalogHelperFactory.NoCatalogAtPath", "Error when no catalog exists at the given path",
                      "No file at specified path."));
    // Tested after existence, because access() also fails for a missing path and would then report
    // a privilege problem instead of a missing file.
    if (::access(path.c_str(), R_OK) != 0)
        throw CatalogError::insufficientFilePrivileges();
    PathFacts facts;
    facts.isDirectory = fs::is_directory(status);
    facts.isPackage = isFilePackage(path);
    facts.extension = extensionOf(path);
    return facts;
}

std::string cannotLoadReason(std::string_view key, std::string_view fallback)
{
    return localized(key, "Error when the helper of a catalog cannot be created", fallback);
}

// Runs the maker registered for the kind. No maker means unsupportedCatalogType, while a maker
// that returns null means cannotLoad with the caller's text, so the two causes stay
// distinguishable. The result is never null, and an exception from the maker passes through.
std::shared_ptr<CatalogHelper> make(CatalogType type, const fs::path& location,
                                    const CatalogHelperConfiguration& configuration, std::string_view errorKey,
                                    std::string_view errorFallback)
{
    auto maker = makerFor(type);
    if (!maker)
        throw CatalogError::unsupportedCatalogType();
    auto reader = (*maker)(location, configuration);
    if (!reader)
        throw CatalogError::cannotLoad(cannotLoadReason(errorKey, errorFallback));
    return reader;
}

constexpr const char* kGetHelperOperation = "getCatalogHelper(forContentAtPath:configuration:)";
constexpr const char* kGetTypeOperation = "getCatalogType(forContentAtPath:)";

std::shared_ptr<CatalogHelper> makePhotosReader(const std::string& path, const CatalogHelperConfiguration& configuration)
{
    // With neither maker registered the library is refused before its version file is read. One of
    // the two is enough to go on.
    auto newMaker = makerFor(CatalogType::NewApplePhotos);
    auto legacyMaker = makerFor(CatalogType::ApplePhotos);
    if (!newMaker && !legacyMaker)
        throw CatalogError::unsupportedCatalogType();

    auto version = CatalogHelperFactory::photosLibrarySchemaVersion(path);
    if (!version)
        throw CatalogError::cannotLoad(cannotLoadReason("CatalogHelperFactory.ApplePhotosError.CannotDetermineVersion",
                                                        "Unable to create the Apple Photos helper because the version "
                                                        "cannot be inferred."));
    // Logs and builds the error but leaves the throwing to the caller. It dereferences the
    // version, so it may be called only after the check above.
    const auto unsupported = [&] {
        QUOR_CATALOG_LOG(LogLevel::error, kGetHelperOperation,
                         "Failed to detect the Apple Photos version for catalog at path {}", path);
        return CatalogError::unsupportedVersion(std::to_string(*version));
    };
    const auto kind = CatalogHelperFactory::photosLibraryKind(*version);
    // An empty kind compares unequal here, so a version below 4000 skips this branch and is
    // refused next. Version 5000 tries the current maker first and, if that is absent or returns
    // null, goes on to the legacy one; 4500 goes straight to the legacy one.
    if (kind == CatalogType::NewApplePhotos && newMaker) {
        if (auto reader = (*newMaker)(path, configuration)) {
            QUOR_CATALOG_LOG(LogLevel::debug, kGetHelperOperation, "Detected New Apple Photos v.{}", *version);
            return reader;
        }
    }
    if (!kind)
        throw unsupported();
    // A current-layout library whose reader could not be made is tried with the legacy reader.
    if (legacyMaker) {
        if (auto reader = (*legacyMaker)(path, configuration)) {
            QUOR_CATALOG_LOG(LogLevel::debug, kGetHelperOperation, "Detected Apple Photos v.{}", *version);
            return reader;
        }
    }
    // Also reached for a recognised version when no suitable maker produced a reader; the error
    // then carries that version number, such as "4500".
    throw unsupported();
}

} // namespace

std::shared_ptr<CatalogHelper> CatalogHelperFactory::getCatalogHelper(const std::string& path,
                                                                      const CatalogHelperConfiguration& configuration)
{
    const auto facts = examine(path);
    const fs::path location(path);
    const auto& ext = facts.extension;

    // Packages come first because they are directories on disk and would otherwise be read as
    // plain folders. A package with an extension not listed here is refused, not treated as a
    // folder tree.
    if (facts.isPackage) {
        if (ext == "migratedaplibrary" || ext == "aplibrary")
            return make(CatalogType::Aperture, location, configuration, "CatalogHelperFactory.ApertureError",
                        "Unable to create the Aperture helper because of an error.");
        if (ext == "photoslibrary")
            return makePhotosReader(path, configuration);
        if (ext == "cocatalog")
            return make(CatalogType::CaptureOne, location, configuration, "CatalogHelperFactory.CaptureOneError",
                        "Unable to create the CaptureOne helper because of an error");
        throw CatalogError::unsupportedCatalogType();
    }

    if (facts.isDirectory) {
        // The session test must precede the takeout detection, whose fallback accepts any
        // remaining folder as a plain file system.
        if (catalog_type::isCaptureOneSession(location, true))
            return make(CatalogType::CaptureOneSession, location, configuration, "CatalogHelperFactory.CaptureOneError",
                        "Unable to create the CaptureOne helper because of an error");
        // The detector may place the takeout's root elsewhere than the given path; the reader gets
        // that root, or the path itself when none is reported.
        auto detection = FSCatalogHelperDetector::detect(path);
        if (detection.isTakeout)
            return make(CatalogType::GooglePhotos, fs::path(detection.root.value_or(path)), configuration,
                        "CatalogHelperFactory.FileSystemError",
                        "Unable to create the file system helper because of an error");
        return make(CatalogType::FileSystem, location, configuration, "CatalogHelperFactory.FileSystemError",
                    "Unable to create the file system helper because of an error");
    }

    // The reader of a session works on the folder, not on the database file:
    // "/jobs/Day1/Day1.cosessiondb" is opened as "/jobs/Day1".
    if (ext == "cosessiondb")
        return make(CatalogType::CaptureOneSession, location.parent_path(), configuration,
                    "CatalogHelperFactory.CaptureOneSessionError",
                    "Unable to create the CaptureOne Session helper because of an error.");
    if (ext == "lrcat")
        return make(CatalogType::Lightroom, location, configuration, "CatalogHelperFactory.LightroomError",
                    "Unable to create the Lightroom helper because of an error.");
    if (ext == "luminar")
        return make(CatalogType::Luminar4, location, configuration, "CatalogHelperFactory.Luminar4Error",
                    "Unable to create the Luminar4 helper because of an error");
    if (ext == "luminarai")
        return make(CatalogType::LuminarAI, location, configuration, "CatalogHelperFactory.LuminarAIError",
                    "Unable to create the LuminarAI helper because of an error");
    if (ext == "luminarneo")
        return make(CatalogType::LuminarNeo, location, configuration, "CatalogHelperFactory.LuminarNeoError",
                    "Unable to create the Luminar Neo helper because of an error");
    if (ext == "ivc")
        return make(CatalogType::iViewMedia, location, configuration, "CatalogHelperFactory.IViewError",
                    "Unable to create the iViewMedia helper because of an error");
    if (ext == "mpcatalog")
        return make(CatalogType::MediaPro, location, configuration, "CatalogHelperFactory.MediaProError",
                    "Unable to create the PhaseOne MediaPro helper because of an error");
    throw CatalogError::unsupportedCatalogType();
}

// Classifies by the same facts as getCatalogHelper but calls no maker. The extension tests below
// must stay in step with the ones there when a kind is added.
CatalogType CatalogHelperFactory::getCatalogType(const std::string& path)
{
    const auto facts = examine(path);
    const auto& ext = facts.extension;

    // These extensions decide for files, folders and packages alike.
    if (ext == "migratedaplibrary" || ext == "aplibrary")
        return CatalogType::Aperture;
    if (ext == "cocatalog")
        return CatalogType::CaptureOne;
    if (ext == "cosessiondb")
        return CatalogType::CaptureOneSession;

    // Extensions from here on count for regular files only: a plain folder named "x.lrcat" is
    // judged by its content and ends as a session, a takeout or a file system.
    if (!facts.isPackage) {
        if (facts.isDirectory) {
            if (catalog_type::isCaptureOneSession(fs::path(path), true))
                return CatalogType::CaptureOneSession;
            return FSCatalogHelperDetector::detect(path).isTakeout ? CatalogType::GooglePhotos : CatalogType::FileSystem;
        }
        if (ext == "lrcat")
            return CatalogType::Lightroom;
        if (ext == "luminar")
            return CatalogType::Luminar4;
        if (ext == "luminarai")
            return CatalogType::LuminarAI;
        if (ext == "luminarneo")
            return CatalogType::LuminarNeo;
        if (ext == "ivc")
            return CatalogType::iViewMedia;
        if (ext == "mpcatalog")
            return CatalogType::MediaPro;
        throw CatalogError::unsupportedCatalogType();
    }

    if (ext == "photoslibrary") {
        auto version = CatalogHelperFactory::photosLibrarySchemaVersion(path);
        // An undeterminable version is reported as unsupportedVersion here, whereas creating the
        // reader reports cannotLoad for the same library.
        if (!version)
            throw CatalogError::unsupportedVersion(
                localized("CatalogHelperFactory.ApplePhotosError.UndeterminedVersion",
                          "Version text when the Apple Photos version cannot be determined", "Undetermined"));
        // 5000 is the current layout, 4999 and 4000 the legacy one, and 3999 is refused. These
        // bounds repeat those of photosLibraryKind and must change together with them.
        if (*version >= 5000)
            return CatalogType::NewApplePhotos;
        if (*version < 4000) {
            QUOR_CATALOG_LOG(LogLevel::error, kGetTypeOperation,
                             "Failed to detect the Apple Photos version for catalog at path {}", path);
            throw CatalogError::unsupportedVersion(std::to_string(*version));
        }
        return CatalogType::ApplePhotos;
    }
    throw CatalogError::unsupportedCatalogType();
}

std::optional<std::int64_t> CatalogHelperFactory::photosLibrarySchemaVersion(const fs::path& library)
{
    const fs::path versionFile = library / "database" / "DataModelVersion.plist";
    std::error_code error;
    // A missing file, a directory of that name or a failed query all end here without an
    // exception.
    if (!fs::is_regular_file(versionFile, error))
        return std::nullopt;
    try {
        PropertyListLimits limits;
        limits.maxSize = 1024 * 1024; // the real file is a few hundred bytes
        auto plist = PropertyList::readFile(versionFile, limits);
        if (!plist.isDictionary())
            return std::nullopt;
        const PropertyValue* value = plist.find("LibrarySchemaVersion");
        if (value == nullptr || !value->isInt())
            return std::nullopt;
        // The value points into the property list, so the integer is copied out before the list
        // goes out of scope.
        return value->intValue();
    } catch (const std::exception&) {
        // Parse errors and exceeded limits become "no version"; the callers decide which
        // CatalogError that means.
        return std::nullopt;
    }
}

std::optional<CatalogType> CatalogHelperFactory::photosLibraryKind(std::int64_t schemaVersion)
{
    if (schemaVersion >= 5000)
        return CatalogType::NewApplePhotos;
    if (schemaVersion >= 4000)
        return CatalogType::ApplePhotos;
    return std::nullopt;
}

void CatalogHelperFactory::registerReader(CatalogType type, CatalogReaderMaker maker)
{
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // An empty maker is erased, not stored: a stored one would make hasReader answer true, and
    // calling it would throw std::bad_function_call.
    if (maker)
        r.makers[type] = std::move(maker);
    else
        r.makers.erase(type);
}

bool CatalogHelperFactory::hasReader(CatalogType type) { return makerFor(type).has_value(); }

void CatalogHelperFactory::resetRegistry()
{
    auto& r = registry();
    // Held across the whole reset, so no lookup sees the map cleared but not yet refilled.
    std::lock_guard lock(r.mutex);
    r.reset();
}

} // namespace quor
