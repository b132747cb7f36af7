#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomReaderQueries.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"

// Folder and collection stacks, read together on the first request and kept for the reader's life.

namespace quor {

namespace {
using StackType = LightroomStackDefinition::LightroomStackType;
} // namespace

HasStacks::Stacks LightroomCatalogHelper::stacks() {
    if (auto kept = kept_reads::keptValuesOf<Stacks>(_stateMutex, _stacks))
        return std::move(*kept);
    std::map<std::string, std::shared_ptr<LightroomStackDefinition>> read;
    if (const auto pool = dbQueue.load()) {
        try {
            pool->read([&](Database& db) { lightroom_reader::readStacks(db, StackType::FolderStack, read); });
            pool->read(
                [&](Database& db) { lightroom_reader::readStacks(db, StackType::CollectionStack, read); });
        } catch (const std::exception& failure) {
            // The stacks read before the failure stay; a failed read is not tried again.
            QUOR_CATALOG_LOG(LogLevel::severe, "stacks()", "Unexpected error while building stacks: {}",
                             failure.what());
        }
    }
    std::lock_guard lock(_stateMutex);
    if (!_stacks)
        _stacks = std::move(read);
    return kept_reads::valuesOf<Stacks>(*_stacks);
}

std::set<std::string> LightroomCatalogHelper::stackIds() {
    std::set<std::string> ids;
    for (const auto& stack : stacks())
        ids.insert(stack->uuid());
    return ids;
}

std::shared_ptr<StackDefinition> LightroomCatalogHelper::stack(const std::string& uuid) {
    (void)stacks();
    std::lock_guard lock(_stateMutex);
    return kept_reads::valueIn(_stacks, uuid);
}

} // namespace quor
