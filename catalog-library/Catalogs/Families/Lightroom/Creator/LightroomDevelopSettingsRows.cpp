#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomDevelopSettingsRows.h"

#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopDefaults.h"

namespace quor::lightroom_develop {

namespace {

DatabaseValue optionalValue(const std::optional<std::int64_t>& value) {
    return value ? DatabaseValue(*value) : DatabaseValue(nullptr);
}

DatabaseValue optionalValue(const std::optional<double>& value) {
    return value ? DatabaseValue(*value) : DatabaseValue(nullptr);
}

struct DevelopRow {
    std::optional<std::int64_t> beforeSettingsId;
    std::optional<double> croppedHeight;
    std::string croppedWidth;
    std::int64_t grayscale = 0;
    std::int64_t hasDevelopAdjustmentsEx = -1;
    std::string text;
    std::string whiteBalance;
};

void insertDevelopRow(Database& db, const LRTaskContext& context, const DevelopSettingsRowVersion& version,
                      const DevelopRow& row) {
    db.execute(developSettingsInsertSQL,
               {
                   optionalValue(version.developSettingsId),
                   DatabaseValue(version.image),
                   DatabaseValue(std::int64_t{1}), // allowFastRender
                   optionalValue(row.beforeSettingsId),
                   optionalValue(row.croppedHeight),
                   DatabaseValue(row.croppedWidth),
                   DatabaseValue(std::string(developSettingsDigest)),
                   optionalValue(version.fileHeight),
                   optionalValue(version.fileWidth),
                   DatabaseValue(row.grayscale),
                   DatabaseValue(nullptr), // hasDevelopAdjustments
                   DatabaseValue(row.hasDevelopAdjustmentsEx),
                   DatabaseValue(nullptr), // historySettingsID
                   DatabaseValue(std::string(processVersion(context.targetLibraryVersion))),
                   DatabaseValue(std::int64_t{0}), // profileCorrections
                   DatabaseValue(std::int64_t{0}), // removeChromaticAberration
                   DatabaseValue(nullptr),         // settingsID
                   DatabaseValue(nullptr),         // snapshotID
                   DatabaseValue(row.text),
                   DatabaseValue(std::int64_t{3}), // validatedForVersion
                   DatabaseValue(row.whiteBalance),
               });
}

} // namespace

DevelopSynthesisSettings developSynthesisSettings(const LRTaskContext& context) {
    return DevelopSynthesisSettings{context.adjustDevelopSettingsUsingML(), context.targetLibraryVersion,
                                    &context};
}

void insertDefaultDevelopSettings(Database& db, const LRTaskContext& context,
                                  const DevelopSettingsRowVersion& version) {
    DevelopRow row;
    row.croppedWidth = "uncropped";
    row.text = std::string(defaultDevelopSettingsText(context.targetLibraryVersion));
    row.whiteBalance = std::string(white_balance::name(WhiteBalance::asShot));
    insertDevelopRow(db, context, version, row);
}

void insertSynthesizedDevelopSettings(Database& db, LRTaskContext& context,
                                      const DevelopSettingsRowVersion& version,
                                      const DevelopSettingsSynthesis& synthesis) {
    DevelopRow row;
    if (const auto beforeText = defaultBeforeSettingsText(context.targetLibraryVersion)) {
        const auto entity = context.entityGenerator().createUnfiledEntity();
        db.execute(developBeforeSettingsInsertSQL,
                   {
                       DatabaseValue(entity.id_local),
                       DatabaseValue(md5Hex(*beforeText)),
                       DatabaseValue(std::int64_t{-1}), // beforeHasDevelopAdjustments
                       DatabaseValue(nullptr),          // beforePresetID
                       DatabaseValue(std::string(*beforeText)),
                       optionalValue(version.developSettingsId),
                   });
        row.beforeSettingsId = entity.id_local;
    }
    row.croppedHeight = synthesis.croppedHeight;
    row.croppedWidth = synthesis.croppedWidth;
    row.grayscale = synthesis.grayscale ? 1 : 0;
    row.hasDevelopAdjustmentsEx = synthesis.hasDevelopAdjustmentsEx;
    row.text = synthesis.text;
    row.whiteBalance = std::string(white_balance::name(synthesis.whiteBalance));
    insertDevelopRow(db, context, version, row);
}

} // namespace quor::lightroom_develop
