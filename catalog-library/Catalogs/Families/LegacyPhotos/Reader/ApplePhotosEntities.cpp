/*
 * Turns the raw fields of imported library rows into the values callers ask for. Metadata
 * questions go to the notes and to a lazily decoded blob of media properties, and each fills gaps
 * the other leaves. Sizes and rotations come from an orientation that is range-checked when read
 * from its stored number, then used to decide whether width and height trade places. Masters and
 * versions share these orientation helpers, so a change to one of them shifts the reported sizes
 * of both.
 */
#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosEntities.h"

#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosMetadataValues.h"
#include "catalog-library/Catalogs/Model/StoredEntities.h"
#include "catalog-library/Catalogs/ReaderBase/EntityDigests.h"
#include "catalog-library/Metadata/EXIF.h"

#include <fmt/format.h>

#include <filesystem>

namespace quor {

// The blob is const and shared, so the first caller decodes under the once flag while others wait.
// After that _decoded is no longer written, and reading it needs no further lock. Each call
// returns a copy. An exception thrown while decoding leaves the flag unset, so the next call tries
// again.
std::optional<ApplePhotosMediaProperties> ApplePhotosMediaPropertiesBlob::decoded() const {
    std::call_once(_once, [this] {
        if (_source) {
            // A source that yields nothing leaves _decoded null, and that answer is final: the
            // flag is set and the source is not asked again.
            if (const auto bytes = _source())
                if (auto decoded = ApplePhotosMediaProperties::decode(*bytes))
                    _decoded = std::make_unique<const ApplePhotosMediaProperties>(std::move(*decoded));
        } else if (auto decoded = ApplePhotosMediaProperties::decode(_bytes)) {
            _decoded = std::make_unique<const ApplePhotosMediaProperties>(std::move(*decoded));
        }
    });
    return _decoded ? std::optional<ApplePhotosMediaProperties>(*_decoded) : std::nullopt;
}

// MARK: Metadata record

std::optional<ApplePhotosMediaProperties> ApplePhotosPhotoMetadata::mediaProperties() const {
    return _mediaPropertiesAsBinary ? _mediaPropertiesAsBinary->decoded() : std::nullopt;
}

std::optional<std::string> ApplePhotosPhotoMetadata::rights() const {
    if (auto note = ApplePhotosMetadata::rights())
        return note;
    const auto media = mediaProperties();
    return media && media->tiff ? media->tiff->copyright : std::nullopt;
}

IPTC ApplePhotosPhotoMetadata::iptc(const std::optional<ApplePhotosMediaProperties>& media,
                                    const std::optional<Keywords>& keywords,
                                    const std::optional<FaceNames>& faces) const {
    // Media values come first, so each note below fills a field only while it is absent. Empty
    // titles and creators are skipped, leaving those fields absent.
    auto iptc = applePhotosIPTC(media, keywords, faces);
    // The writers take the title, the creator and the rights from the IPTC value: the entry's notes
    // complete what the media properties do not say.
    if (!iptc.status.title)
        if (auto name = title(); name && !name->empty())
            iptc.status.title = *name;
    if (!iptc.contact.creator)
        if (auto name = creator(); name && !name->empty())
            iptc.contact.creator = std::vector<std::string>{*name};
    if (!iptc.copyright.copyright)
        iptc.copyright.copyright = rights();
    if (!iptc.copyright.usageTerms)
        iptc.copyright.usageTerms = usageTerms();
    return iptc;
}

EXIF ApplePhotosPhotoMetadata::exif(const std::optional<ApplePhotosMediaProperties>& media) const {
    // The position comes from the row's fields, passed alongside the media properties.
    return applePhotosEXIF(media, latitude, longitude);
}

std::string ApplePhotosPhotoMetadata::description() const {
    const auto orElse = [](const std::optional<std::string>& text, const char* fallback) {
        return text && !text->empty() ? *text : std::string(fallback);
    };
    return fmt::format(
        "📸 Apple Photos Metadata (Caption: {}), Creator: {}, Copyright: {}, Rights: {}, Rating: {}",
        orElse(caption(), "Untitled"), orElse(creator(), "Unspecified"), orElse(rights(), "Unspecified"),
        orElse(usageTerms(), "Unspecified"), 0);
}

// MARK: Import sessions

std::string ApplePhotosImportDefinition::description() const {
    const std::string date = _importDate ? "Optional(\"" + _importDate->iso8601() + "\")" : "nil";
    return "Apple Photos Import Definition: uuid=" + _uuid + " date=" + date + " name=" + _name;
}

// MARK: Geometry

std::optional<std::int64_t> applePhotosRotation(const std::optional<EXIFOrientation>& orientation) {
    if (!orientation)
        return std::nullopt;
    return rotationDegrees(*orientation);
}

bool applePhotosIsQuarterTurn(const std::optional<EXIFOrientation>& orientation) {
    return orientation && swapsDimensions(*orientation);
}

std::optional<EXIFOrientation> applePhotosOrientation(std::optional<std::int64_t> stored) {
    // The range check must precede the cast, which would accept any number: 0 and 9 give none, 6
    // gives RightTop.
    if (!stored || *stored < 1 || *stored > 8)
        return std::nullopt;
    return static_cast<EXIFOrientation>(*stored);
}

// Inverse of applePhotosOrientation: none becomes 0, which that function reads back as none.
std::uint8_t applePhotosOrientationCode(const std::optional<EXIFOrientation>& orientation) {
    return orientation ? static_cast<std::uint8_t>(*orientation) : 0;
}

// MARK: Masters

std::optional<std::string> ApplePhotosMasterDefinition::fileName() const {
    if (!_masterPath || _masterPath->empty())
        return std::nullopt;
    return std::filesystem::path(*_masterPath).filename().string();
}

std::optional<double> ApplePhotosMasterDefinition::pixelWidth() const {
    // A 4000 x 3000 file stored as RightTop reports a width of 3000 and a height of 4000; without
    // an orientation the file's own width stands.
    return applePhotosIsQuarterTurn(_orientation) ? _fileHeight : _fileWidth;
}

std::optional<double> ApplePhotosMasterDefinition::pixelHeight() const {
    return applePhotosIsQuarterTurn(_orientation) ? _fileWidth : _fileHeight;
}

std::optional<double> ApplePhotosMasterDefinition::catalogAspectRatio() const {
    // Always holds a value: the helper yields a plain number, 0 when a side is missing.
    return entity_geometry::aspectRatio(pixelWidth(), pixelHeight());
}

std::string ApplePhotosMasterDefinition::digest() const {
    return entity_digests::apertureMasterDigest(_uuid);
}

std::string ApplePhotosMasterDefinition::description() const {
    return "ApplePhotos Master " + (_name && !_name->empty() ? *_name : std::string("Unnamed"));
}

// MARK: Versions

std::optional<double> ApplePhotosVersionDefinition::masterPixelWidth() const {
    return applePhotosIsQuarterTurn(masterOrientation()) ? _masterFileHeight : _masterFileWidth;
}

std::optional<double> ApplePhotosVersionDefinition::masterPixelHeight() const {
    return applePhotosIsQuarterTurn(masterOrientation()) ? _masterFileWidth : _masterFileHeight;
}

double ApplePhotosVersionDefinition::masterAspectRatio() const {
    return entity_geometry::aspectRatio(masterPixelWidth(), masterPixelHeight());
}

double ApplePhotosVersionDefinition::aspectRatio() const {
    // Uses the version's own size as stored, with no exchange for orientation.
    return entity_geometry::aspectRatio(_pixelWidth, _pixelHeight);
}

std::string ApplePhotosVersionDefinition::digest() const {
    return entity_digests::prefixedDigest("PhotosVersionDigest", _uuid);
}

std::string ApplePhotosVersionDefinition::description() const {
    return "ApplePhotos Version-" + std::to_string(_versionNumber) + " " + _versionName.value_or("");
}

} // namespace quor
