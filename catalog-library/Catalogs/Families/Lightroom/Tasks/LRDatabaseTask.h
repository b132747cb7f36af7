#pragma once

// The base of every database task of the Lightroom writer: the shared task frame hands it the
// export's LRTaskContext, and the record of what it files for later tasks (TaskFilings), which the
// frame takes back when the task fails. What a Lightroom task files goes through the helpers below.
//
// A Lightroom task takes back what later tasks could find of a row it did not write: the identities
// it makes in the generator under a key, the values it leaves in the coordinator's data store (a
// collection's genealogy, a keyword's merge key), the row ids it registers, and the row ids the
// passes registered for the row it was to write (an import session, a keyword, a master's image),
// which the passes file before any task runs. Identities the passes made and filed in the generator
// stay: no task looks them up (every look-up of those keys is a pass's, and the passes are done when
// the first task runs), and every task that refers to such a row was handed its id when it was filed.
// So does the identity of an interned text a version task meets first: its row is written by a post
// task of its own, which runs whatever becomes of the version.

#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/AdobeLREntityGenerator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRTaskContext.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quor {

class ConversionCoordinator;

using LRDatabaseTask = TypedDatabaseTask<LRTaskContext>;

namespace lr_filings {

// A new identity filed under (reference, category), whose filing is taken back when the task fails.
// base: TaskFilings::filed(generator, entity) takes a GenericEntityGenerator only; the Lightroom
// generator (one counter, no categories to seed) files through a take-back of its own.
AdobeLREntity createEntity(TaskFilings& filings, AdobeLREntityGenerator& generator,
                           const std::string& reference, const std::optional<std::string>& category);

// The text `value` under `key` in the coordinator's data store; the value it replaced (or none) comes
// back when the task fails.
// base: a data-store value filed as TaskFilings::registerRowId files a row id, for any value type.
void setText(TaskFilings& filings, ConversionCoordinator& coordinator, const std::string& key,
             const std::string& value);

// The row id a pass registered under `uuid` for the row the task writes: forgotten when the task
// fails, unless a later registration replaced it.
// base: any writer whose passes register row ids before the tasks run needs the same.
void ownsRowId(TaskFilings& filings, ConversionCoordinator& coordinator, const std::string& uuid,
               std::int64_t rowId);

// The number a pass left under `key` in the data store for the row the task writes (a person
// keyword's id): dropped when the task fails, unless another value replaced it.
void ownsNumber(TaskFilings& filings, ConversionCoordinator& coordinator, const std::string& key,
                std::int64_t value);

} // namespace lr_filings
} // namespace quor
