#pragma once

// What the destination settings panes and the tab bar decide without any widget: the value a pop-up
// item stands for (with the fall-back for a missing or unknown item), which folder layouts a source
// offers, the preview naming example, the spacing of the destination tabs and the kind a destination
// choice settles on. The panes read their pop-ups and hand the tag or position over.

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor::settings_choices {

// The menu identifiers of the folder-layout pop-ups, one per pane.
inline constexpr std::string_view lightroomFolderMenu = "LRFolderExportOption";
inline constexpr std::string_view captureOneFolderMenu = "C1FolderExportOption";
inline constexpr std::string_view luminarFolderMenu = "LuminarFolderExportOption";
inline constexpr std::string_view fileSystemFolderMenu = "FSFolderExportOption";

// The extra height every large pane adds to its own.
inline constexpr double paneExtraHeight = 7;

// Folder layout by item tag: no item gives Flat, a tag outside 0 to 6 YearMonth.
FolderLayoutType folderLayout(std::optional<int> tag);
// Preview rules by item tag: an unknown tag or no item gives the first case.
PreviewImportType previewImportType(std::optional<int> tag);
PreviewImportQuality previewImportQuality(std::optional<int> tag);
ExifBurnOption exifBurnOption(std::optional<int> tag);
// Library structure by item position: 1 separates albums and projects, anything else keeps them.
LibraryStructureExportType libraryStructure(std::optional<int> position);
// Library version texts by item position: Lightroom "v10", "v9", "v8"; Capture One "v21", "v20";
// any other position the newest.
std::string lightroomLibraryVersion(std::optional<int> position);
std::string captureOneLibraryVersion(std::optional<int> position);
// The Photos library generation's label by item tag: no item or 0 the older "v9", anything else
// the newest, "v10".
std::string photosLibraryVersionLabel(std::optional<int> tag);
inline constexpr std::string_view olderPhotosLibraryLabel = "v9";
inline constexpr std::string_view newestPhotosLibraryLabel = "v10";

// Whether an item of a pop-up menu is enabled. Items of menus other than `paneFolderMenu` always
// are; a folder-layout item needs a tag from 0 to 6 and a source, and a project-based layout a source
// that has projects.
bool isMenuItemEnabled(std::string_view menuIdentifier, std::string_view paneFolderMenu, int tag,
                       std::optional<CatalogType> source);

// The example under the preview suffix field: "e.g. DSC00123.jpg ⟶ DSC00123<suffix>.jpg" with the
// suffix's trailing blanks dropped, or the empty-suffix sentence.
std::string previewNamingExample(std::string_view suffix);

// Space between two destination tabs of width `buttonWidth` in a view `viewWidth` wide.
double tabSpacing(std::size_t tabCount, double viewWidth, double buttonWidth);
// The same for tabs of different widths, `tabsWidth` together, in a bar `barWidth` wide: the spacing
// above, narrowed (down to `leastTabSpacing`) where the tabs would not fit the bar with it.
double tabSpacingFor(std::size_t tabCount, double barWidth, double tabsWidth);
inline constexpr double leastTabSpacing = 4;

// The kind a published destination settles on: Unknown becomes the folder tree for a Lightroom
// source and Lightroom for any other.
CatalogType settledDestination(CatalogType published, std::optional<CatalogType> source);
// The same among the destinations a tab offers for the source (`offered`, in the bar's order): a
// published kind that is not offered (the source's own, one this source cannot become) settles on the
// rule's kind when that is offered, else on the first tab. With nothing offered, the rule alone.
CatalogType settledDestination(CatalogType published, std::optional<CatalogType> source,
                               const std::vector<CatalogType>& offered);
// The destinations of this edition that a source of that kind can be converted to, by ascending raw
// value (the tab bar's order).
std::vector<CatalogType> offeredDestinations(std::optional<CatalogType> source);

} // namespace quor::settings_choices
