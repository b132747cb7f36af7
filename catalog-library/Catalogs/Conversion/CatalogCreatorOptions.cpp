/*
 * Turns stored raw numbers into the option enums and those enums into log or translated texts,
 * decides whether a version's preview is imported, and builds the output paths of an option set.
 * The raw-value readers share a range check, and the log labels are looked up by the enum's
 * number, so the numbers in the header, the upper limits here and the order of the text tables
 * must change together. The CatalogCreatorOptions constructor makes the output folder absolute
 * before a writer reads it, and questions that depend on the writer's family are passed on to the
 * family part.
 */
#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"

#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/SafeComponent.h"

#include <array>
#include <filesystem>
#include <utility>
#include <variant>

namespace quor {

// Trailing slashes of the base are cut before one is added, so "/out//" with "Masters" gives
// "/out/Masters". A base of "/" keeps its slash and gives "/Masters", as does an empty base. The
// name goes through safeComponent, the base is taken as it is.
std::string CreatorFolderOptions::folderIn(std::string_view base, std::string_view name) {
    std::string result(base);
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    if (result.empty() || result.back() != '/')
        result += '/';
    result += safeComponent(name);
    return result;
}

// This enum's raw values start at -1, so it has its own check instead of enumFromRaw, which
// refuses negative numbers.
std::optional<AdjustmentConversionQuality>
adjustment_conversion_quality::fromRawValue(std::int64_t rawValue) {
    if (rawValue < -1 || rawValue > 3)
        return std::nullopt;
    return static_cast<AdjustmentConversionQuality>(rawValue);
}

namespace {

// Works for enums whose values run from 0 to `last` without a gap. Callers pass the number of the
// last case, so a case added at the end is refused until that number is raised too.
template <class E>
std::optional<E> enumFromRaw(std::int64_t rawValue, std::int64_t last) {
    if (rawValue < 0 || rawValue > last)
        return std::nullopt;
    return static_cast<E>(rawValue);
}

// The enum's number is the index and it is not checked here, so a table needs one text per case,
// in the order of the raw values.
template <std::size_t N, class E>
std::string_view pick(const std::array<std::string_view, N>& texts, E value) {
    return texts[static_cast<std::size_t>(value)];
}

} // namespace

std::optional<PreviewImportType> preview_import_type::fromRawValue(std::int64_t rawValue) {
    return enumFromRaw<PreviewImportType>(rawValue, 3);
}

std::string_view preview_import_type::logLabel(PreviewImportType type) {
    static constexpr std::array<std::string_view, 4> labels{"never", "when approximate or lossy",
                                                            "when lossy", "always"};
    return pick(labels, type);
}

// `Always` leaves the switch and gets its label from the final return, which also gives the
// function a result on every path.
std::string preview_import_type::localizedLabel(PreviewImportType type) {
    switch (type) {
    case PreviewImportType::Never:
        return localized("CatalogCreator.PreviewImportType.Never.localizedDescription",
                         "The label used to describe the previews of this type. Should be 'none' in english");
    case PreviewImportType::WhenApproximateOrLossy:
        return localized(
            "CatalogCreator.PreviewImportType.WhenApproximateOrLossy.localizedDescription",
            "The label used to describe the previews of this type. Should be 'approximate or lossy "
            "conversions' in english");
    case PreviewImportType::WhenLossy:
        return localized(
            "CatalogCreator.PreviewImportType.WhenLossy.localizedDescription",
            "The label used to describe the previews of this type. Should be 'lossy conversions' in "
            "english");
    case PreviewImportType::Always:
        break;
    }
    return localized(
        "CatalogCreator.PreviewImportType.Always.localizedDescription",
        "The label used to describe the previews of this type. Should be 'all images' in english");
}

// A version of quality `approximate` gets its preview under WhenApproximateOrLossy but not under
// WhenLossy; one converted `withLosses` gets it under both.
bool preview_import_type::shouldImportPreview(PreviewImportType type, AdjustmentConversionQuality quality) {
    switch (type) {
    case PreviewImportType::Never:
        return false;
    case PreviewImportType::WhenApproximateOrLossy:
        return quality == AdjustmentConversionQuality::withLosses ||
               quality == AdjustmentConversionQuality::approximate;
    case PreviewImportType::WhenLossy:
        return quality == AdjustmentConversionQuality::withLosses;
    case PreviewImportType::Always:
        break;
    }
    return true;
}

std::optional<PreviewImportQuality> preview_import_quality::fromRawValue(std::int64_t rawValue) {
    return enumFromRaw<PreviewImportQuality>(rawValue, 2);
}

std::string_view preview_import_quality::logLabel(PreviewImportQuality quality) {
    static constexpr std::array<std::string_view, 3> labels{"fullSize only", "large size", "any size"};
    return pick(labels, quality);
}

std::optional<ExifBurnOption> exif_burn_option::fromRawValue(std::int64_t rawValue) {
    return enumFromRaw<ExifBurnOption>(rawValue, 3);
}

std::string_view exif_burn_option::logLabel(ExifBurnOption option) {
    static constexpr std::array<std::string_view, 4> labels{
        "never", "only in previews", "only in copied masters", "only in copied masters and in previews"};
    return pick(labels, option);
}

std::optional<FolderLayoutType> folder_layout_type::fromRawValue(std::int64_t rawValue) {
    return enumFromRaw<FolderLayoutType>(rawValue, 6);
}

std::string_view folder_layout_type::label(FolderLayoutType layout) {
    static constexpr std::array<std::string_view, 7> labels{"flat",
                                                            "by Year/Month",
                                                            "by Year/Month/Day",
                                                            "by Project/Year/Month",
                                                            "by Project/Year/Month/Day",
                                                            "by Project",
                                                            "by YYYY/YYYY-MM-DD"};
    return pick(labels, layout);
}

// The last text is a date pattern and not the name of its case, YearYearMonthDay.
std::string_view folder_layout_type::name(FolderLayoutType layout) {
    static constexpr std::array<std::string_view, 7> names{
        "Flat",    "YearMonth",      "YearMonthDay", "ProjectYearMonth", "ProjectYearMonthDay",
        "Project", "YYYY/YYYY-MM-DD"};
    return pick(names, layout);
}

// Relies on the project layouts having neighbouring numbers: 3, 4 and 5. YearYearMonthDay is 6 and
// falls outside, so a new project layout numbered after it needs this test widened.
bool folder_layout_type::isProjectBased(FolderLayoutType layout) {
    const auto raw = static_cast<int>(layout);
    return raw >= 3 && raw <= 5;
}

namespace {

// A relative destination is taken from the working directory now, so that every path a writer
// derives from it (and the volume it checks) names the same folder for the whole run.
std::string absoluteFolderPath(std::string path) {
    // An empty path stays empty rather than becoming the working directory, and an absolute one is
    // returned without being normalised.
    if (path.empty() || std::filesystem::path(path).is_absolute())
        return path;
    // With an error code the call reports failure without throwing, and the path is then kept as
    // given. Run from "/home", "a/../out" becomes "/home/out".
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

} // namespace

// Only a path passed in here is made absolute; one assigned to the public outputFolderPath field
// afterwards stays as written.
CatalogCreatorOptions::CatalogCreatorOptions(CatalogType catalogType, std::string outputName,
                                             std::string outputFolderPath,
                                             const CommonCreatorOptions& defaults,
                                             CatalogCreatorFamilyOptions family)
    : CommonCreatorOptions(defaults), catalogType(catalogType), outputName(std::move(outputName)),
      outputFolderPath(absoluteFolderPath(std::move(outputFolderPath))), family(std::move(family)) {}

bool CatalogCreatorOptions::embedMediaInLibrary() const {
    return family.embedMediaInLibrary();
}

bool CatalogCreatorOptions::acceptsSourceType(CatalogType source) const {
    return family.acceptsSourceType(source);
}

} // namespace quor
