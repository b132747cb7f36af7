#pragma once

// Values every reader's entities derive the same way: a raw master's colour temperature, the best
// thumbnail file of a master, its pixel size when the catalog does not store it, its rotation as a
// quarter turn or an EXIF orientation, a short size text, and the volume holding a file. The entity
// interfaces' default operations call these with their own properties.
//
// Stored paths may be paths of a Mac; every file is opened through PathMapping.

#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "core/Imaging/ImageSource.h"
#include "core/Sizes/ThumbnailsSize.h"
#include "platform/Volumes/VolumeProvider.h"
#include "raw-bridge/RawWhiteBalance.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace quor {

// computeCCT(): the as-shot colour temperature of a raw master's file. Nothing for a master without
// path, one that is not raw, a HEIC or HEIF file, a missing file (logged at info) or a file the raw
// helper cannot read (logged as an error).
std::optional<CCT> computeCCT(const std::optional<std::string>& masterPath, bool isTrulyRaw,
                              const VolumeProvider& provider = VolumeProvider::system());
std::optional<CCT> computeCCT(const MasterDefinition& master);

// asShotCameraMultipliers: the three camera multipliers of the stored colour temperature, then 1;
// nothing without path or stored value, or when the helper does not give exactly three numbers.
std::optional<std::array<double, 4>> asShotCameraMultipliers(const std::optional<std::string>& masterPath,
                                                             const std::optional<CCT>& cct);

// The camera raw-file extensions (lower case, no dot) of the image-type tables; "dng" is among them.
bool isRawFileExtension(const std::string& lowerCaseExtension);

// bestThumbnail(for:) (BestThumbnail is declared with the entities): the first of the mini thumbnail,
// thumbnail and preview files that exists, opens as an image and whose longer side is at least the size's
// edge (16 without size). Raw files other than DNG are never chosen; `isRawExtension` answers for a
// lower-case extension.
std::optional<BestThumbnail> bestThumbnail(const std::optional<std::string>& miniThumbnailPath,
                                           const std::optional<std::string>& thumbnailPath,
                                           const std::optional<std::string>& previewPath,
                                           std::optional<ThumbnailsSize> size,
                                           const std::function<bool(const std::string&)>& isRawExtension,
                                           const VolumeProvider& provider = VolumeProvider::system());

// sizeDescription: "RAW (6000 x 4000px)", or "RAW (? x ? px)" without both sizes.
std::string sizeDescription(const std::string& fileFormatText, std::optional<double> fileWidth,
                            std::optional<double> fileHeight);
// hasIncompleteFileGeometry: the width, the height or the rotation is missing.
bool hasIncompleteFileGeometry(std::optional<double> fileWidth, std::optional<double> fileHeight,
                               std::optional<std::int64_t> rotation);
// exifOrientation: 90 → 6, 180 → 3, 270 → 8, anything else 1.
std::int64_t exifOrientationOfDegrees(std::optional<std::int64_t> degrees);

// imageFileSize: the pixel width and height of image 0 of the file; each absent when unknown.
std::pair<std::optional<double>, std::optional<double>>
imageFileSize(const std::optional<std::string>& path,
              const VolumeProvider& provider = VolumeProvider::system());
// resolvedPixelWidth / resolvedPixelHeight: the stored value, else the cached file property, else
// the value read from the file (`fromFile` is asked only then).
std::optional<double> resolvedPixelDimension(std::optional<double> stored,
                                             std::optional<double> cachedFileProperty,
                                             const std::function<std::optional<double>()>& fromFile);
// pixelSize / fileSizePair: the pair when both are present.
std::optional<std::pair<double, double>> sizePair(std::optional<double> width, std::optional<double> height);

// volumeName: the name of the volume holding the file, or nothing.
std::optional<std::string> volumeName(const std::optional<std::string>& fileURL,
                                      const VolumeProvider& provider = VolumeProvider::system());
// fileName: the last component of the path.
std::optional<std::string> fileName(const std::optional<std::string>& path);

} // namespace quor
