#include "app/src/UI/Conversion/CatalogKindIcons.h"

namespace quor {

std::int64_t viewTagBit(CatalogType type) {
    switch (type) {
    case CatalogType::Unknown:
        return 0;
    case CatalogType::Aperture:
    case CatalogType::MigratedAperture:
        return 1;
    case CatalogType::Lightroom:
        return 2;
    case CatalogType::ApplePhotos:
        return 4;
    case CatalogType::DXO:
        return 8;
    case CatalogType::ACDSee:
        return 16;
    case CatalogType::Luminar2018:
        return 32;
    case CatalogType::CaptureOne:
        return 64;
    case CatalogType::FileSystem:
        return 128;
    case CatalogType::Luminar3:
        return 256;
    case CatalogType::Luminar4:
        return 512;
    case CatalogType::LuminarAI:
        return 1024;
    case CatalogType::GooglePhotos:
        return 2048;
    case CatalogType::iViewMedia:
        return 4096;
    case CatalogType::MediaPro:
        return 8192;
    case CatalogType::NewApplePhotos:
        return 16384;
    case CatalogType::Instagram:
        return 32768;
    case CatalogType::LuminarNeo:
        return 65536;
    case CatalogType::CaptureOneSession:
        return 131072;
    }
    return 0;
}

std::string_view applicationIconName(CatalogType type) {
    switch (type) {
    case CatalogType::Aperture:
    case CatalogType::MigratedAperture:
        return "AppleApertureIcon";
    case CatalogType::Lightroom:
        return "LightroomIcon";
    case CatalogType::ApplePhotos:
        return "LegacyApplePhotosIcon";
    case CatalogType::NewApplePhotos:
        return "NewApplePhotosIcon";
    case CatalogType::CaptureOne:
    case CatalogType::CaptureOneSession:
        return "CaptureOneIcon";
    case CatalogType::Luminar3:
    case CatalogType::Luminar4:
        return "Luminar4Icon";
    case CatalogType::LuminarAI:
        return "LuminarAIIcon";
    case CatalogType::LuminarNeo:
        return "LuminarNeoIcon";
    case CatalogType::FileSystem:
        return "FileSystemIcon";
    case CatalogType::GooglePhotos:
        return "GooglePhotosIcon";
    case CatalogType::iViewMedia:
        return "iViewMediaIcon";
    case CatalogType::MediaPro:
        return "MediaProIcon";
    case CatalogType::Unknown:
    case CatalogType::DXO:
    case CatalogType::ACDSee:
    case CatalogType::Luminar2018:
    case CatalogType::Instagram:
        break;
    }
    return applicationFallbackIconName;
}

std::optional<BlackAndWhiteIconSource> blackAndWhiteIconSource(CatalogType type) {
    switch (type) {
    case CatalogType::MigratedAperture:
        return std::nullopt;
    case CatalogType::ApplePhotos:
        return BlackAndWhiteIconSource{false, "LegacyPhotosAppIconBW", applicationFallbackIconName};
    case CatalogType::Aperture:
    case CatalogType::Lightroom:
    case CatalogType::NewApplePhotos:
    case CatalogType::CaptureOne:
    case CatalogType::CaptureOneSession:
    case CatalogType::Luminar4:
    case CatalogType::LuminarAI:
    case CatalogType::LuminarNeo:
    case CatalogType::GooglePhotos:
    case CatalogType::iViewMedia:
    case CatalogType::MediaPro: {
        const auto name = catalog_type::monochromeIconName(type);
        if (!name)
            return std::nullopt;
        return BlackAndWhiteIconSource{true, *name, {}};
    }
    case CatalogType::Unknown:
    case CatalogType::DXO:
    case CatalogType::ACDSee:
    case CatalogType::Luminar2018:
    case CatalogType::Luminar3:
    case CatalogType::FileSystem:
    case CatalogType::Instagram:
        break;
    }
    return BlackAndWhiteIconSource{false, applicationFallbackIconName, {}};
}

bool hasConversionDoneIcon(CatalogType type) {
    switch (type) {
    case CatalogType::Unknown:
    case CatalogType::Aperture:
    case CatalogType::DXO:
    case CatalogType::ACDSee:
    case CatalogType::Luminar2018:
    case CatalogType::Luminar3:
    case CatalogType::MigratedAperture:
    case CatalogType::GooglePhotos:
    case CatalogType::Instagram:
    case CatalogType::iViewMedia:
    case CatalogType::MediaPro:
        return false;
    default:
        return true;
    }
}

} // namespace quor
