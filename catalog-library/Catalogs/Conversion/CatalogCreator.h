#pragma once

// The writer contract: every destination of a conversion is written by a catalog creator that
// implements CatalogCreator and exactly one of its two refinements, DatabaseCatalogCreator (copies a
// template database and inserts rows) or FileBasedCatalogCreator (writes files and folders only).
// Also: the progress steps of a writer, the constraints a destination kind puts on its source, and
// the small enumerations the writers' options share.
//
// The road of one export: the coordinator has the creator prepare(); the coordinator's
// exportCatalog() calls exportWithCoordinator(), whose stream the screen subscribes to; the
// subscription runs doExport() synchronously on the subscribing thread. doExport() is the base's: it
// owns the run's start, cancellation and end, and the writer only supplies passes.
//
//   1. makeExportResult() makes the result (the source's expected counts, and one issue per part of
//      the source its reader could not read); each photo's written facts are decided
//      (WrittenPhotos::decide, with the writer's keepsFilePair()) and the rows
//      they call for filed once (pairs written apart or without their second file, dates left out,
//      dates standing in, kept pairs and offline references: the writers read the facts and file none
//      of these rows); then exportPasses() checks that the writer can run and hands its passes over. A
//      CatalogCreatorError thrown here ends the stream with that error and nothing else: no state, no result.
//   2. The start state (the writer's start message, main progress 0) is published.
//   3. The passes run in order on a CreatorRun. A pass walks the source through the coordinator,
//      files its tasks with ConversionCoordinator::add(), publishes progress, and one of them has
//      the coordinator run the tasks (CreatorRun::runTasks(), which blocks until the phases are over).
//      The run checks for a cancellation before each pass and after the last; a pass checks inside
//      its loops with CreatorRun::checkCancelled().
//      Once every copy ran, the first post-file task is the base's step that has the rows of each copy
//      not made as planned follow it (followCopy(), CopiedFiles.h).
//   4. The report's rows of the copies not made as planned go in (copied_files::noteRows). A run that
//      tried copies of its photos, made none of them and wrote no photo as a reference where it lies
//      fails (RunEndingFailure): nothing of the source reached the destination.
//   5. Finished: the timing summary, the count mismatches, the writer's closing issues
//      (addClosingIssues()) and the number of previews exported go into the result, the output is
//      marked finished (finishOutput()); the end state (the end message, main progress 1),
//      onCompleted, and the result to the completion handler.
//
// Every other exit ends the stream in the same one place:
//   - cancelled (before, inside or after any pass): coordinator.clearCancellation(), discardOutput(), the
//   result
//     marked cancelled and handed to the completion handler, the end state, onError(cancelled);
//   - failed (a pass throws): discardOutput(), the result's failure set to the failure's own text
//     and the result handed to the completion handler, the end state, and onError with the
//     CatalogCreatorError thrown, or with cannotRunCreationSequence and the description of any
//     other exception. A failure before the start state only ends the stream (after
//     discardOutput()).
// A cancelled or failed run's result holds what survives of it: no converted objects and, besides the
// source's read issues, only the failure (outputDiscarded()), not the issues of objects whose output
// went, nor those its clean-up met.
// The completion handler always runs on the main queue, asynchronously. When the coordinator is
// released it calls close().

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Model/Adjustments/AdjustmentConversionQuality.h"
#include "catalog-library/Catalogs/Model/CatalogHelperConfiguration.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "core/Base/Expected.h"
#include "core/Reactive/Observable.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quor {

class CatalogCreatorResult;
class ConversionCoordinator;
class CreatorRun;
class Database;
class DestinationClaim;
class RunDestination;
class DatabaseQueue;
class ImageAdjustmentStack;
class CopyRows;
class MasterDefinition;
class VolumeProvider;
class WrittenPhoto;
struct PhotoCopy;
enum class CopyFollowed : std::uint8_t;

// Receives the finished result; creators call it on the main queue.
using CatalogCreatorCompletionHandler = std::function<void(const CatalogCreatorResult&)>;

// One pass of a writer's export: a name (for the log) and its work on the run.
struct CreatorPass {
    std::string name;
    std::function<void(CreatorRun&)> run;
};
using CreatorPasses = std::vector<CreatorPass>;

// The progress messages (localized) of the start and end states of a writer's exports; a state
// without message when absent.
struct CreatorRunMessages {
    std::optional<std::string> start;
    std::optional<std::string> end;
};

// One phase of a writer, owning the range [start, end] of the overall progress 0…1. Each writer keeps
// its steps in an enumeration of its own and hands out these values.
struct CreatorProgressStep {
    std::string_view name;
    double start = 0.0;
    double end = 1.0;

    // start + (end − start) × fraction.
    double progress(double fraction) const { return start + (end - start) * fraction; }
};

class CatalogCreator {
public:
    virtual ~CatalogCreator() = default;

    // The option set the writer was made with.
    virtual const CatalogCreatorOptions& options() const = 0;
    // Makes the writer ready to export: copies its template into the destination, creates and checks
    // its output folders, writes the fixed rows it needs. Throws CatalogCreatorError.
    virtual void prepare() = 0;
    // True once prepare() succeeded.
    virtual bool isPrepared() const = 0;
    // Releases what the writer still holds open (database writers drop their write connections).
    virtual void close() = 0;
    // One export (see the top of this file), on the subscribing thread. Writers supply passes
    // instead of overriding it; only a writer that wraps another forwards it whole.
    virtual void doExport(ConversionCoordinator& coordinator,
                          CatalogCreatorCompletionHandler completionHandler,
                          const Observer<CatalogCreationState>& observable);
    // Calls `completion` at once on the calling thread.
    virtual void runCompletion(const std::function<void()>& completion) { completion(); }
    // The quality with which this destination carries a version's adjustments from a source kind.
    virtual AdjustmentConversionQuality conversionQuality(CatalogType source,
                                                          const ImageAdjustmentStack& adjustments) const = 0;
    // What the application opens or reveals once the conversion is over.
    virtual std::optional<std::filesystem::path> openableURL() const = 0;
    // Whether the destination keeps both files of the master's raw + JPEG pair as one photo, writing
    // the second file itself (PairedFiles.h). A pair it does not keep is split by the preparation
    // into two photos. None by default.
    virtual bool keepsFilePair(const MasterDefinition&) const { return false; }
    // Where the Mac volumes of the source's paths are mounted here, which the written facts look up:
    // the machine's own mount table unless the writer was given another (tests).
    virtual const VolumeProvider& sourceVolumes() const;
    // The hook after the copies (CopiedFiles.h): the rows of `photo` follow its copy `copy`, which was
    // not made as planned (made under another name, failed, refused; a preview's, or a version's copy
    // of its own, as a photo's): the writer renames what they name, keeps the photo as a reference to
    // its file where the source keeps it, or withdraws them (CopyRows::withdraw what they counted),
    // and says which. Called once per such copy, in one step of the run after every copy (on a
    // database writer's write connection, `rows.database`, inside the step's savepoint); the base
    // files the report's row of what it says. Nothing by default (CopyFollowed::unchanged: no row
    // names a copy's file).
    virtual CopyFollowed followCopy(const WrittenPhoto& photo, const PhotoCopy& copy, CopyRows& rows);

    // The run's claim of its destination (Destination/DestinationClaim.h) while it holds one: every
    // file and folder a task makes there is written down in it as the run's. Null for a writer that
    // claims none, and outside a run.
    virtual std::shared_ptr<DestinationClaim> destinationClaim() const { return nullptr; }
    // The run's destination (Destination/RunDestination.h), made once for the writer's claim: the one
    // value every file task of the run takes its folders and names from (the last run's once the claim
    // was let go, none before the first).
    std::shared_ptr<RunDestination> destination() const;
    // The folder the run writes into, claimed by its caller (the application's export folder, with its
    // logs): the writer makes its places under that claim instead of claiming a folder of its own,
    // takes it all back when its run fails or is cancelled, and leaves its finish to the caller.
    void setDestinationClaim(std::shared_ptr<DestinationClaim> claim) { _givenClaim = std::move(claim); }
    const std::shared_ptr<DestinationClaim>& givenDestinationClaim() const { return _givenClaim; }

    // The shared export entry. Logs the source's theoretical counts beside what the preparation
    // registered (when the summary has photo and video counts), then returns a cold stream whose every
    // subscription runs doExport() synchronously with the subscriber and returns a handle whose
    // disposal does nothing (cancel through the coordinator).
    Observable<CatalogCreationState>
    exportWithCoordinator(const std::shared_ptr<ConversionCoordinator>& coordinator,
                          CatalogCreatorCompletionHandler completionHandler);

protected:
    // ----- What a writer supplies to doExport()

    // The result the run fills, made before the start state. By default the source's expected
    // counts from its information (resultFromSourceInfo()) with the models' use as the options ask
    // (On or Off).
    virtual std::shared_ptr<CatalogCreatorResult> makeExportResult(ConversionCoordinator& coordinator);
    // Checks that the writer can run (throws CatalogCreatorError when it cannot) and gives its
    // passes, in order. Called once per run, before the start state; state the passes hand each other
    // lives in what the passes capture.
    virtual CreatorPasses exportPasses(CreatorRun& run) = 0;
    // The start and end messages; none by default.
    virtual CreatorRunMessages exportMessages() const { return {}; }
    // The writer's own issues of a finished run, added after the timing summary and the count
    // mismatches, and before the number of previews exported (for a source that has previews).
    virtual void addClosingIssues(CreatorRun&) {}
    // Removes what a failed or cancelled run made, so that nothing of it can be taken for a finished
    // catalog and a new run into the same folder finds it as it was; nothing by default. Throws
    // when something could not be removed (the run logs it).
    virtual void discardOutput() {}
    void discardOutputSafely() noexcept;
    // Marks the output of a run that ended well as finished (the last step of a finished run, after the
    // closing issues); nothing by default. Throws when it cannot: the run then fails.
    virtual void finishOutput() {}
    // Whether part of the output stayed after discardOutput() and can still be used (a folder tree
    // whose disk turned read-only keeps the copies it made): its counts and issues then stay as they
    // were. A writer whose leftovers are unusable (a database writer's, marked unfinished) says no.
    virtual bool outputSurvivedDiscard() const { return false; }

    // The expected masters, versions (as the reader's configuration counts them), videos, video
    // versions, albums and faces of the source's information as the preparation read it
    // (source().info()), with `models`. Throws CatalogCreatorError::inconsistentState when the
    // information lacks photo or video counts.
    static std::shared_ptr<CatalogCreatorResult> resultFromSourceInfo(ConversionCoordinator& coordinator,
                                                                      CatalogCreatorMLUsageState models);

private:
    std::shared_ptr<DestinationClaim> _givenClaim;
    mutable std::mutex _destinationMutex;
    mutable std::shared_ptr<RunDestination> _destination;
};

// The write connections of a database writer: the written catalog (null when opening it failed) and
// an optional secondary database (the Luminar writer's migration database).
struct CreatorDatabases {
    std::shared_ptr<DatabaseQueue> main;
    std::shared_ptr<DatabaseQueue> secondary;
};

class DatabaseCatalogCreator : public virtual CatalogCreator {
public:
    // Opens the write connections (throws when it cannot).
    virtual CreatorDatabases openDatabases() = 0;
    // Releases them (the same effect as close()).
    virtual void closeDatabases() = 0;
    // The step used while file tasks (and post-file tasks) run.
    virtual CreatorProgressStep fileOperationsProgressStep() const = 0;
    // The step used while pre-tasks and database tasks run.
    virtual CreatorProgressStep databaseOperationsProgressStep() const = 0;
};

// The phases of a file-based writer's run, each owning a fixed slice of the overall progress 0…1:
// masters and versions 0.00…0.35, albums 0.35…0.40, every task phase but the file phase 0.40…0.50,
// and the file phase 0.50…1.00.
enum class FileWriterPhase { mastersAndVersions, albums, filePreparationOperations, fileOperations };

namespace file_writer_phase {
CreatorProgressStep step(FileWriterPhase phase);
// start + (end − start) × fraction, not clamped.
inline double progress(FileWriterPhase phase, double fraction) {
    return step(phase).progress(fraction);
}
} // namespace file_writer_phase

class FileBasedCatalogCreator : public virtual CatalogCreator {
public:
    // The step used by the file phase runner for every phase but the file phase (the folder writer:
    // filePreparationOperations, 0.40…0.50).
    virtual CreatorProgressStep filePreparationProgressStep() const = 0;
    // The step of the file phase (the folder writer: fileOperations, 0.50…1.00).
    virtual CreatorProgressStep fileOperationsProgressStep() const = 0;
};

// What a destination kind asks of the source before a conversion may start: an option set over
// 16 bits (8 is unused).
class CatalogCreatorConstraints {
public:
    using RawValue = std::uint16_t;
    static constexpr RawValue requiresAllVolumesOnline = 1;
    static constexpr RawValue requiresAllVolumesOnlineCanProceed = 2;
    static constexpr RawValue requiresAllMastersSynced = 4;
    static constexpr RawValue requiresCloudAssetsDecision = 16;

    constexpr CatalogCreatorConstraints() = default;
    constexpr explicit CatalogCreatorConstraints(RawValue rawValue) : _rawValue(rawValue) {}
    constexpr RawValue rawValue() const { return _rawValue; }
    constexpr bool contains(RawValue member) const { return member != 0 && (_rawValue & member) == member; }
    constexpr bool isEmpty() const { return _rawValue == 0; }
    bool operator==(const CatalogCreatorConstraints&) const = default;

private:
    RawValue _rawValue = 0;
};

class CatalogCreatorConstraintsHelper {
public:
    static const CatalogCreatorConstraintsHelper& shared();
    // The constraints of a destination kind; nothing for the kinds without any.
    std::optional<CatalogCreatorConstraints> constraints(CatalogType destination) const;
};

// The writer of the options' destination kind, made by the kind's registry row; fails with
// CatalogCreatorError::invalidParameter for a kind that has no writer.
[[nodiscard]] Expected<std::shared_ptr<CatalogCreator>, CatalogCreatorError>
makeCatalogCreator(const CatalogCreatorOptions& options);

// Switches a connection's journal mode ("PRAGMA journal_mode=<MODE>") and returns the mode now in
// force; nothing when the statement fails or answers anything else than the five modes.
std::optional<SQLJournalMode> setJournalMode(SQLJournalMode mode, Database& db);

} // namespace quor
