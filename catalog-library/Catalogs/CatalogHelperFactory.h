#pragma once

// Recognises the catalog at a path and creates its reader (created, not loaded: loading is the
// caller's next step), or tells only its kind. Stateless apart from the reader registry; both
// operations run synchronously on the caller's thread.
//
// Recognition asks, in this order: does something exist at the path and is it a directory; is it
// readable; is it a file package (isFilePackage). Then the extension (the text after the last dot,
// compared exactly), a Capture One session folder, a Google Photos takeout, and for a Photos
// library the schema version in "database/DataModelVersion.plist" (5000 and above: the current
// layout; 4000 to 4999: the legacy layout; below: unsupported).
//
// Readers join through the registry, one maker per kind (the table in CatalogHelperFactory.cpp
// lists every kind the factory can create, in one place). A kind without a reader yet throws
// CatalogError::unsupportedCatalogType. A maker answers nullptr when its reader cannot be made.

#include "catalog-library/Catalogs/CatalogHelper.h"
#include "catalog-library/Catalogs/CatalogHelperConfiguration.h"
#include "catalog-library/Catalogs/CatalogType.h"

#include <filesystem>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quor {

// Makes a reader from a location and a configuration; nullptr when it cannot. The location is the
// catalog's path (the package, the catalog file; the session folder for a Capture One session; the
// takeout's root for Google Photos; the folder for a plain folder tree).
using CatalogReaderMakerResult = std::shared_ptr<CatalogHelper>;
using CatalogReaderMaker =
    std::function<std::shared_ptr<CatalogHelper>(const std::filesystem::path& location, const CatalogHelperConfiguration&)>;

class CatalogHelperFactory {
public:
    // Throws CatalogError.
    static std::shared_ptr<CatalogHelper> getCatalogHelper(const std::string& path,
                                                           const CatalogHelperConfiguration& configuration);
    // Reads nothing but the Photos version file; creates no reader. Throws CatalogError.
    static CatalogType getCatalogType(const std::string& path);

    // The version rule of Photos libraries, shared with discovery. The integer under
    // "LibrarySchemaVersion" of the library's "database/DataModelVersion.plist"; nothing when the
    // file is missing, unreadable, not a dictionary or holds no integer there.
    static std::optional<std::int64_t> photosLibrarySchemaVersion(const std::filesystem::path& library);
    // The layout a schema version stands for: NewApplePhotos from 5000, ApplePhotos from 4000 to
    // 4999, nothing below 4000 (unsupported).
    static std::optional<CatalogType> photosLibraryKind(std::int64_t schemaVersion);

    // The reader of a kind: Aperture, NewApplePhotos, ApplePhotos, CaptureOne, CaptureOneSession,
    // GooglePhotos, FileSystem (the plain-folder reader), Lightroom, Luminar4, LuminarAI, LuminarNeo,
    // iViewMedia, MediaPro. Replaces an earlier maker; an empty maker removes it.
    static void registerReader(CatalogType type, CatalogReaderMaker maker);
    static bool hasReader(CatalogType type);
    // Back to the built-in table (tests).
    static void resetRegistry();
};

} // namespace quor
