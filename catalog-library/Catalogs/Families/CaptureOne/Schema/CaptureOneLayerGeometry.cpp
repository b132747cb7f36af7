// The geometry a layer stores in ZROTATION, ZCROP and ZFLIP, as the adjustment building reads it.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneLayerTexts.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordEntities.h"

#include <cmath>

namespace quor {

namespace {

// An infinite or not-a-number angle has no quarter turn and no remainder: it counts as no rotation.
std::optional<double> finiteRotation(const std::optional<double>& rotation) {
    if (!rotation || !std::isfinite(*rotation))
        return std::nullopt;
    return rotation;
}

// The IEEE remainder by 90: within ±45, a half going to the even multiple.
double remainderBy90(double r) {
    return std::remainder(r, 90.0);
}

} // namespace

Rotation90 ZVARIANTLAYER::quarterTurnRotation() const {
    if (!ZROTATION)
        return Rotation90::noRotation;
    return nearestRotation90(*ZROTATION).value_or(Rotation90::noRotation);
}

std::optional<double> ZVARIANTLAYER::straightenAngle() const {
    const auto r = finiteRotation(ZROTATION);
    if (!r || remainderBy90(*r) == 0)
        return std::nullopt;
    return *r - std::nearbyint(*r / 90.0) * 90.0;
}

bool ZVARIANTLAYER::hasStraighten() const {
    const auto r = finiteRotation(ZROTATION);
    return r && remainderBy90(*r) != 0;
}

bool ZVARIANTLAYER::hasRotation() const {
    return finiteRotation(ZROTATION).value_or(0.0) != 0;
}

std::optional<double> ZVARIANTLAYER::rotation(std::optional<std::int64_t> relativeTo) const {
    const auto r = finiteRotation(ZROTATION);
    if (!r || !relativeTo)
        return std::nullopt;
    return std::remainder(*r + 720.0 - static_cast<double>(*relativeTo), 360.0);
}

bool ZVARIANTLAYER::hasCrop() const {
    const auto crop = parseSemicolonQuad(ZCROP);
    return crop && (*crop)[2] >= 0.001 && (*crop)[3] >= 0.001;
}

bool ZVARIANTLAYER::isStraightenedWithoutCrop() const {
    return hasStraighten() && !hasCrop();
}

bool ZVARIANTLAYER::isFlipped() const {
    return !ZFLIP || *ZFLIP != 0;
}

} // namespace quor
