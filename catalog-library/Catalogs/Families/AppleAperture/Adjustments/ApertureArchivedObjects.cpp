/*
 * Translates Aperture's archived adjustment objects to and from keyed archives.
 * decodeApertureAdjustmentArchive unarchives the bytes against the class table and the limits, and
 * returns the root dictionary; the objects inside are built by the constructors taking a
 * KeyedDecoder, and each encode is the counterpart that writes the fields back. The key constants
 * are shared by both directions, and field reads go through helpers that tolerate a value of the
 * wrong kind but let other archive errors end the decoding.
 */
#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/ApertureArchivedObjects.h"

#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentTexts.h"

#include <fmt/format.h>

namespace quor {

namespace {

// A stored value of another kind than the field's leaves the field at its initial value; only a
// kind mismatch is absorbed, a damaged archive still fails.
template <class Read, class T>
T orInitial(Read read, T initial) {
    // `read` is a callable so that the decoding happens inside this try block; a value passed in
    // would have been decoded, and would have thrown, before the call.
    try {
        return read();
    } catch (const KeyedArchiveError& error) {
        if (error.reason() != KeyedArchiveError::Reason::typeMismatch)
            throw;
        return initial;
    }
}

double readReal(KeyedDecoder& coder, std::string_view key, double initial) {
    return orInitial([&] { return coder.decodeDouble(key); }, initial);
}

bool readFlag(KeyedDecoder& coder, std::string_view key, bool initial) {
    return orInitial([&] { return coder.decodeBool(key); }, initial);
}

std::int64_t readInteger(KeyedDecoder& coder, std::string_view key, std::int64_t initial) {
    return orInitial([&] { return coder.decodeInteger(key); }, initial);
}

// Unlike the other helpers this takes no initial value: a mismatch always gives a
// default-constructed point.
ArchivedPoint readPoint(KeyedDecoder& coder, std::string_view key) {
    return orInitial([&] { return coder.decodePoint(key); }, ArchivedPoint{});
}

// Stored archives are looked up by these exact strings. Changing one would make the field in
// existing archives read as a missing key, without an error.
constexpr std::string_view spotCenter = "DGSpotPatchSpot_center";
constexpr std::string_view spotRadius = "DGSpotPatchSpot_radius";
constexpr std::string_view spotSoftness = "DGSpotPatchSpot_softness";
constexpr std::string_view spotOpacity = "DGSpotPatchSpot_opacity";
constexpr std::string_view spotDetail = "DGSpotPatchSpot_detail";
constexpr std::string_view spotAngle = "DGSpotPatchSpot_angle";
constexpr std::string_view spotHasPatch = "DGSpotPatchSpot_hasPatch";
constexpr std::string_view spotPatchCenter = "DGSpotPatchSpot_patchCenter";
constexpr std::string_view redEyeCenter = "DGRedEyeSpot_center";
constexpr std::string_view redEyeRadius = "DGRedEyeSpot_radius";
constexpr std::string_view redEyeSensitivity = "DGRedEyeSpot_sensitivity";
constexpr std::string_view autoInterocular = "DGiPhotoAutoRedEyeSpot_interocularDistance";
constexpr std::string_view autoMaxFaceWidth = "DGiPhotoAutoRedEyeSpot_maxFaceWidth";
constexpr std::string_view autoCurrentFaceWidth = "DGiPhotoAutoRedEyeSpot_currentFaceWidth";
constexpr std::string_view autoEyeIndex = "DGiPhotoAutoRedEyeSpot_eyeIndex";

} // namespace

std::string archivedPointText(ArchivedPoint point) {
    return "(" + adjustment_text::number(point.x) + ", " + adjustment_text::number(point.y) + ")";
}

// These three keys carry no class prefix and are spelled out again in encode, so the two places
// have to change together.
DGControlPointObject::DGControlPointObject(KeyedDecoder& coder) {
    point.x = readReal(coder, "x", 0);
    point.y = readReal(coder, "y", 0);
    point._editable = readFlag(coder, "editable", false);
}

void DGControlPointObject::encode(KeyedEncoder& coder) const {
    coder.encodeDouble("x", point.x);
    coder.encodeDouble("y", point.y);
    coder.encodeBool("editable", point._editable);
}

DGSpotPatchSpot::DGSpotPatchSpot(KeyedDecoder& coder) {
    _center = readPoint(coder, spotCenter);
    _radius = readReal(coder, spotRadius, 0);
    _softness = readReal(coder, spotSoftness, 0);
    // A missing opacity reads as 0, as Aperture's own decoder gives it, not as the 1.0 of a new spot.
    _opacity = readReal(coder, spotOpacity, 1.0);
    _detail = readReal(coder, spotDetail, 0);
    _angle = readReal(coder, spotAngle, 0);
    // Read before the patch centre because it decides whether that key is looked at. A flag of the
    // wrong kind counts as false, so a patch centre in the archive is then ignored and is not
    // written on re-encoding.
    _hasPatch = readFlag(coder, spotHasPatch, false);
    if (_hasPatch)
        _patchCenter = readPoint(coder, spotPatchCenter);
}

void DGSpotPatchSpot::encode(KeyedEncoder& coder) const {
    coder.encodePoint(spotCenter, _center);
    coder.encodeDouble(spotRadius, _radius);
    coder.encodeDouble(spotSoftness, _softness);
    coder.encodeDouble(spotOpacity, _opacity);
    coder.encodeDouble(spotDetail, _detail);
    coder.encodeDouble(spotAngle, _angle);
    coder.encodeBool(spotHasPatch, _hasPatch);
    if (_hasPatch)
        coder.encodePoint(spotPatchCenter, _patchCenter);
}

// The centre uses the shortest form while the radius always has three decimals: a default centre
// with radius 0.25 gives "DGSpotPatchSpot[center=(0.0, 0.0),radius=0.250]". The class name is a
// literal, so the mutable variant prints the same one.
std::string DGSpotPatchSpot::description() const {
    return fmt::format("DGSpotPatchSpot[center={},radius={:5.3f}]", archivedPointText(_center), _radius);
}

DGRedEyeSpot::DGRedEyeSpot(KeyedDecoder& coder) {
    _center = readPoint(coder, redEyeCenter);
    _radius = readReal(coder, redEyeRadius, 0);
    _sensitivity = readReal(coder, redEyeSensitivity, 0);
}

void DGRedEyeSpot::encode(KeyedEncoder& coder) const {
    coder.encodePoint(redEyeCenter, _center);
    coder.encodeDouble(redEyeRadius, _radius);
    coder.encodeDouble(redEyeSensitivity, _sensitivity);
}

std::string DGRedEyeSpot::description() const {
    return fmt::format("DGRedEyeSpot[center={},radius={:5.3f},sensitivity={:5.3f}]",
                       archivedPointText(_center), _radius, _sensitivity);
}

// The base is default-constructed and its three fields are filled here, since delegating to
// DGRedEyeSpot(coder) would read them first. A field added to DGRedEyeSpot therefore has to be
// read here as well, whereas encode picks it up through the base call.
DGiPhotoAutoRedEyeSpot::DGiPhotoAutoRedEyeSpot(KeyedDecoder& coder) {
    _interocularDistance = readReal(coder, autoInterocular, 0);
    _maxFaceWidth = readReal(coder, autoMaxFaceWidth, 0);
    _currentFaceWidth = readReal(coder, autoCurrentFaceWidth, 0);
    _eyeIndex = readInteger(coder, autoEyeIndex, 0);
    _center = readPoint(coder, redEyeCenter);
    _radius = readReal(coder, redEyeRadius, 0);
    _sensitivity = readReal(coder, redEyeSensitivity, 0);
}

void DGiPhotoAutoRedEyeSpot::encode(KeyedEncoder& coder) const {
    DGRedEyeSpot::encode(coder);
    coder.encodeDouble(autoInterocular, _interocularDistance);
    coder.encodeDouble(autoMaxFaceWidth, _maxFaceWidth);
    coder.encodeDouble(autoCurrentFaceWidth, _currentFaceWidth);
    coder.encodeInteger(autoEyeIndex, _eyeIndex);
}

std::string DGiPhotoAutoRedEyeSpot::description() const {
    return fmt::format(
        "DGiPhotoAutoRedEyeSpot[center={},radius={:5.3f},sensitivity={:5.3f},"
        "interocularDistance={:5.3f},maxFaceWidth={:5.3f},currentFaceWidth={:5.3f},eyeIndex={}]",
        archivedPointText(_center), _radius, _sensitivity, _interocularDistance, _maxFaceWidth,
        _currentFaceWidth, _eyeIndex);
}

// The decoding constructor reads nothing, so a freshly decoded stroke prints mode=0 and
// sourceOffset=(0.0, 0.0) whatever its archive held.
std::string RKRetouchBrushStroke::description() const {
    return fmt::format("RKRetouchBrushStroke[mode={},sourceOffset={}]", _m_mode,
                       archivedPointText(_m_sourceOffset));
}

// The table is built once, on the first call, and that initialization is thread-safe; the
// reference stays valid until static objects are destroyed at exit. Each name has to equal what
// the class returns from archivedClassName(), or an object written under one name would not be
// found again under the other. DGControlPointObject shows that the C++ name itself may differ.
const KeyedArchiveClasses& apertureArchiveClasses() {
    static const KeyedArchiveClasses classes = [] {
        KeyedArchiveClasses all;
        all.add<DGControlPointObject>("DGControlPoint");
        all.add<DGSpotPatchSpot>("DGSpotPatchSpot");
        all.add<DGMutableSpotPatchSpot>("DGMutableSpotPatchSpot");
        all.add<DGRedEyeSpot>("DGRedEyeSpot");
        all.add<DGMutableRedEyeSpot>("DGMutableRedEyeSpot");
        all.add<DGiPhotoAutoRedEyeSpot>("DGiPhotoAutoRedEyeSpot");
        all.add<RKRetouchBrushStroke>("RKRetouchBrushStroke");
        all.add<RKMutableRetouchBrushStroke>("RKMutableRetouchBrushStroke");
        return all;
    }();
    return classes;
}

// Only size and depth are set; other limits, if the struct has them, keep their defaults. The size
// limit works out at 16,777,216, thousands of times a typical archive of a few kilobytes.
KeyedArchiveLimits apertureArchiveLimits() {
    KeyedArchiveLimits limits;
    limits.maxSize = 16 * 1024 * 1024;
    limits.maxDepth = 64;
    return limits;
}

ArchiveValue::Dictionary decodeApertureAdjustmentArchive(std::span<const std::uint8_t> data) {
    ArchiveValue root = KeyedArchive::unarchive(data, KeyedArchiveFormat::keyedArchiver,
                                                apertureArchiveClasses(), apertureArchiveLimits());
    // An archive can decode without error and still have another root, such as an array; the null
    // pointer tells that case apart. The typeMismatch thrown for it is not absorbed as it would be
    // for a field, because no orInitial encloses this call.
    const ArchiveValue::Dictionary* dictionary = root.dictionary();
    if (!dictionary)
        throw KeyedArchiveError(KeyedArchiveError::Reason::typeMismatch,
                                "The adjustment archive does not hold a dictionary");
    // Returns a copy, as the pointer is obtained from `root`, which is destroyed on return.
    return *dictionary;
}

} // namespace quor
