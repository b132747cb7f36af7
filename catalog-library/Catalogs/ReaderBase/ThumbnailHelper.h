#pragma once

// Makes the thumbnail of a version or a master from the cheapest source that is good enough: a
// preview the catalog stored (HasPreviews), the preview files the reader names, the JPEG embedded in
// a raw master (LibRaw), and last the master file itself, decoded and scaled. Every result says what
// it was made from and how faithfully it shows the version. The helper holds no state; callers make
// one per request and its operations run on the caller's thread.
//
// Rotations: an absent rotation lets a file's EXIF orientation stand the image upright; a present
// rotation (even "no rotation") replaces it and the stored pixels are turned by it alone. A
// thumbnail is never enlarged. Preview files are read into memory with bounded reads.

#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/VersionThumbnail.h"
#include "core/Base/Error.h"
#include "core/Imaging/CGImage.h"
#include "core/Sizes/ThumbnailsSize.h"

#include <memory>
#include <optional>
#include <string>

namespace quor {

class ThumbnailHelperError : public Error {
public:
    enum class Code {
        invalidPath,           // no file at a path that must exist
        missingPath,           // the master has no path
        invalidData,           // empty image bytes
        failedToBuildAnything, // no source at all for a version
        failedToGenerateSize,  // a source exists but no thumbnail of the requested size came of it
        cannotResolveVersion,  // the reader cannot deliver versions
        cannotAccessPreview,   // the version names no usable preview file
        versionIsNotLoaded,
    };

    explicit ThumbnailHelperError(Code code, std::string path = {});
    Code code() const { return _code; }
    // The path of invalidPath.
    const std::string& path() const { return _path; }

private:
    Code _code;
    std::string _path;
};

class ThumbnailHelper {
public:
    using ResizeMethod = CGImage::ResizeMethod;
    using Fidelity = VersionThumbnail::Fidelity;
    using Origin = VersionThumbnail::Origin;

    virtual ~ThumbnailHelper() = default;

    // The fastest thumbnail of a master whose long edge is at least the minimum size's edge (16
    // pixels without one) and at most the maximum size's edge (unbounded without one): the master's
    // preview file, the stored preview of its first unedited version, the JPEG embedded in a raw or
    // TIFF master, else the master scaled to the minimum size. Throws ThumbnailHelperError or the
    // image service's errors.
    virtual VersionThumbnail fastThumbnail(const MasterDefinition& master,
                                           const std::shared_ptr<CatalogHelper>& helper,
                                           std::optional<ThumbnailsSize> minimumSize,
                                           std::optional<ThumbnailsSize> maximumSize);
    // A thumbnail of a stored preview within the edges (its file only when it has a path, else its
    // bytes), turned by its rotation.
    virtual std::optional<VersionThumbnail> thumbnail(const std::optional<VersionPreview>& preview,
                                                      double minimumEdge, std::optional<double> maximumEdge);
    virtual std::optional<VersionThumbnail> thumbnailFromFile(const std::string& path, double minimumEdge,
                                                              std::optional<double> maximumEdge,
                                                              Rotation90 rotation);
    virtual std::optional<VersionThumbnail> thumbnailFromImage(const CGImage& image, double minimumEdge,
                                                               std::optional<double> maximumEdge,
                                                               Rotation90 rotation);
    // fastThumbnail of the master's first unedited version (else one without geometry adjustments,
    // else one naming preview files); nothing when there is none or it fails.
    virtual std::optional<VersionThumbnail>
    fastFallbackThumbnail(const MasterDefinition& master, const std::shared_ptr<CatalogHelper>& helper,
                          std::optional<ThumbnailsSize> minimumSize,
                          std::optional<ThumbnailsSize> maximumSize);
    // The fastest thumbnail of the version between the two sizes: the cheapest stored preview that
    // reaches the minimum size's quality, else the version's preview, thumbnail or mini-thumbnail
    // file. Throws ThumbnailHelperError.
    virtual VersionThumbnail fastThumbnail(const VersionDefinition& version,
                                           const std::shared_ptr<CatalogHelper>& helper,
                                           std::optional<ThumbnailsSize> minimumSize,
                                           std::optional<ThumbnailsSize> maximumSize);
    // A thumbnail of the master scaled to `size`'s edge by `method`.
    virtual VersionThumbnail thumbnail(const MasterDefinition& master, ThumbnailsSize size,
                                       CatalogHelper& helper, ResizeMethod method);
    // A thumbnail of the version scaled to `size`'s edge by `method`: from its stored previews, else
    // from its unedited master (fidelity uneditedOriginal).
    virtual VersionThumbnail thumbnail(const VersionDefinition& version, ThumbnailsSize size,
                                       CatalogHelper& helper, ResizeMethod method);
    // Scaling a file, JPEG bytes or a decoded image to `size`'s edge, stamped with the fidelity and
    // origin. A file's EXIF orientation applies only when `rotation` is absent.
    virtual VersionThumbnail resizedThumbnail(const std::string& path, std::optional<Rotation90> rotation,
                                              ThumbnailsSize size, ResizeMethod method, Fidelity fidelity,
                                              Origin origin);
    virtual VersionThumbnail resizedThumbnail(const Bytes& jpegData, Rotation90 rotation, ThumbnailsSize size,
                                              ResizeMethod method, Fidelity fidelity, Origin origin);
    virtual VersionThumbnail resizedThumbnail(const CGImage& image, std::optional<Rotation90> rotation,
                                              ThumbnailsSize size, Origin origin, ResizeMethod method);
};

} // namespace quor
