#pragma once

// The objects of Aperture's own classes that its adjustment archives hold besides Foundation's:
// curve control points, spot-and-patch spots, red-eye spots (placed by hand or found automatically)
// and retouch brush strokes, the mutable variants differing only in the class name an archive
// selects them by. Each decodes and encodes under the keys Aperture uses; a key the archive lacks
// reads as 0, false or (0, 0), and a value of another kind as the field's initial value.
//
// Archives come from the library, so they are decoded through an allow-list: these eight classes,
// the Foundation collections and scalars, and NSColor; anything else, a cycle, or an archive too
// deep or too large, fails that one archive.

#include "catalog-library/Catalogs/Families/AppleAperture/Adjustments/DGControlPoint.h"
#include "platform/KeyedArchive/KeyedArchive.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quor {

// A curve point as archived: the neutral point under Aperture's class name.
class DGControlPointObject : public ArchivedObject {
public:
    DGControlPointObject() = default;
    explicit DGControlPointObject(DGControlPoint point) : point(point) {}
    explicit DGControlPointObject(KeyedDecoder& coder);

    std::string archivedClassName() const override { return "DGControlPoint"; }
    void encode(KeyedEncoder& coder) const override;
    // "ControlPoint[x=%5.3f,y=%5.3f]".
    std::string description() const { return controlPointText(point); }

    DGControlPoint point;
};

class DGSpotPatchSpot : public ArchivedObject {
public:
    DGSpotPatchSpot() = default;
    explicit DGSpotPatchSpot(KeyedDecoder& coder);

    std::string archivedClassName() const override { return "DGSpotPatchSpot"; }
    void encode(KeyedEncoder& coder) const override;
    // "DGSpotPatchSpot[center=(x, y),radius=%5.3f]".
    std::string description() const;

    ArchivedPoint _center;
    double _radius = 0;
    double _softness = 0;
    double _opacity = 1.0;
    double _detail = 0;
    double _angle = 0;
    bool _hasPatch = false;
    // Only archived when there is a patch.
    ArchivedPoint _patchCenter;
};

class DGMutableSpotPatchSpot final : public DGSpotPatchSpot {
public:
    DGMutableSpotPatchSpot() = default;
    explicit DGMutableSpotPatchSpot(KeyedDecoder& coder) : DGSpotPatchSpot(coder) {}
    std::string archivedClassName() const override { return "DGMutableSpotPatchSpot"; }
};

class DGRedEyeSpot : public ArchivedObject {
public:
    DGRedEyeSpot() = default;
    explicit DGRedEyeSpot(KeyedDecoder& coder);

    std::string archivedClassName() const override { return "DGRedEyeSpot"; }
    void encode(KeyedEncoder& coder) const override;
    // "DGRedEyeSpot[center=(x, y),radius=%5.3f,sensitivity=%5.3f]".
    virtual std::string description() const;

    ArchivedPoint center() const { return _center; }
    double radius() const { return _radius; }
    double sensitivity() const { return _sensitivity; }

    ArchivedPoint _center;
    double _radius = 0;
    double _sensitivity = 0;
};

class DGMutableRedEyeSpot final : public DGRedEyeSpot {
public:
    DGMutableRedEyeSpot() = default;
    explicit DGMutableRedEyeSpot(KeyedDecoder& coder) : DGRedEyeSpot(coder) {}
    std::string archivedClassName() const override { return "DGMutableRedEyeSpot"; }
};

class DGiPhotoAutoRedEyeSpot final : public DGRedEyeSpot {
public:
    DGiPhotoAutoRedEyeSpot() = default;
    // Its own four keys first, then the red-eye spot's three.
    explicit DGiPhotoAutoRedEyeSpot(KeyedDecoder& coder);

    std::string archivedClassName() const override { return "DGiPhotoAutoRedEyeSpot"; }
    // The red-eye spot's three keys first, then its own four.
    void encode(KeyedEncoder& coder) const override;
    std::string description() const override;

    double interocularDistance() const { return _interocularDistance; }
    double maxFaceWidth() const { return _maxFaceWidth; }
    double currentFaceWidth() const { return _currentFaceWidth; }
    std::int64_t eyeIndex() const { return _eyeIndex; }

    double _interocularDistance = 0;
    double _maxFaceWidth = 0;
    double _currentFaceWidth = 0;
    std::int64_t _eyeIndex = 0;
};

// A retouch stroke keeps nothing of what it archives: the translation only needs to know one is
// there, so it decodes to a placeholder and writes no key.
class RKRetouchBrushStroke : public ArchivedObject {
public:
    RKRetouchBrushStroke() = default;
    explicit RKRetouchBrushStroke(KeyedDecoder&) {}

    std::string archivedClassName() const override { return "RKRetouchBrushStroke"; }
    void encode(KeyedEncoder&) const override {}
    // "RKRetouchBrushStroke[mode=%d,sourceOffset=(x, y)]".
    std::string description() const;

    std::int64_t mode() const { return _m_mode; }
    bool hasSource() const { return _m_hasSource; }
    ArchivedPoint sourceOffset() const { return _m_sourceOffset; }

    std::int64_t _m_mode = 0;
    bool _m_hasSource = false;
    ArchivedPoint _m_sourceOffset;
    bool _m_repairEdges = false;
    bool _m_closed = false;
};

class RKMutableRetouchBrushStroke final : public RKRetouchBrushStroke {
public:
    RKMutableRetouchBrushStroke() = default;
    explicit RKMutableRetouchBrushStroke(KeyedDecoder& coder) : RKRetouchBrushStroke(coder) {}
    std::string archivedClassName() const override { return "RKMutableRetouchBrushStroke"; }
};

// The eight classes above, each under its own name.
const KeyedArchiveClasses& apertureArchiveClasses();

// The limits an adjustment archive is decoded within: real ones are a few kilobytes.
KeyedArchiveLimits apertureArchiveLimits();

// The operation dictionary of one stored adjustment. Throws KeyedArchiveError when the bytes are no
// archive, hold a class outside the allow-list, exceed the limits, or do not decode to a dictionary.
ArchiveValue::Dictionary decodeApertureAdjustmentArchive(std::span<const std::uint8_t> data);

// "(x, y)" with each coordinate in its shortest round-trip form ("(0.0, 0.0)").
std::string archivedPointText(ArchivedPoint point);

} // namespace quor
