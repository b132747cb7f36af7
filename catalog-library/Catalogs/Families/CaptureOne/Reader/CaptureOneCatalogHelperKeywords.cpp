#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneReaderHelpers.h"
#include "core/Imaging/CGColor.h"
#include "core/Imaging/CGImage.h"
#include "core/Imaging/ImageSource.h"
#include "database/Database.h"

#include <fmt/format.h>

#include <exception>
#include <iterator>
#include <system_error>

// Thumbnails, keyword answers, previews and the adjustment layers of every photo variant.

namespace quor {

namespace fs = std::filesystem;

std::string CaptureOneCatalogHelper::thumbnailPath(const CaptureOneVersionDefinition& version) const {
    // The text the path operators give, joined by hand: one per version of a read, where building
    // three paths cost more than the rest of the version's paths.
    std::string path = catalogUrl.string();
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += "Cache/Thumbnails/";
    fmt::format_to(std::back_inserter(path), "{:08d}.cot", version.variantPK);
    return path;
}

std::optional<std::vector<CatalogKeyword>> CaptureOneCatalogHelper::keywords(const PhotoDefinition& photo) {
    const std::string id = photo.uuid();
    std::lock_guard lock(_stateMutex);
    const auto found = _kwvMap.find(id);
    if (found == _kwvMap.end())
        return std::nullopt;
    std::vector<CatalogKeyword> result;
    for (const auto keywordId : found->second) {
        if (auto keyword = _kwm->keyword(keywordId))
            result.push_back(std::move(*keyword));
    }
    return result;
}

void CaptureOneCatalogHelper::setVersionKeywordIds(const std::string& versionUuid,
                                                   std::vector<std::int64_t> ids) {
    std::lock_guard lock(_stateMutex);
    _kwvMap[versionUuid] = std::move(ids);
}

bool CaptureOneCatalogHelper::hasPreviews(const VersionDefinition& version) const {
    const auto* own = dynamic_cast<const CaptureOneVersionDefinition*>(&version);
    if (own == nullptr)
        return false;
    std::error_code error;
    return fs::is_regular_file(thumbnailPath(*own), error);
}

std::optional<VersionPreviews> CaptureOneCatalogHelper::allPreviews(const VersionDefinition& version) {
    const auto* own = dynamic_cast<const CaptureOneVersionDefinition*>(&version);
    if (own == nullptr)
        return std::nullopt;
    static const CGColor maskColor = CGColor::gray(0.0, 0.9);
    constexpr double jpegQuality = 0.9;
    constexpr PreviewQuality qualities[] = {PreviewQuality::miniSize, PreviewQuality::smallSize};

    std::optional<CGImage> masked;
    const auto stack = own->adjustments();
    if (const auto rect = stack ? stack->normalizedCropRect() : std::nullopt) {
        // The thumbnail format is not documented: the bytes are decoded by what they hold.
        if (const auto bytes = readPreviewFile(thumbnailPath(*own))) {
            if (const auto source = ImageSource::make(*bytes)) {
                if (const auto image = source->cgImage(0))
                    masked = image->masking(*rect, maskColor);
            }
        }
    }
    VersionPreviews previews;
    for (const auto quality : qualities) {
        VersionPreview preview;
        preview.versionUuid = own->uuid();
        preview.quality = quality;
        if (masked) {
            preview.data = masked->encodedJPEGData(jpegQuality);
            preview.dataType = PreviewDataType::jpegData;
        } else {
            preview.path = thumbnailPath(*own);
        }
        previews[quality] = std::move(preview);
    }
    return previews;
}

std::optional<std::vector<ZVARIANTLAYERINFO>> CaptureOneCatalogHelper::allAdjustmentLayerInfo() {
    const auto pool = dbQueue.load();
    if (!pool)
        return std::nullopt;
    try {
        return pool->read(
            [](Database& db) { return ZVARIANTLAYERINFO::fetchAll(db, VersionExpFormat::OTHER); });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(
            LogLevel::severe, "allAdjustmentLayerInfo()", "{}",
            capture_one_log::plainError(capture_one_log::versionsMap, describe(std::current_exception())));
        return std::nullopt;
    }
}

} // namespace quor
