#pragma once

// What the Photos writer's tasks share. Every database task runs in the shared task frame
// (DatabaseTaskFrame.h): a savepoint of the chunk's transaction around it (none for a task whose one
// write is its last statement: writesOneStatement()), and its filings taken back when it fails. A task
// obtains the identities of its rows through a NewApplePhotosEntityFiler, which files each one, so
// that a failed task leaves no identity a later task could find while its row is gone, and nothing a
// task only looked up (others' rows stay findable). Database errors are left to the frame: it makes
// them the task's issue, or ends the run on a full or failing library.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "database/Database.h"
#include "database/Record.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

namespace new_apple_photos {
struct ZGENERICALBUM;
} // namespace new_apple_photos

class NewApplePhotosTaskContext;

// The identities one task run obtains from the export's generator, each filed with the task's filings.
class NewApplePhotosEntityFiler {
public:
    NewApplePhotosEntityFiler(const NewApplePhotosTaskContext& context, TaskFilings& filings);

    const NewApplePhotosTaskContext& context;
    GenericEntityGenerator& generator;

    // A new entity of the category under the reference (no data).
    std::optional<GenericEntity> create(const std::string& reference, const std::string& category);
    // `entity` filed under another reference as well.
    GenericEntity fileUnder(const GenericEntity& entity, const std::string& reference);
    // The keyword row of `title` that this task inserts, kept for later look-ups
    // (NewApplePhotosKeywordRows).
    void keepKeywordRow(const std::string& title, const GenericEntity& row);

private:
    TaskFilings& _filings;
};

namespace new_apple_photos_task {

// The reason of a task that had nothing to write (no master, no destination, no root folder, no
// entity handed out): its failed result, whose rows and filings the frame takes back. It follows
// "… could not be written: " in the report.
inline constexpr std::string_view nothingWrittenReason =
    "what it needs in the library (its file, its photo or the library's top folder) is missing, so "
    "nothing of it was written";

// The failed result of the task `taskName` that had nothing to write.
TaskResultPtr nothingWritten(std::string_view taskName);

// A catalog size as a 64-bit integer, truncated toward zero; nothing for a value no integer holds.
std::optional<std::int64_t> wholeNumber(std::optional<double> value);
// The size of the file at `path`: the model keeps no size of a photo master, and the file is the one
// the library gets (copied or referenced). Nothing without a path or a readable file.
std::optional<std::int64_t> fileSizeOnDisk(const std::optional<std::string>& path);

// The time the run writes for a master or video: its written facts' (ConversionCoordinator::written()).
WrittenTime writtenTimeOf(const ConversionCoordinator& coordinator, const MasterCatalogObject& object);

// The entity number of `name` in the context's map; the preparation refused templates lacking it.
std::int64_t entityNumber(const NewApplePhotosTaskContext& context, std::string_view name);

// The ZGENERICALBUM row of `entity` as every album, folder and import session the writer adds starts:
// of the entity and kind given, holding `count` assets of which `videos` are videos (no count: NULL and
// no video), nothing pending, in no cloud state, not trashed, pinned or a prototype, sorted ascending
// by the first key.
new_apple_photos::ZGENERICALBUM genericAlbumRow(const GenericEntity& entity, std::int64_t entityType,
                                                std::int64_t kind, std::optional<std::int64_t> count,
                                                std::int64_t videos = 0);

// Inserts the record's row (Database::insert keeps its INSERT text per list of bound columns).
template <class R>
void insertRecord(Database& db, const R& record) {
    db.insert(record);
}

// Which bound values of a record name a column of one library's table, and the INSERT text of those:
// made once for a column list and a library's column set (which the plan keeps alive, so a set at the
// same address is the same set).
struct TemplateInsertPlan {
    std::shared_ptr<const std::set<std::string>> columns;
    std::vector<std::string_view> bound;
    std::vector<bool> kept;
    std::string sql; // empty when no bound value names a column
};

// Inserts the bound values that name a column of the destination's table, leaving out the others:
// libraries of other generations lack some columns our records declare (the template's README lists
// them). False, and nothing written, when the library has no such table. Throws the insert's error.
bool insertTemplateColumns(Database& db, const NewApplePhotosTaskContext& context, std::string_view table,
                           const RecordValues& values);
// The same through a plan kept from the last call.
bool insertTemplateColumns(Database& db, const NewApplePhotosTaskContext& context, std::string_view table,
                           const RecordValues& values, TemplateInsertPlan& plan);
template <class R>
bool insertTemplateColumns(Database& db, const NewApplePhotosTaskContext& context, const R& record) {
    RecordValues values;
    record.bind(values);
    thread_local TemplateInsertPlan plan;
    return insertTemplateColumns(db, context, R::databaseTableName, values, plan);
}

} // namespace new_apple_photos_task

} // namespace quor
