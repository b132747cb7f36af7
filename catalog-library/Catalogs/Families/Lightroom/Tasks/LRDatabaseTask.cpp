/*
 * Files values for later tasks and pairs each with an undo closure handed to TaskFilings. The
 * closures hold the generator or coordinator by reference, so those must outlive the filings,
 * while keys and values are captured by copy.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Tasks/LRDatabaseTask.h"

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"

namespace quor::lr_filings {

AdobeLREntity createEntity(TaskFilings& filings, AdobeLREntityGenerator& generator,
                           const std::string& reference, const std::optional<std::string>& category) {
    auto entity = *generator.createEntity(reference, category);
    filings.filed([&generator, entity] { generator.remove(entity); });
    return entity;
}

void setText(TaskFilings& filings, ConversionCoordinator& coordinator, const std::string& key,
             const std::string& value) {
    const CoordinatorDataKey<std::string> dataKey(key);
    // Read before the overwrite, since afterwards the old value could no longer be restored.
    auto replaced = coordinator.value(dataKey);
    coordinator.setValue(dataKey, value);
    filings.filed([&coordinator, dataKey, replaced = std::move(replaced)] {
        if (replaced)
            coordinator.setValue(dataKey, *replaced);
        else
            coordinator.removeValue(dataKey);
    });
}

void ownsRowId(TaskFilings& filings, ConversionCoordinator& coordinator, const std::string& uuid,
               std::int64_t rowId) {
    filings.filed([&coordinator, uuid, rowId] {
        // The comparison protects a newer registration: if 7 was owned but the uuid now maps to 9,
        // the undo leaves 9 in place.
        if (coordinator.rowId(uuid) == rowId)
            coordinator.forgetRowId(uuid);
    });
}

void ownsNumber(TaskFilings& filings, ConversionCoordinator& coordinator, const std::string& key,
                std::int64_t value) {
    filings.filed([&coordinator, dataKey = CoordinatorDataKey<std::int64_t>(key), value] {
        // An absent value never equals the number, so the undo then does nothing.
        if (coordinator.value(dataKey) == value)
            coordinator.removeValue(dataKey);
    });
}

} // namespace quor::lr_filings
