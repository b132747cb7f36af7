#pragma once

// The pieces of a conversion run that need no screen: the overall percentage, the questions asked
// before a run starts and the header of the log a run leaves in its export folder (which the run's
// claim writes, Conversion/Destination/DestinationClaim.h).

#include "app/src/Ports/AlertPresenter.h"
#include "app/src/UI/Conversion/ConversionScreenTypes.h"
#include "app/src/UI/Conversion/FileRoom.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/Model/CatalogObjectType.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "core/Base/Date.h"
#include "core/Base/Logger.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/FileSystem/DiskFacts.h"
#include "platform/Volumes/VolumeProvider.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quor {

class CatalogHelper;

// --- Overall percentage -----------------------------------------------------------------------------

// Reading fills the first fifth of the overall progress, writing the rest. The text is refreshed only
// when the value moved by more than a twentieth of a percent.
class PercentProgress {
public:
    // Back to "nothing shown yet": the next value always refreshes.
    void reset() { _current = -1.0; }
    double current() const { return _current; }
    // The text to show for `percent`, or none when the change is too small to show.
    std::optional<std::string> update(double percent);
    // The overall fraction of the reading phase, from the three reading fractions.
    static double readingFraction(double masters, double versions, double videos);
    // The overall fraction of the writing phase, from the writer's own fraction.
    static double writingFraction(double fraction) { return fraction * 0.8 + 0.2; }

private:
    double _current = -1.0;
};

// --- Deliveries to the main queue -----------------------------------------------------------------

// Folds a newer creation state into one not shown yet: each field the newer state has replaces the
// older one's and the finished kinds add up, so what a skipped state said still reaches the screen.
void mergeCreationState(CatalogCreationState& pending, const CatalogCreationState& newer);

// Hands what a run reports on its own queue to the main queue without flooding it. At most one
// delivery waits on the main queue; what arrives meanwhile is merged into the waiting value, which the
// delivery takes when it runs. A report arriving after that queues a new delivery behind what the main
// queue holds by then, so the last value is always delivered, and never after a block the run posted
// later (its result, its finished display). Made with `make`: a waiting delivery holds it.
template <class Value>
class CoalescedDelivery : public std::enable_shared_from_this<CoalescedDelivery<Value>> {
public:
    using Merge = std::function<void(Value& pending, const Value& newer)>;
    using Deliver = std::function<void(const Value&)>;

    static std::shared_ptr<CoalescedDelivery> make(Merge merge, Deliver deliver) {
        return std::shared_ptr<CoalescedDelivery>(
            new CoalescedDelivery(std::move(merge), std::move(deliver)));
    }

    // Any thread.
    void push(const Value& value) {
        {
            std::lock_guard lock(_mutex);
            if (_pending) {
                _merge(*_pending, value);
                return; // the waiting delivery takes it
            }
            _pending = value;
        }
        DispatchQueue::main().async([self = this->shared_from_this()] { self->flush(); });
    }

private:
    CoalescedDelivery(Merge merge, Deliver deliver)
        : _merge(std::move(merge)), _deliver(std::move(deliver)) {}

    void flush() {
        std::optional<Value> value;
        {
            std::lock_guard lock(_mutex);
            value.swap(_pending);
        }
        if (value)
            _deliver(*value);
    }

    std::mutex _mutex;
    std::optional<Value> _pending;
    Merge _merge;
    Deliver _deliver;
};

// --- Pre-flight questions -----------------------------------------------------------------------

// Where masters whose files cannot be read here lie, as the alert names them: a volume that is not
// connected by its name, else the catalog's master folder that holds them (or their own folder), each
// place once.
struct PreflightMasterPlace {
    std::string name;
    bool isVolume = false;
    // The masters there that the source references where they lie, and those it keeps inside its own
    // library.
    std::int64_t referencedCount = 0;
    std::int64_t managedCount = 0;
    std::int64_t masterCount() const { return referencedCount + managedCount; }
};

// What the questions need to know of the source, gathered off the main thread before any is asked.
struct PreflightFacts {
    bool hasPreviews = false;
    bool cloudSynchronizationActive = false;
    bool canProcessPhotoStreams = false;
    // The places of the masters whose files cannot be read here, in the order of their first master.
    std::vector<PreflightMasterPlace> unreadableMasters;
    // The masters whose files can be read here: referenced where they lie, and inside the library.
    std::int64_t readableReferencedMasters = 0;
    std::int64_t readableManagedMasters = 0;
    // The videos the source references where they lie, by the names the report gives them, in the
    // reader's order.
    std::vector<std::string> referencedVideos;
    CatalogType readerCatalogType = CatalogType::Unknown;
    // The error of the destination application's data, when it could not be loaded.
    std::optional<std::string> destinationDataLoadingError;
    // The bytes free on the disk of the folder the run writes into; nothing when it cannot be told.
    std::optional<std::int64_t> destinationFreeBytes;
    // What that disk's format says of it (its name, the block it gives a file, the largest file it
    // holds: formatFactsOf); nothing when the folder cannot be looked at.
    std::optional<DiskFacts> destinationDisk;
    // The export folders earlier runs left unfinished in the chosen folder, which the run passes over,
    // and the export folder it writes into beside them (DestinationFolderChoice::leftoversBeside);
    // none when the run takes the first name.
    std::vector<unfinished_output::UnfinishedPlace> leftoversBeside;
    std::filesystem::path writtenBeside;
};

struct PreflightInput {
    CatalogType sourceCatalogType = CatalogType::Unknown;
    CatalogType catalogTypeDestination = CatalogType::Unknown;
    // The writer's options the run is made from: what becomes of each master is decided from them,
    // as the writer decides it (master_file_fate). None when the destination has no option set or
    // the set gives no creator options: nothing is said of the masters.
    std::optional<CatalogCreatorOptions> creatorOptions;
    std::optional<PreviewImportType> previewImportType;
    std::uint16_t constraints = 0;
    // The bytes the run copies (the estimate's) and the files they are, the room its catalog needs
    // beside them (catalogRoomBytes), what its journal takes more while it is written
    // (catalogJournalBytes) and the folder it writes into.
    std::optional<std::int64_t> bytesToCopy;
    std::optional<FileRoomTally> copiedFiles;
    std::optional<std::int64_t> catalogBytes;
    std::optional<std::int64_t> journalBytes;
    // The files the run writes beside its copies and its catalog's database (besideFilesOf).
    std::optional<FileRoomTally> besideFiles;
    std::optional<std::filesystem::path> destinationFolder;
    PreflightFacts facts;
};

// Why the destination application's data could not be loaded, as the pre-flight alert shows it:
// the Capture One camera data's loading error for a Capture One destination, else nothing.
std::optional<std::string> destinationDataLoadingError(CatalogType destination);

// Gathers the facts from the reader (may block on the file system: not on the main thread). Each
// master's folder is looked for on this machine (a Mac volume's path where that volume is mounted
// here): a folder that is here counts its masters readable, whatever the reader says of its volume.
PreflightFacts gatherPreflightFacts(CatalogHelper& reader,
                                    const VolumeProvider& provider = VolumeProvider::system());

// Whether a volume of the catalog, known by its stored location and perhaps its UUID, can be reached
// here: any volume whose UUID is mounted (compared without regard to case); failing that, a
// "/Volumes/<name>" volume when the reader found it or a volume of that name is mounted, the Mac
// start-up disk only when a mapping places it, any other as the reader says. A UUID that is not
// mounted does not outweigh the name: the same disk can report its UUID in another form here, a copy
// of a disk keeps its name, and the masters are read through the name.
bool volumeIsOnlineHere(const std::string& url, const std::optional<std::string>& uuid, bool readerSaysOnline,
                        const VolumeProvider& provider);

// " • Archive (12 masters)" lines of the places, joined by line feeds: at most ten, then "and N more".
std::string masterPlaceLines(const std::vector<PreflightMasterPlace>& places);
// " • Jellyfish.MOV" lines of the names, as masterPlaceLines() lists places.
std::string nameLines(const std::vector<std::string>& names);

// The room the catalog of a run takes on its disk, beside the copies: its `versions` at the size per
// version measured of `destination`'s writer on catalogs of edited photos (its database's rows and the
// files beside it: CatalogFamily::catalogBytesPerVersion, catalogFileBytesPerVersion), and a quarter
// more, at least 8 MB, for what the measure does not hold (the template the writer starts from, its
// journal while it writes, photos with more to them than those measured). 0 for a writer that writes
// no catalog (a folder tree).
std::int64_t catalogRoomBytes(CatalogType destination, std::int64_t versions);
// What the catalog of a run takes more while it is written: a database writer keeps every page it
// writes in its journal (the write-ahead log) until it closes the catalog, which then copies them
// into the catalog beside the journal, so the run needs as much again as the catalog's rows hold (its
// `versions` at the measured size of a version's rows; the files beside the database are not in it)
// until its end. 0 for a writer that writes no catalog.
std::int64_t catalogJournalBytes(CatalogType destination, std::int64_t versions);

// The files a run writes beside its copies and its catalog's database, each of which takes whole
// blocks of its disk however small it is (on exFAT a 3 KB sidecar takes 128 KB): a sidecar beside each
// copy where the writer writes them (a folder tree's and Lightroom's XMP sidecars), Photos' preview
// derivative of each version, the catalog's database with its journal and side files (the write-ahead
// log, its index), the folders a library lays its files out in, and what every run writes of its own
// (its export folder and layout's folders, its marker and lists, its report and log). `copies` are the files
// the run copies, `versions` the versions it writes. Their bytes are what the writers were measured to write
// (rounded up); the rows a catalog's database holds are its own room (catalogRoomBytes). Every version's
// preview brought as a picture of its own, when the options ask for all and the source keeps previews
// (`sourceKeepsPreviews`), counts a whole block. A Lightroom catalog's previews folder is written empty
// (Lightroom builds its previews when it opens the catalog): one of the catalog's files. Luminar's edit
// histories are in the catalog's room (catalogRoomBytes).
FileRoomTally besideFilesOf(CatalogType destination, const CatalogCreatorOptions& options,
                            const FileRoomTally& copies, std::int64_t versions, bool sourceKeepsPreviews);

// What a run takes of its destination's disk, as the checks before it reckon it and as a disk that
// filled all the same is told.
struct DestinationRoom {
    // The bytes the run copies, and what they take on the disk, each file in whole blocks: known once
    // the files were tallied one by one and the disk's block is known.
    std::int64_t copyBytes = 0;
    std::optional<std::int64_t> copyRoom;
    // The disk's format as texts name it ("exFAT") and the block it gives a file, with the copies' room.
    std::string formatName;
    std::uint64_t allocationBytes = 0;
    // The room the catalog takes (0 for a writer of none), and its journal's more while it is written.
    std::int64_t catalogBytes = 0;
    std::int64_t journalBytes = 0;
    // The files the run writes beside its copies and its catalog's database (besideFilesOf), and what
    // they take on the disk, each file in whole blocks: known once the disk's block is known.
    std::uint64_t besideCount = 0;
    std::optional<std::int64_t> besideRoom;

    // Everything the run needs at its fullest.
    std::int64_t total() const;
};
// The room of a run that copies `bytesToCopy` (the `files` tallied among them) onto `disk`, with its
// catalog's and its journal's.
DestinationRoom destinationRoomOf(std::optional<std::int64_t> bytesToCopy,
                                  const std::optional<FileRoomTally>& files,
                                  const std::optional<DiskFacts>& disk, std::optional<std::int64_t> catalog,
                                  std::optional<std::int64_t> journal,
                                  const std::optional<FileRoomTally>& beside = std::nullopt);
// The figures of the room, as the alerts say them: "23.5 MB to copy, which take 82.5 MB on this disk
// (at least 4 KB a file), 393.2 MB for the 3,000 files written beside them and about 162.5 MB for the
// new catalog, with 130 MB more while it is written"; the copies' room only where it is known, the
// files beside them only where the run writes some, the catalog only for a run that writes one. The
// alerts name the disk with its format where it is known ("The disk of '/media/me/Stick' (exFAT) …").
std::string roomFigures(const DestinationRoom& room);

// Says first, alone, when the destination's disk cannot hold one of the files the run copies (a file
// of FAT32's 4 GiB or more), naming the file, the disk's format and what to choose instead, or when the
// copies and the catalog cannot fit on it (the figures of both, each copy counted as the blocks it takes
// there, the catalog's journal, and the room free); the run does not start then. Then what applies to this
// source and destination in one alert (a single notice as its own alert, several gathered into one summary
// going on only with Continue), then asks the question of the cloud's photos, and answers the verdict: a KO
// ends the chain. Notices that the run goes on with are warnings, never errors. `processPhotoStreams` is
// called when the user asks for the photo-stream assets to be read, `chooseAnotherFolder` when the user asks
// to choose another folder for copies that do not fit (the verdict is then KO).
PreliminaryChecksStatus runPreflightChecks(const PreflightInput& input, AlertPresenter& alerts,
                                           const std::function<void()>& processPhotoStreams,
                                           Logger* logger = nullptr,
                                           const std::function<void()>& chooseAnotherFolder = {});

// What the photographer is told of a run that met a full disk: "The disk of '<folder>' (exFAT) is
// full: 15.9 MB to copy and about 9 MB for the new catalog, 4 MB free. It filled while 'IMG_1.JPG' was
// being copied." (the figures as roomFigures says them; the catalog's only when the run writes one;
// the format where the disk is known). Without the figures to copy and free the first sentence says
// only that the disk is full; without a copy under way, that it filled while the catalog was being
// written.
std::string fullDiskText(const std::filesystem::path& folder, const DestinationRoom& room,
                         std::optional<std::int64_t> free, const std::optional<TaskSubject>& writing);
// What a run that met a full disk still lacks there: "The run needs 12.4 MB more room there."
std::string moreRoomText(std::int64_t bytes);
// The same of the bytes to copy and the catalog's room alone, when they are known.
std::string fullDiskText(const std::filesystem::path& folder, std::optional<std::int64_t> toCopy,
                         std::optional<std::int64_t> free, const std::optional<TaskSubject>& writing,
                         std::optional<std::int64_t> catalog = std::nullopt);

// --- The log header -----------------------------------------------------------------------------

inline constexpr const char* conversionLogFileName = "Brontavel.log";

// What the log says of one side's application: its name as the browser names the kind ("Luminar
// AI", "Google Photos"), where it is installed (none when it is not), whether it is and its version
// ("-" when it cannot be had).
struct ApplicationFacts {
    std::string name = "-";
    std::optional<std::string> path;
    bool installed = false;
    std::string version = "-";
};

struct LogHeaderInput {
    std::string systemRelease;
    std::uint64_t physicalMemory = 0;
    unsigned activeProcessorCount = 0;
    unsigned processorCount = 0;
    std::optional<std::string> applicationLine;
    std::string catalogLibraryVersion;
    // The source summary of the run's coordinator, when there is one.
    std::optional<CatalogInfo> sourceInfo;
    std::optional<std::string> optionsDescription;
    // None: the facts of the kind's application as this computer has it (applicationFactsOf).
    std::optional<ApplicationFacts> sourceApplication;
    std::optional<ApplicationFacts> destinationApplication;
    std::string catalogName;
    CatalogType sourceCatalogType = CatalogType::Unknown;
    CatalogType destinationCatalogType = CatalogType::Unknown;
    Date started;
};

// What this computer has of the application of `kind`: the kind's name as the browser shows it, and
// where the application is installed and its version, found by its descriptor (catalog_type::appType);
// none of them runs on Linux, so a kind is "no" unless a setting names where its bundle lies, and a
// kind that no descriptor names (a takeout, a folder tree, the legacy Photos library) is not installed.
ApplicationFacts applicationFactsOf(CatalogType kind);

// A time as the log writes it, the start's and the end's alike: the local wall time with its offset
// from UTC, "2024-03-05T15:07:09+01:00".
std::string logDateText(const Date& date);
// The header's text: its lines, each ended by a line feed.
std::string composeLogHeader(const LogHeaderInput& input);
// The running system's facts: release ("Linux " and the kernel release), memory, processors.
void fillSystemFacts(LogHeaderInput& input);

} // namespace quor
