/*
 * Turns the origin and fidelity of a thumbnail into codes, texts and a quality rank, and produces
 * its pixels when asked. Origins travel as integers through a pair of mappings that must stay
 * inverse to each other, while a fidelity travels as a bare JSON integer that is checked on the
 * way in. Pixels come from memory, else from a file decoded at that moment, else from a
 * placeholder, so a caller gets an image or an exception. Nothing decoded is kept between calls.
 */
#include "catalog-library/Catalogs/Model/VersionThumbnail.h"

#include "catalog-library/QuorCatalogKit.h"
#include "core/Imaging/ImageSource.h"
#include "core/Imaging/ImageUtilities.h"
#include "core/Localization/Localized.h"
#include "platform/Bundle/Bundle.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quor {

using Kind = VersionThumbnail::Origin::Kind;

// Inverse of intValue(): a code written there must come back as an equal origin, so a new kind
// needs a case in both. Unrecognised codes don't fail; 57 or -1 becomes a preview of unknown
// quality, which intValue() then writes as 99, so the original number is lost.
VersionThumbnail::Origin VersionThumbnail::Origin::fromIntValue(std::int64_t code) {
    switch (code) {
    case 0:
        return master();
    case 1:
        return file();
    case 2:
        return embeddedPreview();
    case 3:
        return dngMasterPreview();
    case 4:
        return oneOnemasterPreview();
    default:
        break;
    }
    // The range is tested before subtracting, so an extreme negative code can't overflow. Code
    // 102, for example, passes and asks for the quality with raw value 2.
    if (code >= 100 && code <= 104) {
        if (auto quality = preview_quality::fromRawValue(code - 100))
            return preview(*quality);
    }
    return preview(PreviewQuality::unknown);
}

std::string_view VersionThumbnail::Origin::description() const {
    switch (_kind) {
    case Kind::preview:
        return "preview";
    case Kind::master:
        return "master";
    case Kind::file:
        return "file";
    case Kind::embeddedPreview:
        return "embedded preview";
    case Kind::dngMasterPreview:
        return "DNG Master preview";
    case Kind::oneOnemasterPreview:
        return "1:1 from master";
    }
    return "preview";
}

// Unlike previewQuality(), which is unknown for all kinds but a preview, this gives each kind a
// rank, so origins of different kinds can be compared. A master yields fullSize here but unknown
// there.
PreviewQuality VersionThumbnail::Origin::quality() const {
    switch (_kind) {
    case Kind::preview:
        return _previewQuality;
    case Kind::master:
    case Kind::file:
    case Kind::oneOnemasterPreview:
        return PreviewQuality::fullSize;
    case Kind::embeddedPreview:
        return PreviewQuality::embedded;
    case Kind::dngMasterPreview:
        return PreviewQuality::largeSize;
    }
    return PreviewQuality::unknown;
}

// A stored preview of embedded quality (104) and an embeddedPreview origin (2) keep separate
// codes, although quality() ranks both as embedded.
std::int64_t VersionThumbnail::Origin::intValue() const {
    switch (_kind) {
    case Kind::preview:
        return 100 + preview_quality::rawValue(_previewQuality);
    case Kind::master:
        return 0;
    case Kind::file:
        return 1;
    case Kind::embeddedPreview:
        return 2;
    case Kind::dngMasterPreview:
        return 3;
    case Kind::oneOnemasterPreview:
        return 4;
    }
    return 99;
}

std::string VersionThumbnail::Origin::localizedDescription() const {
    switch (_kind) {
    case Kind::preview:
        return localized("Origin.Preview",
                         "Indicates that the origin for this image is an existing 'preview'");
    case Kind::master:
        return localized("Origin.Master", "Indicates that the origin for this image is the unedited master.");
    case Kind::file:
        return localized("Origin.File", "Indicates that the origin for this image is a file on the Finder.");
    case Kind::embeddedPreview:
        return localized("Origin.EmbeddedPreview", "Indicates that the origin for this image is an embedded "
                                                   "'preview' in the master file (probably RAW).");
    case Kind::dngMasterPreview:
        return localized("Origin.DNGMaster", "Indicates that the origin for this image is a DNG preview.");
    case Kind::oneOnemasterPreview:
        return localized("Origin.OneOneMaster",
                         "Indicates that the origin for this image is a 1:1 master preview.");
    }
    return {};
}

VersionThumbnail::VersionThumbnail(CGImage image, Fidelity fidelity, Origin origin)
    : _image(std::move(image)), _fidelity(fidelity), _origin(origin) {}

// Only the path is stored; the file isn't opened here, so a missing or unreadable one shows up
// first in image(), as the placeholder.
VersionThumbnail::VersionThumbnail(std::filesystem::path imageURL, Fidelity fidelity, Origin origin)
    : _imageURL(std::move(imageURL)), _fidelity(fidelity), _origin(origin) {}

CGImage VersionThumbnail::image() const {
    if (_image)
        return *_image;
    if (_imageURL) {
        if (auto source = ImageSource::make(*_imageURL)) {
            if (auto decoded = source->cgImage(0))
                return *decoded;
        }
    }
    return placeholderImage();
}

// Tries the bundled resource, then a blank 256 by 256 square, and throws only if that can't be
// made either. image() passes the exception on.
CGImage VersionThumbnail::placeholderImage() {
    if (auto url = Bundle::main().url("NoThumbnail", "png")) {
        if (auto decoded = ImageUtilities::cgImage(*url))
            return *decoded;
    }
    QUOR_CATALOG_LOG(LogLevel::error, "image", "The resource NoThumbnail.png is missing from {}",
                     Bundle::main().resourceURL().string());
    if (auto blank = CGImage::blank(256, 256))
        return *blank;
    throw std::runtime_error("no placeholder image can be made");
}

namespace fidelity {

std::optional<VersionThumbnail::Fidelity> fromRawValue(std::int64_t rawValue) {
    // Checked at 64 bits, before the cast narrows to int: 4294967297 would otherwise be able to
    // turn into 1. The upper bound must follow the last enumerator when one is added.
    if (rawValue < 0 || rawValue > 3)
        return std::nullopt;
    return static_cast<VersionThumbnail::Fidelity>(rawValue);
}

std::string localizedDescription(VersionThumbnail::Fidelity value) {
    using F = VersionThumbnail::Fidelity;
    switch (value) {
    case F::unknown:
        return localized("Fidelity.Unknown", "The fidelity value = unknown", "unknown");
    case F::uneditedOriginal:
        return localized(
            "Fidelity.UneditedOriginal",
            "This fidelity value means that the thumbnail does not accurately represents the (potentially "
            "edited) image but was constructed from the unedited original",
            "Unedited original");
    case F::high:
        return localized(
            "Fidelity.High",
            "This fidelity value means that the thumbnail accurately represents the image and could be "
            "constructed at the intended size",
            "High");
    case F::highButSmaller:
        return localized(
            "Fidelity.HighButSmaller",
            "This fidelity value means that the thumbnail accurately represents the image but is smaller "
            "than intended",
            "High but scaled down");
    }
    return {};
}

} // namespace fidelity

void to_json(nlohmann::json& json, VersionThumbnail::Fidelity value) {
    json = static_cast<int>(value);
}

void from_json(const nlohmann::json& json, VersionThumbnail::Fidelity& value) {
    // Without this test get() would accept a floating-point number and cut 2.7 down to 2.
    if (!json.is_number_integer())
        throw nlohmann::json::type_error::create(302, "a fidelity is coded as an integer", &json);
    auto decoded = fidelity::fromRawValue(json.get<std::int64_t>());
    if (!decoded)
        throw nlohmann::json::other_error::create(501, "no fidelity has the raw value " + json.dump(), &json);
    // Assigned only after both checks, so the target keeps its former value when decoding throws.
    value = *decoded;
}

} // namespace quor
