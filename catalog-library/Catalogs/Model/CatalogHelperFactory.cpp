#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "core/Localization/Localized.h"
#include "platform/PropertyList/PropertyList.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;

// `format` with each "%@" replaced by the next of `arguments`, in one pass (a path may hold "%@").
std::string filledIn(std::string_view format, const std::vector<std::string>& arguments) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format.compare(i, 2, "%@") == 0 && next < arguments.size()) {
            out += arguments[next++];
            ++i;
        } else {
            out += format[i];
        }
    }
    return out;
}

// Why a place a conversion that did not end well left is not read, and what the user can do: remove
// it only where it is provably what that conversion made (a file it made, a folder of its own holding
// nothing else); otherwise what is there, and that another catalog is to be chosen. Removing the hidden
// file that refuses it is never offered: a copy of what the conversion left would then read as
// finished.
std::string unfinishedOutputText(const unfinished_output::UnfinishedPlace& place) {
    using Made = unfinished_output::UnfinishedPlace::Made;
    if (place.running)
        return formatLocalized(
            localized("CatalogHelperFactory.OutputBeingWritten",
                      "Error when the catalog is, or lies in, what a conversion is writing right now",
                      "%@ is being written by a conversion that is still running, and is not read until "
                      "it has finished."),
            place.path.string());
    if (place.copied)
        return formatLocalized(
            localized("CatalogHelperFactory.UnfinishedOutputCopy",
                      "Error when the catalog is, or lies in, a copy of a folder a conversion was writing "
                      "and did not finish",
                      "%@ is a copy of what a conversion that did not finish left, and is not read: it may "
                      "have been copied while that conversion was still writing it. Choose another catalog."),
            place.path.string());
    if (place.claimedFolderLost)
        return formatLocalized(
            localized("CatalogHelperFactory.UnfinishedOutputLost",
                      "Error when the catalog is, or lies in, a folder a conversion made whose own folder "
                      "cannot be found any more",
                      "%@ was made by a conversion whose folder cannot be found where it was, and is not "
                      "read: it may be part of what a conversion that did not finish left, or of a "
                      "finished one that was moved apart. Open the catalog it belongs to, or choose another "
                      "catalog."),
            place.path.string());
    if (place.namesNoRun)
        return filledIn(
            localized("CatalogHelperFactory.UnnamedStamp",
                      "Error when the catalog is, or lies in, a folder holding a file of the name of a "
                      "conversion's stamp that names no conversion. Takes 2 parameters: %@ the folder, %@ "
                      "the file",
                      "%@ is not read: it holds %@, which names no conversion. It may be what is left of a "
                      "conversion a kill or a power cut stopped, or a file of that name of someone else's. "
                      "If that file is yours, give it another name to read the folder."),
            {place.path.string(), place.listedBy.string()});
    if (place.made == Made::no || place.made == Made::unknown)
        return filledIn(
            localized("CatalogHelperFactory.UnfinishedOutputNotMade",
                      "Error when the catalog lies at a place a conversion that did not end well listed, "
                      "and what is there may not be what that conversion made. Takes 2 parameters: %@ the "
                      "place, %@ the hidden file that lists it",
                      "%@ lies where a conversion that did not finish left its output, and is not read: "
                      "%@ lists it, and what is there now is not known to be what that conversion made: it "
                      "may be yours, or a copy of what that conversion left. Choose another catalog."),
            {place.path.string(), place.listedBy.string()});
    // A folder of the run's holding only what it made is part of an output all the same: the way out
    // is the retry's to say, where the whole output is looked at.
    if (place.made == Made::folder || place.made == Made::itsOwn)
        return formatLocalized(
            localized("CatalogHelperFactory.UnfinishedOutputFolder",
                      "Error when the catalog is, or lies in, a folder a conversion that did not end well "
                      "made, which may hold what was put into it since",
                      "%@ is what a conversion that did not finish left, and is not read; what was put into "
                      "it since may be yours: a new conversion writes into a new folder and leaves this one "
                      "as it is."),
            place.path.string());
    return formatLocalized(
        localized("CatalogHelperFactory.UnfinishedOutput",
                  "Error when the catalog is, or lies in, what a conversion that did not end well left",
                  "%@ is what a conversion that did not finish left, and is not read. Remove it to be rid "
                  "of it; a new conversion writes into a new folder and leaves this one as it is."),
        place.path.string());
}

// Readers registered over the rows' (tests); an empty maker stands for none.
struct Registry {
    std::mutex mutex;
    std::map<CatalogType, CatalogReaderMaker> overrides;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

std::optional<CatalogReaderMaker> makerFor(CatalogType type) {
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        if (auto it = r.overrides.find(type); it != r.overrides.end())
            return it->second ? std::optional<CatalogReaderMaker>(it->second) : std::nullopt;
    }
    const auto& reader = catalog_families::of(type).reader;
    return reader ? std::optional<CatalogReaderMaker>(reader) : std::nullopt;
}

struct PathFacts {
    bool isDirectory = false;
    bool isPackage = false;
    std::string extension;
};

// The text after the last dot of the last path component, as written (no lower-casing).
std::string extensionOf(const fs::path& path) {
    auto name = (path.has_filename() ? path : path.parent_path()).filename().string();
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

// Existence, readability and package tests, always in this order.
PathFacts examine(const std::string& path) {
    std::error_code error;
    auto status = fs::status(path, error);
    if (!fs::exists(status))
        throw CatalogError::cannotLoad(localized("CatalogHelperFactory.NoCatalogAtPath",
                                                 "Error when no catalog exists at the given path",
                                                 "No file at specified path."));
    // A pipe or a device would block the reader's first open (a pipe waits for a writer) or read
    // endlessly: only regular files and folders are catalogs.
    if (!fs::is_directory(status) && !fs::is_regular_file(status))
        throw CatalogError::cannotLoad(
            formatLocalized(localized("CatalogHelperFactory.NotARegularFile",
                                      "Error when the path names neither a file nor a folder",
                                      "%@ is neither a regular file nor a folder and cannot be read."),
                            path));
    if (::access(path.c_str(), R_OK) != 0)
        throw CatalogError::insufficientFilePrivileges();
    // What a conversion that did not end well left: it may look whole and be empty or half written.
    if (const auto unfinished = unfinished_output::unfinishedPlaceOf(path))
        throw CatalogError::cannotLoad(
            unfinishedOutputText(*unfinished) +
            (unfinished->running ? std::string() : unfinished_output::cutFilesNote(*unfinished)));
    PathFacts facts;
    facts.isDirectory = fs::is_directory(status);
    facts.isPackage = isFilePackage(path);
    facts.extension = extensionOf(path);
    return facts;
}

std::string cannotLoadReason(std::string_view key, std::string_view fallback) {
    return localized(key, "Error when the helper of a catalog cannot be created", fallback);
}

constexpr const char* kGetHelperOperation = "getCatalogHelper(forContentAtPath:configuration:)";
constexpr const char* kGetTypeOperation = "getCatalogType(forContentAtPath:)";

// The reader of a kind through the maker in force: unsupported without one, the maker's own error
// when it fails.
std::shared_ptr<CatalogHelper> make(const CatalogFamily& row, const fs::path& location,
                                    const CatalogHelperConfiguration& configuration,
                                    const std::optional<CatalogText>& errorText) {
    auto maker = makerFor(row.type);
    if (!maker)
        throw CatalogError::unsupportedCatalogType();
    auto reader = (*maker)(location, configuration);
    if (!reader)
        throw reader.error();
    if (!*reader) {
        const auto text = errorText.value_or(CatalogText{"CatalogHelperFactory.UnknownError",
                                                         "Unable to create the helper because of an error."});
        throw CatalogError::cannotLoad(cannotLoadReason(text.key, text.fallback));
    }
    return std::move(*reader);
}

// The reader a maker made, or null when it failed or made none (the failure is logged).
std::shared_ptr<CatalogHelper> tryMaker(const CatalogReaderMaker& maker, const fs::path& location,
                                        const CatalogHelperConfiguration& configuration) {
    auto reader = maker(location, configuration);
    if (!reader) {
        QUOR_CATALOG_LOG(LogLevel::debug, kGetHelperOperation, "The reader could not be made: {}",
                         reader.error().errorDescription());
        return nullptr;
    }
    return *reader;
}

bool contains(const std::vector<std::string_view>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The folder kinds' probes in row order, then the folder kind without a probe: the row and where
// its reader is made.
std::optional<std::pair<const CatalogFamily*, fs::path>> folderKind(const fs::path& folder) {
    const CatalogFamily* fallback = nullptr;
    for (const auto& row : catalog_families::all()) {
        if (row.form != CatalogForm::folder)
            continue;
        if (!row.probe) {
            if (!fallback)
                fallback = &row;
            continue;
        }
        if (auto answer = row.probe(folder))
            return std::pair{&row, answer->root.value_or(folder)};
    }
    if (fallback)
        return std::pair{fallback, folder};
    return std::nullopt;
}

// Libraries whose layout no reader reads, refused with the reason instead of being read as a plain
// folder of their files (trashed ones and thumbnails included), or a file of theirs as a catalog of
// its own.
void refuseUnreadableLibraries(const fs::path& path) {
    if (const auto library = CatalogHelperFactory::unreadableLibraryOf(path))
        throw CatalogError::cannotLoad(formatLocalized(
            localized("CatalogHelperFactory.IPhotoLibrary", "Error when the path is an iPhoto library",
                      "%@ is an iPhoto library, which cannot be read. Open it in Photos first to turn it "
                      "into a Photos library, then convert that one."),
            library->string()));
}

const CatalogFamily* rowWithFactoryExtension(CatalogForm form, std::string_view extension) {
    for (const auto& row : catalog_families::all()) {
        if (row.form == form && contains(row.factoryExtensions, extension))
            return &row;
    }
    return nullptr;
}

} // namespace

std::shared_ptr<CatalogHelper>
CatalogHelperFactory::getCatalogHelper(const std::string& path,
                                       const CatalogHelperConfiguration& configuration) {
    const auto facts = examine(path);
    const fs::path location(path);
    const auto& ext = facts.extension;
    refuseUnreadableLibraries(location);

    if (facts.isPackage) {
        const auto* row = rowWithFactoryExtension(CatalogForm::package, ext);
        if (!row)
            throw CatalogError::unsupportedCatalogType();
        if (row->makeReaderAt)
            return row->makeReaderAt(location, configuration);
        return make(*row, location, configuration, row->readerError);
    }

    if (facts.isDirectory) {
        auto kind = folderKind(location);
        if (!kind)
            throw CatalogError::unsupportedCatalogType();
        return make(*kind->first, kind->second, configuration, kind->first->readerError);
    }

    for (const auto& row : catalog_families::all()) {
        if (contains(row.memberFileExtensions, ext))
            return make(row, location.parent_path(), configuration, row.memberReaderError);
    }
    if (const auto* row = rowWithFactoryExtension(CatalogForm::file, ext))
        return make(*row, location, configuration, row->readerError);
    throw CatalogError::unsupportedCatalogType();
}

CatalogType CatalogHelperFactory::getCatalogType(const std::string& path) {
    const auto facts = examine(path);
    const auto& ext = facts.extension;
    refuseUnreadableLibraries(path);

    // These extensions decide for files, folders and packages alike.
    for (const auto& row : catalog_families::all()) {
        if (contains(row.kindExtensionsInAnyForm, ext))
            return row.type;
    }

    if (!facts.isPackage) {
        if (facts.isDirectory) {
            auto kind = folderKind(fs::path(path));
            if (!kind)
                throw CatalogError::unsupportedCatalogType();
            return kind->first->type;
        }
        if (const auto* row = rowWithFactoryExtension(CatalogForm::file, ext))
            return row->type;
        throw CatalogError::unsupportedCatalogType();
    }

    if (const auto* row = rowWithFactoryExtension(CatalogForm::package, ext))
        return row->kindAt ? row->kindAt(fs::path(path)) : row->type;
    throw CatalogError::unsupportedCatalogType();
}

std::shared_ptr<CatalogHelper>
CatalogHelperFactory::makePhotosLibraryReader(const fs::path& library,
                                              const CatalogHelperConfiguration& configuration) {
    auto newMaker = makerFor(CatalogType::NewApplePhotos);
    auto legacyMaker = makerFor(CatalogType::ApplePhotos);
    if (!newMaker && !legacyMaker)
        throw CatalogError::unsupportedCatalogType();

    const std::string path = library.string();
    auto version = photosLibrarySchemaVersion(library);
    if (!version)
        throw CatalogError::cannotLoad(
            cannotLoadReason("CatalogHelperFactory.ApplePhotosError.CannotDetermineVersion",
                             "Unable to create the Apple Photos helper because the version "
                             "cannot be inferred."));
    const auto unsupported = [&] {
        QUOR_CATALOG_LOG(LogLevel::error, kGetHelperOperation,
                         "Failed to detect the Apple Photos version for catalog at path {}", path);
        return CatalogError::unsupportedVersion(std::to_string(*version));
    };
    const auto kind = photosLibraryKind(*version);
    if (kind == CatalogType::NewApplePhotos && newMaker) {
        if (auto reader = tryMaker(*newMaker, library, configuration)) {
            QUOR_CATALOG_LOG(LogLevel::debug, kGetHelperOperation, "Detected New Apple Photos v.{}",
                             *version);
            return reader;
        }
    }
    if (!kind)
        throw unsupported();
    // A current-layout library whose reader could not be made is tried with the legacy reader.
    if (legacyMaker) {
        if (auto reader = tryMaker(*legacyMaker, library, configuration)) {
            QUOR_CATALOG_LOG(LogLevel::debug, kGetHelperOperation, "Detected Apple Photos v.{}", *version);
            return reader;
        }
    }
    throw unsupported();
}

CatalogType CatalogHelperFactory::photosLibraryType(const fs::path& library) {
    auto version = photosLibrarySchemaVersion(library);
    if (!version)
        throw CatalogError::unsupportedVersion(
            localized("CatalogHelperFactory.ApplePhotosError.UndeterminedVersion",
                      "Version text when the Apple Photos version cannot be determined", "Undetermined"));
    if (*version >= 5000)
        return CatalogType::NewApplePhotos;
    if (*version < 4000) {
        QUOR_CATALOG_LOG(LogLevel::error, kGetTypeOperation,
                         "Failed to detect the Apple Photos version for catalog at path {}",
                         library.string());
        throw CatalogError::unsupportedVersion(std::to_string(*version));
    }
    return CatalogType::ApplePhotos;
}

std::optional<std::int64_t> CatalogHelperFactory::photosLibrarySchemaVersion(const fs::path& library) {
    const fs::path versionFile = library / "database" / "DataModelVersion.plist";
    std::error_code error;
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
        return value->intValue();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<fs::path> CatalogHelperFactory::unreadableLibraryOf(const fs::path& path) {
    // Lexically first: ".." climbs out of a library instead of naming it.
    const fs::path normal = path.lexically_normal();
    fs::path candidate = normal.has_filename() ? normal : normal.parent_path();
    for (; candidate.has_filename(); candidate = candidate.parent_path()) {
        if (extensionOf(candidate) != "photolibrary")
            continue;
        std::error_code error;
        if (fs::is_directory(candidate, error))
            return candidate;
    }
    return std::nullopt;
}

std::optional<CatalogType> CatalogHelperFactory::photosLibraryKind(std::int64_t schemaVersion) {
    if (schemaVersion >= 5000)
        return CatalogType::NewApplePhotos;
    if (schemaVersion >= 4000)
        return CatalogType::ApplePhotos;
    return std::nullopt;
}

void CatalogHelperFactory::registerReader(CatalogType type, CatalogReaderMaker maker) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.overrides[type] = std::move(maker);
}

bool CatalogHelperFactory::hasReader(CatalogType type) {
    return makerFor(type).has_value();
}

void CatalogHelperFactory::resetRegistry() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.overrides.clear();
}

} // namespace quor
