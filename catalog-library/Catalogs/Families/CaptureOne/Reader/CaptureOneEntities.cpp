/*
 * Supplies the behaviour behind the Capture One records: conversions between orientation names,
 * angles and enum values, the image kind of a format text, the query of a keyword album, and the
 * digests and descriptions of the records. Most of it is computed from the record's own fields at
 * the time of the call and keeps nothing. The exceptions are readIOProperties(), which opens the
 * master's file and stores what it finds, and addVersionUuid(), which extends an album's list. The
 * orientation table is shared by both name conversions.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneEntities.h"

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneNumberText.h"
#include "catalog-library/Catalogs/ReaderBase/EntityDigests.h"
#include "core/Imaging/ImageSource.h"
#include "core/Signposts/Signposts.h"
#include "core/Utils/Extensions/PathText.h"

#include <fmt/format.h>

#include <array>

namespace quor {

namespace {

// The order must match the cases of COImageOrientation, because names are found by enum value and
// enum values by position: "BA" stands at index 4, as BA does in the enum. Reordering one without
// the other would silently exchange orientations.
constexpr std::array<std::string_view, 8> orientationNames = {"AB", "BC", "CD", "DA", "BA", "AD", "DC", "CB"};

// Keeps "no path" apart from a path with an empty last component: only a missing path gives
// nothing.
std::optional<std::string> fileNameOf(const std::optional<std::string>& path) {
    if (!path)
        return std::nullopt;
    return lastPathComponent(*path);
}

// Works in one pass over the input, so the ampersands it writes are not escaped a second time:
// "R&B" becomes "R&amp;B". Bytes of multi-byte UTF-8 characters never equal these five ASCII
// characters and are copied unchanged.
std::string xmlEscaped(std::string_view text) {
    std::string escaped;
    // A starting size only; the text grows past it when something is escaped.
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

// MARK: - Enumerations and rules

namespace co_image_orientation {

// Indexes the table without a range check, so the value must be one of the eight cases. Values
// obtained from fromRawValue() or fromDegrees() are.
std::string_view rawValue(COImageOrientation orientation) {
    return orientationNames[static_cast<std::size_t>(orientation)];
}

std::optional<COImageOrientation> fromRawValue(std::string_view text) {
    for (std::size_t i = 0; i < orientationNames.size(); ++i)
        if (orientationNames[i] == text)
            return static_cast<COImageOrientation>(i);
    return std::nullopt;
}

// The two members of a pair differ in their names but share an angle, so the angle alone cannot
// tell BC from CB.
std::optional<std::int64_t> degrees(const std::optional<COImageOrientation>& orientation) {
    if (!orientation)
        return std::nullopt;
    switch (*orientation) {
    case COImageOrientation::AB:
    case COImageOrientation::BA:
        return 0;
    case COImageOrientation::BC:
    case COImageOrientation::CB:
        return 90;
    case COImageOrientation::CD:
    case COImageOrientation::DC:
        return 180;
    case COImageOrientation::DA:
    case COImageOrientation::AD:
        return 270;
    }
    // Reached only by a value outside the eight cases; the switch handles all of them.
    return 0;
}

// An empty optional equals no number, so a missing orientation answers false without a test of its
// own.
bool isQuarterTurn(const std::optional<COImageOrientation>& orientation) {
    const auto angle = degrees(orientation);
    return angle == 90 || angle == 270;
}

// Not a full inverse of degrees(): DA, BC, CD and AB are the only results, so CB becomes 90 and
// comes back as BC.
std::optional<COImageOrientation> fromDegrees(std::optional<std::int64_t> degrees) {
    if (!degrees)
        return std::nullopt;
    switch (*degrees) {
    case 90:
    case -270:
        return COImageOrientation::BC;
    case 180:
    case -180:
        return COImageOrientation::CD;
    case 270:
    case -90:
        return COImageOrientation::DA;
    // Only the listed angles are matched exactly. 0 and 360 land here, and so does an angle such
    // as 45.
    default:
        return COImageOrientation::AB;
    }
}

} // namespace co_image_orientation

namespace capture_one_document_type {

std::optional<CaptureOneDocumentType> fromRawValue(std::int64_t rawValue) {
    // The range is checked before the cast, since the cast itself would accept any number. -1 is a
    // valid value and gives unknown, whereas 2 gives nothing.
    if (rawValue < -1 || rawValue > 1)
        return std::nullopt;
    return static_cast<CaptureOneDocumentType>(rawValue);
}

} // namespace capture_one_document_type

namespace capture_one_records {

ImageType imageType(const std::optional<std::string>& format) {
    if (!format || format->empty())
        return ImageType::Unknown;
    // The order decides when a text holds more than one name: "RAW DNG" is reported as DNG because
    // that entry is tried first. "JPG" does not contain "JPEG" and ends as Unknown.
    static constexpr std::pair<std::string_view, ImageType> patterns[] = {
        {"DNG", ImageType::DNG},   {"RAW", ImageType::RAW},   {"JPEG", ImageType::JPG},
        {"HEIC", ImageType::HEIC}, {"TIFF", ImageType::TIFF}, {"PNG", ImageType::PNG},
        {"BMP", ImageType::BMP},   {"GIF", ImageType::GIF},
    };
    for (const auto& [pattern, type] : patterns)
        if (format->find(pattern) != std::string::npos)
            return type;
    return ImageType::Unknown;
}

// Only the keyword varies; it is escaped before it is joined in, so it cannot close the Criterion
// element early.
std::string keywordQuery(std::string_view keyword) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MatchOperator Kind=\"AND\"><MatchOperator "
           "Kind=\"AND\">"
           "<Condition Enabled=\"YES\"><Key>IB_S_CONTENT_KEYWORDS</Key><Operator>6</Operator><Criterion>" +
           xmlEscaped(keyword) + "</Criterion></Condition></MatchOperator></MatchOperator>";
}

} // namespace capture_one_records

// MARK: - Import

std::string CaptureOneImportDefinition::description() const {
    return fmt::format("Capture One Import Definition: uuid={} date={}", _uuid,
                       capture_one_text::optionalText(
                           _importDate ? std::optional<std::string>(_importDate->iso8601()) : std::nullopt));
}

// MARK: - Master

std::optional<std::string> CaptureOneMasterDefinition::fileName() const {
    // Derived from the path at each call, so it follows any change to _masterPath.
    return fileNameOf(_masterPath);
}

// Built from the uuid alone, like equality, so changes to the name, path or size do not alter the
// digest.
std::string CaptureOneMasterDefinition::digest() const {
    return entity_digests::prefixedDigest(capture_one_records::masterDigestPrefix, _uuid);
}

void CaptureOneMasterDefinition::readIOProperties(bool deep) {
    // Three reasons to stop: the properties are already there, a shallow call already has width,
    // height and orientation, or there is no path. A shallow call with a size but no orientation
    // therefore still reads the file, and a deep call ignores what the catalog gave.
    if (_masterIOProperties || (!deep && _fileWidth && _fileHeight && orientation) || !_masterPath)
        return;
    const std::string type = format.value_or("Unknown");
    const std::string extension = pathExtension(*_masterPath);
    // Begin and end must carry the same name and id to form one interval, so no return may be
    // placed between them.
    signpostBegin(SignpostLog::disabled(), "readIOProperties inside Master",
                  entity_files::masterReadSignpostID(), "Type: {} - EXT: {}", type, extension);
    std::shared_ptr<ImageSource> source;
    // If the path does not lead to a regular file, source stays null and the interval is still
    // closed below.
    if (const auto file = entity_files::regularFile(*_masterPath))
        source = ImageSource::make(*file);
    // A failed read leaves the field empty, which is also the state that the first test looks for,
    // so a later call tries the file again.
    _masterIOProperties = source ? source->properties(0) : std::nullopt;
    signpostEnd(SignpostLog::disabled(), "readIOProperties inside Master",
                entity_files::masterReadSignpostID(), "Type: {} - EXT: {}", type, extension);
}

std::string CaptureOneMasterDefinition::description() const {
    return "CaptureOne Master " + name.value_or("Unnamed");
}

// MARK: - Version

std::string CaptureOneVersionDefinition::digest() const {
    return entity_digests::prefixedDigest(capture_one_records::versionDigestPrefix, _uuid);
}

std::optional<std::string> CaptureOneVersionDefinition::caption() const {
    return metadata ? metadata->caption() : std::nullopt;
}

std::optional<std::string> CaptureOneVersionDefinition::copyright() const {
    return metadata ? metadata->rights() : std::nullopt;
}

// The name of a version is the title in its metadata, not a field of the record.
std::optional<std::string> CaptureOneVersionDefinition::versionName() const {
    return metadata ? metadata->title() : std::nullopt;
}

std::string CaptureOneVersionDefinition::description() const {
    // Without a title the text ends in the space after the number, as in "CaptureOne Version-2 ".
    return fmt::format("CaptureOne Version-{} {}", versionNumber, versionName().value_or(""));
}

// MARK: - Video master and version

std::string CaptureOneVideoMasterDefinition::digest() const {
    return entity_digests::prefixedDigest(capture_one_records::videoMasterDigestPrefix, _uuid);
}

// This prefix reads "CaptureOneVersionDigest" but belongs to video versions; image versions use
// the Lightroom text. Exchanging the two constants would change the digests of both kinds.
std::string CaptureOneVideoVersionDefinition::digest() const {
    return entity_digests::prefixedDigest(capture_one_records::videoVersionDigestPrefix, _uuid);
}

// MARK: - Collections and volumes

void CaptureOneAlbumDefinition::addVersionUuid(std::string uuid) {
    // An absent list means that no member was ever given. Outside callers of versionUuids() cannot
    // see the difference, as they get an empty list either way.
    if (!_versionUuids)
        _versionUuids.emplace();
    // Members keep the order in which they were added, and a uuid added twice is listed twice.
    _versionUuids->push_back(std::move(uuid));
}

std::string CaptureOneAlbumDefinition::description() const {
    return fmt::format("Album '{}' : size={} uuid={}, parentUuid={}", _name,
                       _versionUuids ? _versionUuids->size() : 0, _uuid, _parentUuid.value_or("unspecified"));
}

std::string CaptureOneAlbumDefinition::debugDescription() const {
    return "C1 " + description();
}

std::shared_ptr<CaptureOneSmartAlbumDefinition>
CaptureOneSmartAlbumDefinition::keywordAlbum(std::string name, std::string uuid, std::string_view keyword,
                                             std::optional<std::string> parentUuid,
                                             std::optional<std::int64_t> orderNumber) {
    // The constructor takes the uuid before the name, the reverse of this function's parameters.
    // Both are strings, so a mix-up would compile without complaint.
    return std::make_shared<CaptureOneSmartAlbumDefinition>(
        std::move(uuid), std::move(name), std::move(parentUuid), capture_one_records::keywordQuery(keyword),
        orderNumber);
}

std::string CaptureOneSmartAlbumDefinition::description() const {
    return fmt::format("SmartAlbum '{}' : uuid={}, parentUuid={}", _name, _uuid,
                       _parentUuid.value_or("unspecified"));
}

std::string CaptureOneSmartAlbumDefinition::debugDescription() const {
    // Written out instead of prefixing description(), because that text begins with "SmartAlbum"
    // and this one with "C1 Album".
    return fmt::format("C1 Album '{}' : uuid={}, parentUuid={}", _name, _uuid,
                       _parentUuid.value_or("unspecified"));
}

std::string CaptureOneProjectDefinition::description() const {
    return fmt::format("CaptureOne Project '{}' : uuid={} || parent uuid={}", _name, _uuid,
                       capture_one_text::optionalText(_parentUuid));
}

std::string CaptureOneProjectDefinition::debugDescription() const {
    return fmt::format("CaptureOne Project '{}' : uuid={}CaptureOne || parent uuid={}CaptureOne", _name,
                       _uuid, capture_one_text::optionalText(_parentUuid));
}

std::string CaptureOneOrganizationFolder::description() const {
    return fmt::format("CaptureOne Folder '{}' : uuid={}", _name, _uuid);
}

std::string CaptureOneFileVolume::description() const {
    return fmt::format("CaptureOne File Volume '{}'", name);
}

std::string CaptureOneFileVolume::debugDescription() const {
    // A volume without a file URL leaves the text after "url:" empty.
    return fmt::format("CaptureOne File Volume '{}' with url:{}", name, fileUrl().value_or(""));
}

} // namespace quor
