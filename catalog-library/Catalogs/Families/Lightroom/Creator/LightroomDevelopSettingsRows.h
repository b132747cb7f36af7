#pragma once

// The develop-settings rows of a photo version in a new Lightroom Classic catalog: one row of
// Adobe_imageDevelopSettings per version, holding the generation's default text when the version has
// no adjustment stack and the synthesised text otherwise; for the generations v9 and v8 a converted
// version's row is preceded by its row of Adobe_imageDevelopBeforeSettings, which holds the
// generation's before text and its MD5 digest. The two rows refer to each other. Each row is filed as
// written, for the take-back of a version task that fails (lr_version_rows::insertFiled).

#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRTaskContext.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomDevelopSynthesis.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "database/Database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quor {
class TaskFilings;
}

namespace quor::lightroom_develop {

// What the rows take of the version.
struct DevelopSettingsRowVersion {
    // The version's uuid.
    std::string uuid;
    // The image identifier of the version's Adobe_images row.
    std::int64_t image = 0;
    // id_local of the version's develop-settings identity, made at the start of its task.
    std::optional<std::int64_t> developSettingsId;
    // The master's file size, when it has one.
    std::optional<double> fileWidth;
    std::optional<double> fileHeight;
};

constexpr std::string_view developSettingsInsertSQL =
    "INSERT INTO Adobe_imageDevelopSettings (id_local, image, allowFastRender, beforeSettingsIDCache, "
    "croppedHeight, croppedWidth, digest, fileHeight, fileWidth, grayscale, hasDevelopAdjustments, "
    "hasDevelopAdjustmentsEx, historySettingsID, processVersion, profileCorrections, "
    "removeChromaticAberration, settingsID, snapshotID, text, validatedForVersion, whiteBalance) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr std::string_view developBeforeSettingsInsertSQL =
    "INSERT INTO Adobe_imageDevelopBeforeSettings (id_local, beforeDigest, beforeHasDevelopAdjustments, "
    "beforePresetID, beforeText, developSettings) VALUES (?, ?, ?, ?, ?, ?)";

// The same in every row; Lightroom does not take it as a digest of the text.
constexpr std::string_view developSettingsDigest = "666666e0b5235eced5cb92af0ccaffc617";

using meta_utilities::md5Hex;

// What the synthesis takes of the export's context.
DevelopSynthesisSettings developSynthesisSettings(const LRTaskContext& context);

// The row of a version without adjustment stack: the generation's default text, no before row.
// Throws the database error of a failed insert.
void insertDefaultDevelopSettings(Database& db, TaskFilings& filings, const LRTaskContext& context,
                                  const DevelopSettingsRowVersion& version);

// The rows of a converted version: for v9 and v8 first the before row (a new entity of the context's
// generator), then the develop row. When the before row fails, its error is thrown and the develop
// row is not inserted.
void insertSynthesizedDevelopSettings(Database& db, TaskFilings& filings, LRTaskContext& context,
                                      const DevelopSettingsRowVersion& version,
                                      const DevelopSettingsSynthesis& synthesis);

} // namespace quor::lightroom_develop
