#pragma once

// The ZIMAGE row of one master or video, shared by the master and video tasks: one row per file,
// registered under "ZIMAGE" with the source's uuid (a later call for the same uuid answers that
// entity and writes nothing), filled from the master, its metadata container and its EXIF values,
// then placed into its import session's album.
//
// Names: ZIMAGEFILENAME and ZSIDECARPATH take the name of the file where the catalog finds it (a
// copy's name, or a referenced file's own), which must be a single path component; anything else
// fails the image. ZDISPLAYNAME is the stem of the name the photographer knows the file by (the
// source's original name), never a name a library gave the file for itself. The capture date is the
// photo's written time (WrittenPhotos.h: for a master the latest of its versions' dates, else its
// own) stored as the photographer's wall clock counted in seconds, whatever this machine's zone; the
// import date as plain seconds since 1970. A width, height or size that is not finite or does not fit
// is written as 0 and logged.

#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneDatabaseTask.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace quor {

class CaptureOneTaskContext;
class CatalogObject;
class ConversionCoordinator;
class Database;
class ImportSessionDefinition;
struct EXIF;

namespace capture_one_rows {

inline constexpr std::string_view kImageOperation =
    "getAndInsertImage(db:photoDefinition:coordinator:coContext:masterPathLocationEntity:entityGenerator:"
    "importSession:newEntitiesInTransaction:)";

// The fraction n/d nearest to `value` by continued fractions: the convergents are advanced until the
// remainder is 0 or small enough for `tolerance` (relative to the value), at most 64 steps and never
// past a term that would overflow. NaN and 0…tolerance give (0, 1); an infinity or a magnitude of 2^63
// or more (0, 0). −1/3 gives (−1, 3), 0.7 gives (7, 10).
std::pair<std::int64_t, std::int64_t> approximateFraction(double value, double tolerance = 1e-6);

// "48,51.398400N": whole degrees, the minutes with six decimals and the hemisphere; nothing unless
// both the coordinate and its reference are known.
std::optional<std::string> latitudeText(const EXIF& exif);
std::optional<std::string> longitudeText(const EXIF& exif);

// "yyyy/MM/dd" of an import date in the current time zone, Gregorian, ASCII digits.
std::string sidecarDateText(Date date);

// The image entity, or none when the photo is neither a master nor a video, has no usable file name,
// or its row could not be inserted (the identities it obtained are then in `filings`, for the frame to
// take back with the task). `placedName` is the file's name in its folder (its copy's, or a referenced
// file's own), the photo's own file name when absent.
std::optional<GenericEntity>
getAndInsertImage(Database& db, const CatalogObject& photo, ConversionCoordinator& coordinator,
                  CaptureOneTaskContext& context, const GenericEntity& masterPathLocation,
                  GenericEntityGenerator& generator, const ImportSessionDefinition* importSession,
                  TaskFilings& filings, const std::optional<std::string>& placedName = std::nullopt);

} // namespace capture_one_rows
} // namespace quor
