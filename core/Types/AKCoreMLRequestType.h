#pragma once

#include <string_view>

namespace quor {

// The kinds of machine-learning request, in declaration order.
enum class AKCoreMLRequestType {
    NimaTech,
    NimaAesthetics,
    PhotographicStyle,
    AbstractStyle,
    AerialStyle,
    CloseUpStyle,
    NightStyle,
    KeywordResnet,
    HolisticDefectDetection,
    PatchDefectDetection,
    FaceDetectionPortrait,
    FaceDetectionLandscape,
    FaceDetectionSquare,
    FaceSignature,
};

std::string_view displayName(AKCoreMLRequestType type);

} // namespace quor
