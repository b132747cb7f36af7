/*
 * Turns each failure code into an exception that carries a fixed text, the code and the path, and
 * gives the base helper a request method that ignores its arguments and throws
 * failedToBuildAnything.
 */
#include "catalog-library/Catalogs/ThumbnailHelper.h"

namespace quor {

namespace {

std::string message(ThumbnailHelperError::Code code, const std::string& path)
{
    using Code = ThumbnailHelperError::Code;
    switch (code) {
    case Code::invalidPath: return "ThumbnailHelperError.invalidPath(" + path + ")";
    case Code::missingPath: return "ThumbnailHelperError.missingPath";
    case Code::invalidData: return "ThumbnailHelperError.invalidData";
    case Code::failedToBuildAnything: return "ThumbnailHelperError.failedToBuildAnything";
    case Code::failedToGenerateSize: return "ThumbnailHelperError.failedToGenerateSize";
    case Code::cannotResolveVersion: return "ThumbnailHelperError.cannotResolveVersion";
    case Code::cannotAccessPreview: return "ThumbnailHelperError.cannotAccessPreview";
    case Code::versionIsNotLoaded: return "ThumbnailHelperError.versionIsNotLoaded";
    }
    // Reached only by a value that is none of the enumerators, such as one made by a cast.
    return "ThumbnailHelperError";
}

} // namespace

// The base class is initialized before the members, so message() still reads the full path before
// std::move hands it to _path.
ThumbnailHelperError::ThumbnailHelperError(Code code, std::string path)
    : Error(message(code, path)), _code(code), _path(std::move(path))
{
}

VersionThumbnail ThumbnailHelper::fastThumbnail(const VersionDefinition& /*version*/,
                                                const std::shared_ptr<CatalogHelper>& /*helper*/,
                                                std::optional<ThumbnailsSize> /*minimumSize*/,
                                                std::optional<ThumbnailsSize> /*maximumSize*/)
{
    throw ThumbnailHelperError(ThumbnailHelperError::Code::failedToBuildAnything);
}

} // namespace quor
