/*
 * Builds thumbnails of masters and versions by trying sources in turn: stored previews, the JPEG
 * embedded in a master, then the master file scaled down. The fast methods take a minimum and a
 * maximum edge and refuse a preview that is too small; the methods at one size scale to that edge.
 * A source that cannot be used usually leads on to the next, but some failures throw at once and
 * end the search. Rotations come mostly from the catalog, and the orientation stored in a file is
 * then left unapplied so that an image is not turned twice.
 */
#include "catalog-library/Catalogs/ReaderBase/ThumbnailHelper.h"

#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Imaging/ImageSource.h"
#include "core/Imaging/ImageUtilities.h"
#include "platform/PathMapping/FileLookup.h"
#include "raw-bridge/LibRawHelper.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quor {

namespace {

std::string message(ThumbnailHelperError::Code code, const std::string& path) {
    using Code = ThumbnailHelperError::Code;
    switch (code) {
    case Code::invalidPath:
        return "ThumbnailHelperError.invalidPath(" + path + ")";
    case Code::missingPath:
        return "ThumbnailHelperError.missingPath";
    case Code::invalidData:
        return "ThumbnailHelperError.invalidData";
    case Code::failedToBuildAnything:
        return "ThumbnailHelperError.failedToBuildAnything";
    case Code::failedToGenerateSize:
        return "ThumbnailHelperError.failedToGenerateSize";
    case Code::cannotResolveVersion:
        return "ThumbnailHelperError.cannotResolveVersion";
    case Code::cannotAccessPreview:
        return "ThumbnailHelperError.cannotAccessPreview";
    case Code::versionIsNotLoaded:
        return "ThumbnailHelperError.versionIsNotLoaded";
    }
    // Reached only by a value that is none of the codes above.
    return "ThumbnailHelperError";
}

using Code = ThumbnailHelperError::Code;
using Fidelity = VersionThumbnail::Fidelity;
using Origin = VersionThumbnail::Origin;
using ResizeMethod = CGImage::ResizeMethod;

// A floor that holds even when the caller gives no minimum: images with a long edge below 16 are
// still refused. A missing maximum, by contrast, means no upper bound.
constexpr double kDefaultMinimumEdge = 16;

double minimumEdgeOf(std::optional<ThumbnailsSize> size) {
    return size ? rawValue(*size) : kDefaultMinimumEdge;
}

std::optional<double> maximumEdgeOf(std::optional<ThumbnailsSize> size) {
    return size ? std::optional<double>(rawValue(*size)) : std::nullopt;
}

bool fileExists(const std::string& path) {
    return FileLookup::current().isPresent(path);
}

// Lower-cased because the tests below compare with lower-case text: "IMG.DNG" gives "dng".
std::string extensionOf(const std::string& path) {
    return file_kind::lowercased(file_kind::pathExtension(path));
}

bool isRaw(const std::string& extension) {
    return !extension.empty() && file_kind::isRawExtension(extension);
}
bool isDNG(const std::string& extension) {
    return extension == "dng";
}
bool isTIFF(const std::string& extension) {
    return extension == "tiff" || extension == "tif";
}

CGImage turned(const CGImage& image, Rotation90 rotation) {
    return rotation == Rotation90::noRotation ? image : image.rotated(rotation);
}

// A preview or master file opened on its bytes (read with a bounded read), with the long edge of
// its image 0 as stored.
struct OpenedFile {
    std::shared_ptr<ImageSource> source;
    Size size;
    double longEdge = 0;
};

std::optional<OpenedFile> openFile(const std::string& path) {
    // A file above the read's bound is treated here like an unreadable one: the caller gets
    // nothing and does not learn why.
    auto bytes = readPreviewFile(path);
    if (!bytes)
        return std::nullopt;
    auto source = ImageSource::make(*bytes);
    if (!source)
        return std::nullopt;
    OpenedFile opened{source, {}, 0};
    // A 6000 x 4000 image gets a long edge of 6000. Without properties the size stays 0, so the
    // file fails every minimum edge above 0 although it could perhaps be decoded.
    if (auto properties = source->properties(0)) {
        opened.size = Size{properties->pixelWidth().value_or(0), properties->pixelHeight().value_or(0)};
        opened.longEdge = std::max(opened.size.width, opened.size.height);
    }
    return opened;
}

// Image 0 whole when it fits the maximum edge, else scaled down by the thumbnail road; stored
// orientation kept.
std::optional<CGImage> boundedImage(const OpenedFile& file, std::optional<double> maximumEdge) {
    try {
        // With a maximum of 1024 an image of 800 is decoded whole and one of 6000 is scaled to
        // 1024. The callers then turn the result by the catalog's rotation.
        if (!maximumEdge || file.longEdge <= *maximumEdge)
            return file.source->cgImage(0);
        return ImageUtilities::resizedImage(*file.source, ResizeMethod::fastest, false, *maximumEdge);
    } catch (const std::exception&) {
        // A decoding failure becomes nothing, so the callers can go on to another source.
        return std::nullopt;
    }
}

std::optional<CGImage> decodedJPEG(const Bytes& bytes) {
    if (bytes.empty())
        return std::nullopt;
    auto source = ImageSource::make(bytes);
    return source ? source->cgImage(0) : std::nullopt;
}

// The JPEG embedded in a raw or TIFF master: nothing without one; failedToGenerateSize when it is
// smaller than the minimum edge or cannot be turned.
std::optional<VersionThumbnail> embeddedThumbnail(const std::string& path, double minimumEdge,
                                                  std::optional<double> maximumEdge, Rotation90 rotation) {
    auto raw = LibRawHelper::make(path);
    if (!raw)
        return std::nullopt;
    auto thumbnail = raw->thumbnail();
    if (!thumbnail)
        return std::nullopt;
    auto data = thumbnail->imageData();
    if (!data)
        return std::nullopt;
    auto image = decodedJPEG(*data);
    if (!image)
        return std::nullopt;
    // Tested only after the JPEG has been decoded. One that cannot be decoded returns nothing and
    // lets fastThumbnail go on to the master file; one that decodes but is too small, say 160
    // against a minimum of 256, throws and ends the search.
    if (thumbnail->longDimension() < minimumEdge)
        throw ThumbnailHelperError(Code::failedToGenerateSize);
    // Outside the try below, so an exception from scaling passes on unchanged; only a failure to
    // turn the image or to make the thumbnail becomes failedToGenerateSize.
    if (maximumEdge && thumbnail->longDimension() > *maximumEdge)
        image = image->resized(ResizeMethod::fastest, Rotation90::noRotation, *maximumEdge);
    try {
        return VersionThumbnail(turned(*image, rotation), Fidelity::high, Origin::embeddedPreview());
    } catch (const std::exception&) {
        throw ThumbnailHelperError(Code::failedToGenerateSize);
    }
}

} // namespace

// The base class is built before the members, so the message still sees the path before it is
// moved into _path.
ThumbnailHelperError::ThumbnailHelperError(Code code, std::string path)
    : Error(message(code, path)), _code(code), _path(std::move(path)) {}

// ---------------------------------------------------------------- 1. fast thumbnail of a master

VersionThumbnail ThumbnailHelper::fastThumbnail(const MasterDefinition& master,
                                                const std::shared_ptr<CatalogHelper>& helper,
                                                std::optional<ThumbnailsSize> minimumSize,
                                                std::optional<ThumbnailsSize> maximumSize) {
    // The sources in order are the master's preview file, the preview of its first unedited
    // version, the JPEG embedded in a raw or TIFF master, and the master file itself. A master
    // path is required from the start, but whether its file exists is asked only before the last
    // two, so a master whose file is absent can still get a thumbnail from a preview.
    const auto masterPath = master.masterPath();
    if (!masterPath)
        throw ThumbnailHelperError(Code::missingPath);
    const std::string path = *masterPath;
    const double minimumEdge = minimumEdgeOf(minimumSize);
    const auto maximumEdge = maximumEdgeOf(maximumSize);
    // A rotation that does not read as a quarter turn counts as none: a bad value costs the turn,
    // not the thumbnail.
    const Rotation90 masterTurn =
        rotation90FromDegrees(master.rotation(), DegreesReading::exact).value_or(Rotation90::noRotation);

    if (const auto previewPath = master.previewPath()) {
        const std::string extension = extensionOf(*previewPath);
        // A DNG passes whether or not it counts as raw; a preview path that leads to any other raw
        // file is skipped.
        if (!isRaw(extension) || isDNG(extension)) {
            if (auto file = openFile(*previewPath); file && file->longEdge >= minimumEdge) {
                const Origin origin =
                    isDNG(extension) ? Origin::dngMasterPreview() : Origin::preview(PreviewQuality::unknown);
                // An image that cannot be decoded or turned is dropped here without an error, and
                // the search goes on with the versions.
                if (auto image = boundedImage(*file, maximumEdge)) {
                    try {
                        return VersionThumbnail(turned(*image, masterTurn), Fidelity::high, origin);
                    } catch (const std::exception&) {
                    }
                }
            }
        }
    }

    // The cast gives null both for a helper without previews and for an empty helper pointer, so
    // either one just skips this step.
    if (auto previews = std::dynamic_pointer_cast<HasPreviews>(helper)) {
        // Only the first unedited version is asked; when its preview is missing or too small, the
        // later ones are not tried.
        const auto unedited = previews->uneditedVersions(master);
        if (!unedited.empty() && unedited.front()) {
            const auto preview =
                previews->preview(*unedited.front(), preview_quality::fromThumbnailSize(minimumSize));
            // The preview brings its own rotation, so masterTurn is not applied to it.
            if (auto made = thumbnail(preview, minimumEdge, maximumEdge))
                return *made;
        }
    }

    if (!fileExists(path))
        throw ThumbnailHelperError(Code::invalidPath, path);

    const std::string extension = extensionOf(path);
    if (isRaw(extension) || isTIFF(extension)) {
        if (auto embedded = embeddedThumbnail(path, minimumEdge, maximumEdge, masterTurn))
            return *embedded;
    }
    // The minimum size is the target here, or mini when none was given; the maximum is not used.
    // Because masterTurn is always a value, even when it is noRotation, the orientation stored in
    // the file is not applied.
    return resizedThumbnail(path, masterTurn, minimumSize.value_or(ThumbnailsSize::mini),
                            ResizeMethod::fastest, Fidelity::high, Origin::master());
}

// ---------------------------------------------------------------- 2-4. previews, files, images

std::optional<VersionThumbnail> ThumbnailHelper::thumbnail(const std::optional<VersionPreview>& preview,
                                                           double minimumEdge,
                                                           std::optional<double> maximumEdge) {
    if (!preview)
        return std::nullopt;
    // A path settles the matter: when its file is missing, too small or unreadable the result is
    // nothing, and the preview's data is not tried.
    if (preview->path)
        return thumbnailFromFile(*preview->path, minimumEdge, maximumEdge, preview->rotation90());
    if (!preview->data)
        return std::nullopt;
    auto image = decodedJPEG(*preview->data);
    if (!image)
        return std::nullopt;
    return thumbnailFromImage(*image, minimumEdge, maximumEdge, preview->rotation90());
}

std::optional<VersionThumbnail> ThumbnailHelper::thumbnailFromFile(const std::string& path,
                                                                   double minimumEdge,
                                                                   std::optional<double> maximumEdge,
                                                                   Rotation90 rotation) {
    if (!fileExists(path))
        return std::nullopt;
    auto file = openFile(path);
    // The long edge comes from the file's properties, so a file that is too small is refused
    // before its pixels are decoded.
    if (!file || file->longEdge < minimumEdge)
        return std::nullopt;
    auto image = boundedImage(*file, maximumEdge);
    if (!image)
        return std::nullopt;
    // Only the extension is known at this point, so the quality of an ordinary preview is given as
    // unknown.
    const Origin origin =
        isDNG(extensionOf(path)) ? Origin::dngMasterPreview() : Origin::preview(PreviewQuality::unknown);
    try {
        return VersionThumbnail(turned(*image, rotation), Fidelity::high, origin);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<VersionThumbnail> ThumbnailHelper::thumbnailFromImage(const CGImage& image, double minimumEdge,
                                                                    std::optional<double> maximumEdge,
                                                                    Rotation90 rotation) {
    // With a minimum of 256 and a maximum of 1024, an image of 200 is refused, one of 800 is kept
    // as it is and one of 4000 is scaled to 1024.
    if (image.maxDimension() < minimumEdge)
        return std::nullopt;
    try {
        CGImage scaled = image;
        // Scaled before it is turned, so the turn has fewer pixels to move.
        if (maximumEdge && image.maxDimension() > *maximumEdge)
            scaled = image.resized(ResizeMethod::fastest, Rotation90::noRotation, *maximumEdge);
        return VersionThumbnail(turned(scaled, rotation), Fidelity::high,
                                Origin::preview(PreviewQuality::unknown));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// ---------------------------------------------------------------- 5. fallback through a version

std::optional<VersionThumbnail> ThumbnailHelper::fastFallbackThumbnail(
    const MasterDefinition& master, const std::shared_ptr<CatalogHelper>& helper,
    std::optional<ThumbnailsSize> minimumSize, std::optional<ThumbnailsSize> maximumSize) {
    auto versions = std::dynamic_pointer_cast<HasVersions>(helper);
    if (!versions)
        return std::nullopt;
    QUOR_CATALOG_LOG(LogLevel::debug, "fastFallbackThumbnail(forMaster:helper:minimumSize:maximumSize:)",
                     "--> fastThumbnailImage (fallback mode)");
    // Each list is asked for only when the one before it is empty, and only the first version of
    // the list found is used.
    auto candidates = versions->uneditedVersions(master);
    if (candidates.empty())
        candidates = versions->versionsWithoutGeometryAdjustments(master);
    if (candidates.empty())
        candidates = versions->versionsWithPreview(master);
    // A null first entry ends the fallback too; it does not lead on to another list.
    if (candidates.empty() || !candidates.front())
        return std::nullopt;
    // From here a failure is logged and returned as nothing, since the overload for a version
    // throws. The version queries above lie outside the try and pass their exceptions on.
    try {
        auto made = fastThumbnail(*candidates.front(), helper, minimumSize, maximumSize);
        QUOR_CATALOG_LOG(LogLevel::debug, "fastFallbackThumbnail(forMaster:helper:minimumSize:maximumSize:)",
                         "--> successful fallback on non-edited version: {} / {}",
                         made.origin().localizedDescription(),
                         fidelity::localizedDescription(made.fidelity()));
        return made;
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::error, "fastFallbackThumbnail(forMaster:helper:minimumSize:maximumSize:)",
                         "Failed to create fast fallback thumbnail for master {} because of error: {}.",
                         master.masterPath().value_or("unknown"), error.what());
        return std::nullopt;
    }
}

// ---------------------------------------------------------------- 6. fast thumbnail of a version

VersionThumbnail ThumbnailHelper::fastThumbnail(const VersionDefinition& version,
                                                const std::shared_ptr<CatalogHelper>& helper,
                                                std::optional<ThumbnailsSize> minimumSize,
                                                std::optional<ThumbnailsSize> maximumSize) {
    const double minimumEdge = minimumEdgeOf(minimumSize);
    const auto maximumEdge = maximumEdgeOf(maximumSize);
    if (auto previews = std::dynamic_pointer_cast<HasPreviews>(helper)) {
        // Once the helper returns a preview, the version's own paths below are out of reach: that
        // preview gives the thumbnail or the method throws.
        if (auto preview = previews->preview(version, preview_quality::fromThumbnailSize(minimumSize))) {
            // A file that is missing, too small or unreadable leads on to the preview's data here,
            // unlike in the overload for a preview, which stops at the path.
            if (preview->path) {
                if (auto made =
                        thumbnailFromFile(*preview->path, minimumEdge, maximumEdge, preview->rotation90()))
                    return *made;
            }
            if (!preview->data)
                throw ThumbnailHelperError(Code::failedToGenerateSize);
            if (auto image = preview->cgImage()) {
                if (auto made = thumbnailFromImage(*image, minimumEdge, maximumEdge, preview->rotation90()))
                    return *made;
            }
            throw ThumbnailHelperError(Code::failedToGenerateSize);
        }
    }
    // The first path that is set is the only one tried. When a preview path is set but its file is
    // missing or too small, the thumbnail paths are not looked at and the method ends with
    // cannotAccessPreview.
    auto path = version.previewPath();
    if (!path)
        path = version.thumbnailPath();
    if (!path)
        path = version.miniThumbnailPath();
    if (!path)
        throw ThumbnailHelperError(Code::cannotAccessPreview);
    // These paths come without a rotation of their own, so the version's rotation is used.
    const Rotation90 turn =
        rotation90FromDegrees(version.rotation(), DegreesReading::exact).value_or(Rotation90::noRotation);
    if (auto made = thumbnailFromFile(*path, minimumEdge, maximumEdge, turn))
        return *made;
    throw ThumbnailHelperError(Code::cannotAccessPreview);
}

// ---------------------------------------------------------------- 7. master at a size

VersionThumbnail ThumbnailHelper::thumbnail(const MasterDefinition& master, ThumbnailsSize size,
                                            CatalogHelper& helper, ResizeMethod method) {
    // The sources in order are the master's preview file, its unedited versions, the JPEG embedded
    // in a raw master, and the master file. A failure to build from one of the first three leads
    // on to the next; an error from the master file reaches the caller.
    const double edge = rawValue(size);
    if (const auto previewPath = master.previewPath(); previewPath && fileExists(*previewPath)) {
        // A preview below the wanted edge is passed over, so this branch never answers with an
        // image made from too few pixels.
        if (auto file = openFile(*previewPath); file && file->longEdge >= edge) {
            try {
                // Here the orientation stored in the preview file is applied (the true) and the
                // master's rotation is not added. The scaling is the fastest one whatever the
                // caller's method.
                const CGImage image =
                    ImageUtilities::resizedImage(*file->source, ResizeMethod::fastest, true, edge);
                QUOR_CATALOG_LOG(LogLevel::debug, "thumbnail(for:ofSize:using:method:)",
                                 "Built Master Thumbnail of size {} from master Preview of size {}",
                                 image.size().shortDescription(0.001), file->size.shortDescription(0.001));
                return VersionThumbnail(image, Fidelity::high, Origin::master());
            } catch (const std::exception&) {
            }
        }
    }

    if (auto* versions = dynamic_cast<HasVersions*>(&helper)) {
        // The overload for a version ends with the version's own master file as its last resort.
        // The steps below therefore run only when there is no version to ask or every one of them
        // threw.
        for (const auto& version : versions->uneditedVersions(master)) {
            if (!version)
                continue;
            try {
                return thumbnail(*version, size, helper, method);
            } catch (const std::exception&) {
            }
        }
    }

    const auto masterPath = master.masterPath();
    if (!masterPath)
        throw ThumbnailHelperError(Code::missingPath);
    const std::string path = *masterPath;
    // Here a master's own rotation is read modulo 360 (450 degrees is a quarter turn); every other
    // rotation this helper meets is read exactly.
    const auto turn = rotation90FromDegrees(master.rotation(), DegreesReading::modulo360);

    if (isRaw(extensionOf(path))) {
        try {
            if (auto raw = LibRawHelper::make(path)) {
                // An embedded JPEG that is too small is passed over in favour of the master file,
                // where the fast method would throw.
                if (auto embedded = raw->thumbnail(); embedded && embedded->longDimension() >= edge) {
                    if (auto data = embedded->imageData()) {
                        if (auto image = decodedJPEG(*data)) {
                            // The embedded JPEG needs a definite turn, so a rotation that cannot
                            // be read counts as none here.
                            return VersionThumbnail(image->resized(ResizeMethod::coreGraphics,
                                                                   turn.value_or(Rotation90::noRotation),
                                                                   edge),
                                                    Fidelity::high, Origin::embeddedPreview());
                        }
                    }
                }
            }
        } catch (const std::exception&) {
        }
    }
    // The turn is passed on as an optional: when the master's rotation could not be read it is
    // empty, and resizedThumbnail applies the orientation stored in the file instead.
    return resizedThumbnail(path, turn, size, method, Fidelity::high, Origin::master());
}

// ---------------------------------------------------------------- 8. version at a size

VersionThumbnail ThumbnailHelper::thumbnail(const VersionDefinition& version, ThumbnailsSize size,
                                            CatalogHelper& helper, ResizeMethod method) {
    // Refused before any preview is looked at, even when the helper could supply one.
    if (!dynamic_cast<HasVersions*>(&helper))
        throw ThumbnailHelperError(Code::cannotResolveVersion);
    const double edge = rawValue(size);
    auto* previews = dynamic_cast<HasPreviews*>(&helper);
    if (previews) {
        // The preview for the wanted size is tried first, then all previews of the version, and
        // last its unedited master.
        if (auto preview = previews->preview(version, preview_quality::fromThumbnailSize(size))) {
            const Origin origin = Origin::preview(preview->quality);
            const auto turn = rotation90FromDegrees(preview->rotation, DegreesReading::exact);
            // An existing file is final: an error while scaling it goes to the caller, and neither
            // the preview's data nor the other previews are tried.
            if (preview->path && fileExists(*preview->path))
                return resizedThumbnail(*preview->path, turn, size, method, Fidelity::high, origin);
            // Only data marked as JPEG takes this road; other kinds go through cgImage() below.
            // JPEG data that is present but empty throws invalidData rather than leading on.
            if (preview->data && preview->dataType == PreviewDataType::jpegData)
                return resizedThumbnail(*preview->data, turn.value_or(Rotation90::noRotation), size, method,
                                        Fidelity::high, origin);
            if (auto image = preview->cgImage())
                return VersionThumbnail(image->resized(method, preview->rotation90(), edge), Fidelity::high,
                                        origin);
            QUOR_CATALOG_LOG(LogLevel::info, "thumbnail(for:ofSize:using:method:)",
                             "Target size preview not found. Will fallback on smaller previews");
        }
        if (auto all = previews->allPreviews(version)) {
            // Walked from the last entry to the first. The first one that gives an image is used,
            // even when it is smaller than the wanted edge.
            for (auto it = all->rbegin(); it != all->rend(); ++it) {
                const VersionPreview& preview = it->second;
                std::optional<CGImage> image;
                if (preview.path && fileExists(*preview.path)) {
                    auto file = openFile(*preview.path);
                    // A file that exists but cannot be opened skips the whole entry, its data
                    // included.
                    if (!file)
                        continue;
                    image = file->source->cgImage(0);
                } else if (preview.data) {
                    image = decodedJPEG(*preview.data);
                }
                if (!image)
                    continue;
                const CGImage scaled = image->resized(method, preview.rotation90(), edge);
                // The scaled result is measured, not the source: for an edge of 1024, a result of
                // 1024 is high and one of 640 is highButSmaller.
                return VersionThumbnail(
                    scaled, scaled.maxDimension() >= edge ? Fidelity::high : Fidelity::highButSmaller,
                    Origin::preview(preview.quality));
            }
        }
    }
    const auto masterPath = version.masterPath();
    if (!masterPath)
        throw ThumbnailHelperError(Code::failedToBuildAnything);
    // The master file does not contain the version's edits, hence uneditedOriginal. When the
    // master's rotation cannot be read, the file's stored orientation is used.
    return resizedThumbnail(*masterPath,
                            rotation90FromDegrees(version.masterRotation(), DegreesReading::exact), size,
                            method, Fidelity::uneditedOriginal, Origin::master());
}

// ---------------------------------------------------------------- 9-11. scaling

VersionThumbnail ThumbnailHelper::resizedThumbnail(const std::string& path,
                                                   std::optional<Rotation90> rotation, ThumbnailsSize size,
                                                   ResizeMethod method, Fidelity fidelity, Origin origin) {
    if (!fileExists(path))
        throw ThumbnailHelperError(Code::invalidPath, path);
    // A given rotation replaces the orientation stored in the file, and an absent one leaves the
    // turn to it. Applying both would turn the image twice.
    const bool applyOrientation = !rotation.has_value();
    CGImage image = [&] {
        // Read into memory with a bounded read; a file above the bound goes through the image
        // service's own streaming reader.
        if (auto bytes = readPreviewFile(path))
            return ImageUtilities::resizedImage(*bytes, method, applyOrientation, rawValue(size));
        return ImageUtilities::resizedImage(std::filesystem::path(path), method, applyOrientation,
                                            rawValue(size));
    }();
    // A quarter turn swaps width and height but keeps the long edge, so turning after scaling does
    // not change the size reached.
    if (rotation)
        image = turned(image, *rotation);
    return VersionThumbnail(image, fidelity, origin);
}

VersionThumbnail ThumbnailHelper::resizedThumbnail(const Bytes& jpegData, Rotation90 rotation,
                                                   ThumbnailsSize size, ResizeMethod method,
                                                   Fidelity fidelity, Origin origin) {
    if (jpegData.empty())
        throw ThumbnailHelperError(Code::invalidData);
    // The rotation is always given in this overload, so the orientation stored in the JPEG is
    // never applied (the false).
    const CGImage image = ImageUtilities::resizedImage(jpegData, method, false, rawValue(size));
    return VersionThumbnail(turned(image, rotation), fidelity, origin);
}

VersionThumbnail ThumbnailHelper::resizedThumbnail(const CGImage& image, std::optional<Rotation90> rotation,
                                                   ThumbnailsSize size, Origin origin, ResizeMethod method) {
    // An absent rotation means no turn here, unlike in the overload for a path, where it brings in
    // the file's orientation. Scaling and turning are done in one call.
    return VersionThumbnail(image.resized(method, rotation.value_or(Rotation90::noRotation), rawValue(size)),
                            Fidelity::high, origin);
}

} // namespace quor
