#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosCopyPreviewTask.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "core/Imaging/CGColor.h"
#include "core/Localization/Localized.h"
#include "platform/Bundle/Bundle.h"

#include <filesystem>
#include <system_error>

namespace quor {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRun = "run(with:coordinator:)";
constexpr double kJpegQuality = 0.8;

std::string lastComponent(const std::optional<std::string>& path) {
    return path ? fs::path(*path).filename().string() : std::string();
}

bool existsAnything(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The best of the stored previews: the lowest quality above small, else the highest there is.
const VersionPreview* chosenPreview(const VersionPreviews& previews) {
    for (const auto& [quality, preview] : previews)
        if (quality > PreviewQuality::smallSize)
            return &preview;
    return previews.empty() ? nullptr : &previews.rbegin()->second;
}

} // namespace

TaskResultPtr NewApplePhotosCopyPreviewTask::run(CoordinatorTaskContext&,
                                                 ConversionCoordinator& coordinator) {
    if (!version)
        return TaskResult::make(true);
    const fs::path destination(destinationPath);
    const std::string fileName = destination.filename().string();
    // Every path is this export's own; something there already is not ours to replace.
    if (existsAnything(destination))
        return TaskResult::failure("Preview Creation", "A file already exists at " + fileName, std::nullopt);

    const auto& queries = coordinator.source().readerQueries();
    const auto previews = queries.allPreviews(*version);
    bool written = false;
    if (previews && !previews->empty()) {
        if (const auto* preview = chosenPreview(*previews)) {
            if (const auto image = preview->cgImage()) {
                if (image->writeJPEG(destination, false, false, kJpegQuality))
                    return TaskResult::make(true, std::nullopt, std::nullopt, 1);
                QUOR_CATALOG_LOG(LogLevel::error, kRun, "The preview {} could not be written",
                                 destinationPath);
            }
        }
    } else {
        QUOR_CATALOG_LOG(LogLevel::error, kRun, "No preview avalaible for pict {} - {}",
                         version->masterPath().value_or(""), version->versionName().value_or(""));
        if (const auto thumbnail = queries.thumbnail(*version)) {
            const auto dimmed = thumbnail->image().maskingAndPlaceHolder(
                CGColor::gray(0, 0.8),
                localized("ApplePhotos.PlaceHolderTextWhenNoPreview",
                          "This text is draw over an image that can not be previewed"));
            written = dimmed && dimmed->writeJPEG(destination, false, false, kJpegQuality);
            if (written)
                return TaskResult::failure("New Apple photo Preview creation",
                                           "Can't create preview for " + lastComponent(version->masterPath()),
                                           std::nullopt);
        }
    }

    // Nothing could be drawn or written: the placeholder picture, never over an existing file.
    if (const auto placeholder = Bundle::main().url("NoPreview", "jpg")) {
        std::error_code error;
        fs::copy_file(*placeholder, destination, fs::copy_options::none, error);
        if (error)
            return TaskResult::failure(
                "Preview Creation",
                "The placeholder could not be copied to " + fileName + ": " + error.message(), std::nullopt);
    } else {
        QUOR_CATALOG_LOG(LogLevel::error, kRun, "The resource NoPreview.jpg is missing");
    }
    return TaskResult::failure("Preview Creation",
                               "No preview can be generated, use a placeholder file instead for " + fileName,
                               std::nullopt);
}

} // namespace quor
