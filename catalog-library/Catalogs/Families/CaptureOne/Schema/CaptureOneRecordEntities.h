#pragma once

// The records of the Capture One tables: one plain value per table, named like the table, one field
// per column in the table's order, each made from its column table (Columns/<Table>Columns.def; see
// CaptureOneColumns.h for how). A record holds no connection: the reader fetches with its read
// connection (db.fetchAll<ZKEYWORD>(), or a statement of its own whose row may hold only some
// columns), the writer inserts with its write transaction (db.insert(record): one INSERT naming
// every field, absent ones as NULL). Z_PK and Z_ENT always come from the caller; nothing is read
// back after an insert, and a Z_PK that exists already fails it with SQLite's constraint error.
//
// Columns::all is the table's column list (the records' statements and the empty catalogs are made
// from it); columnNamed finds a column by its exact name, case-sensitively.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneColumns.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneEntity.h"
#include "catalog-library/Catalogs/Model/Adjustments/CurvePoints.h"
#include "catalog-library/Catalogs/Model/Adjustments/LevelsDevelopmentAdjustment.h"
#include "catalog-library/Catalogs/Model/Adjustments/RawDecodeAndVignetting.h"
#include "core/Geometry/Rotation90.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

// clang-format off
// One image file (a master). ZIMAGELOCATION is the Z_PK of the ZPATHLOCATION row of its folder and
// ZIMAGEFILENAME its name there; ZEXP_FORMAT is "MOVIE" for a video file; ZEXP_DATE is the capture
// time as local wall-clock seconds from 1970-01-01, ZIMPORTDATE seconds since 1970-01-01 UTC.
struct ZIMAGE {
    using Self = ZIMAGE;
    static constexpr std::string_view databaseTableName = "ZIMAGE";
    struct Columns {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_CONSTANT
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZIMAGEColumns.def"
        static constexpr std::array all{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZIMAGEColumns.def"
        };
    };

#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZIMAGEColumns.def"

    static constexpr auto fields() {
        return ::quor::capture_one_schema::FieldList{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD_SPEC
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZIMAGEColumns.def"
        };
    }

    QUOR_CAPTURE_ONE_RECORD_OPERATIONS
};

// One folder: ZRELATIVEPATH below the catalog package or session folder when ZISRELATIVE is true,
// below the volume mounted at ZMACROOT (ZVOLUME its name) when it is false.
struct ZPATHLOCATION {
    using Self = ZPATHLOCATION;
    static constexpr std::string_view databaseTableName = "ZPATHLOCATION";
    struct Columns {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_CONSTANT
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZPATHLOCATIONColumns.def"
        static constexpr std::array all{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZPATHLOCATIONColumns.def"
        };
    };

#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZPATHLOCATIONColumns.def"

    static constexpr auto fields() {
        return ::quor::capture_one_schema::FieldList{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD_SPEC
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZPATHLOCATIONColumns.def"
        };
    }

    // For log lines: "Undefined path" when ZISRELATIVE is absent, "Relative Path=<path>" when true,
    // "Absolute Path=<root>/<path> on volume:<volume>" when false; "?" for a missing part.
    std::string description() const;

    QUOR_CAPTURE_ONE_RECORD_OPERATIONS
};

// One variant (version) of the image ZIMAGE; ZVARIANTUUID is its identity, ZINDEX its place among the
// image's variants (the lowest is the image's own), ZDEFAULTLAYER, ZADJUSTMENTLAYER and
// ZCOMBINEDSETTINGS the Z_PK of its layers of kinds 18, 17 and 20. Z_PK is required.
struct ZVARIANT {
    using Self = ZVARIANT;
    static constexpr std::string_view databaseTableName = "ZVARIANT";
    struct Columns {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_CONSTANT
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZVARIANTColumns.def"
        static constexpr std::array all{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZVARIANTColumns.def"
        };
    };

#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZVARIANTColumns.def"

    static constexpr auto fields() {
        return ::quor::capture_one_schema::FieldList{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD_SPEC
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZVARIANTColumns.def"
        };
    }

    QUOR_CAPTURE_ONE_RECORD_OPERATIONS
};

// The rating, colour tag and IPTC fields of the layer ZLAYER; the combined layer's (kind 20) is the
// variant's. Every field is optional, Z_PK too: a join may deliver a layer without metadata.
struct ZVARIANTMETADATA {
    using Self = ZVARIANTMETADATA;
    static constexpr std::string_view databaseTableName = "ZVARIANTMETADATA";
    struct Columns {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_CONSTANT
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZVARIANTMETADATAColumns.def"
        static constexpr std::array all{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZVARIANTMETADATAColumns.def"
        };
    };

#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZVARIANTMETADATAColumns.def"

    static constexpr auto fields() {
        return ::quor::capture_one_schema::FieldList{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD_SPEC
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZVARIANTMETADATAColumns.def"
        };
    }

    QUOR_CAPTURE_ONE_RECORD_OPERATIONS
};

// One adjustment layer of the variant ZVARIANT; Z_ENT is its kind (CaptureOneEntity) and ZMETADATA
// the Z_PK of its ZVARIANTMETADATA row. Z_ENT, Z_PK and ZVARIANT are required. The curve, tuple,
// levels and vertical-bar texts stay plain texts here; they are parsed where they are used.
struct ZVARIANTLAYER {
    using Self = ZVARIANTLAYER;
    static constexpr std::string_view databaseTableName = "ZVARIANTLAYER";
    struct Columns {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_CONSTANT
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZVARIANTLAYERColumns.def"
        static constexpr std::array all{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZVARIANTLAYERColumns.def"
        };
    };

#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZVARIANTLAYERColumns.def"

    static constexpr auto fields() {
        return ::quor::capture_one_schema::FieldList{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD_SPEC
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZVARIANTLAYERColumns.def"
        };
    }

    // The writer's adjustment layer: the four keys, ZCOLORCORRECTIONS the empty text (not NULL), every
    // other field absent.
    static ZVARIANTLAYER init(std::int64_t Z_ENT, std::int64_t Z_PK, std::int64_t ZMETADATA, std::int64_t ZVARIANT);
    // Capture One's neutral settings (the defaults of the column table) with the four keys, the
    // camera's film curve and its input colour profile (file names).
    static ZVARIANTLAYER defaultLayer(std::int64_t Z_ENT, std::int64_t Z_PK, std::int64_t ZMETADATA,
                                      std::int64_t ZVARIANT, std::string filmCurve, std::string iccProfile);

    // The values the adjustment building takes from the layer's texts (CaptureOneLayerTexts.cpp).
    // A curve column that is NULL reads as the neutral curve; an unreadable curve gives nothing and
    // is logged.
    std::optional<std::vector<CurvePoint>> rgbCurve() const;
    std::optional<std::vector<CurvePoint>> redCurve() const;
    std::optional<std::vector<CurvePoint>> greenCurve() const;
    std::optional<std::vector<CurvePoint>> blueCurve() const;
    std::optional<std::vector<CurvePoint>> lumaCurve() const;
    // ZWHITEBALANCE as X, Y and Z in single precision; nothing when empty or not three numbers.
    std::optional<std::array<double, 3>> whiteBalanceXYZ() const;
    // False only when all five levels columns hold their neutral texts exactly.
    bool hasLevelsAdjustment() const;
    // Per channel (red, green, blue, luminance) the midtone input level between shadow and highlight.
    std::optional<std::array<double, 4>> levelsMidtonePositions() const;
    // The five-point levels of each channel, switched off; nothing (and an error logged) when levels
    // are set but a column is missing or unreadable.
    std::optional<LevelsDevelopmentAdjustment> levelsAdjustment() const;
    // ZLENSVIGNETTING: enabled, the amount scaled from 4 to 100, the type from the second and third
    // integers.
    std::optional<CreativeVignetting> creativeVignetting() const;

    // The geometry of the layer (CaptureOneLayerGeometry.cpp). ZROTATION splits into a quarter turn
    // and a straighten angle within ±45 degrees; a rotation that is not finite counts as absent. The
    // quarter turn is taken modulo 360, a negative angle turning the other way (−90 is 270), as the
    // crop and the versions' orientation read the same column.
    Rotation90 quarterTurnRotation() const;
    std::optional<double> straightenAngle() const;
    bool hasStraighten() const;
    bool hasRotation() const;
    // The rotation minus the angle, within ±180 degrees; nothing when either is absent.
    std::optional<double> rotation(std::optional<std::int64_t> relativeTo) const;
    // ZCROP reads as four numbers whose width and height are both at least 0.001.
    bool hasCrop() const;
    bool isStraightenedWithoutCrop() const;
    // Only a stored 0 means "not flipped".
    bool isFlipped() const;

    QUOR_CAPTURE_ONE_RECORD_OPERATIONS
};

// One collection; Z_ENT is its kind, ZPARENT the Z_PK of its container (1 is the root), ZPROJECT
// that of its nearest project (1 for none), ZCOLLECTIONINDEX its place in the catalog's order. A
// default-made record is the all-NULL row the writer starts its folder collections from.
struct ZCOLLECTION {
    using Self = ZCOLLECTION;
    static constexpr std::string_view databaseTableName = "ZCOLLECTION";
    struct Columns {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_CONSTANT
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZCOLLECTIONColumns.def"
        static constexpr std::array all{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZCOLLECTIONColumns.def"
        };
    };

#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZCOLLECTIONColumns.def"

    static constexpr auto fields() {
        return ::quor::capture_one_schema::FieldList{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD_SPEC
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZCOLLECTIONColumns.def"
        };
    }

    QUOR_CAPTURE_ONE_RECORD_OPERATIONS
};

// One keyword of the tree: ZNAME its own level, ZPARENT its parent's Z_PK (NULL at the top), ZLEFT
// and ZRIGHT its nested-set bounds.
struct ZKEYWORD {
    using Self = ZKEYWORD;
    static constexpr std::string_view databaseTableName = "ZKEYWORD";
    struct Columns {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_CONSTANT
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZKEYWORDColumns.def"
        static constexpr std::array all{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZKEYWORDColumns.def"
        };
    };

#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZKEYWORDColumns.def"

    static constexpr auto fields() {
        return ::quor::capture_one_schema::FieldList{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD_SPEC
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZKEYWORDColumns.def"
        };
    }

    QUOR_CAPTURE_ONE_RECORD_OPERATIONS
};

// A stack of the album ZCOLLECTION (album content below database version 1410).
struct ZSTACK {
    using Self = ZSTACK;
    static constexpr std::string_view databaseTableName = "ZSTACK";
    struct Columns {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_CONSTANT
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZSTACKColumns.def"
        static constexpr std::array all{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZSTACKColumns.def"
        };
    };

#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZSTACKColumns.def"

    static constexpr auto fields() {
        return ::quor::capture_one_schema::FieldList{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD_SPEC
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZSTACKColumns.def"
        };
    }

    QUOR_CAPTURE_ONE_RECORD_OPERATIONS
};

// A link of the image ZIMAGE into the stack ZSTACK.
struct ZSTACKIMAGELINK {
    using Self = ZSTACKIMAGELINK;
    static constexpr std::string_view databaseTableName = "ZSTACKIMAGELINK";
    struct Columns {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_CONSTANT
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZSTACKIMAGELINKColumns.def"
        static constexpr std::array all{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZSTACKIMAGELINKColumns.def"
        };
    };

#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZSTACKIMAGELINKColumns.def"

    static constexpr auto fields() {
        return ::quor::capture_one_schema::FieldList{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD_SPEC
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZSTACKIMAGELINKColumns.def"
        };
    }

    QUOR_CAPTURE_ONE_RECORD_OPERATIONS
};

// The image ZIMAGE in the collection ZCOLLECTION (album content from database version 1410 on). Every
// field is required.
struct ZIMAGEINCOLLECTION {
    using Self = ZIMAGEINCOLLECTION;
    static constexpr std::string_view databaseTableName = "ZIMAGEINCOLLECTION";
    struct Columns {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_CONSTANT
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZIMAGEINCOLLECTIONColumns.def"
        static constexpr std::array all{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZIMAGEINCOLLECTIONColumns.def"
        };
    };

#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZIMAGEINCOLLECTIONColumns.def"

    static constexpr auto fields() {
        return ::quor::capture_one_schema::FieldList{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD_SPEC
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZIMAGEINCOLLECTIONColumns.def"
        };
    }

    QUOR_CAPTURE_ONE_RECORD_OPERATIONS
};

// The properties of the image ZIMAGE in the collection ZCOLLECTION; the first four fields are
// required.
struct ZIMAGEINCOLLECTIONPROPERTIES {
    using Self = ZIMAGEINCOLLECTIONPROPERTIES;
    static constexpr std::string_view databaseTableName = "ZIMAGEINCOLLECTIONPROPERTIES";
    struct Columns {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_CONSTANT
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZIMAGEINCOLLECTIONPROPERTIESColumns.def"
        static constexpr std::array all{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZIMAGEINCOLLECTIONPROPERTIESColumns.def"
        };
    };

#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZIMAGEINCOLLECTIONPROPERTIESColumns.def"

    static constexpr auto fields() {
        return ::quor::capture_one_schema::FieldList{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD_SPEC
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZIMAGEINCOLLECTIONPROPERTIESColumns.def"
        };
    }

    QUOR_CAPTURE_ONE_RECORD_OPERATIONS
};

// Declared with its columns; nothing reads or writes it. Columns holds ZINDEX, which the record does
// not map: it is neither read nor bound.
struct ZSELECTEDVARIANTS {
    using Self = ZSELECTEDVARIANTS;
    static constexpr std::string_view databaseTableName = "ZSELECTEDVARIANTS";
    struct Columns {
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_CONSTANT
#define CAPTURE_ONE_UNMAPPED_COLUMN QUOR_CAPTURE_ONE_COLUMN_CONSTANT
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZSELECTEDVARIANTSColumns.def"
        static constexpr std::array all{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_COLUMN_ENTRY
#define CAPTURE_ONE_UNMAPPED_COLUMN QUOR_CAPTURE_ONE_COLUMN_ENTRY
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZSELECTEDVARIANTSColumns.def"
        };
    };

#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZSELECTEDVARIANTSColumns.def"

    static constexpr auto fields() {
        return ::quor::capture_one_schema::FieldList{
#define CAPTURE_ONE_COLUMN QUOR_CAPTURE_ONE_FIELD_SPEC
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/Columns/ZSELECTEDVARIANTSColumns.def"
        };
    }

    QUOR_CAPTURE_ONE_RECORD_OPERATIONS
};

// clang-format on

namespace capture_one_structure {
// The columns of the record that maps the table, for the tables recordType names; empty otherwise.
std::span<const Column> recordColumns(CaptureOneStructure table);
} // namespace capture_one_structure

} // namespace quor
