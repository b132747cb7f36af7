#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarImageHistoryTask.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationFiles.h"
#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarTaskContext.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/Luminar4LayerStateFactory.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarAILayerStateFactory.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateTextCache.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecords.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarImageCopy.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarResourceCopyTask.h"
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarStateFileWriter.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "core/Base/Error.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"
#include "database/DatabaseError.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <utility>

namespace quor {

namespace {

namespace fs = std::filesystem;
using W = LuminarCatalogWriterConstants;
constexpr std::string_view kRun = "run(db:with:coordinator:)";

// A failure inside the state loop: logged once, with the system's or the database's text.
struct HistoryFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

template <class States>
std::vector<const LuminarWritableState*> pointers(const States& states) {
    std::vector<const LuminarWritableState*> out;
    out.reserve(states.size());
    for (const auto& state : states)
        out.push_back(&state);
    return out;
}

constexpr std::string_view kWriteFailure = "FileSystem error [Failed to write the state file]";
// The most pieces one writev takes (Linux's UIO_MAXIOV); a state of more is written from one text.
constexpr std::size_t kMostPieces = 1024;

// A Luminar 4 catalog written into Luminar AI keeps its values: no model maps them again.
bool usesModels(const LuminarTaskContext& context) {
    return context.adjustDevelopSettingsUsingML && !(context.appVersion == LuminarAppVersion::luminarAI &&
                                                     context.sourceCatalogType == CatalogType::Luminar4);
}

// Creates a state's file, never replacing one and never through a link, and writes its bytes with
// one system call from where they lie: a rendered text whole, a state filled from a template as the
// template's runs and the filled values (a 30 KB copy per state adds up); `created` runs once the file
// is there (and is the caller's), before it is written. Answers the file as it was left.
std::optional<FileEntry> writeStateFile(const LuminarWritableState& state, FreeNameRegistry& names,
                                        const fs::path& history, const FileDescriptor& folder,
                                        const std::string& fileName, const RunDestination* destination,
                                        const std::function<void()>& created) {
    std::string built;
    std::vector<iovec> pieces;
    std::size_t size = 0;
    const auto* rendered = dynamic_cast<const LuminarRenderedState*>(&state);
    if (rendered) {
        pieces.reserve(rendered->pieceCount());
        // Throws what rendering threw, before any file is made.
        rendered->forEachPiece([&](std::string_view piece) {
            if (piece.empty())
                return;
            pieces.push_back({const_cast<char*>(piece.data()), piece.size()});
            size += piece.size();
        });
    } else {
        built = state.stateFileContent();
        pieces.push_back({built.data(), built.size()});
        size = built.size();
    }
    auto reserved = names.reserve(history, folder.get(), fileName, false, kWriteFailure);
    reserved.madeFor = destination;
    if (created)
        created();
    const ssize_t written = pieces.size() <= kMostPieces
                                ? ::writev(reserved.fd.get(), pieces.data(), static_cast<int>(pieces.size()))
                                : -1;
    if (written >= 0 && static_cast<std::size_t>(written) == size) {
        // Nothing more to write: closes the file as every writer's file is closed.
        writeIntoReservedFile(reserved, {}, kWriteFailure);
        return reserved.made;
    }
    // A short or failed write goes on from where it stopped with the whole text, failing as every
    // writer's file write fails (the file removed, the system's reason given).
    const std::string text = rendered ? rendered->stateText() : std::move(built);
    writeIntoReservedFile(reserved,
                          std::string_view(text).substr(written > 0 ? static_cast<std::size_t>(written) : 0),
                          kWriteFailure);
    return reserved.made;
}

// What a history task files to take a state file back: the file goes through the run's claim, only
// while it is what the run left.
std::function<void()> takeBack(std::shared_ptr<const FileDescriptor> folder, std::string fileName,
                               std::shared_ptr<DestinationClaim> claim,
                               std::shared_ptr<const std::optional<FileEntry>> made) {
    return [folder = std::move(folder), fileName = std::move(fileName), claim = std::move(claim),
            made = std::move(made)] {
        destination_files::takeBackFileAt(folder->get(), fileName, claim.get(), *made);
    };
}

} // namespace

// The states of one history built ahead, and how far the writer got with their files: the files of
// the first `written` states are there, and `failure` is what writing the next one threw (none when
// the writer stopped at a name the task refuses itself).
struct LuminarImageHistoryTask::Prepared {
    std::vector<Luminar4WritableState> states4;
    std::vector<LuminarRenderedState> statesAI;
    std::exception_ptr buildFailure;
    std::shared_ptr<const FileDescriptor> folder;
    // The state files written, by name, each as it was left.
    std::vector<std::pair<std::string, std::shared_ptr<const std::optional<FileEntry>>>> written;
    std::exception_ptr failure;

    std::mutex lock;
    std::condition_variable finished;
    bool done = false;

    std::vector<const LuminarWritableState*> states() const {
        return states4.empty() ? pointers(statesAI) : pointers(states4);
    }
    void markDone() {
        {
            const std::lock_guard guard(lock);
            done = true;
        }
        finished.notify_all();
    }
    void wait() {
        std::unique_lock guard(lock);
        finished.wait(guard, [&] { return done; });
    }
};

namespace {

// A preparation the task does not use: once its writer is done, the state files it wrote go.
void dropPrepared(const std::shared_ptr<LuminarImageHistoryTask::Prepared>& prepared,
                  const DestinationFolder& history) {
    if (!prepared)
        return;
    prepared->wait();
    for (const auto& [fileName, made] : prepared->written)
        destination_files::takeBackFileAt(prepared->folder->get(), fileName, &history.destination().claim(),
                                          *made);
}

} // namespace

void LuminarImageHistoryTask::prepareAhead(LuminarTaskContext& context) {
    if (!context.stateFiles || !context.entityGenerator || usesModels(context))
        return;
    auto prepared = std::make_shared<Prepared>();
    try {
        switch (context.appVersion) {
        case LuminarAppVersion::luminar4:
            prepared->states4 =
                Luminar4LayerStateFactory::writableStates(imagePath, *version, nullptr, master->cct());
            break;
        case LuminarAppVersion::luminarAI:
            prepared->statesAI = LuminarAILayerStateFactory::renderedStates(
                imagePath, *version, nullptr, master->cct(), *context.stateTexts);
            break;
        case LuminarAppVersion::luminarNeo:
            break;
        }
    } catch (...) {
        prepared->buildFailure = std::current_exception();
    }
    auto historyPath = context.historyFolder;
    const bool writes = !prepared->buildFailure && !prepared->states().empty();
    if (writes) {
        try {
            prepared->folder = history.destination().open(
                history, false, "FileSystem error [Failed to open the history folder]");
        } catch (...) {
            // The task opens it itself and fails as it does.
            return;
        }
    }
    {
        const std::lock_guard guard(_preparedLock);
        _prepared = prepared;
    }
    if (!writes) {
        prepared->markDone();
        return;
    }
    auto write = [prepared, historyPath = std::move(historyPath), destination = history.sharedDestination()] {
        FreeNameRegistry names(destination->disk().hidesRemovedOpenFiles);
        const auto states = prepared->states();
        for (std::size_t index = 0; index < states.size(); ++index) {
            const std::string fileName = states[index]->fileUUID() + ".state";
            // The task refuses such a name before the state's rows.
            if (!luminar_rows::isOneComponent(fileName))
                break;
            try {
                auto made = std::make_shared<const std::optional<FileEntry>>(writeStateFile(
                    *states[index], names, *historyPath, *prepared->folder, fileName, destination.get(), {}));
                prepared->written.emplace_back(fileName, std::move(made));
            } catch (...) {
                prepared->failure = std::current_exception();
                break;
            }
            // Written: the task needs the state's row values only.
            if (index < prepared->statesAI.size())
                prepared->statesAI[index].releaseText();
        }
        prepared->markDone();
    };
    // A writer that cannot take the work (its thread cannot start) leaves the files to the task itself.
    try {
        context.stateFiles->async(std::move(write));
    } catch (...) {
        prepared->markDone();
    }
}

LuminarImageHistoryTask::LuminarImageHistoryTask(std::string imagePath,
                                                 std::shared_ptr<const MasterDefinition> master,
                                                 std::shared_ptr<const VersionDefinition> version,
                                                 DestinationFolder history)
    : imagePath(std::move(imagePath)), master(std::move(master)), version(std::move(version)),
      history(std::move(history)) {}

TaskResultPtr LuminarImageHistoryTask::runTask(Database& db, LuminarTaskContext& context,
                                               TaskFilings& filings, ConversionCoordinator& coordinator) {
    const std::string name = description();
    if (!context.entityGenerator)
        return TaskResult::failure(name, "Internal error [wrong Context]", std::nullopt);
    _resources.reset();

    std::vector<Luminar4WritableState> states4;
    std::vector<LuminarRenderedState> statesAI;
    std::vector<const LuminarWritableState*> states;
    // What a preparation wrote ahead is the task's from here on, gone again when the task fails.
    std::shared_ptr<Prepared> prepared;
    {
        const std::lock_guard guard(_preparedLock);
        prepared = std::exchange(_prepared, nullptr);
    }
    // A copied image names the name planned for its copy; without its rows it has no image, and no
    // history.
    const std::string& path = imagePath;
    if (copy && !copy->rowsWritten) {
        dropPrepared(prepared, history);
        return TaskResult::defaultSuccess();
    }
    std::size_t writtenAhead = 0;
    std::exception_ptr writeFailure;
    if (prepared) {
        prepared->wait();
        for (const auto& [fileName, made] : prepared->written)
            filings.filed(takeBack(prepared->folder, fileName, history.destination().sharedClaim(), made));
        if (prepared->buildFailure)
            std::rethrow_exception(prepared->buildFailure);
        states4 = std::move(prepared->states4);
        statesAI = std::move(prepared->statesAI);
        writtenAhead = prepared->written.size();
        writeFailure = prepared->failure;
        states = states4.empty() ? pointers(statesAI) : pointers(states4);
    } else {
        const MLModelContext* models = usesModels(context) ? &context : nullptr;
        switch (context.appVersion) {
        case LuminarAppVersion::luminar4:
            states4 = Luminar4LayerStateFactory::writableStates(path, *version, models, master->cct());
            states = pointers(states4);
            break;
        case LuminarAppVersion::luminarAI:
            statesAI = LuminarAILayerStateFactory::renderedStates(path, *version, models, master->cct(),
                                                                  *context.stateTexts);
            states = pointers(statesAI);
            break;
        case LuminarAppVersion::luminarNeo:
            break;
        }
    }
    if (states.empty()) {
        QUOR_CATALOG_LOG(
            LogLevel::error, kRun,
            "The LuminarImageHistoryTask should not be called if no writable state can be created.");
        throw CatalogCreatorError::failedToRunTask(name, "Internal error [No history to write]");
    }
    auto& generator = *context.entityGenerator;
    const auto image =
        generator.entity(master->uuid() + "|" + version->uuid(), std::string(luminar_columns::images.name));
    if (!image)
        throw CatalogCreatorError::failedToRunTask(name, "Internal error [Image lookup failed]");

    const fs::path& historyPath = history.path();
    const auto claim = history.destination().sharedClaim();
    std::shared_ptr<const FileDescriptor> folder;
    std::optional<std::vector<LuminarResourceToCopy>> resources;
    try {
        folder = history.destination().open(history, false,
                                            "FileSystem error [Failed to open the history folder]");
        FreeNameRegistry names(history.destination().disk().hidesRemovedOpenFiles);
        for (std::size_t index = 0; index < states.size(); ++index) {
            const auto* state = states[index];
            const std::string fileUUID = state->fileUUID();
            const std::string fileName = fileUUID + ".state";
            if (!luminar_rows::isOneComponent(fileName))
                throw HistoryFailure("the state file name '" + fileName + "' is not one path component");
            if (auto named = state->resources()) {
                if (!resources)
                    resources.emplace();
                resources->insert(resources->end(), named->begin(), named->end());
            }
            const auto stateEntity = *generator.createEntity(fileUUID, std::string(W::historyStateCategory));
            filings.filed(generator, stateEntity);
            // Nothing looks a state's link to its image up again: its number alone is handed out.
            const std::int64_t proxyId = generator.nextLocalId(std::string(W::historyStateProxyCategory));

            LuminarHistoryState row;
            row._id_int_64 = stateEntity.id_local;
            row.marked_to_delete_bool = false;
            row.name_wide_ch = state->stateName();
            row.data_wide_ch = state->stateData().value_or("");
            row.guid_wide_ch = fileUUID;
            row.crop_info_wide_ch = state->cropInfoText().value_or("");
            row.image_orientation_int_64 = state->imageOrientation();
            // Luminar keys a state's cached rendering by this hash of the row's own identity.
            row.hash_wide_ch = md5Hex(stateEntity.uuid);
            row.original_bool = state->isOriginal();
            LuminarHistoryStateProxy proxy;
            proxy._id_int_64 = proxyId;
            proxy._image_id_int_64 = image->id_local;
            proxy._state_id_int_64 = stateEntity.id_local;
            proxy.current = state->isCurrent();
            // Each row filed as written, so that a failed task deletes them (takesBackItsRows()).
            if (!database_task_frame::tolerated(db, kRun, "Failed to image history because of error ", [&] {
                    filings.insertedRow(db, LuminarHistoryState::databaseTableName, db.insert(row));
                    filings.insertedRow(db, LuminarHistoryStateProxy::databaseTableName, db.insert(proxy));
                }))
                throw HistoryFailure("the rows of the state '" + fileUUID + "' were refused");

            if (index < writtenAhead)
                continue;
            if (writeFailure && index == writtenAhead)
                std::rethrow_exception(writeFailure);
            auto made = std::make_shared<std::optional<FileEntry>>();
            *made =
                writeStateFile(*state, names, historyPath, *folder, fileName, &history.destination(), [&] {
                    // The file is the task's from here on: gone again when the task fails.
                    filings.filed(takeBack(folder, fileName, claim, made));
                });
        }
    } catch (const DatabaseError&) {
        // Only an error that ends the run gets here (tolerated() keeps the others): the frame ends it.
        throw;
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, kRun, "Failed to image history because of error {}",
                         describe(std::current_exception()));
        throw CatalogCreatorError::failedToRunTask(name,
                                                   "Database error [Failed to write the image history for '" +
                                                       master->preferredFileName().value_or("???") + "']");
    }
    if (resources)
        for (const auto& resource : *resources)
            luminar_resources::markWritten(coordinator, resource);
    _resources = std::move(resources);
    return TaskResult::make(true);
}

} // namespace quor
