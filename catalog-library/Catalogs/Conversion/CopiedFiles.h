#pragma once

// The rows that follow a copy, in every writer. A copy takes its name on the disk at the moment it is
// made (a name taken meanwhile gives it the next free one), so the name a writer's rows were given while
// the passes walked the source is only a wish: the copy task writes down on the photo what it made
// (WrittenPhotos::noteCopy, PhotoCopy). Once every copy ran, one step of the writer base (a post-file
// task, the first of them) asks the writer, once for each copy not made as planned, to make its rows
// follow it (CatalogCreator::followCopy): rename what they name, keep the photo as a reference to its
// file where the source keeps it, or withdraw them; so that no row names a file the run did not make.
// A preview made into a master, and a version's copy of its own, follow their copies the same way. The
// base then files the report's one row of each outcome, in every writer (noteRows), and ends a run none
// of whose photos reached the destination (CatalogCreator.h).

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Model/CatalogObjectType.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace quor {

class CatalogCreator;
class CatalogCreatorResult;
class ConversionCoordinator;
class Database;
class TaskFilings;

// What the writer's hook works with: the write connection and the writer's task context of a
// database writer, inside the step's own savepoint (none for a file writer), and the run's coordinator.
class CopyRows {
public:
    CopyRows(ConversionCoordinator& coordinator, Database* database = nullptr,
             CoordinatorTaskContext* context = nullptr, TaskFilings* filings = nullptr)
        : coordinator(coordinator), database(database), context(context), filings(filings) {}

    ConversionCoordinator& coordinator;
    Database* const database;
    CoordinatorTaskContext* const context;
    // What the writer files while it follows a copy (a folder row of a reference), taken back with
    // the step's rows should it fail.
    TaskFilings* const filings;

    // The writer's own context (its type checked: CatalogCreatorError::inconsistentState otherwise).
    template <class Context>
    Context& contextAs() const {
        auto* typed = dynamic_cast<Context*>(context);
        if (!typed)
            throw CatalogCreatorError::inconsistentState();
        return *typed;
    }

    // The photo kept as a reference points at `path`, the file the source records that its rows now
    // name, where that is not the photo's own stored path (the report's row names it).
    void keptAt(std::string path) { _keptAt = std::move(path); }
    std::optional<std::string> takeKeptAt() { return std::exchange(_keptAt, std::nullopt); }

    // The rows withdrawn counted `count` objects of `type` converted: they are counted no more.
    void withdraw(CatalogObjectType type, std::int64_t count = 1);
    // What the withdrawn rows counted, as a result's (negative) increments.
    TaskResultPtr withdrawnCounts() const;

private:
    std::int64_t _masters = 0, _versions = 0, _previews = 0, _videos = 0, _videoVersions = 0;
    std::optional<std::string> _keptAt;
};

namespace copied_files {

// The base's step after every copy: the writer's hook for each copy not made as planned, in the order
// of WrittenPhotos::forEachCopy, and what it did written down on the photo. A database writer's runs in
// one savepoint of the post-file phase; a file writer's as a file task.
CoordinatorTaskPtr followingTask(CatalogCreator& creator, bool database);
// The same step run at once (a writer's test, or a step of its own): what the withdrawn rows counted.
TaskResultPtr follow(CatalogCreator& creator, CopyRows& rows);

// The report's rows of the copies, one per copy not made as planned, each photo named as the
// photographer knows it: a copy whose name the disk does not take, under the name it took ("Written as
// IMG_21.jpg on the exFAT disk: IMG?2.jpg holds a character Windows refuses…", whatever free name it
// took), a copy whose name holds what no copy's name holds, a control character or a "/", on any disk
// ("Written as bell_1.jpg: bell␇1.jpg holds a control character…",
// destination_names::unwrittenCharactersText), a copy made under another name that the writer's rows
// followed ("Copied as IMG_11.jpg: IMG_1.jpg or a file beside it of its base name was taken in its
// folder"), a copy numbered beside a twin of its folder, another spelling of its name that a Mac or a
// disk that folds case takes for it ("Copied as img_11.jpg: img_1.jpg is one name with IMG_1.JPG…",
// twinNumberedText; a folder tree's copy numbered by its own rule for two of the very same name is no
// change), a copy kept as a reference (keptAsReferenceText), and a preview whose copy could not be
// made, which no row keeps (previewNotCopiedText). A photo's copy that failed or was refused has its
// task's row already.
void noteRows(CatalogCreatorResult& result, const WrittenPhotos& written);

// The report's one row of a photo or video whose copy could not be made and that the destination keeps
// as a reference to its file where the source keeps it: "Not copied: the copy could not be made; kept
// as a reference to <path>".
std::string keptAsReferenceText(const std::string& path);
// The report's one row of a version's preview whose copy could not be made: the destination holds no
// row of it. "Not copied: the copy of the preview could not be made; the destination holds nothing of
// it".
std::string previewNotCopiedText();
// The report's one row of a copy that took another name than the one planned: "Copied as <taken>:
// <planned> or a file beside it of its base name was taken in its folder".
std::string madeUnderAnotherNameText(const std::string& planned, const std::string& taken);
// The report's one row of a copy numbered beside `twin`, another photo's copy of its folder whose name
// is one with `planned` where case and accents are not told apart: "Copied as <taken>: <planned> is one
// name with <twin> beside it wherever case and accents are not told apart (…)".
std::string twinNumberedText(const std::string& planned, const std::string& taken, const std::string& twin);

} // namespace copied_files

} // namespace quor
