/*
 * Computes the answers of the stored masters and videos that are more than a plain field: shown
 * sizes, ratios, the file of a stored path and descriptions. Sizes go through the entity_geometry
 * functions, which pick the stored side by rotation() at each call, so the fields keep the
 * unrotated file size and a later change of a field shows at once.
 */
#include "catalog-library/Catalogs/Model/StoredEntities.h"

#include "catalog-library/Catalogs/Model/FoundFiles.h"

#include "core/Utils/Extensions/PathText.h"
#include "platform/PathMapping/PathMapping.h"

#include <fmt/format.h>

#include <limits>
#include <system_error>

namespace quor {

// MARK: Geometry

bool entity_geometry::isQuarterTurn(const std::optional<std::int64_t>& degrees) {
    // An absent angle compares unequal to both numbers, so it needs no check of its own.
    return degrees == 90 || degrees == 270;
}

std::optional<double> entity_geometry::shownWidth(const std::optional<double>& width,
                                                  const std::optional<double>& height,
                                                  const std::optional<std::int64_t>& degrees) {
    return isQuarterTurn(degrees) ? height : width;
}

std::optional<double> entity_geometry::shownHeight(const std::optional<double>& width,
                                                   const std::optional<double>& height,
                                                   const std::optional<std::int64_t>& degrees) {
    return isQuarterTurn(degrees) ? width : height;
}

double entity_geometry::aspectRatio(const std::optional<double>& width, const std::optional<double>& height) {
    // The negated comparison makes a height that is not a number give 0 as well, as zero and
    // negative heights do.
    if (!width || !height || !(*height > 0))
        return 0;
    return *width / *height;
}

std::optional<double> entity_geometry::knownRatio(double ratio) {
    if (ratio == 0)
        return std::nullopt;
    return ratio;
}

// MARK: Texts

std::string entity_texts::optionalText(const std::optional<std::string>& text) {
    return text ? "Optional(\"" + *text + "\")" : std::string("nil");
}

// MARK: Files

std::optional<std::filesystem::path> entity_files::regularFile(std::string_view storedPath) {
    if (storedPath.empty())
        return std::nullopt;
    // The path is mapped to this machine before the search, and the answer is the path as found,
    // which may differ from the stored one in case or normal form.
    const auto found = found_files::regularFile(PathMapping().resolve(storedPath));
    if (!found)
        return std::nullopt;
    return found->path;
}

const OpaqueSignpostID& entity_files::masterReadSignpostID() {
    static const OpaqueSignpostID id = makeSignpostID(SignpostLog::disabled());
    return id;
}

// MARK: Masters and versions

std::optional<double> StoredMaster::pixelWidth() const {
    return entity_geometry::shownWidth(_fileWidth, _fileHeight, rotation());
}

std::optional<double> StoredMaster::pixelHeight() const {
    return entity_geometry::shownHeight(_fileWidth, _fileHeight, rotation());
}

double StoredMaster::aspectRatio() const {
    // Both sides come already turned: a 6000 by 4000 file at 90 degrees shows 4000 by 6000, a
    // ratio of about 0.67.
    return entity_geometry::aspectRatio(pixelWidth(), pixelHeight());
}

void StoredMaster::fillUnknownFileSize(const ImageProperties* read) {
    // Each side is judged alone, so a known width is kept when only the height is unknown. With
    // nothing read, a stored 0 becomes absent.
    if (!_fileWidth || *_fileWidth == 0)
        _fileWidth = read ? read->pixelWidth() : std::nullopt;
    if (!_fileHeight || *_fileHeight == 0)
        _fileHeight = read ? read->pixelHeight() : std::nullopt;
}

// MARK: Videos

std::optional<std::string> StoredVideoMaster::fileName() const {
    if (!_videoPath)
        return std::nullopt;
    return lastPathComponent(*_videoPath);
}

std::optional<std::int64_t> StoredVideoMaster::fileSize() const {
    // Tested before the cast, which would turn a larger number negative.
    if (!_fileSize || *_fileSize > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return static_cast<std::int64_t>(*_fileSize);
}

std::optional<double> StoredVideoMaster::pixelWidth() const {
    return entity_geometry::shownWidth(_fileWidth, _fileHeight, rotation());
}

std::optional<double> StoredVideoMaster::pixelHeight() const {
    return entity_geometry::shownHeight(_fileWidth, _fileHeight, rotation());
}

double StoredVideoMaster::aspectRatio() const {
    return entity_geometry::aspectRatio(pixelWidth(), pixelHeight());
}

std::string StoredVideoMaster::description() const {
    return fmt::format("Video '{}' : format={} uuid={}", entity_texts::optionalText(_name),
                       video_type::rawValue(videoFormat), _uuid);
}

std::string StoredVideoVersion::numberedDescription(std::string_view kind) const {
    return fmt::format("{}-{} {} for master {}", kind, versionNumber, _versionName.value_or("?"),
                       _masterUuid);
}

} // namespace quor
