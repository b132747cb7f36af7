#pragma once

// Makes the thumbnail of a version from the cheapest source that is good enough (a preview the
// catalog stored, the preview files the reader names, the JPEG embedded in a raw master, the master
// file itself). Callers make one helper per request.
//
// The image service that decodes and scales the sources is not in place yet: for now the helper finds
// no source and every request fails with ThumbnailHelperError::failedToBuildAnything.

#include "catalog-library/Catalogs/CatalogEntities.h"
#include "catalog-library/Catalogs/CatalogHelper.h"
#include "catalog-library/Catalogs/VersionThumbnail.h"
#include "core/Base/Error.h"
#include "core/Sizes/ThumbnailsSize.h"

#include <memory>
#include <optional>
#include <string>

namespace quor {

class ThumbnailHelperError : public Error {
public:
    enum class Code {
        invalidPath,          // no file at a path that must exist
        missingPath,          // the master has no path
        invalidData,          // empty image bytes
        failedToBuildAnything, // no source at all for a version
        failedToGenerateSize, // a source exists but no thumbnail of the requested size came of it
        cannotResolveVersion, // the reader cannot deliver versions
        cannotAccessPreview,  // the version names no usable preview file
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
    virtual ~ThumbnailHelper() = default;

    // The fastest available thumbnail of the version whose long edge lies between the two sizes
    // (without minimum, 16 pixels; without maximum, no bound), `helper` being the reader that holds
    // the version's previews and files. Throws ThumbnailHelperError.
    virtual VersionThumbnail fastThumbnail(const VersionDefinition& version, const std::shared_ptr<CatalogHelper>& helper,
                                           std::optional<ThumbnailsSize> minimumSize,
                                           std::optional<ThumbnailsSize> maximumSize);
};

} // namespace quor
