#pragma once

// The thumbnail of a version (or master) that the thumbnail helper makes: an image held in memory or
// an image file, with what it was made from (Origin) and how faithfully it shows the version
// (Fidelity).

#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "core/Imaging/CGImage.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

class VersionThumbnail {
public:
    enum class Fidelity : int {
        unknown = 0,
        uneditedOriginal = 1, // made from the unedited master: the version's edits may not show
        high = 2,             // shows the version at the requested size
        highButSmaller = 3,   // shows the version, smaller than requested
    };

    // What the image was made from.
    class Origin {
    public:
        enum class Kind { preview, master, file, embeddedPreview, dngMasterPreview, oneOnemasterPreview };

        static Origin preview(PreviewQuality quality) { return Origin(Kind::preview, quality); }
        static Origin master() { return Origin(Kind::master); }
        static Origin file() { return Origin(Kind::file); }
        static Origin embeddedPreview() { return Origin(Kind::embeddedPreview); }
        static Origin dngMasterPreview() { return Origin(Kind::dngMasterPreview); }
        static Origin oneOnemasterPreview() { return Origin(Kind::oneOnemasterPreview); }
        // The origin of a code: 0 to 4 the plain cases, 100 to 104 a preview of mini to embedded
        // quality, any other number a preview of unknown quality (whose own code is 99).
        static Origin fromIntValue(std::int64_t code);

        Kind kind() const { return _kind; }
        // The quality of the stored preview used; unknown for the other kinds.
        PreviewQuality previewQuality() const { return _previewQuality; }

        // The log text ("preview", "master", "file", "embedded preview", "DNG Master preview",
        // "1:1 from master").
        std::string_view description() const;
        // Where the origin ranks on the preview quality scale.
        PreviewQuality quality() const;
        // 0 to 4 for the plain cases, 100 + the preview's quality for a preview (99 to 104).
        std::int64_t intValue() const;
        std::string localizedDescription() const;

        bool operator==(const Origin& other) const {
            return _kind == other._kind &&
                   (_kind != Kind::preview || _previewQuality == other._previewQuality);
        }
        bool operator!=(const Origin& other) const { return !(*this == other); }

    private:
        explicit Origin(Kind kind, PreviewQuality quality = PreviewQuality::unknown)
            : _kind(kind), _previewQuality(kind == Kind::preview ? quality : PreviewQuality::unknown) {}
        Kind _kind;
        PreviewQuality _previewQuality;
    };

    VersionThumbnail(CGImage image, Fidelity fidelity, Origin origin);
    VersionThumbnail(std::filesystem::path imageURL, Fidelity fidelity, Origin origin);

    // The image held in memory; else image 0 of the file (decoded on every call, nothing kept);
    // else, or when the file cannot be decoded, the placeholder image "NoThumbnail".
    CGImage image() const;
    const std::optional<CGImage>& storedImage() const { return _image; }
    const std::optional<std::filesystem::path>& imageURL() const { return _imageURL; }
    Fidelity fidelity() const { return _fidelity; }
    const Origin& origin() const { return _origin; }

    // The placeholder shown when there is no thumbnail: the resource "NoThumbnail.png" of the
    // resource folder (a blank square when the resource is missing, which is a packaging fault).
    static CGImage placeholderImage();

private:
    std::optional<CGImage> _image;
    std::optional<std::filesystem::path> _imageURL;
    Fidelity _fidelity;
    Origin _origin;
};

namespace fidelity {
// 0 to 3; nothing for any other value.
std::optional<VersionThumbnail::Fidelity> fromRawValue(std::int64_t rawValue);
std::string localizedDescription(VersionThumbnail::Fidelity fidelity);
} // namespace fidelity

// Coded as the bare raw value; any other number fails to decode.
void to_json(nlohmann::json& json, VersionThumbnail::Fidelity fidelity);
void from_json(const nlohmann::json& json, VersionThumbnail::Fidelity& fidelity);

} // namespace quor
