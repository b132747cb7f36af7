#pragma once

// The writer contract: every destination of a conversion is written by a catalog creator that
// implements CatalogCreator and exactly one of its two refinements, DatabaseCatalogCreator (copies a
// template database and inserts rows) or FileBasedCatalogCreator (writes files and folders only).
// Also: the progress steps of a writer, the constraints a destination kind puts on its source, and
// the small enumerations the writers' options share.
//
// The road of one export: the coordinator has the creator prepare(); the coordinator's
// exportCatalog() calls exportWithCoordinator(), whose stream the screen subscribes to; the
// subscription runs doExport() synchronously on the subscribing thread. doExport() walks the source,
// files its tasks with ConversionCoordinator::add(), calls ConversionCoordinator::runAllTasks(...)
// (which blocks until the phases are over), then adds its own issues to the result, ends the state
// stream (onCompleted, or onError with a CatalogCreatorError) and hands the result to the completion
// handler on the main queue, asynchronously. When doExport() stops because the coordinator was
// cancelled it calls coordinator.clearCancellation(), sets the result's isCancelled and still ends
// the stream. When the coordinator is released it calls close().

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
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quor {

class CatalogCreatorResult;
class ConversionCoordinator;
class Database;
class DatabaseQueue;
class ImageAdjustmentStack;

// Receives the finished result; creators call it on the main queue.
using CatalogCreatorCompletionHandler = std::function<void(const CatalogCreatorResult&)>;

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
    // The writer's main routine (see the top of this file). Runs on the subscribing thread.
    virtual void doExport(ConversionCoordinator& coordinator,
                          CatalogCreatorCompletionHandler completionHandler,
                          const Observer<CatalogCreationState>& observable) = 0;
    // Calls `completion` at once on the calling thread.
    virtual void runCompletion(const std::function<void()>& completion) { completion(); }
    // The quality with which this destination carries a version's adjustments from a source kind.
    virtual AdjustmentConversionQuality conversionQuality(CatalogType source,
                                                          const ImageAdjustmentStack& adjustments) const = 0;
    // What the application opens or reveals once the conversion is over.
    virtual std::optional<std::filesystem::path> openableURL() const = 0;

    // The shared export entry. Logs the source's theoretical counts beside what the preparation
    // registered (when the summary has photo and video counts), then returns a cold stream whose every
    // subscription runs doExport() synchronously with the subscriber and returns a handle whose
    // disposal does nothing (cancel through the coordinator).
    Observable<CatalogCreationState>
    exportWithCoordinator(const std::shared_ptr<ConversionCoordinator>& coordinator,
                          CatalogCreatorCompletionHandler completionHandler);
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
