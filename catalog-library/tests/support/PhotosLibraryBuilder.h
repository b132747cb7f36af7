#pragma once

// Photos libraries of our own making, built from the schema of a real one: the tables, indexes and
// rows of the empty macOS 13.5 library in tests/data (read from a private copy of its three WAL-mode
// files, never from the original), renumbered as a test asks, with an API to add rows.
//
// Core Data names its join tables and their columns after entity numbers, and the numbers differ per
// library version. A numbering renumbers the entities (swapping numbers, so each stays unique), the
// rows' Z_ENT, Z_PRIMARYKEY and every numbered name ("Z_28ASSETS", "Z_FOK_3ASSETS"):
//   ventura    the 13.5 library as it is: Album 28, Asset 3, Keyword 40, the table ZASSET;
//   bigSur     the numbers the reader's statement texts are written with: Album 26, Asset 3,
//              AdditionalAssetAttributes 1, Keyword 36 (Z_26ASSETS, Z_36KEYWORDS);
//   monterey   the same with Album 27 and Keyword 38 (Z_27ASSETS, Z_38KEYWORDS);
//   catalina   the macOS 10.15 layout: assets in ZGENERICASSET under a root entity GenericAsset 34 (Asset
//              35 derives from it, and relationships name the root: Z_26ASSETS(Z_26ALBUMS, Z_34ASSETS)),
//              Album 26, Keyword 37.
// Triggers are left out: they call functions only the Photos application has, and their counters would
// change the rows a test inserts. The database is left in rollback-journal mode unless walMode() is
// asked, and is closed by close() or the destructor.

#include "database/Database.h"
#include "database/DatabaseValue.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor::testing {

enum class PhotosNumbering { ventura, bigSur, monterey, catalina };

// The empty 13.5 library of the catalog library's test data.
#ifdef QUOR_TEST_DATA_DIR
inline std::filesystem::path emptyPhotosLibrary() {
    return std::filesystem::path(QUOR_TEST_DATA_DIR) / "Test-Empty-Library-Ventura-13-5.photoslibrary";
}
#endif

// Copies the files of a library's "database" folder (and DataModelVersion.plist) byte for byte into
// `destination`'s "database" folder; for tests that read a real library on a copy.
void copyPhotosLibrary(const std::filesystem::path& source, const std::filesystem::path& destination);

class PhotosLibraryBuilder {
public:
    using Values = std::vector<std::pair<std::string, DatabaseValue>>;

    // Builds `folder`/`name`.photoslibrary from `emptyLibrary` (the 13.5 library's package) with the
    // numbering; indexes are made unless `withIndexes` is false.
    PhotosLibraryBuilder(const std::filesystem::path& folder, const std::filesystem::path& emptyLibrary,
                         PhotosNumbering numbering = PhotosNumbering::ventura, std::string name = "Generated",
                         bool withIndexes = true);
    ~PhotosLibraryBuilder();
    PhotosLibraryBuilder(const PhotosLibraryBuilder&) = delete;
    PhotosLibraryBuilder& operator=(const PhotosLibraryBuilder&) = delete;

    const std::filesystem::path& library() const { return _library; }
    std::filesystem::path database() const { return _library / "database" / "Photos.sqlite"; }
    // The open connection; throws once closed.
    Database& db();
    // Closes the connection: the library is ready to be read.
    void close();
    // Switches the database to WAL mode, as the real libraries are.
    void walMode();

    // --- The numbering's names
    std::int64_t entity(std::string_view name) const;
    // ZASSET, or ZGENERICASSET in the catalina layout.
    std::string assetTable() const;
    // The entity relationships to an asset name (GenericAsset in the catalina layout, else Asset).
    std::int64_t assetRootEntity() const;
    std::string albumAssetsTable() const;
    std::string albumAssetsAlbumColumn() const;
    std::string albumAssetsAssetColumn() const;
    std::string keywordsTable() const;
    std::string keywordsAttributesColumn() const;
    std::string keywordsKeywordColumn() const;
    // The numbers of every entity, by name.
    const std::map<std::string, std::int64_t>& numbers() const { return _numbers; }

    // --- Rows
    // Inserts one row; "ZASSET" stands for the asset table. Z_ENT is the table's entity and Z_OPT 1
    // unless given; Z_PK is SQLite's when not given. Answers the row's Z_PK.
    std::int64_t insert(std::string_view table, Values values);
    // An asset with its additional attributes (linked both ways); `values` go to the asset row.
    struct Asset {
        std::int64_t key = 0;
        std::int64_t attributes = 0;
    };
    Asset asset(std::string uuid, std::int64_t kind = 0, Values values = {});
    std::int64_t album(std::string uuid, std::optional<std::string> title, std::int64_t kind = 2,
                       Values values = {});
    std::int64_t importSession(std::string uuid, std::optional<double> creationDate);
    void addToAlbum(std::int64_t album, std::int64_t asset);
    std::int64_t keyword(std::optional<std::string> uuid, std::optional<std::string> title);
    void tag(std::int64_t assetAttributes, std::int64_t keyword);
    std::int64_t person(std::optional<std::string> uuid, std::optional<std::string> displayName,
                        std::int64_t verifiedType = 1);
    std::int64_t face(std::optional<std::string> uuid, std::optional<std::int64_t> asset,
                      std::optional<std::int64_t> person, std::optional<double> centerX,
                      std::optional<double> centerY, std::optional<double> size);
    std::int64_t volume(std::optional<std::string> uuid, std::optional<std::string> name,
                        std::optional<std::string> volumeUuid);
    // A resource of an asset on a volume.
    std::int64_t resource(std::int64_t asset, std::optional<std::int64_t> volume);
    // The raw half of a RAW+JPEG pair, as a real library keeps it beside the asset's JPEG: a resource
    // of type 4 (the alternate original), data-store subtype 17, version 0, recipe 0; `values` add
    // to it or replace those (ZCOMPACTUTI, ZDATALENGTH, ZFILESYSTEMVOLUME, …).
    std::int64_t rawAlternate(std::int64_t asset, Values values = {});
    // The asset's JPEG resource (type 0, subtype 1, version 0, recipe 0), as the raw half's.
    std::int64_t primaryResource(std::int64_t asset, Values values = {});
    // A resource's bookmark: its path relative to its volume.
    std::int64_t bookmark(std::int64_t resource, std::string pathRelativeToVolume);

    // --- Metadata
    // The store metadata's property list (Z_METADATA.Z_PLIST), replaced as it stands (NULL for
    // nothing).
    void setMetadataPlist(std::optional<Bytes> plist);
    // A property list holding PLModelVersion (integer or real) as the only key beside the store type.
    void setModelVersion(PropertyValue version);
    std::string metadataUuid();
    // database/DataModelVersion.plist with LibrarySchemaVersion set to the value.
    void setLibrarySchemaVersion(PropertyValue version);

private:
    std::filesystem::path _library;
    PhotosNumbering _numbering;
    std::map<std::string, std::int64_t> _numbers;
    std::unique_ptr<Database> _db;
};

} // namespace quor::testing
