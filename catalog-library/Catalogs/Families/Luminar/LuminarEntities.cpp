/*
 * Turns Luminar catalog rows into volumes and gives volumes, import sessions, albums, masters and
 * versions their derived values and log texts. For a volume, the row's JSON text passes size and
 * depth checks, is parsed into a LuminarVolumeInfo, and LuminarFileVolume::make then judges the
 * outcome, logs and tests whether the volume is reachable. The path and orientation rules in
 * luminar_rules are shared, so a root or a turn is worked out in one place. Masters are completed
 * from their file on request, and what is read stays in the object, so those calls change state.
 */
#include "catalog-library/Catalogs/Families/Luminar/LuminarEntities.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"
#include "catalog-library/Metadata/EXIF.h"
#include "core/Imaging/ColorModels.h"
#include "core/Imaging/ImageSource.h"
#include "core/Signposts/Signposts.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "platform/PathMapping/PathMapping.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <system_error>

namespace quor {

namespace fs = std::filesystem;

namespace {

// The deepest nesting of arrays and objects in a JSON text, strings skipped; stops counting past
// `limit`.
std::size_t jsonDepth(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string: in "a\"[" the bracket is still text and adds no depth.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The depth is raised before it is compared, so a single {} counts as 1 and a text
            // without brackets as 0.
            deepest = std::max(deepest, ++depth);
            // With a limit of 32 the scan ends at the 33rd open level and returns 33, enough for
            // the caller to see the limit passed.
            if (deepest > limit)
                return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Guarded by depth > 0 because the counter is unsigned: a stray closing bracket would
            // otherwise wrap it to a huge value. Bracket kinds are not matched here; malformed
            // text is left to the parser.
            --depth;
        }
    }
    return deepest;
}

// The type is tested before get, which would throw on a number or null. A missing key and a value
// of another type therefore look the same to the caller.
std::optional<std::string> textValue(const nlohmann::json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// Accepts only JSON true or false; 1 or "true" gives nothing, so an unknown flag stays distinct
// from a false one.
std::optional<bool> booleanValue(const nlohmann::json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_boolean())
        return std::nullopt;
    return found->get<bool>();
}

std::string_view yesNo(const std::optional<bool>& value) {
    if (!value)
        return "-";
    return *value ? "yes" : "no";
}

} // namespace

// MARK: Rules

namespace luminar_rules {

std::optional<std::int64_t> rotation(const std::optional<EXIFOrientation>& orientation) {
    if (!orientation)
        return std::nullopt;
    return rotationDegrees(*orientation);
}

// A missing orientation counts as no swap, so width and height stay as they are.
bool swapsSides(const std::optional<EXIFOrientation>& orientation) {
    return orientation && swapsDimensions(*orientation);
}

std::optional<EXIFOrientation> orientationFromCode(std::int64_t code) {
    // The range is checked before the cast, so codes such as 0 or 9 never become an enumeration
    // value.
    if (code < 1 || code > 8)
        return std::nullopt;
    return static_cast<EXIFOrientation>(code);
}

// The slash is put in front even when the mount point already has one; standardising then folds
// "//Photos" into "/Photos".
std::string volumeRootPath(std::string_view mountPoint) {
    std::string joined = "/";
    joined += mountPoint;
    return standardizingAbsolutePath(joined);
}

bool isWindowsMountPoint(std::string_view mountPoint) {
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    // The length test comes first, so a text of one character or none is never indexed out of
    // range. "D:/Photos" matches by its drive letter, "\\server\share" by its backslashes.
    return (mountPoint.size() >= 2 && isLetter(mountPoint[0]) && mountPoint[1] == ':') ||
           mountPoint.find('\\') != std::string_view::npos;
}

// Surplus separators are harmless before standardising: "/Photos/" and "2020/May" join to
// "//Photos//2020/May" and give "/Photos/2020/May".
std::string folderPath(std::string_view mountPoint, std::string_view folder) {
    std::string joined = "/";
    joined += mountPoint;
    joined += '/';
    joined += folder;
    return standardizingAbsolutePath(joined);
}

} // namespace luminar_rules

// MARK: Volumes

LuminarVolumeInfo LuminarVolumeInfo::parse(std::string_view text) {
    // The status starts as notJSON, so the early returns below need to set only the error text.
    LuminarVolumeInfo info;
    if (text.size() > maximumBytes) {
        info.error = fmt::format("the text is longer than {} bytes", maximumBytes);
        return info;
    }
    // Depth is measured on the raw text, before the parser builds any value from it.
    if (jsonDepth(text, maximumDepth) > maximumDepth) {
        info.error = fmt::format("the text is nested deeper than {} levels", maximumDepth);
        return info;
    }
    nlohmann::json value;
    try {
        value = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        info.error = error.what();
        return info;
    }
    if (!value.is_object()) {
        info.status = Status::notObject;
        return info;
    }
    info.status = Status::object;
    // Kept apart from the value so that make() can tell a missing key from a wrong type:
    // {"kMountPointSerializationKey": 5} gives true here and no mountPoint.
    info.hasMountPoint = value.contains(mountPointKey);
    info.mountPoint = textValue(value, mountPointKey);
    info.volumeUUID = textValue(value, volumeUUIDKey);
    info.bsdName = textValue(value, bsdNameKey);
    info.internalDrive = booleanValue(value, internalKey);
    info.ejectableDrive = booleanValue(value, ejectableKey);
    return info;
}

// The online state and row id take their defaults and the drive flags stay unset; make() fills
// them in afterwards from the row and the file system.
LuminarFileVolume::LuminarFileVolume(std::string uuid, std::optional<std::string> bsdName,
                                     std::optional<std::string> volumeUUID, std::string mountPoint)
    : _uuid(std::move(uuid)), bsdName(std::move(bsdName)), _volumeUUID(std::move(volumeUUID)),
      mountPoint(std::move(mountPoint)), _isOnline(LuminarFileVolumeDefaults{}.isOnline),
      _id_int_64(LuminarFileVolumeDefaults{}._id_int_64) {}

std::optional<LuminarFileVolume> LuminarFileVolume::make(const LuminarVolume& row) {
    constexpr const char* operation = "init(fromLuminarVolume:)";
    const auto info = LuminarVolumeInfo::parse(row.info_wide_ch);
    switch (info.status) {
    case LuminarVolumeInfo::Status::notJSON:
        // A text too long to be a description is not copied into the log.
        QUOR_CATALOG_LOG(LogLevel::error, operation,
                         "Failed to decode volume {} in LuminarFileVolume because of error {}",
                         row.info_wide_ch.size() > LuminarVolumeInfo::maximumBytes
                             ? fmt::format("({} bytes)", row.info_wide_ch.size())
                             : row.info_wide_ch,
                         info.error);
        return std::nullopt;
    case LuminarVolumeInfo::Status::notObject:
        return std::nullopt;
    case LuminarVolumeInfo::Status::object:
        break;
    }
    // Must precede the test of the value below, since a missing key also leaves mountPoint empty
    // and would be logged as a wrong type.
    if (!info.hasMountPoint) {
        QUOR_CATALOG_LOG(LogLevel::error, operation,
                         "Failed to find a mount point in {} for LuminarFileVolume. Aborting.",
                         row.info_wide_ch);
        return std::nullopt;
    }
    if (!info.mountPoint) {
        QUOR_CATALOG_LOG(LogLevel::error, operation,
                         "The mount point in {} for LuminarFileVolume is not a text. Aborting.",
                         row.info_wide_ch);
        return std::nullopt;
    }
    // The identity is the row's guid; the volume UUID from the JSON is carried beside it and plays
    // no part in equality. Both checks above ensure that mountPoint holds a value here.
    LuminarFileVolume volume(row.guid_wide_ch, info.bsdName, info.volumeUUID, *info.mountPoint);
    volume.internalDrive = info.internalDrive;
    volume.ejectableDrive = info.ejectableDrive;
    volume._id_int_64 = row._id_int_64;
    // Decided before the lookup, because "C:" would otherwise be tested as "/C:" on this machine.
    if (luminar_rules::isWindowsMountPoint(volume.mountPoint)) {
        volume.windowsDrive = true;
        volume._isOnline = false;
        return volume;
    }
    std::error_code error;
    // With the error code overload a failed lookup, such as a denied permission, does not throw
    // but gives false, so the volume counts as offline. The result is a snapshot, not refreshed
    // later.
    volume._isOnline = fs::exists(PathMapping().resolve(volume.urlPath()), error);
    return volume;
}

std::string LuminarFileVolume::urlPath() const {
    return luminar_rules::volumeRootPath(mountPoint);
}

std::string LuminarFileVolume::description() const {
    return "Luminar File Volume at '" + mountPoint + "'";
}

// The uuid shown is the row's guid, not the volume UUID from the JSON, and a flag the JSON did not
// give prints as "-" rather than "no".
std::string LuminarFileVolume::debugDescription() const {
    return fmt::format("Luminar File Volume at [{}] (bsd = {}, uuid = {}, internal = {}, ejectable = {}, "
                       "isOnline = {}",
                       urlPath(), bsdName.value_or("-"), _uuid, yesNo(internalDrive), yesNo(ejectableDrive),
                       _isOnline ? "yes" : "no");
}

// Compares as plain text, so "disk10" sorts before "disk2", and volumes without a name come before
// both, as "-" precedes the letters.
bool LuminarFileVolumeBSDNameOrder::operator()(const LuminarFileVolume& a, const LuminarFileVolume& b) const {
    return a.bsdName.value_or("-") < b.bsdName.value_or("-");
}

// MARK: Import sessions and albums

std::string LuminarImportDefinition::description() const {
    return fmt::format("Luminar Import Definition {}: uuid={} date={}", index_local, _uuid,
                       _importDate ? _importDate->iso8601() : std::string("nil"));
}

std::string LuminarAlbumDefinition::description() const {
    // The count is the number of version uuids held at the moment, so it reads 0 until the reader
    // has filled the album.
    return fmt::format("L4AlbumDefinition: name={} image_count={}", _name, _versionsUuids.size());
}

std::string LuminarAlbumDefinition::debugDescription() const {
    return fmt::format("L4AlbumDefinition: id={} name={} image_count={}", _id_int_64, _name,
                       _versionsUuids.size());
}

// MARK: Masters

LuminarMasterDefinition::LuminarMasterDefinition()
    : StoredMasterWithFiles(LuminarMasterDefinitionDefaults{}.uuid),
      currentStateIsOriginal(LuminarMasterDefinitionDefaults{}.currentStateIsOriginal) {
    // Assigned in the body because the member is inherited, and an initialiser list can name only
    // the class's own members and its bases.
    _isTrulyRaw = true;
}

std::optional<std::string> LuminarMasterDefinition::fileName() const {
    if (!_masterPath)
        return std::nullopt;
    return lastPathComponent(*_masterPath);
}

std::string LuminarMasterDefinition::digest() const {
    // Depends on the uuid alone, so edits to the master or its file leave it unchanged. The prefix
    // keeps it apart from a version's digest.
    return md5Hex("LuminarMasterDigest" + _uuid);
}

std::optional<std::string> LuminarMasterDefinition::caption() const {
    if (!metadata)
        return std::nullopt;
    return metadata->iptc(std::nullopt, std::nullopt).content.description;
}

std::optional<std::string> LuminarMasterDefinition::copyright() const {
    if (!metadata)
        return std::nullopt;
    return metadata->iptc(std::nullopt, std::nullopt).copyright.copyright;
}

void LuminarMasterDefinition::readIOProperties(bool /*deep*/) {
    // A master whose width, height and orientation are all known is left alone. When the file
    // could not be read, no properties are stored, so a later call tries again.
    if (_masterIOProperties || (_fileWidth && _fileHeight && orientation) || !_masterPath)
        return;
    const std::string extension = pathExtension(*_masterPath);
    // Begin and end must stay paired with the same name and id, so nothing between them returns
    // early.
    signpostBegin(SignpostLog::disabled(), "readIOProperties inside Master",
                  entity_files::masterReadSignpostID(), "EXT: {}", extension);
    std::shared_ptr<ImageSource> source;
    if (const auto file = entity_files::regularFile(*_masterPath))
        source = ImageSource::make(*file);
    if (source) {
        _masterIOProperties = source->properties(0);
        // This overwrites an orientation already set: if the catalog gave one but no width, and
        // the file reports code 0, the master ends up without an orientation.
        if (_masterIOProperties)
            orientation = luminar_rules::orientationFromCode(_masterIOProperties->orientation());
    }
    signpostEnd(SignpostLog::disabled(), "readIOProperties inside Master",
                entity_files::masterReadSignpostID(), "EXT: {}", extension);
}

void LuminarMasterDefinition::readRAWProperties() {
    // The && binds tighter than the ?:, so computeCCT() runs only with a path that leads to a
    // regular file; otherwise an earlier value is cleared.
    _cct = _masterPath && entity_files::regularFile(*_masterPath) ? computeCCT() : std::nullopt;
    if (!_cct) {
        const auto file = fileName();
        QUOR_CATALOG_LOG(LogLevel::warning, "readRAWProperties()", "Not able to compute CCT for {}",
                         file ? *file : std::string("nil"));
    }
}

std::string LuminarMasterDefinition::description() const {
    return "Luminar4/AI Master " + name.value_or("Unnamed");
}

std::string LuminarMasterDefinition::debugDescription() const {
    // The arrows are followed by U+FE0E (text presentation); the angle sign is U+2221.
    const auto size = [](const std::optional<double>& value) {
        return shortestDoubleText(value.value_or(0.0));
    };
    // A known orientation turns by 0, 90, 180 or 270, so the 999 printed below cannot be mistaken
    // for a real angle.
    const auto turn = rotation();
    return "Luminar4/AI master " + name.value_or("Unnamed") + " state:[" + currentStateUuid.value_or("???") +
           "] Geometry:[\u2194\uFE0E:" + size(pixelWidth()) + " \u2195\uFE0E:" + size(pixelHeight()) +
           " \u2221:" + std::to_string(turn ? *turn : 999) + "] File:[\u2194\uFE0E:" + size(_fileWidth) +
           " \u2195\uFE0E:" + size(_fileHeight) + "] Reference:[yes]";
}

// MARK: Versions

LuminarVersionDefinition::LuminarVersionDefinition(std::string masterUuid)
    : StoredVersionWithFiles(std::string(), std::move(masterUuid)) {
    // Built from the stored _masterUuid because the parameter has been moved from by now. Master
    // "A1" gives version "A1-MV", replacing the empty uuid passed to the base.
    _uuid = _masterUuid + "-MV";
    _flagStatus = LuminarVersionDefinitionDefaults{}.flagStatus;
    _colorTag = LuminarVersionDefinitionDefaults{}.colorTag;
}

std::string LuminarVersionDefinition::digest() const {
    return md5Hex("LuminarVersionDigest" + _uuid);
}

std::string LuminarVersionDefinition::stateId() const {
    // The pointer form of dynamic_cast gives null both for no adjustments and for a stack of
    // another type, so both cases fall through to the placeholder id.
    if (const auto* stack = dynamic_cast<const LuminarImageAdjustmentStack*>(_adjustments.get()))
        return stack->stateId;
    return std::string(LuminarImageAdjustmentStack::noStateId);
}

std::string LuminarVersionDefinition::description() const {
    // Without a version name the text ends in a space: "Luminar4 Version-0 ".
    return "Luminar4 Version-" + std::to_string(versionNumber()) + " " + _versionName.value_or("");
}

} // namespace quor
