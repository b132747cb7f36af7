#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarStateInfo.h"

namespace quor {

LuminarStateCreationInfo LuminarStateCreationInfo::decode(const PlistKeyedDecoder& decoder) {
    return {decoder.require<std::string>("Build"), decoder.require<std::string>("Platform"),
            decoder.require<std::string>("Version")};
}

void LuminarStateCreationInfo::encode(PlistKeyedEncoder& encoder) const {
    encoder.encode("Build", Build);
    encoder.encode("Platform", Platform);
    encoder.encode("Version", Version);
}

LuminarStateCropInfo LuminarStateCropInfo::decode(const PlistKeyedDecoder& decoder) {
    LuminarStateCropInfo info;
    info.aspectRatioHeight = decoder.require<double>("aspectRatioHeight");
    info.aspectRatioWidht = decoder.require<double>("aspectRatioWidht");
    info.cropRectHeight = decoder.require<double>("cropRectHeight");
    info.cropRectWidht = decoder.require<double>("cropRectWidht");
    info.cropRectX = decoder.require<double>("cropRectX");
    info.cropRectY = decoder.require<double>("cropRectY");
    info.guidesType = decoder.require<std::int64_t>("guidesType");
    info.imageSizeHeight = decoder.require<double>("imageSizeHeight");
    info.imageSizeWidht = decoder.require<double>("imageSizeWidht");
    info.rotation = decoder.require<double>("rotation");
    return info;
}

void LuminarStateCropInfo::encode(PlistKeyedEncoder& encoder) const {
    encoder.encode("aspectRatioHeight", aspectRatioHeight);
    encoder.encode("aspectRatioWidht", aspectRatioWidht);
    encoder.encode("cropRectHeight", cropRectHeight);
    encoder.encode("cropRectWidht", cropRectWidht);
    encoder.encode("cropRectX", cropRectX);
    encoder.encode("cropRectY", cropRectY);
    encoder.encode("guidesType", guidesType);
    encoder.encode("imageSizeHeight", imageSizeHeight);
    encoder.encode("imageSizeWidht", imageSizeWidht);
    encoder.encode("rotation", rotation);
}

} // namespace quor
