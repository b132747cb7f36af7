#pragma once

// The refusals and failures of a run's claim, in the user's words: what is there, why, and what the
// user can do. Never the run's temporary names; a writer by its display name; a disk that turned
// read-only or is full said so.

#include "catalog-library/Catalogs/Conversion/Destination/ClaimedFolder.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace quor::claim_texts {

DestinationClaimError held(const std::filesystem::path& folder);
DestinationClaimError link(const std::filesystem::path& link);
// `why` says what is at the marker's name.
DestinationClaimError notMarker(const std::filesystem::path& marker, const std::string& why);
std::string markerReadingText(const unfinished_output::MarkerReading& reading);
DestinationClaimError earlierMarker(const std::filesystem::path& marker);
// A marker with lines this version cannot read.
DestinationClaimError unreadMarker(const std::filesystem::path& marker);
// Someone else's file `side` at a name SQLite keeps a journal of the run's `database` under.
DestinationClaimError sideFileTaken(const std::filesystem::path& database, const std::filesystem::path& side);
DestinationClaimError taken(const std::filesystem::path& folder);
// A catalog's file or package the run makes new at `place` is already there (another catalog of that
// name, say one a finished run wrote).
DestinationClaimError catalogPlaceTaken(const std::filesystem::path& place);
// A folder of the user's that holds the copies a run that did not finish made among what was there,
// listed in `list`.
DestinationClaimError copiesLeft(const unfinished_output::UnfinishedPlace& place);
// A list of copies whose run ended: it says nothing any more, and holds the name the run's own needs.
DestinationClaimError copiesListEnded(const std::filesystem::path& list);
// The folder whose marker cannot be locked (`error`: the system's reason): the disk locks no files.
DestinationClaimError cannotLock(const std::filesystem::path& folder, int error);
// `path` could not be written, for the system's `error`.
DestinationClaimError cannotWrite(const std::filesystem::path& path, int error);
DestinationClaimError cannotWrite(const std::filesystem::path& path, const std::error_code& error);
// For a reason that is none of the system's.
DestinationClaimError cannotWrite(const std::filesystem::path& path, const std::string& why);
// The same in the folder `claimed`: a failure the disk itself causes names the disk and what to choose.
DestinationClaimError cannotWrite(const std::filesystem::path& path, int error, const ClaimedFolder& claimed);
DestinationClaimError cannotWrite(const std::filesystem::path& path, const std::error_code& error,
                                  const ClaimedFolder& claimed);

// The output in `output` passed its commit point, but the flush of the removal of the run's hidden
// files from `folder` failed for `error`: the run fails, its output whole and finished.
UnconfirmedFinishError endNotConfirmed(const std::filesystem::path& output,
                                       const std::filesystem::path& folder, const std::error_code& error);

// Why nothing more can be made where a run's claim is over: its run ended.
std::string runEnded();

// The display name of a writer's fixed name; empty for a name no kind has.
std::string writerName(const std::string& fixedName);

} // namespace quor::claim_texts
