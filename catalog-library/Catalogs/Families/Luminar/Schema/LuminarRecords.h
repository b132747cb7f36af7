#pragma once

// The records of the Luminar catalog tables, through which the reader reads and the writer fills a
// Luminar 4, Luminar AI or Luminar Neo catalog (and the migration database beside a catalog this
// system wrote). Each record is a plain value named after its table, with one field per column named
// exactly like the column, in the table's order; everything about its columns comes from its column
// table (`Schema/<Table>Columns.def`, see LuminarColumns.h), so the struct, `Columns::all`, the
// decoder, the encoder and the CREATE TABLE text of the templates list the same columns.
//
// Records are house records (database/Record.h): `db.insert(record)` writes every column (an absent
// optional as NULL) in a plain INSERT that fails on a constraint; nothing is written back into the
// record. They are fetched and decoded through LuminarRecordDecoding.h: `decoding` says whether the
// row is read by name or by position, `selection` whether the query is SELECT * or the record's own
// column list. `fromRow` throws LuminarDecodingError for a row that cannot be decoded.

#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarColumns.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecordDecoding.h"
#include "database/Record.h"
#include "database/Row.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The parts of a record made from its column table (used below only).
#define LUMINAR_RECORD_FIELD(name, type, presence)                                                           \
    ::quor::luminar_columns::FieldType<type, ::quor::luminar_columns::Presence::presence> name               \
        LUMINAR_RECORD_INITIAL_##presence(name);
#define LUMINAR_RECORD_INITIAL_required(name)                                                                \
    {}
#define LUMINAR_RECORD_INITIAL_optional(name)                                                                \
    {}
#define LUMINAR_RECORD_INITIAL_defaulted(name)                                                               \
    { defaultOf_##name }
#define LUMINAR_RECORD_INITIAL_ignored(name)                                                                 \
    { defaultOf_##name }
#define LUMINAR_RECORD_COLUMN(name, type, presence)                                                          \
    static constexpr ::quor::Column name{#name, ::quor::luminar_columns::sqlType<type>(),                    \
                                         ::quor::luminar_columns::isRowIdentifier(#name)};
#define LUMINAR_RECORD_COLUMN_ENTRY(name, type, presence) name,
#define LUMINAR_RECORD_VISIT(name, type, presence) LUMINAR_RECORD_VISIT_##presence(name)
#define LUMINAR_RECORD_VISIT_required(name) visitor.required(Columns::name, self.name);
#define LUMINAR_RECORD_VISIT_optional(name) visitor.optional(Columns::name, self.name);
#define LUMINAR_RECORD_VISIT_defaulted(name) visitor.defaulted(Columns::name, self.name, defaultOf_##name);
#define LUMINAR_RECORD_VISIT_ignored(name) visitor.ignored(Columns::name, self.name, defaultOf_##name);
#define LUMINAR_RECORD_FUNCTIONS(Record)                                                                     \
    static Record fromRow(const ::quor::Row& row) {                                                          \
        return ::quor::luminar_records::decodeRow<Record>(row);                                              \
    }                                                                                                        \
    void decode(::quor::LuminarRowDecoder& decoder) {                                                        \
        forEachColumn(*this, decoder);                                                                       \
    }                                                                                                        \
    void bind(::quor::RecordValues& values) const {                                                          \
        ::quor::luminar_records::RecordBinder binder{values};                                                \
        forEachColumn(*this, binder);                                                                        \
    }                                                                                                        \
    bool operator==(const Record&) const = default

namespace quor {

namespace luminar_records {

// Writes every field under its column.
struct RecordBinder {
    RecordValues& values;
    template <class T>
    void required(const Column& column, const T& field) {
        values.set(column, field);
    }
    template <class T>
    void optional(const Column& column, const std::optional<T>& field) {
        values.set(column, field);
    }
    template <class T, class D>
    void defaulted(const Column& column, const T& field, const D&) {
        values.set(column, field);
    }
    template <class T, class D>
    void ignored(const Column& column, const T& field, const D&) {
        values.set(column, field);
    }
};

} // namespace luminar_records

// One disk volume on which the catalog's files lie; `info_wide_ch` is its JSON description, carried as
// opaque text (LuminarFileVolume reads it).
struct LuminarVolume {
    static constexpr std::string_view databaseTableName = luminar_columns::volumes.name;
    static constexpr LuminarDecoding decoding = LuminarDecoding::byName;
    static constexpr LuminarSelection selection = LuminarSelection::allColumns;

#define LUMINAR_COLUMN LUMINAR_RECORD_FIELD
#include "catalog-library/Catalogs/Families/Luminar/Schema/VolumesColumns.def"
#undef LUMINAR_COLUMN

    struct Columns {
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN
#include "catalog-library/Catalogs/Families/Luminar/Schema/VolumesColumns.def"
#undef LUMINAR_COLUMN
        static constexpr std::array all{
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/Luminar/Schema/VolumesColumns.def"
#undef LUMINAR_COLUMN
        };
    };

    // clang-format off
    template <class Self, class Visitor>
    static void forEachColumn(Self& self, Visitor& visitor) {
#define LUMINAR_COLUMN LUMINAR_RECORD_VISIT
#include "catalog-library/Catalogs/Families/Luminar/Schema/VolumesColumns.def"
#undef LUMINAR_COLUMN
    }
    LUMINAR_RECORD_FUNCTIONS(LuminarVolume);
    // clang-format on
};

// One folder holding image files: `path_wide_ch` below the mount point of volume `volume_id_int_64`.
// The table has further columns (`marked_to_delete_bool`) that the record does not carry.
struct LuminarPath {
    static constexpr std::string_view databaseTableName = luminar_columns::paths.name;
    static constexpr LuminarDecoding decoding = LuminarDecoding::byPosition;
    static constexpr LuminarSelection selection = LuminarSelection::explicitColumns;

#define LUMINAR_COLUMN LUMINAR_RECORD_FIELD
#include "catalog-library/Catalogs/Families/Luminar/Schema/PathsColumns.def"
#undef LUMINAR_COLUMN

    struct Columns {
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN
#include "catalog-library/Catalogs/Families/Luminar/Schema/PathsColumns.def"
#undef LUMINAR_COLUMN
        static constexpr std::array all{
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/Luminar/Schema/PathsColumns.def"
#undef LUMINAR_COLUMN
        };
    };

    // clang-format off
    template <class Self, class Visitor>
    static void forEachColumn(Self& self, Visitor& visitor) {
#define LUMINAR_COLUMN LUMINAR_RECORD_VISIT
#include "catalog-library/Catalogs/Families/Luminar/Schema/PathsColumns.def"
#undef LUMINAR_COLUMN
    }
    LUMINAR_RECORD_FUNCTIONS(LuminarPath);
    // clang-format on
};

// One folder the user added to the library, naming its `paths` row.
struct LuminarRefFolder {
    static constexpr std::string_view databaseTableName = luminar_columns::reffolders.name;
    static constexpr LuminarDecoding decoding = LuminarDecoding::byPosition;
    static constexpr LuminarSelection selection = LuminarSelection::explicitColumns;

#define LUMINAR_COLUMN LUMINAR_RECORD_FIELD
#include "catalog-library/Catalogs/Families/Luminar/Schema/RefFoldersColumns.def"
#undef LUMINAR_COLUMN

    // The root folder of a Luminar AI catalog names no folder (NULL): it reads as 0, no folders row.
    static constexpr std::int64_t defaultOf_id_path_int_64 = 0;

    struct Columns {
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN
#include "catalog-library/Catalogs/Families/Luminar/Schema/RefFoldersColumns.def"
#undef LUMINAR_COLUMN
        static constexpr std::array all{
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/Luminar/Schema/RefFoldersColumns.def"
#undef LUMINAR_COLUMN
        };
    };

    // clang-format off
    template <class Self, class Visitor>
    static void forEachColumn(Self& self, Visitor& visitor) {
#define LUMINAR_COLUMN LUMINAR_RECORD_VISIT
#include "catalog-library/Catalogs/Families/Luminar/Schema/RefFoldersColumns.def"
#undef LUMINAR_COLUMN
    }
    LUMINAR_RECORD_FUNCTIONS(LuminarRefFolder);
    // clang-format on
};

// One ancestor-descendant pair of the reference folders.
struct LuminarRefFolderSystem {
    static constexpr std::string_view databaseTableName = luminar_columns::reffolder_system.name;
    static constexpr LuminarDecoding decoding = LuminarDecoding::byPosition;
    static constexpr LuminarSelection selection = LuminarSelection::explicitColumns;

#define LUMINAR_COLUMN LUMINAR_RECORD_FIELD
#include "catalog-library/Catalogs/Families/Luminar/Schema/RefFolderSystemColumns.def"
#undef LUMINAR_COLUMN

    struct Columns {
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN
#include "catalog-library/Catalogs/Families/Luminar/Schema/RefFolderSystemColumns.def"
#undef LUMINAR_COLUMN
        static constexpr std::array all{
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/Luminar/Schema/RefFolderSystemColumns.def"
#undef LUMINAR_COLUMN
        };
    };

    // clang-format off
    template <class Self, class Visitor>
    static void forEachColumn(Self& self, Visitor& visitor) {
#define LUMINAR_COLUMN LUMINAR_RECORD_VISIT
#include "catalog-library/Catalogs/Families/Luminar/Schema/RefFolderSystemColumns.def"
#undef LUMINAR_COLUMN
    }
    LUMINAR_RECORD_FUNCTIONS(LuminarRefFolderSystem);
    // clang-format on
};

// One album (Luminar calls albums filters). `marked_to_delete_bool` is the stored integer (2 stays 2).
struct LuminarFilter {
    static constexpr std::string_view databaseTableName = luminar_columns::filters.name;
    static constexpr LuminarDecoding decoding = LuminarDecoding::byPosition;
    static constexpr LuminarSelection selection = LuminarSelection::explicitColumns;

#define LUMINAR_COLUMN LUMINAR_RECORD_FIELD
#include "catalog-library/Catalogs/Families/Luminar/Schema/FiltersColumns.def"
#undef LUMINAR_COLUMN

    struct Columns {
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN
#include "catalog-library/Catalogs/Families/Luminar/Schema/FiltersColumns.def"
#undef LUMINAR_COLUMN
        static constexpr std::array all{
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/Luminar/Schema/FiltersColumns.def"
#undef LUMINAR_COLUMN
        };
    };

    // clang-format off
    template <class Self, class Visitor>
    static void forEachColumn(Self& self, Visitor& visitor) {
#define LUMINAR_COLUMN LUMINAR_RECORD_VISIT
#include "catalog-library/Catalogs/Families/Luminar/Schema/FiltersColumns.def"
#undef LUMINAR_COLUMN
    }
    LUMINAR_RECORD_FUNCTIONS(LuminarFilter);
    // clang-format on
};

// The attributes of one album; `user_conditions_wide_ch` is carried as opaque text.
struct LuminarFilterAttribute {
    static constexpr std::string_view databaseTableName = luminar_columns::filter_attribute.name;
    static constexpr LuminarDecoding decoding = LuminarDecoding::byPosition;
    static constexpr LuminarSelection selection = LuminarSelection::explicitColumns;

#define LUMINAR_COLUMN LUMINAR_RECORD_FIELD
#include "catalog-library/Catalogs/Families/Luminar/Schema/FilterAttributeColumns.def"
#undef LUMINAR_COLUMN

    struct Columns {
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN
#include "catalog-library/Catalogs/Families/Luminar/Schema/FilterAttributeColumns.def"
#undef LUMINAR_COLUMN
        static constexpr std::array all{
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/Luminar/Schema/FilterAttributeColumns.def"
#undef LUMINAR_COLUMN
        };
    };

    // clang-format off
    template <class Self, class Visitor>
    static void forEachColumn(Self& self, Visitor& visitor) {
#define LUMINAR_COLUMN LUMINAR_RECORD_VISIT
#include "catalog-library/Catalogs/Families/Luminar/Schema/FilterAttributeColumns.def"
#undef LUMINAR_COLUMN
    }
    LUMINAR_RECORD_FUNCTIONS(LuminarFilterAttribute);
    // clang-format on
};

// One member of an album: `_key_id_int_64` the album, `_val_id_int_64` the image.
struct LuminarFiltersImages {
    static constexpr std::string_view databaseTableName = luminar_columns::filters_images.name;
    static constexpr LuminarDecoding decoding = LuminarDecoding::byPosition;
    static constexpr LuminarSelection selection = LuminarSelection::explicitColumns;

#define LUMINAR_COLUMN LUMINAR_RECORD_FIELD
#include "catalog-library/Catalogs/Families/Luminar/Schema/FiltersImagesColumns.def"
#undef LUMINAR_COLUMN

    struct Columns {
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN
#include "catalog-library/Catalogs/Families/Luminar/Schema/FiltersImagesColumns.def"
#undef LUMINAR_COLUMN
        static constexpr std::array all{
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/Luminar/Schema/FiltersImagesColumns.def"
#undef LUMINAR_COLUMN
        };
    };

    // clang-format off
    template <class Self, class Visitor>
    static void forEachColumn(Self& self, Visitor& visitor) {
#define LUMINAR_COLUMN LUMINAR_RECORD_VISIT
#include "catalog-library/Catalogs/Families/Luminar/Schema/FiltersImagesColumns.def"
#undef LUMINAR_COLUMN
    }
    LUMINAR_RECORD_FUNCTIONS(LuminarFiltersImages);
    // clang-format on
};

// One ancestor-descendant pair of the albums.
struct LuminarFilterSystem {
    static constexpr std::string_view databaseTableName = luminar_columns::filter_system.name;
    static constexpr LuminarDecoding decoding = LuminarDecoding::byPosition;
    static constexpr LuminarSelection selection = LuminarSelection::explicitColumns;

#define LUMINAR_COLUMN LUMINAR_RECORD_FIELD
#include "catalog-library/Catalogs/Families/Luminar/Schema/FilterSystemColumns.def"
#undef LUMINAR_COLUMN

    struct Columns {
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN
#include "catalog-library/Catalogs/Families/Luminar/Schema/FilterSystemColumns.def"
#undef LUMINAR_COLUMN
        static constexpr std::array all{
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/Luminar/Schema/FilterSystemColumns.def"
#undef LUMINAR_COLUMN
        };
    };

    // clang-format off
    template <class Self, class Visitor>
    static void forEachColumn(Self& self, Visitor& visitor) {
#define LUMINAR_COLUMN LUMINAR_RECORD_VISIT
#include "catalog-library/Catalogs/Families/Luminar/Schema/FilterSystemColumns.def"
#undef LUMINAR_COLUMN
    }
    LUMINAR_RECORD_FUNCTIONS(LuminarFilterSystem);
    // clang-format on
};

// Links an image (`_val_id_int_64`) to the folder holding its file (`_key_id_int_64`).
struct LuminarPathsImages {
    static constexpr std::string_view databaseTableName = luminar_columns::paths_images.name;
    static constexpr LuminarDecoding decoding = LuminarDecoding::byName;
    static constexpr LuminarSelection selection = LuminarSelection::allColumns;

#define LUMINAR_COLUMN LUMINAR_RECORD_FIELD
#include "catalog-library/Catalogs/Families/Luminar/Schema/PathsImagesColumns.def"
#undef LUMINAR_COLUMN

    struct Columns {
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN
#include "catalog-library/Catalogs/Families/Luminar/Schema/PathsImagesColumns.def"
#undef LUMINAR_COLUMN
        static constexpr std::array all{
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/Luminar/Schema/PathsImagesColumns.def"
#undef LUMINAR_COLUMN
        };
    };

    // clang-format off
    template <class Self, class Visitor>
    static void forEachColumn(Self& self, Visitor& visitor) {
#define LUMINAR_COLUMN LUMINAR_RECORD_VISIT
#include "catalog-library/Catalogs/Families/Luminar/Schema/PathsImagesColumns.def"
#undef LUMINAR_COLUMN
    }
    LUMINAR_RECORD_FUNCTIONS(LuminarPathsImages);
    // clang-format on
};

// The catalog's version numbers; the reader takes the first row.
struct LuminarSettings {
    static constexpr std::string_view databaseTableName = luminar_columns::settings.name;
    static constexpr LuminarDecoding decoding = LuminarDecoding::byName;
    static constexpr LuminarSelection selection = LuminarSelection::allColumns;

#define LUMINAR_COLUMN LUMINAR_RECORD_FIELD
#include "catalog-library/Catalogs/Families/Luminar/Schema/SettingsColumns.def"
#undef LUMINAR_COLUMN

    struct Columns {
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN
#include "catalog-library/Catalogs/Families/Luminar/Schema/SettingsColumns.def"
#undef LUMINAR_COLUMN
        static constexpr std::array all{
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/Luminar/Schema/SettingsColumns.def"
#undef LUMINAR_COLUMN
        };
    };

    // clang-format off
    template <class Self, class Visitor>
    static void forEachColumn(Self& self, Visitor& visitor) {
#define LUMINAR_COLUMN LUMINAR_RECORD_VISIT
#include "catalog-library/Catalogs/Families/Luminar/Schema/SettingsColumns.def"
#undef LUMINAR_COLUMN
    }
    LUMINAR_RECORD_FUNCTIONS(LuminarSettings);
    // clang-format on
};

// One image file (a master). `path_wide_ch` is the file's name within its folder; dates are Unix
// seconds; `marked_to_delete_bool` is the stored integer.
struct LuminarImages {
    static constexpr std::string_view databaseTableName = luminar_columns::images.name;
    static constexpr LuminarDecoding decoding = LuminarDecoding::byName;
    static constexpr LuminarSelection selection = LuminarSelection::allColumns;

#define LUMINAR_COLUMN LUMINAR_RECORD_FIELD
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImagesColumns.def"
#undef LUMINAR_COLUMN

    struct Columns {
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImagesColumns.def"
#undef LUMINAR_COLUMN
        static constexpr std::array all{
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImagesColumns.def"
#undef LUMINAR_COLUMN
        };
    };

    // clang-format off
    template <class Self, class Visitor>
    static void forEachColumn(Self& self, Visitor& visitor) {
#define LUMINAR_COLUMN LUMINAR_RECORD_VISIT
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImagesColumns.def"
#undef LUMINAR_COLUMN
    }
    LUMINAR_RECORD_FUNCTIONS(LuminarImages);
    // clang-format on
};

// The capture settings Luminar extracted from one image (`_out_id_int_64`). Read by name, so a table
// whose columns stand in another order, or that has more of them, or that ends before
// `exiv_version`, still reads right. A NULL `analog_balance` reads as defaultOf_analog_balance;
// `exiv_version` always reads as 2, and an insert writes the record's value.
struct LuminarExifMetadata {
    static constexpr std::string_view databaseTableName = luminar_columns::image_exiv_attributes.name;
    static constexpr LuminarDecoding decoding = LuminarDecoding::byName;
    static constexpr LuminarSelection selection = LuminarSelection::allColumns;
    // What a NULL analog_balance reads as, and what exiv_version always reads as.
    static constexpr std::string_view defaultOf_analog_balance = "analog_balance: [1.0, 1.0, 1.0, 1.0]";
    static constexpr std::int64_t defaultOf_exiv_version = 2;

#define LUMINAR_COLUMN LUMINAR_RECORD_FIELD
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImageExivAttributesColumns.def"
#undef LUMINAR_COLUMN

    struct Columns {
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImageExivAttributesColumns.def"
#undef LUMINAR_COLUMN
        static constexpr std::array all{
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImageExivAttributesColumns.def"
#undef LUMINAR_COLUMN
        };
    };

    // clang-format off
    template <class Self, class Visitor>
    static void forEachColumn(Self& self, Visitor& visitor) {
#define LUMINAR_COLUMN LUMINAR_RECORD_VISIT
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImageExivAttributesColumns.def"
#undef LUMINAR_COLUMN
    }
    LUMINAR_RECORD_FUNCTIONS(LuminarExifMetadata);
    // clang-format on
};

// The user's marks of one image (`_out_id_int_64`): trash, flag (`marker`), colour label, rating,
// edit and trash dates, read by name.
struct LuminarImageUserAttributes {
    static constexpr std::string_view databaseTableName = luminar_columns::image_user_attributes.name;
    static constexpr LuminarDecoding decoding = LuminarDecoding::byName;
    static constexpr LuminarSelection selection = LuminarSelection::allColumns;

#define LUMINAR_COLUMN LUMINAR_RECORD_FIELD
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImageUserAttributesColumns.def"
#undef LUMINAR_COLUMN

    // Luminar marks an image whose file it cannot find; older catalogs may lack the column.
    static constexpr std::int64_t defaultOf_lost_bool = 0;

    struct Columns {
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImageUserAttributesColumns.def"
#undef LUMINAR_COLUMN
        static constexpr std::array all{
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImageUserAttributesColumns.def"
#undef LUMINAR_COLUMN
        };
    };

    // clang-format off
    template <class Self, class Visitor>
    static void forEachColumn(Self& self, Visitor& visitor) {
#define LUMINAR_COLUMN LUMINAR_RECORD_VISIT
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImageUserAttributesColumns.def"
#undef LUMINAR_COLUMN
    }
    LUMINAR_RECORD_FUNCTIONS(LuminarImageUserAttributes);
    // clang-format on
};

// One saved edit state; the state's file in the catalog's History folder is named by `guid_wide_ch`.
struct LuminarHistoryState {
    static constexpr std::string_view databaseTableName = luminar_columns::img_history_states.name;
    static constexpr LuminarDecoding decoding = LuminarDecoding::byPosition;
    static constexpr LuminarSelection selection = LuminarSelection::explicitColumns;

#define LUMINAR_COLUMN LUMINAR_RECORD_FIELD
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImgHistoryStatesColumns.def"
#undef LUMINAR_COLUMN

    struct Columns {
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImgHistoryStatesColumns.def"
#undef LUMINAR_COLUMN
        static constexpr std::array all{
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImgHistoryStatesColumns.def"
#undef LUMINAR_COLUMN
        };
    };

    // clang-format off
    template <class Self, class Visitor>
    static void forEachColumn(Self& self, Visitor& visitor) {
#define LUMINAR_COLUMN LUMINAR_RECORD_VISIT
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImgHistoryStatesColumns.def"
#undef LUMINAR_COLUMN
    }
    LUMINAR_RECORD_FUNCTIONS(LuminarHistoryState);
    // clang-format on
};

// Links an image to one of its edit states; `current` marks its current state.
struct LuminarHistoryStateProxy {
    static constexpr std::string_view databaseTableName = luminar_columns::image_history_state_proxy.name;
    static constexpr LuminarDecoding decoding = LuminarDecoding::byPosition;
    static constexpr LuminarSelection selection = LuminarSelection::explicitColumns;

#define LUMINAR_COLUMN LUMINAR_RECORD_FIELD
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImageHistoryStateProxyColumns.def"
#undef LUMINAR_COLUMN

    struct Columns {
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImageHistoryStateProxyColumns.def"
#undef LUMINAR_COLUMN
        static constexpr std::array all{
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImageHistoryStateProxyColumns.def"
#undef LUMINAR_COLUMN
        };
    };

    // clang-format off
    template <class Self, class Visitor>
    static void forEachColumn(Self& self, Visitor& visitor) {
#define LUMINAR_COLUMN LUMINAR_RECORD_VISIT
#include "catalog-library/Catalogs/Families/Luminar/Schema/ImageHistoryStateProxyColumns.def"
#undef LUMINAR_COLUMN
    }
    LUMINAR_RECORD_FUNCTIONS(LuminarHistoryStateProxy);
    // clang-format on
};

// One version this system wrote into a catalog, in the migration database beside it, keyed by the
// `images.guid_wide_ch` it became (`id_image_wide_ch`): what the catalog has no room for.
struct LuminarMigratedImage {
    static constexpr std::string_view databaseTableName = luminar_columns::migrated_images.name;
    static constexpr LuminarDecoding decoding = LuminarDecoding::byPosition;
    static constexpr LuminarSelection selection = LuminarSelection::explicitColumns;

#define LUMINAR_COLUMN LUMINAR_RECORD_FIELD
#include "catalog-library/Catalogs/Families/Luminar/Schema/MigratedImagesColumns.def"
#undef LUMINAR_COLUMN

    struct Columns {
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN
#include "catalog-library/Catalogs/Families/Luminar/Schema/MigratedImagesColumns.def"
#undef LUMINAR_COLUMN
        static constexpr std::array all{
#define LUMINAR_COLUMN LUMINAR_RECORD_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/Luminar/Schema/MigratedImagesColumns.def"
#undef LUMINAR_COLUMN
        };
    };

    // clang-format off
    template <class Self, class Visitor>
    static void forEachColumn(Self& self, Visitor& visitor) {
#define LUMINAR_COLUMN LUMINAR_RECORD_VISIT
#include "catalog-library/Catalogs/Families/Luminar/Schema/MigratedImagesColumns.def"
#undef LUMINAR_COLUMN
    }
    LUMINAR_RECORD_FUNCTIONS(LuminarMigratedImage);
    // clang-format on

    // Writes the columns whose values differ from `stored` (the row as it was fetched) into the row of
    // stored._id_int_64, the table's primary key; nothing is run when no column changed. True when a
    // statement ran. A failed update throws the DatabaseError.
    bool updateChangedColumns(Database& db, const LuminarMigratedImage& stored) const;
};

} // namespace quor

#undef LUMINAR_RECORD_FIELD
#undef LUMINAR_RECORD_INITIAL_required
#undef LUMINAR_RECORD_INITIAL_optional
#undef LUMINAR_RECORD_INITIAL_defaulted
#undef LUMINAR_RECORD_INITIAL_ignored
#undef LUMINAR_RECORD_COLUMN
#undef LUMINAR_RECORD_COLUMN_ENTRY
#undef LUMINAR_RECORD_VISIT
#undef LUMINAR_RECORD_VISIT_required
#undef LUMINAR_RECORD_VISIT_optional
#undef LUMINAR_RECORD_VISIT_defaulted
#undef LUMINAR_RECORD_VISIT_ignored
#undef LUMINAR_RECORD_FUNCTIONS
