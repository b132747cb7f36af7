#pragma once

// The thumbnail of a version (or master) that the thumbnail helper makes: an image held in memory or
// an image file, with what it was made from (Origin) and how faithfully it shows the version
// (Fidelity).

#include "catalog-library/Catalogs/CatalogPreviews.h"
#include "core/Imaging/ImageSource.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace quor {

struct VersionThumbnail {
    enum class Fidelity : int {
        unknown = 0,
        uneditedOriginal = 1, // made from the unedited master: the version's edits may not show
        high = 2,             // shows the version at the requested size
        highButSmaller = 3,   // shows the version, smaller than requested
    };

    // What the image was made from.
    struct Origin {
        enum class Kind { preview, master, file, embeddedPreview, dngMasterPreview, oneOnemasterPreview };
        Kind kind = Kind::master;
        // The quality of the stored preview used, for `preview`.
        PreviewQuality previewQuality = PreviewQuality::unknown;
    };

    // The image held in memory, when there is one.
    std::shared_ptr<const ImageSource> image;
    // An image file holding the thumbnail, when it is not held in memory.
    std::optional<std::filesystem::path> imageURL;
    Fidelity fidelity = Fidelity::unknown;
    Origin origin;
};

} // namespace quor
