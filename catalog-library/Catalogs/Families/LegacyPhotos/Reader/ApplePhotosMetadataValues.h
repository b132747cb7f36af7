#pragma once

// The EXIF and IPTC values of a legacy Photos master or version, built from its decoded media
// properties (ApplePhotosMediaProperties) when the metadata container loads the entry. Both are pure.
//
// Where the stored values need reading rather than copying:
// - the aperture is the f-number: "FNumber", else the APEX "ApertureValue" turned into one
//   (2^(v/2)), so that 2.275 is written f/2.2 rather than f/2.275;
// - the IPTC date created reads the EXIF form "yyyy:MM:dd HH:mm:ss" and the IPTC pair Photos
//   stores, eight digits "yyyyMMdd" with "TimeCreated" "HHmmss" and an optional "±hhmm" offset, as
//   the wall clock they give (a date read in UTC, Model/CaptureDates.h; no time is midnight);
// - GPS comes from the entry's own signed position when its row holds one, else from the "{GPS}"
//   dictionary's magnitudes and reference letters.

#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosMediaProperties.h"
#include "catalog-library/Metadata/EXIF.h"
#include "catalog-library/Metadata/IPTC.h"
#include "catalog-library/Metadata/PhotoMetadataRecords.h"
#include "core/Base/Date.h"

#include <optional>
#include <string_view>

namespace quor {

EXIF applePhotosEXIF(const std::optional<ApplePhotosMediaProperties>& mediaProperties,
                     std::optional<double> latitude = std::nullopt,
                     std::optional<double> longitude = std::nullopt);

// Keywords and faces are applied only when the media properties hold an IPTC section.
IPTC applePhotosIPTC(const std::optional<ApplePhotosMediaProperties>& mediaProperties,
                     const std::optional<Keywords>& keywords, const std::optional<FaceNames>& faces);

// The IPTC date created of a "DateCreated" text and its "TimeCreated" text (see above).
std::optional<Date> applePhotosIPTCDate(std::string_view dateCreated,
                                        const std::optional<std::string>& timeCreated);

} // namespace quor
