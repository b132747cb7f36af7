/*
 * Turns the rows of the master table into master records and keeps the result for later calls. The
 * masters overload that takes a row filter does the work in three phases: it reads the rows inside
 * one database read, completes the surviving records on several threads, and then publishes or
 * discards the kept state in one locked block. The overloads for uuids and model ids express their
 * request as a row filter, while master and readMastersOnce trigger the unfiltered read on first
 * use. The master map, the import groups' map and the folder trie describe the same read and must
 * change together, under _stateMutex.
 */
#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/AperturePaths.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureRowValues.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogHelperWithProgress.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/ReadProgress.h"
#include "core/Base/Error.h"
#include "core/Containers/FilePathTrie.h"
#include "core/Imaging/ImageUtilities.h"
#include "database/Database.h"

#include <algorithm>
#include <thread>

// The image masters: one read of Library.apdb builds a record per row (paths checked, project and
// import group resolved), then at most five completions run at once (the file's properties, the raw
// colour temperature, the metadata from Properties.apdb). An unfiltered, uncancelled read is kept in
// `_masterMap` and answered again; the same read rebuilds the import groups' masters and the folder
// trie of the referenced masters.
//
// Each master joins its original version (the version row that stands for the file), so its stored
// size and rotation are the file's, not those of an edited version.

namespace quor {

namespace {

using namespace aperture_rows;

using Queries = ApertureReadQueries;
namespace paths = aperture_paths;

} // namespace

// Returns the file's full path, or nothing when it cannot be placed. A path that escapes its
// folder or volume also sets the problem text, while an unknown volume leaves it empty. Callers
// use this difference to decide whether the user's report mentions the master.
std::optional<std::string>
ApertureCatalogHelper::placedFile(const Row& row, bool isReference, const std::string& imagePath,
                                  const std::map<std::string, std::shared_ptr<ApertureFileVolume>>& volumes,
                                  const std::string& mastersFolder, FilePathTrie& trie,
                                  std::string& problem) {
    if (!isReference) {
        // A managed master's path is relative to the Masters folder, and its folder is not entered
        // in the trie.
        auto path = paths::joinedUnder(mastersFolder, imagePath);
        if (!path)
            problem = "its file path leaves the library's Masters folder";
        return path;
    }
    const auto volumeUuid = textColumn(row, "fileVolumeUuid");
    // A row without a volume uuid and a uuid that load did not find both end up at end(), so one
    // test covers the two.
    const auto volume = volumeUuid ? volumes.find(*volumeUuid) : volumes.end();
    if (volume == volumes.end())
        return std::nullopt;
    auto path = paths::referencedPath(volume->second->name, imagePath);
    // Only the enclosing folder is entered. This happens before the rest of the row is checked, so
    // a master left out later still contributes its folder.
    if (path)
        trie.insert(paths::withoutLastComponent(*path));
    else
        problem = "its volume name or file path leaves the volume";
    return path;
}

// Locks _stateMutex itself; call it with the mutex released.
void ApertureCatalogHelper::addReadIssue(std::string description) {
    std::lock_guard lock(_stateMutex);
    _readIssues.push_back(CatalogReadIssue{std::move(description)});
}

std::vector<CatalogReadIssue> ApertureCatalogHelper::readIssues() const {
    return kept_reads::copyOf(_stateMutex, _readIssues);
}

// Both conditions must hold. For a library below the latest known version the clause is not added,
// whatever the option says.
bool ApertureCatalogHelper::leavesOutPhotoStreams() {
    return libraryIsAtLeastLatestKnownVersion() &&
           !configuration().contains(CatalogHelperConfigurationOption::processPhotoStreams);
}

// Limits of 500 and 200 give 200. No limit at all is reported as nullopt, which differs from a
// limit of 0.
std::optional<std::int64_t> ApertureCatalogHelper::sizeLimit() const {
    if (_sizeLimits.empty())
        return std::nullopt;
    // Several limits sample by the smallest: one clause each would be invalid SQL.
    return *std::min_element(_sizeLimits.begin(), _sizeLimits.end());
}

// The clause is appended at the very end, so the text passed in must still accept a further
// condition. Grouping and LIMIT have to be added after this call.
std::string ApertureCatalogHelper::withoutPhotoStreams(std::string_view sql) {
    std::string text(sql);
    if (leavesOutPhotoStreams())
        text += Queries::photoStreamClause;
    return text;
}

std::set<std::string> ApertureCatalogHelper::limitedUuids(std::string_view sql) {
    std::string text = withoutPhotoStreams(sql);
    // SQLite reads a negative LIMIT as "no limit", so a value below 0 is raised to 0 and selects
    // nothing.
    if (const auto limit = sizeLimit())
        text += std::string(Queries::limitClause) + std::to_string(std::max<std::int64_t>(*limit, 0));
    return allStrings(text, "uuid");
}

// Gathers what a read of a master table needs before the read starts, so that all its rows are
// resolved against the same volumes and projects.
ApertureCatalogHelper::MasterTableRead ApertureCatalogHelper::masterTableRead(std::string_view rowsSql,
                                                                              std::string_view countSql,
                                                                              std::string_view uuidsSql) {
    MasterTableRead read;
    read.rowsSql = withoutPhotoStreams(rowsSql) + std::string(Queries::mastersGrouping);
    read.countSql = withoutPhotoStreams(countSql);
    read.limited = sizeLimit().has_value();
    // The row query itself carries no LIMIT; rows are compared with this set instead. The separate
    // flag is needed because an empty set can also come from a limit of 0, which must accept
    // nothing.
    if (read.limited)
        read.accepted = limitedUuids(uuidsSql);
    read.fileVolumes = loadedFileVolumes();
    read.projectsByUuid = loadedProjects();
    read.mastersFolder = mastersFolderPath();
    return read;
}

// Each left-out record is logged, but it reaches the user's report only with a known problem, for
// example "The master X was left out: its file is not a regular file."
void ApertureCatalogHelper::noteLeftOutMaster(std::string_view operation, std::string_view kind,
                                              const std::string& description, const std::string& uuid,
                                              const std::string& problem) {
    QUOR_CATALOG_LOG(
        LogLevel::error, operation,
        "The master {} was skipped because of an error/inconsistency in the processing of the DB data.",
        description);
    if (!problem.empty())
        addReadIssue("The " + std::string(kind) + " " + uuid + " was left out: " + problem + ".");
}

// Applies the same photo stream rule and size limit as masters, without building records.
std::set<std::string> ApertureCatalogHelper::masterIds() {
    return limitedUuids(Queries::masterUuids);
}

// An empty filter means the whole table, and only such a read is kept. A cancelled or failed read
// returns an empty list.
HasMasters::Masters ApertureCatalogHelper::masters(const CancellationRef& cancellation,
                                                   const MasterRowFilter& filter) {
    const auto target = _target;
    if (!filter) {
        // The kept masters are also replayed to the target, so a listener gets its masters whether
        // or not the database is read.
        if (auto cached = kept_reads::keptValuesOf<Masters>(_stateMutex, _masterMap)) {
            kept_reads::replayToTarget(target, *cached);
            return std::move(*cached);
        }
    }

    {
        // The import map is present but empty while the read runs; the final locked block replaces
        // or clears it.
        std::lock_guard lock(_stateMutex);
        _importMasterMap.emplace();
    }
    const bool skipMetadata =
        configuration().contains(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
    const bool geometryOnly =
        configuration().contains(CatalogHelperConfigurationOption::restrictMetadataFromDiskToGeometry);
    const bool skipRawData =
        configuration().contains(CatalogHelperConfigurationOption::skipReadRawDataFromDisk);
    // Evaluated once, so that starting, advancing and finishing the progress follow the same
    // decision.
    const bool monitoring = progressQueue.has_value();

    const auto proxies = _imageFileDatabase.load();
    const auto metadataDatabase = metadataDatabaseFor("masters(with:filter:)", "masters");
    if (!proxies) {
        // Masters are read all the same: they only lack preview paths.
        bool first = false;
        {
            // The flag is tested and set under one lock, so the missing database is reported once
            // per helper, not once per read. The block ends before addReadIssue, which takes the
            // same mutex.
            std::lock_guard lock(_stateMutex);
            first = !_reportedMissingProxies;
            _reportedMissingProxies = true;
        }
        if (first)
            addReadIssue("The library has no ImageProxies.apdb: its masters, versions and videos are read "
                         "without preview paths.");
    }
    const auto pool = dbQueue.load();
    if (!pool) {
        QUOR_CATALOG_LOG(LogLevel::debug, "masters(with:filter:)", "Databases are not defined");
        // An empty map counts as read, so later calls get an empty answer instead of trying again.
        if (!filter) {
            std::lock_guard lock(_stateMutex);
            _masterMap.emplace();
        }
        return {};
    }

    const MasterTableRead tableRead =
        masterTableRead(Queries::masters, Queries::masterCount, Queries::masterUuids);

    // Atomic, like the counter, because the completions change both from several threads.
    std::atomic<bool> keepGoing = true;
    std::atomic<std::int64_t> counter = 0;
    std::vector<std::shared_ptr<ApertureMasterDefinition>> collected;
    std::map<std::string, std::vector<std::string>> importMasters;
    auto trie = std::make_shared<FilePathTrie>(true);
    bool failed = false;
    std::mutex progressMutex;
    // The completions call this concurrently, so the mutex lets one update through at a time.
    const auto advance = [&](std::int64_t value) {
        if (!monitoring)
            return;
        std::lock_guard lock(progressMutex);
        updateProgress(ProgressScope::masterScanning, value);
    };

    try {
        pool->read([&](Database& db) {
            std::int64_t count = fetchIntValue(db, tableRead.countSql).value_or(1);
            // A row counts once when read, and a kept master once more when completed. With 100
            // rows of which 3 are left out, the steps reach 197 of 200, and the finishing call
            // after the completions closes the rest.
            if (monitoring)
                beginReadProgress(*this, ProgressScope::masterScanning, 2 * count);
            capture_dates::CaptureZones zones;
            db.forEachRow(tableRead.rowsSql, {}, [&](const Row& row) {
                // Cancelling does not leave the callback here: the current row is still handled,
                // and the value returned at its end stops the iteration.
                if (cancellation && cancellation->isCancelled())
                    keepGoing = false;
                // Tested before a record is built. A rejected row is neither reported nor counted
                // as progress.
                if (filter && !filter(row))
                    return keepGoing.load();
                const auto uuid = textColumn(row, "uuid");
                const auto modelId = integerColumn(row, "modelId");
                if (tableRead.limited && (!uuid || tableRead.accepted.count(*uuid) == 0))
                    return keepGoing.load();

                auto master = std::make_shared<ApertureMasterDefinition>();
                // An inconsistency is only noted at first. The record is still filled to the end,
                // so that the log can describe it.
                bool inconsistent = !uuid || !modelId;
                std::string problem;
                if (uuid)
                    master->_uuid = *uuid;
                master->modelId = modelId.value_or(0);
                master->_alternateMasterUuid = textColumn(row, "alternateMasterUuid");
                master->originalVersionUuid = textColumn(row, "originalVersionUuid");
                // With an alternate master the id is looked up through the original version's
                // uuid; otherwise the id delivered with the row is used.
                if (master->_alternateMasterUuid && master->originalVersionUuid)
                    master->originalVersionModelId = fetchIntValue(
                        db, Queries::originalVersion, StatementArguments{*master->originalVersionUuid});
                else
                    master->originalVersionModelId = integerColumn(row, "originalVersionId");
                master->name = textColumn(row, "name").value_or("");
                master->importUuid = textColumn(row, "importGroupUuid");
                // A project that load did not keep leaves the name unset; this does not make the
                // master inconsistent.
                if (const auto project = textColumn(row, "projectUuid"))
                    if (const auto found = tableRead.projectsByUuid.find(*project);
                        found != tableRead.projectsByUuid.end())
                        master->_projectName = found->second->name();
                // The image's date in its version's zone; the file's date only where it holds none.
                auto captured = aperture_rows::capturedAt(zones, row, "imageDate");
                // A damaged image date is kept as damaged and is not covered up by the file's
                // date.
                if (!captured.date && !captured.damaged)
                    captured = aperture_rows::capturedAt(zones, row, "fileCreationDate");
                master->takeCaptureDate(std::move(captured));
                master->_fileIsReference = integerColumn(row, "fileIsReference").value_or(0) != 0;
                master->imagePath = textColumn(row, "imagePath");
                if (master->imagePath)
                    master->path = placedFile(row, master->_fileIsReference, *master->imagePath,
                                              tableRead.fileVolumes, tableRead.mastersFolder, *trie, problem);
                // A master without a path is left out. If the row has no image path or its volume
                // is unknown, no problem text exists, and the omission is only logged.
                inconsistent = inconsistent || !master->path;
                if (master->path && paths::namesIrregularFile(*master->path)) {
                    inconsistent = true;
                    problem = "its file is not a regular file";
                    // With the path cleared, the size lookup below does not open this file.
                    master->path.reset();
                }
                if (master->imagePath)
                    master->imageEnclosingFolderPath = paths::withoutLastComponent(*master->imagePath);
                master->type = textColumn(row, "type");
                master->subtype = textColumn(row, "subtype");
                const auto raw = integerColumn(row, "isTrulyRaw");
                // The raw flag is required: NULL leaves the master out, whereas a missing width,
                // rotation or file size does not.
                inconsistent = inconsistent || !raw;
                master->_isTrulyRaw = raw.value_or(0) != 0;
                // The extension by the rule every reader reads a file name with, as the videos read does.
                const std::string_view extension =
                    master->imagePath ? file_kind::pathExtension(*master->imagePath) : std::string_view();
                master->_fileFormat = image_type::fromFileExtension(
                    extension.empty() ? std::nullopt : std::optional<std::string_view>(extension));
                // The extension decides first, and the raw flag only settles an unknown one. The
                // subtype is examined afterwards, so it changes the flag but not the format chosen
                // here.
                if (master->_fileFormat == ImageType::Unknown && master->_isTrulyRaw)
                    master->_fileFormat = ImageType::RAW;
                if (master->subtype == "RAWST")
                    master->_isTrulyRaw = true;
                const auto width = realColumn(row, "masterWidth");
                const auto height = realColumn(row, "masterHeight");
                // The stored size is used only as a pair; if one side is missing, both are taken
                // from the file.
                if (width && height) {
                    master->_fileWidth = width;
                    master->_fileHeight = height;
                } else {
                    // The file is opened only when it has a path and is a regular file. Otherwise,
                    // or if its size cannot be read, width and height become 0.
                    const auto size = master->path && paths::regularFile(*master->path)
                                          ? ImageUtilities::imageSize(*paths::regularFile(*master->path))
                                          : std::nullopt;
                    master->_fileWidth = size ? size->width : 0.0;
                    master->_fileHeight = size ? size->height : 0.0;
                }
                master->_rotation = integerColumn(row, "rotation");
                const auto size = integerColumn(row, "fileSize");
                // NULL and negative sizes become 0. Casting -1 directly would give
                // 18446744073709551615 bytes.
                master->fileSize = size && *size > 0 ? static_cast<std::uint64_t>(*size) : 0;

                if (inconsistent) {
                    if (target)
                        target->trigger(CatalogReadError(CatalogReadError::Code::inconsistentData));
                    noteLeftOutMaster("masters(with:filter:)", "master", master->description(), master->_uuid,
                                      problem);
                } else {
                    // Only masters that are kept enter their import group. This has to come before
                    // the push below, which moves the record away.
                    if (master->importUuid)
                        importMasters[*master->importUuid].push_back(master->_uuid);
                    collected.push_back(std::move(master));
                }
                // Left-out rows advance the progress too, since the row count includes them.
                advance(++counter);
                return keepGoing.load();
            });
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, "masters(with:filter:)",
                         "Error while retrieving the Aperture masters: {}",
                         describe(std::current_exception()));
        // The exception ends here. Records collected so far are not completed, and the last block
        // decides what is kept.
        failed = true;
    }

    MasterMap result;
    if (!failed && keepGoing) {
        std::atomic<int> active = 0;
        std::mutex resultMutex;
        _peakCompletions = 0;
        const double total = static_cast<double>(collected.size());
        runCompletions(collected.size(), [&](std::size_t index) {
            if (cancellation && cancellation->isCancelled()) {
                keepGoing = false;
                return false;
            }
            const int now = ++active;
            // Raises the recorded peak without a lock. When the exchange fails, `peak` is
            // reloaded: with now = 4 and a peak of 3, the loop either stores 4 or finds that
            // another thread has stored 4 or more and stops.
            for (int peak = _peakCompletions.load();
                 now > peak && !_peakCompletions.compare_exchange_weak(peak, now);)
                ;
            // Each index belongs to one completion, so the record can be changed without a lock;
            // only the shared result map needs one.
            auto master = collected[index];
            // The argument is false when the configuration restricts the read to geometry.
            if (!skipMetadata)
                master->readIOProperties(!geometryOnly);
            if (!skipRawData)
                master->computeMasterCCT();
            // The metadata is requested with the original version's id, not with the master's own
            // modelId.
            auto metadata =
                _buildMetadata(metadataDatabase, master->originalVersionModelId, std::nullopt, master->name,
                               master->_captureDate, master->_captureDate, std::nullopt, std::nullopt);
            master->caption = metadata->caption();
            master->copyright = metadata->rights();
            master->metadata = std::move(metadata);
            --active;
            {
                std::lock_guard lock(resultMutex);
                result[master->_uuid] = master;
            }
            const std::int64_t step = ++counter;
            advance(step);
            if (target)
                target->trigger(master, total > 0 ? static_cast<double>(step) / total : 0.0);
            return true;
        });
    }

    // Runs after a cancelled or failed read as well, so a progress display that was started also
    // ends.
    if (monitoring)
        finishReadProgress(*this, ProgressScope::masterScanning);

    // Held to the end of the method, so no thread can see the map of one read next to the import
    // groups or trie of another.
    std::lock_guard lock(_stateMutex);
    // Everything is forgotten, so the next call reads the table afresh.
    if (!keepGoing) {
        _masterMap.reset();
        _importMasterMap.reset();
        _masterRoots.forgetTrie();
        return {};
    }
    if (failed) {
        // A failed full read leaves an empty map that counts as read, and the trie holds the
        // folders found before the failure. After a failed filtered read the master map stays as
        // it was.
        if (!filter)
            _masterMap.emplace();
        _masterRoots.setTrie(trie);
        return {};
    }
    // A filtered result is only a part and must not pass for the whole. An earlier full map is
    // dropped as well, so the next unfiltered call reads again.
    if (filter) {
        _masterMap.reset();
        _importMasterMap.reset();
        _masterRoots.forgetTrie();
    } else {
        _importMasterMap = std::move(importMasters);
        _masterRoots.adopt(trie);
        // Copied, not moved, because the returned list is still built from the result.
        _masterMap = result;
    }
    return kept_reads::valuesOf<Masters>(result);
}

// Without a set this is the full read. With one, a kept map answers directly and uuids it lacks
// are skipped silently.
HasMasters::Masters ApertureCatalogHelper::masters(const CancellationRef& cancellation,
                                                   const std::optional<std::set<std::string>>& restrictedTo) {
    if (restrictedTo) {
        std::optional<MasterMap> cached;
        {
            std::lock_guard lock(_stateMutex);
            // The map is copied under the lock and searched after its release; the masters
            // themselves are shared, not copied.
            cached = _masterMap;
        }
        if (cached) {
            Masters list;
            for (const auto& uuid : *restrictedTo)
                if (const auto found = cached->find(uuid); found != cached->end())
                    list.push_back(found->second);
            return list;
        }
        if (!restrictedTo->empty()) {
            const auto uuids = *restrictedTo;
            // The filter holds its own copy of the uuids and so does not depend on the caller's
            // set.
            return masters(cancellation, [uuids](const Row& row) {
                const auto uuid = textColumn(row, "uuid");
                return uuid && uuids.count(*uuid) != 0;
            });
        }
    }
    return masters(cancellation, MasterRowFilter{});
}

HasMasters::Masters
ApertureCatalogHelper::mastersWithModelIds(const CancellationRef& cancellation,
                                           const std::optional<std::set<std::int64_t>>& modelIds) {
    // No set and an empty set both mean every master.
    if (!modelIds || modelIds->empty())
        return masters(cancellation, MasterRowFilter{});
    const auto ids = *modelIds;
    // Goes to the database even when a full map is kept, and a successful read leaves no map
    // behind.
    return masters(cancellation, [ids](const Row& row) {
        const auto id = integerColumn(row, "modelId");
        return id && ids.count(*id) != 0;
    });
}

// The first call pays for reading every master; later ones look the uuid up in the kept map.
std::shared_ptr<MasterDefinition> ApertureCatalogHelper::master(const std::string& uuid) {
    return kept_reads::valueReadingOnce(_stateMutex, _masterMap, uuid,
                                        [&] { masters(nullptr, MasterRowFilter{}); });
}

// With neither cancellation nor filter, a read that finds no database or fails in its query still
// leaves an empty map, so it is not repeated on each call.
void ApertureCatalogHelper::readMastersOnce() {
    kept_reads::readOnce(_stateMutex, _masterMap, [&] { masters(nullptr, MasterRowFilter{}); });
}

} // namespace quor
