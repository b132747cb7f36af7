#include "catalog-library/Catalogs/Model/CatalogCounts.h"

#include "core/Localization/Localized.h"

#include <algorithm>
#include <cctype>

namespace quor {

std::int64_t CatalogPhotoCount::totalMasterCount() const {
    return std::max<std::int64_t>(0, rawMasterCount + jpegMasterCount + otherMasterCount -
                                         dualFormatMasterCount);
}

CountDictionary CatalogPhotoCount::jsonDictionary() const {
    return {
        {"masterCount", rawMasterCount + jpegMasterCount + otherMasterCount},
        {"versionCount", versionCount},
        {"rawMasterCount", rawMasterCount},
        {"jpegMasterCount", jpegMasterCount},
        {"otherMasterCount", otherMasterCount},
        {"dualFormatMasterCount", dualFormatMasterCount},
    };
}

std::int64_t CatalogVideoCount::totalVideoCount() const {
    return supportedVideoCount + unsupportedVideoCount + otherVideoCount;
}

CountDictionary CatalogVideoCount::jsonDictionary() const {
    return {
        {"masterVideoCount", totalVideoCount()},      {"versionCount", versionCount},
        {"supportedVideoCount", supportedVideoCount}, {"unsupportedVideoCount", unsupportedVideoCount},
        {"otherVideoCount", otherVideoCount},
    };
}

namespace photo_color_tag {

const std::vector<PhotoColorTag>& allCases() {
    static const std::vector<PhotoColorTag> cases{
        PhotoColorTag::unset,  PhotoColorTag::clear, PhotoColorTag::red,  PhotoColorTag::orange,
        PhotoColorTag::yellow, PhotoColorTag::green, PhotoColorTag::blue, PhotoColorTag::purple,
        PhotoColorTag::grey,   PhotoColorTag::pink,  PhotoColorTag::cyan, PhotoColorTag::brown};
    return cases;
}

std::optional<PhotoColorTag> fromRawValue(std::int64_t rawValue) {
    if (rawValue < -1 || rawValue > 10)
        return std::nullopt;
    return static_cast<PhotoColorTag>(rawValue);
}

PhotoColorTag fromName(const std::optional<std::string>& name) {
    if (!name)
        return PhotoColorTag::unset;
    std::string lower = *name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const std::pair<std::string_view, PhotoColorTag> names[] = {
        {"red", PhotoColorTag::red},     {"yellow", PhotoColorTag::yellow},
        {"blue", PhotoColorTag::blue},   {"purple", PhotoColorTag::purple},
        {"green", PhotoColorTag::green}, {"orange", PhotoColorTag::orange},
        {"clear", PhotoColorTag::clear}, {"grey", PhotoColorTag::grey},
        {"pink", PhotoColorTag::pink},   {"cyan", PhotoColorTag::cyan},
        {"brown", PhotoColorTag::brown},
    };
    for (const auto& [text, tag] : names) {
        if (lower == text)
            return tag;
    }
    return PhotoColorTag::unset;
}

} // namespace photo_color_tag

std::optional<TagColor> color(PhotoColorTag tag) {
    switch (tag) {
    case PhotoColorTag::unset:
    case PhotoColorTag::clear:
        return std::nullopt;
    case PhotoColorTag::red:
        return TagColor{1.0, 0.0, 0.0};
    case PhotoColorTag::orange:
        return TagColor{1.0, 0.5, 0.0};
    case PhotoColorTag::yellow:
        return TagColor{1.0, 1.0, 0.0};
    case PhotoColorTag::green:
        return TagColor{0.0, 1.0, 0.0};
    case PhotoColorTag::blue:
        return TagColor{0.0, 0.0, 1.0};
    case PhotoColorTag::purple:
        return TagColor{0.5, 0.0, 0.5};
    case PhotoColorTag::grey:
        return TagColor{1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0}; // dark grey
    case PhotoColorTag::pink:
        return TagColor{1.0, 0.176, 0.333};
    case PhotoColorTag::cyan:
        return TagColor{0.0, 1.0, 1.0};
    case PhotoColorTag::brown:
        return TagColor{0.6, 0.4, 0.2};
    }
    return std::nullopt;
}

namespace photo_status_flag {

const std::vector<PhotoStatusFlag>& allCases() {
    static const std::vector<PhotoStatusFlag> cases{PhotoStatusFlag::rejected, PhotoStatusFlag::none,
                                                    PhotoStatusFlag::picked};
    return cases;
}

std::optional<PhotoStatusFlag> fromRawValue(std::int64_t rawValue) {
    if (rawValue < -1 || rawValue > 1)
        return std::nullopt;
    return static_cast<PhotoStatusFlag>(rawValue);
}

} // namespace photo_status_flag

namespace photo_metadata {

std::string ratingText(std::optional<std::int64_t> rating) {
    if (!rating)
        return localized("Unrated", "Unrated status for the starRating property",
                         "Unrated status for the starRating property");
    // Ratings live on a 0-5 scale; a damaged catalog value must not produce an endless text.
    const auto stars = std::clamp<std::int64_t>(*rating, 0, 5);
    std::string text;
    for (std::int64_t i = 0; i < stars; ++i)
        text += "\u272A";
    return text;
}

} // namespace photo_metadata

} // namespace quor
