#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"

#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/CopiedFiles.h"
#include "catalog-library/Catalogs/Conversion/CreatorRun.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/PairedFiles.h"
#include "catalog-library/Catalogs/Conversion/PhaseRunnerSupport.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"
#include "platform/Dispatch/Dispatch.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace quor {

CreatorProgressStep file_writer_phase::step(FileWriterPhase phase) {
    switch (phase) {
    case FileWriterPhase::mastersAndVersions:
        return {"mastersAndVersions", 0.0, 0.35};
    case FileWriterPhase::albums:
        return {"albums", 0.35, 0.40};
    case FileWriterPhase::filePreparationOperations:
        return {"filePreparationOperations", 0.40, 0.50};
    case FileWriterPhase::fileOperations:
        break;
    }
    return {"fileOperations", 0.50, 1.0};
}

Observable<CatalogCreationState>
CatalogCreator::exportWithCoordinator(const std::shared_ptr<ConversionCoordinator>& coordinator,
                                      CatalogCreatorCompletionHandler completionHandler) {
    // The info the preparation read: the source is not asked again once the writer runs.
    const std::optional<CatalogInfo> info = coordinator ? coordinator->source().info() : std::nullopt;
    auto logger = catalogLogger();
    if (info && info->photoCount && info->videoCount && logger && logger->isEnabledFor(LogLevel::info)) {
        const std::string hyphens(81, '-');
        const auto& photos = *info->photoCount;
        const auto& videos = *info->videoCount;
        QUOR_CATALOG_LOG(LogLevel::info, "export(withCoordinator:completionHandler:)",
                         "\n{}\nTheoretical master count: {}\nTheoretical version count: {}\n"
                         "Theoretical video count: {}\nTheoretical video version count: {}\n"
                         "Theoretical album count: {}\n{}\n{}\n{}",
                         hyphens, photos.totalMasterCount(), photos.versionCount,
                         videos.supportedVideoCount + videos.unsupportedVideoCount + videos.otherVideoCount,
                         videos.versionCount, info->albumCount, hyphens, coordinator->readableCountSummary(),
                         hyphens);
    }
    // The stream holds the coordinator (which holds this creator) for as long as it exists.
    std::shared_ptr<ConversionCoordinator> strongCoordinator = coordinator;
    return Observable<CatalogCreationState>::create(
        [this, strongCoordinator, completionHandler](const Observer<CatalogCreationState>& observer) {
            doExport(*strongCoordinator, completionHandler, observer);
            return Disposable::empty();
        });
}

namespace {

constexpr const char* kDoExport = "doExport(withCoordinator:completionHandler:observable:)";

// A writer's own error as it is; any other failure as a creation sequence that could not run.
std::exception_ptr creatorFailure(std::exception_ptr error) {
    if (errorAs<CatalogCreatorError>(error))
        return error;
    return std::make_exception_ptr(
        CatalogCreatorError::cannotRunCreationSequence(phase_runner::localizedDescription(error)));
}

CatalogCreationState runState(const std::optional<std::string>& message, double progress) {
    CatalogCreationState state;
    state.message = message;
    state.mainProgress = progress;
    return state;
}

// A run fails for its copies only when none of its photos reached the destination: copies were tried
// and none was made, and no photo was written as a reference either (every photo was to be copied).
// A run that made a copy, or holds its other photos as references where they lie, completes with each
// failed copy's row.
void refuseRunWithoutCopies(const WrittenPhotos& written, const CatalogCreatorOptions& options) {
    const std::size_t failed = written.copiesNotMade();
    if (failed == 0 || written.copiesMade() > 0)
        return;
    for (const auto& photo : written.photos()) {
        if (photo.isVideo() && options.ignoreVideos)
            continue;
        if (photo.fate() == MasterFileFate::referenced ||
            photo.fate() == MasterFileFate::keptAsOfflineReference)
            return;
    }
    throw RunEndingFailure(fillLocalizedFormat(
        localized("CatalogCreator.Error.NoCopyMade",
                  "The failure of a run none of whose copies could be made: no photo reached the "
                  "destination. Takes 1 %@ argument: the number of copies tried.",
                  "None of the %@ photos and videos could be copied: nothing was converted"),
        {std::to_string(failed)}));
}

void handOver(const CatalogCreatorCompletionHandler& completionHandler,
              const std::shared_ptr<CatalogCreatorResult>& result) {
    DispatchQueue::main().async([completionHandler, result] {
        if (completionHandler)
            completionHandler(*result);
    });
}

} // namespace

void CatalogCreator::doExport(ConversionCoordinator& coordinator,
                              CatalogCreatorCompletionHandler completionHandler,
                              const Observer<CatalogCreationState>& observable) {
    const CreatorRunMessages messages = exportMessages();
    std::optional<CreatorRun> run;
    CreatorPasses passes;
    try {
        run.emplace(coordinator, observable, makeExportResult(coordinator));
        // Each photo's facts, decided once for every pass and task of the run; their rows go in once.
        coordinator.setWritten(WrittenPhotos::decide(
            coordinator.source(), options(),
            {[this](const MasterDefinition& master) { return keepsFilePair(master); }}, sourceVolumes()));
        paired_files::notePairsWrittenApart(run->result(), coordinator.source());
        paired_files::notePairsWithoutSecondFile(run->result(), coordinator.source());
        written_photos::noteRows(run->result(), coordinator.written(), coordinator.source().typeName());
        passes = exportPasses(*run);
    } catch (...) {
        const auto failure = creatorFailure(std::current_exception());
        QUOR_CATALOG_LOG(LogLevel::error, kDoExport, "The export cannot start because of error {}",
                         describe(failure));
        discardOutputSafely();
        observable.onError(failure);
        return;
    }
    CatalogCreatorResult& result = run->result();
    // What the reader could not read belongs in the report of every run, whatever its end.
    const auto addReadIssues = [&] {
        for (const auto& issue : coordinator.source().readIssues())
            result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                            CatalogCreatorIssueSubCategory::info(issue.description),
                            CatalogObjectProxy::named(CatalogObjectProxy::Kind::library,
                                                      coordinator.source().info()
                                                          ? coordinator.source().info()->name()
                                                          : coordinator.source().typeName()));
    };
    addReadIssues();
    // Nothing of a discarded output survives: no object counted converted, no issue about one; what
    // the take-back kept (what it could not prove its own) is named.
    const auto discard = [&] {
        const auto claim = destinationClaim();
        discardOutputSafely();
        if (!outputSurvivedDiscard()) {
            result.outputDiscarded();
            addReadIssues();
        }
        if (claim)
            result.setKeptOutput(claim->kept());
    };
    // Once started, every end publishes the end state; an observer that throws on it still gets the
    // terminal event.
    const auto publishEnd = [&] {
        try {
            observable.onNext(runState(messages.end, 1.0));
        } catch (...) {
            QUOR_CATALOG_LOG(LogLevel::error, kDoExport, "The end state could not be published: {}",
                             describe(std::current_exception()));
        }
    };
    try {
        observable.onNext(runState(messages.start, 0.0));
        for (const auto& pass : passes) {
            run->checkCancelled();
            QUOR_CATALOG_LOG(LogLevel::debug, kDoExport, "Export pass {}", pass.name);
            pass.run(*run);
        }
        run->checkCancelled();
        copied_files::noteRows(result, coordinator.written());
        if (const auto written = destination())
            written->noteFolderRows(result);
        refuseRunWithoutCopies(coordinator.written(), options());
        const std::string libraryName = coordinator.source().typeName();
        result.timingSummary(coordinator.startPrepareDate(), libraryName);
        result.addCountMismatchIssues(libraryName);
        addClosingIssues(*run);
        // Every writer says how many previews it carried over from a source that has them.
        if (coordinator.source().supportsPreviews())
            result.addPreviewsCountMessage(libraryName);
        finishOutput();
    } catch (const CreatorRunCancelled&) {
        coordinator.clearCancellation();
        discard();
        result.isCancelled = true;
        handOver(completionHandler, run->sharedResult());
        publishEnd();
        observable.onError(std::make_exception_ptr(CatalogCreatorError::cancelled()));
        return;
    } catch (...) {
        const auto thrown = std::current_exception();
        const auto failure = creatorFailure(thrown);
        QUOR_CATALOG_LOG(LogLevel::error, kDoExport, "The export stopped because of error {}",
                         describe(failure));
        discard();
        // The report of a failed run says first what ended it, in the failure's own words (a full
        // disk's, not a later check's), and reaches the screen like any other.
        if (auto ending = run_ending::failureOf(thrown))
            result.setFailure(ending->what(), {ending->diskFull(), ending->writing()});
        else
            result.setFailure(describe(failure));
        handOver(completionHandler, run->sharedResult());
        publishEnd();
        observable.onError(failure);
        return;
    }
    publishEnd();
    observable.onCompleted();
    result.isCancelled = false;
    handOver(completionHandler, run->sharedResult());
}

std::shared_ptr<RunDestination> CatalogCreator::destination() const {
    const auto claim = destinationClaim();
    std::lock_guard lock(_destinationMutex);
    // Once the writer let go of its claim (a finished tree), the run's destination stays what it was
    // for the run's last steps (the report's rows of its names).
    if (claim && (!_destination || &_destination->claim() != claim.get()))
        _destination = RunDestination::of(claim);
    return _destination;
}

const VolumeProvider& CatalogCreator::sourceVolumes() const {
    return VolumeProvider::system();
}

CopyFollowed CatalogCreator::followCopy(const WrittenPhoto&, const PhotoCopy&, CopyRows&) {
    return CopyFollowed::unchanged;
}

void CatalogCreator::discardOutputSafely() noexcept {
    try {
        discardOutput();
    } catch (...) {
        QUOR_CATALOG_LOG(LogLevel::error, kDoExport, "What the run made could not all be removed: {}",
                         describe(std::current_exception()));
    }
}

std::shared_ptr<CatalogCreatorResult> CatalogCreator::makeExportResult(ConversionCoordinator& coordinator) {
    return resultFromSourceInfo(coordinator, options().adjustDevelopSettingsUsingML
                                                 ? CatalogCreatorMLUsageState::On
                                                 : CatalogCreatorMLUsageState::Off);
}

std::shared_ptr<CatalogCreatorResult>
CatalogCreator::resultFromSourceInfo(ConversionCoordinator& coordinator, CatalogCreatorMLUsageState models) {
    const SourceCatalog& source = coordinator.source();
    const std::optional<CatalogInfo>& info = source.info();
    if (!info || !info->photoCount || !info->videoCount)
        throw CatalogCreatorError::inconsistentState();
    const CatalogHelperConfiguration& configuration = source.configuration();
    return std::make_shared<CatalogCreatorResult>(
        info->masterCount(configuration), info->versionCount(configuration),
        info->videoCount->totalVideoCount(), info->videoCount->versionCount, info->albumCount,
        info->faceCount, models);
}

const CatalogCreatorConstraintsHelper& CatalogCreatorConstraintsHelper::shared() {
    static const CatalogCreatorConstraintsHelper instance;
    return instance;
}

std::optional<CatalogCreatorConstraints>
CatalogCreatorConstraintsHelper::constraints(CatalogType destination) const {
    const auto& bits = catalog_families::of(destination).constraints;
    if (!bits)
        return std::nullopt;
    return CatalogCreatorConstraints(*bits);
}

Expected<std::shared_ptr<CatalogCreator>, CatalogCreatorError>
makeCatalogCreator(const CatalogCreatorOptions& options) {
    const auto& row = catalog_families::of(options.catalogType);
    if (!row.creator)
        return Unexpected(CatalogCreatorError::invalidParameter(
            fmt::format("No writer exists for {}.", catalog_type::untranslatedDescription(row.type))));
    return row.creator(options);
}

std::optional<LibraryStructureExportType> library_structure_export_type::fromRawValue(std::int64_t rawValue) {
    if (rawValue == 0)
        return LibraryStructureExportType::SameAsOriginal;
    if (rawValue == 1)
        return LibraryStructureExportType::SeparateAlbumsAndProjects;
    return std::nullopt;
}

std::string_view library_structure_export_type::label(LibraryStructureExportType type) {
    return type == LibraryStructureExportType::SameAsOriginal ? "same as original"
                                                              : "separate albums and projects";
}

std::optional<SQLJournalMode> setJournalMode(SQLJournalMode mode, Database& db) {
    // The mode name is one of five fixed words, never outside text.
    const std::string sql = "PRAGMA journal_mode=" + std::string(toString(mode));
    std::optional<std::string> answer;
    try {
        answer = db.fetchValue<std::string>(sql);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!answer)
        return std::nullopt;
    std::string upper = *answer;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    for (SQLJournalMode candidate : {SQLJournalMode::WAL, SQLJournalMode::DELETE, SQLJournalMode::OFF,
                                     SQLJournalMode::TRUNCATE, SQLJournalMode::PERSIST}) {
        if (toString(candidate) == upper)
            return candidate;
    }
    return std::nullopt;
}

} // namespace quor
