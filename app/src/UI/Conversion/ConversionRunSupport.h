#pragma once

// The pieces of a conversion run that need no screen: the overall percentage, the questions asked
// before a run starts and the header of the log a run leaves in its export folder (which the run's
// claim writes, Conversion/Destination/DestinationClaim.h).

#include "app/src/Ports/AlertPresenter.h"
#include "app/src/UI/Conversion/ConversionScreenTypes.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/Model/CatalogObjectType.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "core/Base/Date.h"
#include "core/Base/Logger.h"
#include "platform/Dispatch/Dispatch.h"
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
    // The bytes the run copies (the estimate's), the room its catalog needs beside them
    // (catalogRoomBytes) and the folder it writes into.
    std::optional<std::int64_t> bytesToCopy;
    std::optional<std::int64_t> catalogBytes;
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
// version measured of `destination`'s writer (CatalogFamily::catalogBytesPerVersion), and a quarter
// more, at least 8 MB, for what the measure does not hold (the template the writer starts from, its
// journal while it writes, photos with more to them than those measured). 0 for a writer that writes
// no catalog (a folder tree).
std::int64_t catalogRoomBytes(CatalogType destination, std::int64_t versions);

// Says first, alone, when the copies and the catalog cannot fit on the destination's disk (the
// figures of both and of the room free), which the run does not start with; then what applies to this source
// and destination in one alert (a single notice as its own alert, several gathered into one summary going on
// only with Continue), then asks the question of the cloud's photos, and answers the verdict: a KO ends the
// chain. Notices that the run goes on with are warnings, never errors. `processPhotoStreams` is called when
// the user asks for the photo-stream assets to be read, `chooseAnotherFolder` when the user asks to choose
// another folder for copies that do not fit (the verdict is then KO).
PreliminaryChecksStatus runPreflightChecks(const PreflightInput& input, AlertPresenter& alerts,
                                           const std::function<void()>& processPhotoStreams,
                                           Logger* logger = nullptr,
                                           const std::function<void()>& chooseAnotherFolder = {});

// What the photographer is told of a run that met a full disk: "The disk of '<folder>' is full: 15.9
// MB to copy and about 9 MB for the new catalog, 4 MB free. It filled while 'IMG_1.JPG' was being
// copied." (the catalog's figure only when the run writes one). Without the figures to copy and free
// the first sentence says only that the disk is full; without a copy under way, that it filled while
// the catalog was being written.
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
