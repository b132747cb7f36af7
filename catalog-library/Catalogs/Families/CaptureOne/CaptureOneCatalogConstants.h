#pragma once

// The fixed texts and starting values of the Capture One side of the library: the writer's option
// defaults (the names of the collections it creates are the shared writers' own,
// DatabaseDestinationCreator.h), the reader's queues, fixed identifier and starting values, and the
// camera-model translation table of the camera-data helper.

#include "catalog-library/Catalogs/Conversion/CreatorFolderDefaults.h"
#include "platform/Dispatch/Dispatch.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quor {

inline constexpr CreatorFolderNames captureOneWriterFolderNames{
    {"CaptureOneCatalogCreatorOptions.FolderName.Masters",
     "The name of folder for masters in a CaptureOne export"},
    {"CaptureOneCatalogCreatorOptions.FolderName.Videos",
     "The name of folder for videos in a CaptureOne export"},
    {"CaptureOneCatalogCreatorOptions.FolderName.Previews",
     "The name of folder for previews in a CaptureOne export"}};

// What a Capture One option set starts with before the caller sets it up. The caller always gives
// the output name and folder; the output UUID, the three resolved folders and the template URL and
// name start absent. The generation written starts at the newest one, CaptureOneLibraryVersion v16.
struct CaptureOneCatalogCreatorOptionsDefaults : CreatorFolderDefaults<captureOneWriterFolderNames> {
    CaptureOneCatalogCreatorOptionsDefaults() { ignoreVideos = false; }

    bool useIPTCStatusForVersionName = false;
    ExifBurnOption writeExifGPSInMaster = ExifBurnOption::Never;
};

// The Capture One reader's queues and fixed catalog identifier. A new reader's _catalogUUID is a
// fresh random UUID (see CaptureOneCatalogHelperDefaults); one operation of the reader replaces it
// with CATALOG_UUID_FOR_UNITTESTING so that the catalog's identity stays the same from one reading
// to the next. The document type starts as CaptureOneDocumentType unknown.
struct CaptureOneCatalogHelperConstants {
    static constexpr std::string_view incSyncQueueLabel = "io.quor.Sync.CaptureOneCatalogHelper";
    static constexpr std::string_view progressQueueLabel = "PhaseOneCaptureOne.Progress";
    static constexpr std::string_view CATALOG_UUID_FOR_UNITTESTING = "CAFC244D-F72E-44D0-B6D7-B3BCF8C497A9";

    // A concurrent queue labelled incSyncQueueLabel.
    static DispatchQueue makeIncSyncQueue();
    // A serial queue of background quality of service labelled progressQueueLabel.
    static DispatchQueue makeProgressQueue();
};

struct CaptureOneCatalogHelperDefaults {
    // A new random UUID in upper-case text form, different for every instance.
    std::string _catalogUUID;
    std::int64_t dbVersion = 0;
    std::int64_t _pkOfRoot = 0;
    std::int64_t _pkOfImportSessionRoot = 0;
    std::int64_t _pkOfCaptureSessionRoot = 0;

    CaptureOneCatalogHelperDefaults();
};

struct CaptureOneDataHelperConstants {
    // Camera-model spellings, as a source catalog or a file names the camera, mapped to the spelling
    // under which the camera is found in the Capture One camera-data resource. An empty target means
    // the camera has no entry there.
    static const std::unordered_map<std::string, std::string>& translation();
};
} // namespace quor
