#include "catalog-library/Catalogs/Conversion/CopiedFiles.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "core/Localization/Localized.h"

namespace quor {

void CopiedFiles::made(const std::string& uuid, Outcome outcome) {
    std::lock_guard lock(_mutex);
    auto& kept = _outcomes[uuid];
    const bool wasMade = kept.made();
    const bool wasFailed = !wasMade && _failedUuids.erase(uuid) > 0;
    kept = std::move(outcome);
    if (wasFailed)
        --_failed;
    if (!wasMade && kept.made())
        ++_made;
}

void CopiedFiles::failed(const std::string& uuid) {
    std::lock_guard lock(_mutex);
    auto& kept = _outcomes[uuid];
    if (kept.made()) {
        kept = Outcome{};
        --_made;
    }
    if (_failedUuids.insert(uuid).second)
        ++_failed;
}

std::optional<CopiedFiles::Outcome> CopiedFiles::outcome(const std::string& uuid) const {
    std::lock_guard lock(_mutex);
    const auto found = _outcomes.find(uuid);
    if (found == _outcomes.end())
        return std::nullopt;
    return found->second;
}

std::size_t CopiedFiles::madeCount() const {
    std::lock_guard lock(_mutex);
    return _made;
}

std::size_t CopiedFiles::failedCount() const {
    std::lock_guard lock(_mutex);
    return _failed;
}

namespace copied_files {

std::string keptAsReferenceText(const std::string& path) {
    return fillLocalizedFormat(
        localized("CatalogCreator.Message.CopyKeptAsReference",
                  "The report's row of a photo or video whose copy could not be made: the destination "
                  "refers to its file where the source keeps it instead. Takes 1 %@ argument: that path.",
                  "Not copied: the copy could not be made; kept as a reference to %@"),
        {path});
}

} // namespace copied_files

} // namespace quor
