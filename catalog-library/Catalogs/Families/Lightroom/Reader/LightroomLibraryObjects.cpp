/*
 * Builds the display texts of volumes, stacks and import sessions, and turns a stored integer into
 * a stack type. The functions work from their own object's fields or their argument and change
 * nothing. The debug text of a volume extends its plain description, so a change to the latter
 * shows in both.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomLibraryObjects.h"

#include "core/Utils/Extensions/PathText.h"

#include <fmt/format.h>

namespace quor {

std::string LightroomFileVolume::volumePath() const {
    return appendingPathComponent("/Volumes", _name);
}

std::string LightroomFileVolume::description() const {
    return "Lightroom File Volume '" + _name + "'";
}

std::string LightroomFileVolume::debugDescription() const {
    return description() + " with url:" + volumePath();
}

std::string_view LightroomStackDefinition::typeDescription(LightroomStackType type) {
    return type == LightroomStackType::FolderStack ? "Folder" : "Collection";
}

// Compares the integer instead of casting it: a cast of 2 would give an enum value outside the
// list, which typeDescription would show as "Collection".
std::optional<LightroomStackDefinition::LightroomStackType>
LightroomStackDefinition::typeFromRawValue(std::int64_t rawValue) {
    if (rawValue == 0)
        return LightroomStackType::FolderStack;
    if (rawValue == 1)
        return LightroomStackType::CollectionStack;
    return std::nullopt;
}

std::string LightroomStackDefinition::description() const {
    return fmt::format("{}-LightroomStack (uuid = {}) of size {}", typeDescription(type), _uuid,
                       _versionUuids.size());
}

std::string LightroomImportDefinition::description() const {
    const std::string date = _importDate ? "Optional(\"" + _importDate->iso8601() + "\")" : "nil";
    const std::string named = name ? "Optional(\"" + *name + "\")" : "nil";
    return fmt::format("Adobe LR Import Session {}: uuid={} date={} name={}", id_local, _uuid, date, named);
}

} // namespace quor
