/*
 * Setters of the white balance, each storing a value and recording in _wbModel how the numbers are
 * to be read. Several setters share a field, so the model of the last call applies to whatever the
 * fields then hold.
 */
#include "catalog-library/Catalogs/Adjustments/PhotoDevelopmentAdjustment.h"

namespace quor {

void PhotoDevelopmentAdjustment::WB::setTemperature(std::optional<double> value)
{
    _temperature = value;
    _wbModel = WBModel::TemperatureAndTint;
}

void PhotoDevelopmentAdjustment::WB::setTint(std::optional<double> value)
{
    _tint = value;
    _wbModel = WBModel::TemperatureAndTint;
}

void PhotoDevelopmentAdjustment::WB::setSkinWarmth(std::optional<double> value)
{
    _skinWarmth = value;
    _wbModel = WBModel::ApertureSkinTones;
}

void PhotoDevelopmentAdjustment::WB::setGrayWarmth(std::optional<double> value)
{
    _grayWarmth = value;
    _wbModel = WBModel::ApertureNaturalGray;
}

// Overwrites the same field as setTemperature; a later setTint would switch the model back and
// leave this number to be read as kelvin.
void PhotoDevelopmentAdjustment::WB::setRGBTemperature(std::optional<double> value)
{
    _temperature = value;
    _wbModel = WBModel::RGBTemperatureAndTint;
}

void PhotoDevelopmentAdjustment::WB::setRGBTint(std::optional<double> value)
{
    _tint = value;
    _wbModel = WBModel::RGBTemperatureAndTint;
}

void PhotoDevelopmentAdjustment::WB::setXYZCaptureOneRAW(std::optional<XYZTriple> value)
{
    _xyz = value;
    _wbModel = WBModel::XYZCaptureOneRAW;
}

void PhotoDevelopmentAdjustment::WB::setXYZCaptureOneJPEG(std::optional<XYZTriple> value)
{
    // An absent triple leaves temperature and tint alone, yet still clears _xyz and switches the
    // model.
    if (value) {
        _temperature = 0.0;
        _tint = 0.0;
    }
    _xyz = value;
    _wbModel = WBModel::XYZCaptureOneJPEG;
}

} // namespace quor
