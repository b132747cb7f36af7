#pragma once

// What becomes of the file of a master or video in a conversion, decided in one place: every writer
// asks for each master and video it files, and the pre-flight alert asks for each master folder and
// volume, so that what the alert says before a run is what the run then does.
//
// A file that can be read here is copied into the destination (a file the source keeps inside its
// own library always, any file when the options copy referenced files or put the media into the
// library) or referenced where it lies. A file that cannot be read here (its disk not connected, the
// file moved away) is never a reason to leave a photo out of a destination that can hold a
// reference: the photo is written as a reference to the path the source records, with the sizes,
// dates and metadata the source holds, marked offline where the format has such a mark, and the
// report has one row for it. Only a destination that holds nothing but its own copies (a folder
// tree) leaves it out, with its not-copied row.

#include "catalog-library/Catalogs/Model/CatalogObjectType.h"
#include "platform/Volumes/VolumeProvider.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quor {

struct CatalogCreatorOptions;
class CatalogCreatorResult;

enum class MasterFileFate {
    // Read here and copied into the destination.
    copied,
    // Read here and referenced where it lies.
    referenced,
    // Not readable here: written as a reference to the path the source records, marked offline.
    keptAsOfflineReference,
    // Not readable here, and the destination holds only the files it copies.
    notCopied,
    // A referenced file a destination holding only copies is told not to copy: left out by choice.
    leftOut,
};

namespace master_file_fate {

// Whether the destination of `options` can hold a reference to a file outside it (every writer's
// but the folder tree's, whose option part says so).
bool holdsReferences(const CatalogCreatorOptions& options);

// Whether the destination copies a file the source references where it lies: the option to copy
// referenced files, or media put into the library.
bool copiesReferencedFiles(const CatalogCreatorOptions& options);

// Whether a video the source references where it lies reaches the destination: the destination copies
// it, or refers to it where it lies (a Luminar catalog keeps videos only as the files in its Videos
// folder, a folder tree nothing but its copies).
bool carriesReferencedVideo(const CatalogCreatorOptions& options);

// The fate of a file: `fileIsReference` when the source references it where it lies (not inside its
// own library), `fileIsReadable` when it can be read here.
MasterFileFate of(const CatalogCreatorOptions& options, bool fileIsReference, bool fileIsReadable);
// The fate of a video's file: as a photo's where the destination refers to videos where they lie,
// else as in a destination that holds only its copies (a referenced video it does not copy is left
// out, one it cannot read is not copied).
MasterFileFate ofVideo(const CatalogCreatorOptions& options, bool fileIsReference, bool fileIsReadable);

// The file at `storedPath` as this machine reads it: a Mac volume path mapped to where that volume is
// mounted here, its names found as the Mac that wrote them finds them (in another case or normal form
// where the disk holds them so, Model/FoundFiles.h); nothing when no regular file lies there (a link is
// followed to what it names).
std::optional<std::string> readableFile(const std::string& storedPath,
                                        const VolumeProvider& provider = VolumeProvider::system());

// Whether the folder at `storedPath` is on this machine: mapped and found as above, and a folder, not
// a file.
bool folderIsPresent(const std::string& storedPath,
                     const VolumeProvider& provider = VolumeProvider::system());

// The report's one row for a photo or video kept as a reference to a file that cannot be read:
// "Not copied: the file is not at <path>; kept as a reference". `object` names the master or video
// as the report's rows do.
void noteKeptAsOfflineReference(CatalogCreatorResult& result, CatalogObjectProxy object,
                                const std::string& path);

// How many photos and videos a result notes as kept as offline references.
std::int64_t keptAsOfflineReferenceCount(const CatalogCreatorResult& result);

} // namespace master_file_fate

} // namespace quor
