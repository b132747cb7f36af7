#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneEntity.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/DenseEnumeration.h"
#include "database/Database.h"
#include "database/IdentifierAllowList.h"

#include <fmt/format.h>

#include <utility>

namespace quor {

namespace {

using E = CaptureOneEntity;
using S = CaptureOneStructure;

constexpr std::array<std::string_view, capture_one_entity::caseCount> kEntityNames{
    "Collection",
    "AlbumCollection",
    "FolderCollection",
    "TempFolderCollection",
    "SmartCollection",
    "VariantCollection",
    "ProjectCollection",
    "VirtualFolderCollection",
    "WCSCollection",
    "SlideshowCollection",
    "TrashCollection",
    "Image",
    "VariantMetadata",
    "Stack",
    "Variant",
    "VariantLayer",
    "VariantAdjustmentLayer",
    "VariantDefaultLayer",
    "VariantStyleLayer",
    "VariantCombinedLayer",
    "ProcessHistory",
    "LocalAdjustmentsBaseLayer",
    "LocalAdjustmentsLayer",
    "LocalAdjustmentsStyleLayer",
    "CapturePilot",
    "Session",
    "Catalog",
    "EnabledOutputRecipe",
    "Sidecar",
    "Keywords",
    "VariantKeywords",
    "VersionInfo",
    "StackImageLink",
    "DocumentContent",
    "CollectionVariantLink",
    "CatalogFolderCollection",
    "SelectedVariants",
    "PathLocation",
    "CatalogInternalImagesCollection",
    "CatalogAllImagesCollection",
    "ImageInCollectionProperties",
    "VariantLayerLocalAdjustmentLink",
    "CloneLayer",
    "Keyword",
    "Synonym",
    "DocumentSetting",
    "ImageInCollection",
    "Unknown",
};
static_assert(capture_one_entity::rawValue(E::Unknown) == 48);
static_assert(capture_one_entity::rawValue(E::Image) == 12);
static_assert(capture_one_entity::rawValue(E::PathLocation) == 38);
static_assert(capture_one_entity::rawValue(E::ImageInCollection) == 47);

struct StructureEntry {
    std::string_view tableName;
    std::optional<std::string_view> recordType;
};

// In the order of CaptureOneStructure.
constexpr std::array<StructureEntry, capture_one_structure::caseCount> kStructure{{
    {"ZDOCUMENTCONTENT", std::nullopt},
    {"ZVERSIONINFO", std::nullopt},
    {"ZENTITIES", std::nullopt},
    {"ZCAPTUREPILOT", std::nullopt},
    {"ZCOLLECTION", "ZCOLLECTION"},
    {"ZENABLEDOUTPUTRECIPE", std::nullopt},
    {"ZKEYWORD", "ZKEYWORD"},
    {"ZIMAGE", "ZIMAGE"},
    {"ZIMAGEINCOLLECTION", "ZIMAGEINCOLLECTION"},
    {"ZIMAGEINCOLLECTIONPROPERTIES", std::nullopt},
    {"ZPATHLOCATION", "ZPATHLOCATION"},
    {"ZPROCESSHISTORY", std::nullopt},
    {"ZSELECTEDVARIANTS", std::nullopt},
    {"ZSIDECAR", std::nullopt},
    {"ZSTACK", "ZSTACK"},
    {"ZSTACKIMAGELINK", "ZSTACKIMAGELINK"},
    {"ZVARIANT", "ZVARIANT"},
    {"ZVARIANTLAYER", "ZVARIANTLAYER"},
    {"ZVARIANTMETADATA", "ZVARIANTMETADATA"},
}};
static_assert(static_cast<int>(S::S_ZVARIANTMETADATA) == 18);

// One table for the identifier generator. The name is a constant of this file, never a text from a
// catalog; the existence check compares names as SQLite does (without regard to ASCII case).
class CaptureOneStructureTable final : public GenericEntityTable {
public:
    constexpr CaptureOneStructureTable(std::string_view name, bool seeds)
        : GenericEntityTable(name, "Z_PK", seeds) {}

    std::optional<std::int64_t> lastLocalId(Database& db) const override {
        const auto name = tableName();
        if (!db.tableExists(name)) {
            QUOR_CATALOG_LOG(LogLevel::info, "lastLocalId(db:)",
                             "DB table {} does not exist in this version of the CaptureOne database.", name);
            return std::nullopt;
        }
        const auto quoted = quoteIdentifier(name);
        return db.fetchValue<std::int64_t>(fmt::format("SELECT max({0}.Z_PK) FROM {0}", quoted));
    }
};

template <std::size_t... I>
std::array<CaptureOneStructureTable, sizeof...(I)> makeStructureTables(std::index_sequence<I...>) {
    return {
        CaptureOneStructureTable(kStructure[I].tableName, I != static_cast<std::size_t>(S::S_ZENTITIES))...};
}

const std::array<CaptureOneStructureTable, capture_one_structure::caseCount>& structureTables() {
    static const auto tables =
        makeStructureTables(std::make_index_sequence<capture_one_structure::caseCount>{});
    return tables;
}

} // namespace

namespace capture_one_entity {

std::optional<CaptureOneEntity> fromRawValue(std::int64_t rawValue) {
    return dense_enumeration::fromRawValue<CaptureOneEntity, caseCount, 1>(rawValue);
}

const std::array<CaptureOneEntity, caseCount>& allCases() {
    static constexpr auto cases = dense_enumeration::allCases<CaptureOneEntity, caseCount, 1>();
    return cases;
}

std::string_view name(CaptureOneEntity entity) {
    const auto raw = rawValue(entity);
    if (raw < 1 || raw > static_cast<std::int64_t>(caseCount))
        return "Unknown";
    return kEntityNames[static_cast<std::size_t>(raw - 1)];
}

} // namespace capture_one_entity

namespace capture_one_structure {

std::optional<CaptureOneStructure> fromRawValue(std::int64_t rawValue) {
    return dense_enumeration::fromRawValue<CaptureOneStructure, caseCount>(rawValue);
}

const std::array<CaptureOneStructure, caseCount>& allCases() {
    static constexpr auto cases = dense_enumeration::allCases<CaptureOneStructure, caseCount>();
    return cases;
}

std::string_view tableName(CaptureOneStructure table) {
    return kStructure.at(static_cast<std::size_t>(table)).tableName;
}

bool hasLocalIds(CaptureOneStructure table) {
    return table != S::S_ZENTITIES;
}

std::optional<std::string_view> recordType(CaptureOneStructure table) {
    return kStructure.at(static_cast<std::size_t>(table)).recordType;
}

std::optional<std::int64_t> lastLocalId(CaptureOneStructure table, Database& db) {
    return structureTables().at(static_cast<std::size_t>(table)).lastLocalId(db);
}

std::optional<std::int64_t> nextLocalId(CaptureOneStructure table, Database& db) {
    if (auto last = lastLocalId(table, db))
        return *last + 1;
    return std::nullopt;
}

const std::vector<const GenericEntityGeneratorProtocol*>& generatorTables() {
    static const auto pointers = [] {
        std::vector<const GenericEntityGeneratorProtocol*> all;
        for (const auto& table : structureTables())
            all.push_back(&table);
        return all;
    }();
    return pointers;
}

} // namespace capture_one_structure

namespace version_exp_format {

std::string_view rawValue(VersionExpFormat format) {
    return format == VersionExpFormat::MOVIE ? "MOVIE" : "";
}

std::optional<VersionExpFormat> fromRawValue(std::string_view rawValue) {
    if (rawValue == "MOVIE")
        return VersionExpFormat::MOVIE;
    if (rawValue.empty())
        return VersionExpFormat::OTHER;
    return std::nullopt;
}

} // namespace version_exp_format

namespace capture_one_color_tag {

PhotoColorTag photoColorTag(std::optional<std::int64_t> captureOneColorIndex) {
    if (!captureOneColorIndex || *captureOneColorIndex < 0 ||
        *captureOneColorIndex >= static_cast<std::int64_t>(tagsByIndex.size()))
        return PhotoColorTag::unset;
    return tagsByIndex[static_cast<std::size_t>(*captureOneColorIndex)];
}

} // namespace capture_one_color_tag

} // namespace quor
