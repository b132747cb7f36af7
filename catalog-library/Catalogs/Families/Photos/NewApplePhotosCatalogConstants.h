#pragma once

// The fixed texts and starting values of the current Photos library side of the library: the
// writer's option defaults and the reader's queues. The writer names its collections as every
// database writer does (writer_collection_names, DatabaseDestinationCreator.h; it has no
// migrated-previews collection), and never writes a PDF master to a Photos library: its
// EXCLUDED_IMAGE_TYPES is the set holding ImageType PDF alone.

#include "catalog-library/Catalogs/Conversion/CreatorFolderDefaults.h"
#include "platform/Dispatch/Dispatch.h"

#include <string>
#include <string_view>
#include <vector>

namespace quor {

inline constexpr CreatorFolderNames photosWriterFolderNames{
    {"ApplePhotosCreatorOptions.FolderName.Masters",
     "The name of folder for masters in a NewApplePhotos export"},
    {"ApplePhotosCreatorOptions.FolderName.Videos",
     "The name of folder for videos in a NewApplePhotos export"},
    {"ApplePhotosCreatorOptions.FolderName.Previews",
     "The name of folder for previews in a NewApplePhotos export"}};

// What a Photos option set starts with before the caller sets it up. The caller always gives the
// output name and folder; the output UUID, the three resolved folders and the template URL start
// absent. Media stay referenced, not embedded in the library.
struct NewApplePhotosCatalogCreatorOptionsDefaults : CreatorFolderDefaults<photosWriterFolderNames> {
    bool embedMediaInLibrary = false;
    bool _isPrepared = false;
};

// The Photos reader's queues. Its progress queue shares its label with the Aperture reader's.
struct NewApplePhotosCatalogHelperConstants {
    static constexpr std::string_view progressQueueLabel = "AppleAperture.Progress";
    static constexpr std::string_view incSyncQueueLabel = "io.quor.Sync.NewApplePhotosCatalogHelper";
    // A serial queue of background quality of service labelled progressQueueLabel.
    static DispatchQueue makeProgressQueue();
    // A concurrent queue labelled incSyncQueueLabel.
    static DispatchQueue makeIncSyncQueue();
};

} // namespace quor
