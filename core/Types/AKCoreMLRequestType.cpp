/*
 * Maps a request kind to fixed English text through a single switch, keeping no state.
 */
#include "core/Types/AKCoreMLRequestType.h"

namespace quor {

// The views point at string literals, which live as long as the program, so a caller may keep one
// without copying it.
std::string_view displayName(AKCoreMLRequestType type) {
    switch (type) {
    case AKCoreMLRequestType::NimaTech:
        return "Nima Tech";
    case AKCoreMLRequestType::NimaAesthetics:
        return "Nima Aesthetics";
    case AKCoreMLRequestType::PhotographicStyle:
        return "Photographic Style";
    case AKCoreMLRequestType::AbstractStyle:
        return "Abstract Style";
    case AKCoreMLRequestType::AerialStyle:
        return "AerialStyle";
    case AKCoreMLRequestType::CloseUpStyle:
        return "CloseUp Style";
    case AKCoreMLRequestType::NightStyle:
        return "Night Style";
    case AKCoreMLRequestType::KeywordResnet:
        return "Keyword Resnet";
    case AKCoreMLRequestType::HolisticDefectDetection:
        return "Holistic Defect Detection";
    case AKCoreMLRequestType::PatchDefectDetection:
        return "Patch Defect Detection";
    // The shape comes first here, unlike in the enumerator's name, so the text can't be derived
    // from the spelling.
    case AKCoreMLRequestType::FaceDetectionPortrait:
        return "Portrait Face Detection";
    case AKCoreMLRequestType::FaceDetectionLandscape:
        return "Landscape Face Detection";
    case AKCoreMLRequestType::FaceDetectionSquare:
        return "Square Face Detection";
    case AKCoreMLRequestType::FaceSignature:
        return "Face Signature";
    }
    // Reached only by a value outside the enumerators, such as a cast integer; the result is then
    // an empty view.
    return {};
}

} // namespace quor
