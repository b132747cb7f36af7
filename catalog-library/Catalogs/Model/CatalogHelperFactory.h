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
// Every kind's recognition and reader come from its row of the family registry (CatalogFamily.h):
// packages by the rows' factory extensions, plain folders by the folder rows' probes in row order
// (the row without a probe last), files by the file rows' extensions and the folder rows' member
// files. A kind without a reader throws CatalogError::unsupportedCatalogType; a maker's failure is
// thrown as the maker gave it.
//
// Tests put other readers in force with registerReader(); resetRegistry() goes back to the rows.

#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperConfiguration.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quor {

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

    // A "photoslibrary" package: the layout its version names gets its reader; a current-layout
    // library whose reader cannot be made is tried with the legacy reader. Throws CatalogError
    // (cannotLoad without a readable version, unsupportedVersion below 4000 or when no reader could
    // be made).
    static std::shared_ptr<CatalogHelper>
    makePhotosLibraryReader(const std::filesystem::path& library,
                            const CatalogHelperConfiguration& configuration);
    // The layout of a "photoslibrary" package. Throws CatalogError::unsupportedVersion ("Undetermined"
    // without a readable version).
    static CatalogType photosLibraryType(const std::filesystem::path& library);

    // The library no reader reads (an iPhoto library: a "photolibrary" folder) that `path` is or lies
    // in, the innermost one; nothing otherwise. Both operations refuse such a path, naming the
    // library; callers that offer paths (open panels, drops, scans) ask it to treat the library as one
    // refused item.
    static std::optional<std::filesystem::path> unreadableLibraryOf(const std::filesystem::path& path);

    // The reader of a kind in force: the one registered here, else the row's. An empty maker makes
    // the kind unsupported until resetRegistry().
    static void registerReader(CatalogType type, CatalogReaderMaker maker);
    static bool hasReader(CatalogType type);
    // Back to the rows' readers (tests).
    static void resetRegistry();
};

} // namespace quor
