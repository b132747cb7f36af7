/*
 * Turns what the destination settings panes and the tab bar read from their widgets into settings
 * values, labels, spacings and a destination kind. The functions keep no state of their own, so
 * none depends on an earlier call. Choices arrive as optional tags or positions, and a missing one
 * still yields a usable value. The destination functions build on one another: offeredDestinations
 * produces a sorted list, and the longer settledDestination falls back on that list's order when
 * its rule gives nothing offered.
 */
#include "app/src/UI/Conversion/SettingsChoices.h"

#include "app/src/Support/TextFormat.h"
#include "app/src/UI/Conversion/BrontavelCatalogTypeIOHelper.h"
#include "app/src/UI/Conversion/ConversionConstants.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <algorithm>

namespace quor::settings_choices {

FolderLayoutType folderLayout(std::optional<int> tag) {
    // A missing tag has to leave here: value_or below covers only an unknown tag, and its answer
    // differs (YearMonth, not Flat).
    if (!tag)
        return FolderLayoutType::Flat;
    return folder_layout_type::fromRawValue(*tag).value_or(FolderLayoutType::YearMonth);
}

PreviewImportType previewImportType(std::optional<int> tag) {
    return tag ? preview_import_type::fromRawValue(*tag).value_or(PreviewImportType::Never)
               : PreviewImportType::Never;
}

PreviewImportQuality previewImportQuality(std::optional<int> tag) {
    return tag ? preview_import_quality::fromRawValue(*tag).value_or(PreviewImportQuality::FullSizeOnly)
               : PreviewImportQuality::FullSizeOnly;
}

ExifBurnOption exifBurnOption(std::optional<int> tag) {
    return tag ? exif_burn_option::fromRawValue(*tag).value_or(ExifBurnOption::Never) : ExifBurnOption::Never;
}

LibraryStructureExportType libraryStructure(std::optional<int> position) {
    // An empty optional compares unequal to 1, so a missing position takes the default without a
    // check of its own.
    return position == 1 ? LibraryStructureExportType::SeparateAlbumsAndProjects
                         : LibraryStructureExportType::SameAsOriginal;
}

std::string lightroomLibraryVersion(std::optional<int> position) {
    if (position == 1)
        return "v9";
    if (position == 2)
        return "v8";
    return "v10";
}

std::string captureOneLibraryVersion(std::optional<int> position) {
    // The pane lists the newest generation first: "v16", "v21", "v20".
    if (position == 1)
        return "v21";
    if (position == 2)
        return "v20";
    return "v16";
}

std::string photosLibraryVersionLabel(std::optional<int> tag) {
    if (!tag || *tag == 0)
        return std::string(olderPhotosLibraryLabel);
    return std::string(newestPhotosLibraryLabel);
}

bool isMenuItemEnabled(std::string_view menuIdentifier, std::string_view paneFolderMenu, int tag,
                       std::optional<CatalogType> source) {
    // An empty identifier counts as another menu even when paneFolderMenu is empty too, so its
    // items stay enabled.
    if (menuIdentifier.empty() || menuIdentifier != paneFolderMenu)
        return true;
    const auto layout = folder_layout_type::fromRawValue(tag);
    if (!layout || !source)
        return false;
    if (folder_layout_type::isProjectBased(*layout))
        return catalog_type::hasProjects(*source);
    return true;
}

std::string previewNamingExample(std::string_view suffix) {
    if (suffix.empty())
        return localized("Filename will be the same as master (with .jpg extension)",
                         "Indicates that the filenalme of a preview will be the same as the master when no "
                         "suffix has been specified in the user interface.");
    const std::string example = localized("e.g.", "The abbreviation that means 'for example'");
    // Only the end is trimmed: " small  " is shown as "DSC00123 small.jpg", its leading blank
    // kept.
    const std::string trimmed = trimmingTrailingWhitespace(suffix);
    // The pattern is fixed and takes exactly two texts, so it cannot fail; the suffix stays an
    // argument, never part of the pattern.
    return formatText("%@ DSC00123.jpg \u27F6 DSC00123%@.jpg", {example, trimmed})
        .value_or(example + " DSC00123.jpg \u27F6 DSC00123" + trimmed + ".jpg");
}

double tabSpacing(std::size_t tabCount, double viewWidth, double buttonWidth) {
    using namespace conversion_constants;
    // With one tab the division by count - 1 below would be by zero.
    if (tabCount < 2)
        return maximumTabSpacing;
    const double count = static_cast<double>(tabCount);
    double spacing = std::max(0.0, viewWidth - buttonWidth * count - tabBarSideMargin) / (count - 1);
    // Tabs wider than the view give 0 above and are raised to the minimum here, so the result
    // alone doesn't guarantee that they fit.
    spacing = std::max(spacing, minimumTabSpacing);
    return std::min(maximumTabSpacing, spacing);
}

double tabSpacingFor(std::size_t tabCount, double barWidth, double tabsWidth) {
    if (tabCount < 2)
        return conversion_constants::maximumTabSpacing;
    const double gaps = static_cast<double>(tabCount - 1);
    // The tabs' width is taken off beforehand and the button width passed as 0, which leaves the
    // same free space as equal tabs would.
    const double spacing = tabSpacing(tabCount, barWidth - tabsWidth, 0);
    if (tabsWidth + spacing * gaps <= barWidth)
        return spacing;
    // Five tabs 600 wide together in a bar of 640 have 40 / 4 = 10 for each gap. In a bar of 608
    // the share is 2, so leastTabSpacing (4) wins and the row overruns the bar.
    return std::max(leastTabSpacing, (barWidth - tabsWidth) / gaps);
}

CatalogType settledDestination(CatalogType published, std::optional<CatalogType> source) {
    if (published != CatalogType::Unknown)
        return published;
    return source == CatalogType::Lightroom ? CatalogType::FileSystem : CatalogType::Lightroom;
}

CatalogType settledDestination(CatalogType published, std::optional<CatalogType> source,
                               const std::vector<CatalogType>& offered) {
    const CatalogType ruled = settledDestination(published, source);
    const auto isOffered = [&offered](CatalogType kind) {
        return std::find(offered.begin(), offered.end(), kind) != offered.end();
    };
    // An empty list must return here, since front() below needs an element.
    if (offered.empty() || isOffered(ruled))
        return ruled;
    // Passing Unknown discards the published kind and asks for the source's rule alone: Lightroom
    // published for a Lightroom source that isn't offered it becomes FileSystem, if that is
    // offered.
    const CatalogType fallback = settledDestination(CatalogType::Unknown, source);
    return isOffered(fallback) ? fallback : offered.front();
}

std::vector<CatalogType> offeredDestinations(std::optional<CatalogType> source) {
    std::vector<CatalogType> offered;
    if (!source)
        return offered;
    for (const FileFormat& format : BrontavelCatalogTypeExportHelper::shared().allowedFileFormats())
        if (isSupportedConversion(*source, format.catalogType))
            offered.push_back(format.catalogType);
    // Sorting sets the order and also brings equal kinds together, as unique drops only adjacent
    // repeats: raw values 3, 1, 3 become 1, 3, 3, then 1, 3.
    std::sort(offered.begin(), offered.end(), [](CatalogType a, CatalogType b) {
        return catalog_type::rawValue(a) < catalog_type::rawValue(b);
    });
    offered.erase(std::unique(offered.begin(), offered.end()), offered.end());
    return offered;
}

} // namespace quor::settings_choices
