#pragma once

// The develop-settings text of a converted photo version (the `text` column of
// Adobe_imageDevelopSettings) and the four values its row takes beside it, synthesised from the
// version's neutral adjustment stack: geometry, white balance and the develop group. Each slider is
// taken by a fixed formula or, with the regression models switched on, predicted; a prediction that
// gives no number keeps the formula's value. Whatever the source does not carry is written as a fixed
// default.
//
// The text is a list of entries sorted by their bytes, written "s = { \n E1,\nE2 \n}". A value that
// is not finite counts as absent, so no text ever holds "nan" or "inf".
//
// The models are read from the context only in the modes that need them. A grey-mix prediction that
// throws is logged and leaves the mixer entries out; any other prediction that throws ends the
// synthesis with its error.

#include "catalog-library/Catalogs/Families/Lightroom/Adjustments/LightroomDevelopDefaults.h"
#include "catalog-library/Catalogs/Model/Adjustments/ImageAdjustmentStack.h"
#include "catalog-library/Catalogs/Model/Adjustments/Models/MLModelProtocols.h"
#include "catalog-library/Catalogs/Model/Adjustments/WhiteBalance.h"
#include "core/Geometry/Size.h"

#include <optional>
#include <string>
#include <vector>

namespace quor::lightroom_develop {

// What the synthesis needs of the export.
struct DevelopSynthesisSettings {
    bool adjustDevelopSettingsUsingML = false;
    LRLibraryVersion targetLibraryVersion = LRLibraryVersion::v10;
    // The five regression models; none is asked for when absent.
    const MLModelContext* models = nullptr;
};

// What the synthesis needs of the version.
struct DevelopSynthesisVersion {
    bool masterIsRaw = false;
    // The master's pixel size, for a straightening without crop.
    std::optional<Size> masterPixelSize;
};

struct DevelopSettingsSynthesis {
    std::string text;
    bool grayscale = false;
    // −1 or 1.
    int hasDevelopAdjustmentsEx = -1;
    WhiteBalance whiteBalance = WhiteBalance::asShot;
    // "uncropped", or the cropped width as the shortest decimal ("5705.0").
    std::string croppedWidth = "uncropped";
    std::optional<double> croppedHeight;
};

// The entries sorted by their bytes and laid out as the text.
std::string developText(std::vector<std::string> entries);

DevelopSettingsSynthesis synthesizeDevelopSettings(const ImageAdjustmentStack& stack,
                                                   const DevelopSynthesisVersion& version,
                                                   const DevelopSynthesisSettings& settings);

} // namespace quor::lightroom_develop
