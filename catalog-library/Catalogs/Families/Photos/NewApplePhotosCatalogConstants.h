#pragma once

// The fixed texts and starting values of the current Photos library side of the library: the
// writer's option defaults, the names of the collections it creates, and the reader's queues.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"
#include "platform/Dispatch/Dispatch.h"

#include <string>
#include <string_view>
#include <vector>

namespace quor {

// What a Photos option set starts with before the caller sets it up. The caller always gives the
// output name and folder; the output UUID, the three resolved folders and the template URL start
// absent. Media stay referenced, not embedded in the library.
struct NewApplePhotosCatalogCreatorOptionsDefaults : CommonCreatorOptions {
    // The localized names of the masters, videos and previews folders of an export.
    static std::string MASTER_FOLDER_NAME();
    static std::string VIDEO_FOLDER_NAME();
    static std::string PREVIEW_FOLDER_NAME();
    static const std::vector<std::string_view>& localizedKeys();

    bool embedMediaInLibrary = false;
    bool _isPrepared = false;
};

// The localized names of the folder and collections the Photos writer creates (it has no
// migrated-previews collection): the database writers' own (writer_collection_names,
// DatabaseDestinationCreator.h), which the writer reads from its base. The writer never writes a PDF
// master to a Photos library: its EXCLUDED_IMAGE_TYPES is the set holding ImageType PDF alone.
struct NewApplePhotosCatalogCreatorConstants {
    static std::string BRONTAVEL_IMPORT_FOLDER();
    static std::string EXACT_CONVERSION_COLLECTION();
    static std::string APPROX_CONVERSION_COLLECTION();
    static std::string LOSSY_CONVERSION_COLLECTION();
    static const std::vector<std::string_view>& localizedKeys();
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
