#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneReaderHelpers.h"

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneNumberText.h"
#include "core/Utils/Extensions/PathText.h"

#include <fmt/format.h>

#include <filesystem>

namespace quor {

std::optional<std::string> catalogDatabasePath(std::string_view path) {
    // A package path may end in "/": its name and extension are those of the component before it.
    const std::string trimmed = removingTrailingSlashes(path);
    const std::string extension = pathExtension(trimmed);
    if (extension == "cocatalogdb")
        return std::string(path);
    if (extension != "cocatalog")
        return std::nullopt;
    return trimmed + "/" + lastPathComponent(trimmed) + "db";
}

std::array<double, 4> parseNumberQuad(std::string_view text) {
    std::array<std::string_view, 4> pieces;
    std::size_t count = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(';', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start) {
            if (count == pieces.size())
                return {0, 0, 0, 0};
            pieces[count++] = text.substr(start, end - start);
        }
        start = end + 1;
    }
    if (count != pieces.size())
        return {0, 0, 0, 0};
    std::array<double, 4> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = capture_one_text::parseDouble(pieces[i]).value_or(0.0);
    return values;
}

void appendVersion(std::shared_ptr<CaptureOneVersionDefinition> version, const std::string& key,
                   CaptureOneVersionsMap& map,
                   const std::function<void(CaptureOneVersionDefinition&)>& buildAdjustments) {
    auto& versions = map[key];
    if (buildAdjustments)
        buildAdjustments(*version);
    versions.push_back(std::move(version));
}

namespace capture_one_log {

std::string catalogName(std::string_view catalogPath) {
    std::filesystem::path path(catalogPath);
    if (!path.has_filename())
        path = path.parent_path();
    return path.stem().string();
}

std::string catalogError(std::string_view prefix, std::string_view catalogPath, std::string_view errorText) {
    return fmt::format("{}{}' : {}", prefix, catalogName(catalogPath), errorText);
}

std::string plainError(std::string_view prefix, std::string_view errorText) {
    return fmt::format("{}{}", prefix, errorText);
}

std::string catalogErrorWithSeparator(std::string_view prefix, std::string_view catalogPath,
                                      std::string_view separator, std::string_view errorText) {
    return fmt::format("{}{}{}{}", prefix, catalogName(catalogPath), separator, errorText);
}

std::string numbered(std::string_view prefix, std::int64_t number) {
    return fmt::format("{}{}", prefix, number);
}

std::string unknownFileFormat(std::string_view format) {
    return fmt::format("Some unknow fileFormat={} combination reached in CaptureOne", format);
}

std::string combinedRotation(std::optional<double> rotation, std::string_view layerKey) {
    return fmt::format("Processing combined rotation {} for layer {}",
                       capture_one_text::optionalDoubleText(rotation), layerKey);
}

std::string intrinsicRotation(std::optional<double> rotation, std::string_view layerKey) {
    return fmt::format("Processing intrinsic rotation {} for layer {}",
                       capture_one_text::optionalDoubleText(rotation), layerKey);
}

std::string rejectedVideoVersion(std::string_view videoId) {
    return fmt::format("Rejecting version for videoId {} as it does not appear to be valid", videoId);
}

} // namespace capture_one_log

} // namespace quor
