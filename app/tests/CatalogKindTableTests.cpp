// What the application offers and shows for each catalog kind, one line per kind: whether it takes the
// kind as a source and offers it as a destination, the tag bit of the settings controls, and the
// application's pictures of the kind. A kind that joins or changes shows here as a line that differs.

#include "app/src/UI/Conversion/BrontavelCatalogTypeIOHelper.h"
#include "app/src/UI/Conversion/CatalogKindIcons.h"

#include <gtest/gtest.h>

#include <string>

namespace quor {
namespace {

using T = CatalogType;

// "-" for no black-and-white icon, "library:<name>" for the catalog library's picture, "app:<name>"
// (with "|<fallback>") for an application image.
std::string blackAndWhite(CatalogType type) {
    const auto source = blackAndWhiteIconSource(type);
    if (!source)
        return "-";
    std::string text =
        std::string(source->fromCatalogLibrary ? "library:" : "app:") + std::string(source->name);
    if (!source->fallback.empty())
        text += "|" + std::string(source->fallback);
    return text;
}

struct KindLine {
    CatalogType type;
    bool source;
    bool destination;
    std::int64_t tagBit;
    std::string_view applicationIcon;
    std::string blackAndWhite;
    bool conversionDoneIcon;
};

// Every kind, in declaration order.
const std::vector<KindLine> kLines = {
    {T::Unknown, false, false, 0, "Icon", "app:Icon", false},
    {T::Aperture, true, false, 1, "AppleApertureIcon", "library:Aperture-BW", false},
    {T::Lightroom, true, true, 2, "LightroomIcon", "library:LrC-BW", true},
    {T::ApplePhotos, false, false, 4, "LegacyApplePhotosIcon", "app:LegacyPhotosAppIconBW|Icon", true},
    {T::NewApplePhotos, true, true, 16384, "NewApplePhotosIcon", "library:ApplePhotos-BW", true},
    {T::DXO, false, false, 8, "Icon", "app:Icon", false},
    {T::ACDSee, false, false, 16, "Icon", "app:Icon", false},
    {T::Luminar2018, false, false, 32, "Icon", "app:Icon", false},
    {T::CaptureOne, true, true, 64, "CaptureOneIcon", "library:C1App-BW", true},
    {T::CaptureOneSession, true, false, 131072, "CaptureOneIcon", "library:C1App-BW", true},
    {T::Luminar3, false, false, 256, "Luminar4Icon", "app:Icon", false},
    {T::Luminar4, true, true, 512, "Luminar4Icon", "library:Luminar4-BW", true},
    {T::LuminarAI, true, true, 1024, "LuminarAIIcon", "library:LuminarAI-BW", true},
    {T::LuminarNeo, true, false, 65536, "LuminarNeoIcon", "library:LuminarNeo-BW", true},
    {T::MigratedAperture, true, false, 1, "AppleApertureIcon", "-", false},
    {T::FileSystem, false, true, 128, "FileSystemIcon", "app:Icon", true},
    {T::GooglePhotos, true, false, 2048, "GooglePhotosIcon", "library:GooglePhotos-BW", false},
    {T::Instagram, false, false, 32768, "Icon", "app:Icon", false},
    {T::iViewMedia, true, false, 4096, "iViewMediaIcon", "library:iViewMedia-BW", false},
    {T::MediaPro, true, false, 8192, "MediaProIcon", "library:MediaPro-BW", false},
};

TEST(CatalogKindTable, EveryKindIsOfferedAndShownAsBefore) {
    ASSERT_EQ(kLines.size(), catalog_type::allCases().size());
    BrontavelCatalogTypeIOHelper sources;
    BrontavelCatalogTypeIOHelper destinations;
    registerAllowedCatalogTypes(sources, destinations);
    for (std::size_t i = 0; i < kLines.size(); ++i) {
        const KindLine& line = kLines[i];
        ASSERT_EQ(line.type, catalog_type::allCases()[i]);
        SCOPED_TRACE(catalog_type::untranslatedDescription(line.type));
        EXPECT_EQ(sources.isAllowed(line.type), line.source);
        EXPECT_EQ(destinations.isAllowed(line.type), line.destination);
        EXPECT_EQ(viewTagBit(line.type), line.tagBit);
        EXPECT_EQ(applicationIconName(line.type), line.applicationIcon);
        EXPECT_EQ(blackAndWhite(line.type), line.blackAndWhite);
        EXPECT_EQ(hasConversionDoneIcon(line.type), line.conversionDoneIcon);
    }
}

} // namespace
} // namespace quor
