/*
 * Builds the rows that store a version's develop state and inserts them through
 * lr_version_rows::insertFiled. Both public insert functions fill a DevelopRow with the columns
 * that vary, and insertDevelopRow adds the constant ones and those taken from the version and the
 * context. The default path uses the generation's ready text, the converted path the fields of a
 * finished synthesis. On the converted path the before row comes first, because its id goes into
 * the develop row.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomDevelopSettingsRows.h"

#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopDefaults.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRVersionRows.h"

#include <utility>
#include <vector>

namespace quor::lightroom_develop {

namespace {

// An empty optional is bound as null, not as 0, so an unknown size or a missing reference stays
// distinct from a stored zero.
DatabaseValue optionalValue(const std::optional<std::int64_t>& value) {
    return value ? DatabaseValue(*value) : DatabaseValue(nullptr);
}

DatabaseValue optionalValue(const std::optional<double>& value) {
    return value ? DatabaseValue(*value) : DatabaseValue(nullptr);
}

// The columns in which a default row and a converted row can differ. The initial values are those
// a default row keeps: no before row, no cropped height, grayscale 0 and hasDevelopAdjustmentsEx
// -1.
struct DevelopRow {
    std::optional<std::int64_t> beforeSettingsId;
    std::optional<double> croppedHeight;
    std::string croppedWidth;
    std::int64_t grayscale = 0;
    std::int64_t hasDevelopAdjustmentsEx = -1;
    std::string text;
    std::string whiteBalance;
};

// The row's texts are moved into its arguments: a default text is a few kilobytes, written once per
// version.
void insertDevelopRow(Database& db, TaskFilings& filings, const LRTaskContext& context,
                      const DevelopSettingsRowVersion& version, DevelopRow&& row) {
    // The values are bound by position, so their order must follow the column list of
    // developSettingsInsertSQL, 21 columns in all. A column added or moved there needs the same
    // change here.
    std::vector<DatabaseValue> values;
    values.reserve(21);
    values.emplace_back(optionalValue(version.developSettingsId));
    values.emplace_back(version.image);
    values.emplace_back(std::int64_t{1}); // allowFastRender
    values.emplace_back(optionalValue(row.beforeSettingsId));
    values.emplace_back(optionalValue(row.croppedHeight));
    // A string and not a number, since the column also has to hold the word "uncropped".
    values.emplace_back(std::move(row.croppedWidth));
    values.emplace_back(std::string(developSettingsDigest));
    // Height goes before width, as in the statement. Both have the same type, so swapping them
    // would still compile and store the wrong sizes.
    values.emplace_back(optionalValue(version.fileHeight));
    values.emplace_back(optionalValue(version.fileWidth));
    values.emplace_back(row.grayscale);
    values.emplace_back(nullptr); // hasDevelopAdjustments
    values.emplace_back(row.hasDevelopAdjustmentsEx);
    values.emplace_back(nullptr); // historySettingsID
    values.emplace_back(std::string(processVersion(context.targetLibraryVersion)));
    values.emplace_back(std::int64_t{0}); // profileCorrections
    values.emplace_back(std::int64_t{0}); // removeChromaticAberration
    values.emplace_back(nullptr);         // settingsID
    values.emplace_back(nullptr);         // snapshotID
    values.emplace_back(std::move(row.text));
    values.emplace_back(std::int64_t{3}); // validatedForVersion
    values.emplace_back(std::move(row.whiteBalance));
    lr_version_rows::insertFiled(db, filings, "Adobe_imageDevelopSettings", developSettingsInsertSQL,
                                 StatementArguments(std::move(values)));
}

} // namespace

// The result keeps a pointer to the context as its source of models, so the context must outlive
// it.
DevelopSynthesisSettings developSynthesisSettings(const LRTaskContext& context) {
    return DevelopSynthesisSettings{context.adjustDevelopSettingsUsingML(), context.targetLibraryVersion,
                                    &context};
}

void insertDefaultDevelopSettings(Database& db, TaskFilings& filings, const LRTaskContext& context,
                                  const DevelopSettingsRowVersion& version) {
    DevelopRow row;
    row.croppedWidth = "uncropped";
    // The row gets its own copy of the default text, and the move below consumes just that copy.
    row.text = std::string(defaultDevelopSettingsText(context.targetLibraryVersion));
    row.whiteBalance = std::string(white_balance::name(WhiteBalance::asShot));
    insertDevelopRow(db, filings, context, version, std::move(row));
}

void insertSynthesizedDevelopSettings(Database& db, TaskFilings& filings, LRTaskContext& context,
                                      const DevelopSettingsRowVersion& version,
                                      const DevelopSettingsSynthesis& synthesis) {
    DevelopRow row;
    // A generation without a before text skips this block, and beforeSettingsId is then bound as
    // null.
    if (const auto beforeText = defaultBeforeSettingsText(context.targetLibraryVersion)) {
        const auto entity = context.entityGenerator().createUnfiledEntity();
        lr_version_rows::insertFiled(db, filings, "Adobe_imageDevelopBeforeSettings",
                                     developBeforeSettingsInsertSQL,
                                     {
                                         DatabaseValue(entity.id_local),
                                         DatabaseValue(md5Hex(*beforeText)),
                                         DatabaseValue(std::int64_t{-1}), // beforeHasDevelopAdjustments
                                         DatabaseValue(nullptr),          // beforePresetID
                                         DatabaseValue(std::string(*beforeText)),
                                         optionalValue(version.developSettingsId),
                                     });
        // The before row could already name the develop row, because developSettingsId exists
        // before either row is written. This assignment closes the link in the other direction, so
        // neither row needs a later update.
        row.beforeSettingsId = entity.id_local;
    }
    row.croppedHeight = synthesis.croppedHeight;
    row.croppedWidth = synthesis.croppedWidth;
    row.grayscale = synthesis.grayscale ? 1 : 0;
    row.hasDevelopAdjustmentsEx = synthesis.hasDevelopAdjustmentsEx;
    row.text = synthesis.text;
    row.whiteBalance = std::string(white_balance::name(synthesis.whiteBalance));
    insertDevelopRow(db, filings, context, version, std::move(row));
}

} // namespace quor::lightroom_develop
