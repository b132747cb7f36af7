#pragma once

// The numbering shared by everything that reads or writes a Capture One database.
//
// Every row carries in Z_ENT the number of its entity (row kind) and is numbered within its table by
// Z_PK; ZENTITIES lists the numbers with their names. CaptureOneEntity names the numbers, fixed
// for every database (a database's own ZENTITIES is matched to them by number alone).
// CaptureOneStructure lists the tables whose largest Z_PK a writer continues from, since the
// catalog it writes is a copy of an empty catalog that already holds rows. VersionExpFormat picks
// movies or still images in the variant and layer queries, by ZIMAGE.ZEXP_FORMAT ("MOVIE" for a
// video file).

#include "catalog-library/Catalogs/Model/CatalogCounts.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace quor {

class Database;

// The raw value is the entity number: the position in this list counted from 1.
enum class CaptureOneEntity : std::int64_t {
    Collection = 1,
    AlbumCollection,
    FolderCollection,
    TempFolderCollection,
    SmartCollection,
    VariantCollection,
    ProjectCollection,
    VirtualFolderCollection,
    WCSCollection,
    SlideshowCollection,
    TrashCollection,
    Image,
    VariantMetadata,
    Stack,
    Variant,
    VariantLayer,
    VariantAdjustmentLayer,
    VariantDefaultLayer,
    VariantStyleLayer,
    VariantCombinedLayer,
    ProcessHistory,
    LocalAdjustmentsBaseLayer,
    LocalAdjustmentsLayer,
    LocalAdjustmentsStyleLayer,
    CapturePilot,
    Session,
    Catalog,
    EnabledOutputRecipe,
    Sidecar,
    Keywords,
    VariantKeywords,
    VersionInfo,
    StackImageLink,
    DocumentContent,
    CollectionVariantLink,
    CatalogFolderCollection,
    SelectedVariants,
    PathLocation,
    CatalogInternalImagesCollection,
    CatalogAllImagesCollection,
    ImageInCollectionProperties,
    VariantLayerLocalAdjustmentLink,
    CloneLayer,
    Keyword,
    Synonym,
    DocumentSetting,
    ImageInCollection,
    // What a reader takes for a number that names no entity.
    Unknown,
};

namespace capture_one_entity {
inline constexpr std::size_t caseCount = 48;
constexpr std::int64_t rawValue(CaptureOneEntity entity) {
    return static_cast<std::int64_t>(entity);
}
// 1 to 48; nothing for any other number (a reader then uses Unknown).
std::optional<CaptureOneEntity> fromRawValue(std::int64_t rawValue);
// In numbering order.
const std::array<CaptureOneEntity, caseCount>& allCases();
// The case name: "Collection", "AlbumCollection", … "Unknown".
std::string_view name(CaptureOneEntity entity);
} // namespace capture_one_entity

// The tables a writer continues the identifiers of; the raw value is the position, 0 to 18.
enum class CaptureOneStructure {
    S_ZDOCUMENTCONTENT = 0,
    S_ZVERSIONINFO,
    S_ZENTITIES,
    S_ZCAPTUREPILOT,
    S_ZCOLLECTION,
    S_ZENABLEDOUTPUTRECIPE,
    S_ZKEYWORD,
    S_ZIMAGE,
    S_ZIMAGEINCOLLECTION,
    S_ZIMAGEINCOLLECTIONPROPERTIES,
    S_ZPATHLOCATION,
    S_ZPROCESSHISTORY,
    S_ZSELECTEDVARIANTS,
    S_ZSIDECAR,
    S_ZSTACK,
    S_ZSTACKIMAGELINK,
    S_ZVARIANT,
    S_ZVARIANTLAYER,
    S_ZVARIANTMETADATA,
};

namespace capture_one_structure {
inline constexpr std::size_t caseCount = 19;
std::optional<CaptureOneStructure> fromRawValue(std::int64_t rawValue);
const std::array<CaptureOneStructure, caseCount>& allCases();
// The case name without its "S_": the table, and the category under which a writer's identifier
// generator counts its rows.
std::string_view tableName(CaptureOneStructure table);
// Every table but ZENTITIES, whose rows are numbered by Z_ENT.
bool hasLocalIds(CaptureOneStructure table);
// The name of the record that maps the table, for the ten tables that have one in this list.
std::optional<std::string_view> recordType(CaptureOneStructure table);

// The largest Z_PK of the table. Nothing for an empty table, and nothing (logged at level info) for
// a table the database lacks: the writer then starts that table at 1. A table that exists but
// cannot be read throws DatabaseError, and so does a schema that cannot be asked: answering
// nothing there would let the writer hand out identifiers that collide with stored rows.
std::optional<std::int64_t> lastLocalId(CaptureOneStructure table, Database& db);
// lastLocalId plus one, nothing when it has none.
std::optional<std::int64_t> nextLocalId(CaptureOneStructure table, Database& db);

// The tables as the identifier generator takes them, in allCases() order; ZENTITIES seeds
// nothing. The pointers are to constants and stay valid for the program's life.
const std::vector<const GenericEntityGeneratorProtocol*>& generatorTables();
} // namespace capture_one_structure

// Movies or every other file, by ZIMAGE.ZEXP_FORMAT.
enum class VersionExpFormat { MOVIE, OTHER };

namespace version_exp_format {
// "MOVIE" and the empty text.
std::string_view rawValue(VersionExpFormat format);
// Exact: "MOVIE" gives MOVIE, the empty text OTHER, anything else ("movie" included) nothing.
std::optional<VersionExpFormat> fromRawValue(std::string_view rawValue);
} // namespace version_exp_format

namespace capture_one_color_tag {
// The neutral tags by ZVARIANTMETADATA.ZCOLOR_TAG_INDEX, read and written alike: 0 clear, 1 red,
// 2 orange, 3 yellow, 4 green, 5 blue, 6 pink, 7 purple (pink before purple, unlike the neutral
// order). Grey, cyan and brown have no Capture One index.
inline constexpr std::array<PhotoColorTag, 8> tagsByIndex{
    PhotoColorTag::clear, PhotoColorTag::red,  PhotoColorTag::orange, PhotoColorTag::yellow,
    PhotoColorTag::green, PhotoColorTag::blue, PhotoColorTag::pink,   PhotoColorTag::purple};
// The tag of an index; absent or any other value unset.
PhotoColorTag photoColorTag(std::optional<std::int64_t> captureOneColorIndex);
} // namespace capture_one_color_tag

} // namespace quor
