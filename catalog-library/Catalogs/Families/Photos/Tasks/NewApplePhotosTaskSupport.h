#pragma once

// The procedure every single-row task of the Photos writer shares. A task's create operation runs
// inside the savepoint "collection" with an EntityTx, through which it creates the generator
// entities of its rows; the savepoint is released when the operation answers its entity, and rolled
// back when it answers none or an insert fails. A rollback removes from the generator exactly the
// entities the task created, so that no later task finds a row that was rolled back, and nothing a
// task only looked up (others' rows stay findable).
//
// A task whose one write is a single statement run as its last step (one row's INSERT) needs no
// savepoint for it inside a transaction: SQLite undoes a statement that fails, and nothing of the
// task runs after a statement that succeeded. runSingleStatementTask answers as runInSavepoint does
// without opening one (a savepoint copies every page the statement changes into its journal first).

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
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

class NewApplePhotosTaskContext;

// What one task run created in the generator.
class EntityTx {
public:
    EntityTx(GenericEntityGenerator& generator, const NewApplePhotosTaskContext& context)
        : generator(generator), context(context) {}

    GenericEntityGenerator& generator;
    const NewApplePhotosTaskContext& context;

    // A new entity of the category under the reference (no data), recorded as this task's.
    std::optional<GenericEntity> create(const std::string& reference, const std::string& category);
    // `entity` filed under another reference as well, that filing recorded as this task's.
    GenericEntity fileUnder(const GenericEntity& entity, const std::string& reference);
    const std::vector<GenericEntity>& created() const { return _created; }
    // The keyword row of `title` that this task inserts, kept by the context for later look-ups
    // (NewApplePhotosTaskContext::keywordRow) and recorded as this task's.
    void keepKeywordRow(const std::string& title, const GenericEntity& row);
    // Takes back from the generator and the context what this task created there.
    void takeBack(std::string_view taskName) const;

private:
    std::vector<GenericEntity> _created;
    std::vector<std::string> _keywordTitles;
};

namespace new_apple_photos_task {

inline constexpr std::string_view wrongContextReason = "Internal error [wrong Context]";
inline constexpr std::string_view rollbackReason = "Database error [Failed to rollback after an error]";

// The savepoint procedure for the task named `taskName`: a context of another writer fails at once
// with wrongContextReason; `create` answering an entity gives `success`, answering none or throwing
// a DatabaseError (logged) rolls back and fails with rollbackReason. Any other exception rolls
// back the same way and is thrown on, and so is a DatabaseError that took the whole transaction with
// it (after its entities are taken back). An error of the savepoint statements themselves is thrown.
TaskResultPtr runInSavepoint(Database& db, CoordinatorTaskContext& context, std::string_view taskName,
                             const std::function<std::optional<GenericEntity>(EntityTx&)>& create,
                             const TaskResultPtr& success = TaskResult::defaultSuccess());

// The same for a create operation whose only write is one statement, run last: inside a transaction
// no savepoint is opened (see above); outside one it is runInSavepoint. A failure is answered as
// runInSavepoint answers it: the entities created taken back, and a DatabaseError after which SQLite
// rolled the whole transaction back thrown on.
TaskResultPtr runSingleStatementTask(Database& db, CoordinatorTaskContext& context, std::string_view taskName,
                                     const std::function<std::optional<GenericEntity>(EntityTx&)>& create,
                                     const TaskResultPtr& success = TaskResult::defaultSuccess());

// The same for a create operation that answers the task's whole result: its success() decides
// between release and rollback, and a successful result is answered as it is.
TaskResultPtr runResultInSavepoint(Database& db, CoordinatorTaskContext& context, std::string_view taskName,
                                   const std::function<TaskResultPtr(EntityTx&)>& create);

// Called in a handler of a DatabaseError that a create operation logs and answers as a failure: throws
// the error on when SQLite rolled the whole transaction back with it (a full disk, an I/O error), so
// the procedures above hand it to the runner, which ends the run naming it; else returns.
void throwOnIfTransactionLost(const Database& db);

// A catalog size as a 64-bit integer, truncated toward zero; nothing for a value no integer holds.
std::optional<std::int64_t> wholeNumber(std::optional<double> value);
// The size of the file at `path`: the model keeps no size of a photo master, and the file is the one
// the library gets (copied or referenced). Nothing without a path or a readable file.
std::optional<std::int64_t> fileSizeOnDisk(const std::optional<std::string>& path);

// The entity number of `name` in the context's map; the preparation refused templates lacking it.
std::int64_t entityNumber(const NewApplePhotosTaskContext& context, std::string_view name);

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
