#pragma once

// What the Capture One row tasks share. Each is a database task of the shared frame
// (Conversion/DatabaseTaskFrame.h) over the writer's context: it runs in a savepoint of its own, and
// when it fails the frame takes back the identities it filed before the savepoint is rolled back, so
// that no later task finds an identity whose row is gone (the generator's numbers keep their gaps).
//
// A row operation never throws a statement's error of its own: each statement is a tolerated step
// (database_task_frame::tolerated), logged, and the operation answers nothing or false. A task whose
// rows could not all be written reports so (rolledBack) and the frame undoes it. An error that ends
// the run (a full or failing catalog, one SQLite left without its transaction) is the frame's to end
// the run with.

#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneTaskContext.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"

#include <optional>
#include <string>
#include <string_view>

namespace quor {

class Database;

namespace capture_one_task {

inline constexpr std::string_view kRunOperation = "run(db:with:coordinator:)";

// The reason of a task whose rows could not all be written, after "… could not be written: ": the
// catalog refused one of them (for `refusal`, the database's text, when it is known), so nothing of
// it was kept.
std::string refusedRowsReason(const std::optional<std::string>& refusal);

// The failed result of a task whose rows could not all be written, naming the refusal of the last
// step that failed (database_task_frame::lastRefusal); the frame takes the task back.
TaskResultPtr rolledBack(std::string_view taskName);

} // namespace capture_one_task

// Stores the new catalog's identity in the document row(s): one UPDATE, so no savepoint of its own.
class CaptureOneDocumentTask final : public TypedDatabaseTask<CaptureOneTaskContext> {
public:
    explicit CaptureOneDocumentTask(std::string catalogUUID) : catalogUUID(std::move(catalogUUID)) {}
    std::string description() const override { return "CaptureOneDocumentTask"; }
    bool writesOneStatement() const override { return true; }
    TaskResultPtr runTask(Database& db, CaptureOneTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;

    const std::string catalogUUID;
};

} // namespace quor
