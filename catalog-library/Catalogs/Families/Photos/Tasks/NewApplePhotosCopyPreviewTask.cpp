#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosCopyPreviewTask.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "catalog-library/Catalogs/ReaderBase/ThumbnailHelper.h"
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
// The longest edge of a picture made from a master file, as for the source's thumbnails.
constexpr double kLargestEdge = 2048;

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

// The master file decoded at any size up to the largest thumbnail; nothing for a file that is not
// here or does not decode.
std::optional<VersionThumbnail> masterPicture(const VersionDefinition& version) {
    const auto path = version.masterPath();
    if (!path)
        return std::nullopt;
    try {
        return ThumbnailHelper().thumbnailFromFile(*path, 1, kLargestEdge, Rotation90::noRotation);
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::warning, "masterPicture", "The master {} gives no picture: {}", *path,
                         error.what());
    }
    return std::nullopt;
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
        // The thumbnail the source gives, else any picture the master file decodes to: a master
        // smaller than the thumbnail's edge still shows itself rather than the placeholder.
        auto thumbnail = queries.thumbnail(*version);
        if (!thumbnail)
            thumbnail = masterPicture(*version);
        if (thumbnail) {
            const auto dimmed = thumbnail->image().maskingAndPlaceHolder(
                CGColor::gray(0, 0.8),
                localized("ApplePhotos.PlaceHolderTextWhenNoPreview",
                          "This text is draw over an image that can not be previewed"));
            written = dimmed && dimmed->writeJPEG(destination, false, false, kJpegQuality);
            if (written)
                return TaskResult::make(true);
            QUOR_CATALOG_LOG(LogLevel::error, kRun, "The preview made for {} could not be written",
                             destinationPath);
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
    if (!reportsPlaceholder)
        return TaskResult::make(true);
    return TaskResult::failure("Preview Creation",
                               "No preview can be generated, use a placeholder file instead for " + fileName,
                               std::nullopt);
}

} // namespace quor
