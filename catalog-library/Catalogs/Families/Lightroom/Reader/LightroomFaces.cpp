/*
 * Converts face regions between Lightroom's AgLibraryFace rows and the library's rectangles, and
 * formats faces as text. Rows store four corners with y measured from the opposite edge to the
 * rectangles, so both directions flip y. An orientation code accompanies the corners: writing
 * derives it from the face's rotation, and reading turns it back into degrees and rotates the
 * stored rectangle by them.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomFaces.h"

#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomVersionDefinition.h"
#include "catalog-library/Metadata/EXIF.h"
#include "core/Geometry/GeometryUtilities.h"

#include <fmt/format.h>

namespace quor {

using lightroom_decoding::optional;

namespace lightroom_faces {

// Separates a missing code from an unknown one: the former means 0 degrees, the latter gives
// nothing, and fromRow then drops the region.
std::optional<std::int64_t> rotationOfOrientationCode(const std::optional<std::string>& code) {
    // The column's default is the empty text: a region whose orientation was never set is upright.
    if (!code || code->empty())
        return 0;
    const auto orientation = lr_image_orientation::fromRawValue(*code);
    if (!orientation)
        return std::nullopt;
    return lr_image_orientation::degrees(orientation);
}

// The rotation must be one that fromRotation maps to an orientation.
std::string_view orientationCodeOfRotation(std::int64_t rotation) {
    return lr_image_orientation::rawValue(*lr_image_orientation::fromRotation(rotation));
}

} // namespace lightroom_faces

// MARK: AgLibraryFace

AgLibraryFace AgLibraryFace::make(std::int64_t id, std::optional<std::int64_t> cluster,
                                  const DetectedFace& face, std::int64_t image, Date now) {
    // The corners come from the oriented rectangle with y flipped. For x from 0.2 to 0.5 and y
    // from 0.1 to 0.4, the bottom corners get y 0.9 and the top corners 0.6, so in the row top is
    // the smaller value.
    const Rect r = face.orientedRect();
    const float minX = static_cast<float>(r.minX());
    const float maxX = static_cast<float>(r.maxX());
    const float minY = static_cast<float>(r.minY());
    const float maxY = static_cast<float>(r.maxY());

    AgLibraryFace row;
    row.id_local = id;
    row.bl_x = minX;
    row.bl_y = 1.0f - minY;
    row.br_x = maxX;
    row.br_y = 1.0f - minY;
    row.cluster = cluster;
    row.image = image;
    // The same rotation goes into the row twice, as a code here and as a number below; fromRow
    // reads only the code.
    row.imageOrientation = std::string(lightroom_faces::orientationCodeOfRotation(face.rotation()));
    row.orientation = face.rotation();
    row.origination = 1;
    row.regionType = 1;
    row.tl_x = minX;
    row.tl_y = 1.0f - maxY;
    row.touchCount = 0;
    row.touchTime = now.timeIntervalSinceReferenceDate();
    row.tr_x = maxX;
    row.tr_y = 1.0f - maxY;
    row.version = 0;
    return row;
}

// MARK: LightroomDetectedFace

namespace {

// Turns the rectangle counter-clockwise within the unit square, so the result stays in relative
// coordinates. A rotation that is zero or not a quarter turn leaves it as stored.
Rect turnedByRotation(const Rect& stored, std::int64_t rotation) {
    const auto quarter = rotation90FromRawValue(rotation);
    if (!quarter || *quarter == Rotation90::noRotation)
        return stored;
    return GeometryUtilities::rotate(stored, GeometryUtilities::unitRect(), *quarter, RotationDirection::CCW);
}

} // namespace

// Takes the rectangle as stored in the row and keeps only the turned one, so callers must not
// rotate it beforehand.
LightroomDetectedFace::LightroomDetectedFace(std::string versionId, std::string faceUuid,
                                             const Rect& storedRect, std::int64_t rotation)
    : _versionId(std::move(versionId)), _faceUuid(std::move(faceUuid)),
      _rect(turnedByRotation(storedRect, rotation)), _rotation(rotation) {}

std::optional<LightroomDetectedFace>
LightroomDetectedFace::fromRow(const Row& row, const std::optional<std::string>& versionId,
                               const std::optional<std::string>& faceUuid) {
    // A corner that is missing, NULL or a text (the columns default to '') leaves no region to read.
    const auto tl_x = optional<double>(row, AgLibraryFace::Columns::tl_x);
    const auto tl_y = optional<double>(row, AgLibraryFace::Columns::tl_y);
    const auto tr_x = optional<double>(row, AgLibraryFace::Columns::tr_x);
    const auto tr_y = optional<double>(row, AgLibraryFace::Columns::tr_y);
    const auto bl_x = optional<double>(row, AgLibraryFace::Columns::bl_x);
    const auto bl_y = optional<double>(row, AgLibraryFace::Columns::bl_y);
    const auto br_x = optional<double>(row, AgLibraryFace::Columns::br_x);
    const auto br_y = optional<double>(row, AgLibraryFace::Columns::br_y);
    // All eight values are required, although tl_y, bl_x and br_x are only checked and do not
    // enter the rectangle.
    if (!tl_x || !tl_y || !tr_x || !tr_y || !bl_x || !bl_y || !br_x || !br_y)
        return std::nullopt;
    if (!versionId || !faceUuid)
        return std::nullopt;
    const auto rotation = lightroom_faces::rotationOfOrientationCode(
        optional<std::string>(row, AgLibraryFace::Columns::imageOrientation));
    if (!rotation)
        return std::nullopt;
    // Undoes the flip done in make: bl_y 0.9 gives the lower edge 1 - 0.9 = 0.1, and br_y 0.9
    // minus tr_y 0.6 gives the height 0.3.
    const Rect stored(*tl_x, 1.0 - *bl_y, *tr_x - *tl_x, *br_y - *tr_y);
    return LightroomDetectedFace(*versionId, *faceUuid, stored, *rotation);
}

std::string LightroomDetectedFace::description() const {
    // A face without a confidence prints -1 in its place.
    return fmt::format("Lightroom Detected Face: versionId={} faceUuid={} rect={} ⦞={} confidence={}",
                       _versionId, _faceUuid, orientedRect().shortDescription(0.001), _rotation,
                       realText(_confidence.value_or(-1.0)));
}

// MARK: LightroomFaceDefinition

LightroomFaceDefinition::LightroomFaceDefinition(
    std::string uuid, std::string name, std::optional<std::string> fullName, std::optional<std::string> email,
    std::int64_t keywordTag, std::optional<std::map<std::string, PropertyValue>> additionalMetadata)
    : _uuid(std::move(uuid)), _name(std::move(name)), _fullName(std::move(fullName)),
      _email(std::move(email)), _keywordTag(keywordTag), _additionalMetadata(std::move(additionalMetadata)) {}

std::string LightroomFaceDefinition::description() const {
    return fmt::format("Lightroom Face: uuid={} name={} full name={} email={}", _uuid, _name,
                       _fullName.value_or("Unset"), _email.value_or("Unset"));
}

std::string LightroomFaceDefinition::debugDescription() const {
    // Unlike description, this leaves out the uuid.
    return fmt::format("Lightroom Face: name={} full name={} email={}", _name, _fullName.value_or("Unset"),
                       _email.value_or("Unset"));
}

} // namespace quor
