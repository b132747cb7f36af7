/*
 * Settles, once per run, what is written for each master and video of a source, then keeps what
 * their copies made and turns the facts into report rows. WrittenPhotos::decide() walks the source
 * and fills a list that does not grow afterwards, so addresses into it hold while tasks run. Facts
 * that turn up later, from of() and madeFromPreview(), go into a separate store behind a mutex,
 * together with the uuid index and the noted copies. Copy tasks publish results through
 * noteCopy(), and WrittenPhoto::copy() reads them without the lock. noteRows() needs only the
 * decided facts, while forEachCopy() is for the time after the copies ran.
 */
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/PairedFiles.h"
#include "catalog-library/Catalogs/Conversion/SourceCatalog.h"
#include "catalog-library/Catalogs/Conversion/WrittenDates.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/SafeComponent.h"

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>

namespace quor {

namespace {

using capture_dates::DatePrecision;
using capture_dates::DateSource;

using written_dates::Candidate;
using written_dates::captureOf;

// The written time of a choice among candidate dates.
WrittenTime timeOf(const written_dates::Choice& choice) {
    // The zone, source and precision describe the date that was chosen, so without one they stay
    // at the defaults of WrittenTime. The skipped value is carried over in both cases, because the
    // report names it even when no date is written.
    WrittenTime time;
    time.wallClock = choice.written;
    if (choice.written) {
        time.zoneOffset = choice.zoneOffset;
        time.source = choice.source;
        time.precision = choice.precision;
        time.zoneUnknown = choice.zoneUnknown;
        time.unusedZone = choice.unusedZone;
    }
    time.leftOut = choice.skipped;
    return time;
}

WrittenTime firstPlausible(std::initializer_list<Candidate> candidates) {
    return timeOf(written_dates::firstPlausible(candidates));
}

// The version that stands for the master: the first marked as its own, else the first.
std::shared_ptr<VersionDefinition> ownVersion(const SourceCatalog& source, const MasterDefinition& master) {
    // Null entries in the version list are stepped over. A master with no version at all gives
    // null, which the caller must handle.
    if (auto own = source.masterVersion(master))
        return own;
    const auto versions = source.versionsOf(master);
    if (versions)
        for (const auto& version : *versions)
            if (version)
                return version;
    return nullptr;
}

// The time the library shows for a photo: its own version's date (where a library keeps the
// photographer's correction, legacy Photos and Aperture, the master holds the date as imported), then
// the master's. One order for every writer, so that one library gives one time in every destination.
WrittenTime timeOfMaster(const SourceCatalog& source, const MasterDefinition& master) {
    // The master's own date is captured once because it serves twice: as the fallback behind the
    // chosen version here, and behind each other version in the loop below.
    const Candidate own = captureOf(master);
    const auto version = ownVersion(source, master);
    // A master without a version is judged by its own date alone; the version's date comes first
    // otherwise.
    WrittenTime time = version ? firstPlausible({captureOf(*version), own}) : firstPlausible({own});
    // A destination that writes each version (Lightroom's images, Capture One's variants) writes it
    // with its own date, else the master's: a version whose own date could not be one names the
    // photo too.
    if (!time.leftOut)
        if (const auto versions = source.versionsOf(master))
            for (const auto& other : *versions) {
                // The chosen version was judged above, so it is passed over by address along with
                // null entries.
                if (!other || other == version)
                    continue;
                // Only the value left out is taken from this choice. The date in `time` stays that
                // of the chosen version, so a bad date on another version adds a row to the report
                // without changing what is written for the photo.
                const auto its = written_dates::firstPlausible({captureOf(*other), own});
                if (its.skipped) {
                    time.leftOut = *its.skipped;
                    break;
                }
            }
    return time;
}

std::optional<std::string> readable(const std::optional<std::string>& path, const VolumeProvider& volumes) {
    return path ? master_file_fate::readableFile(*path, volumes) : std::nullopt;
}

// The fate of a file, looked at on the disk only where the answer depends on it.
MasterFileFate fateOf(const CatalogCreatorOptions& options, bool isReference, bool video,
                      const std::optional<std::string>& path, const VolumeProvider& volumes,
                      std::optional<std::string>& readablePath) {
    // The same question is asked up to twice, first as if the file could be read and then with the
    // true answer, so both go through one lambda.
    const auto decide = [&](bool isReadable) {
        return video ? master_file_fate::ofVideo(options, isReference, isReadable)
                     : master_file_fate::of(options, isReference, isReadable);
    };
    // A photo that would be left out even with a readable file needs no look at the disk.
    // `readablePath` then keeps the caller's value, which is empty in decide().
    if (decide(true) == MasterFileFate::leftOut)
        return MasterFileFate::leftOut;
    // Handed back to the caller as well, so that the copy source comes from the same lookup that
    // settled the fate.
    readablePath = readable(path, volumes);
    return decide(readablePath.has_value());
}

// Keeps a path only where it adds something: stored "/Volumes/A/x.jpg" read at "/mnt/a/x.jpg"
// gives the latter, while equal paths give nothing and copySource() falls back to the stored one.
compact::RarelySet<std::string> differing(const std::optional<std::string>& readablePath,
                                          const std::optional<std::string>& stored) {
    if (!readablePath || readablePath == stored)
        return std::nullopt;
    return *readablePath;
}

std::string importDateFormat() {
    return localized("CatalogCreator.Message.DateFromImport",
                     "The report's row of a photo or video that has no date of its own in the library: the "
                     "date it was added to the library was written in its place. Takes 1 %@ argument: the "
                     "day written.",
                     "No date of its own: %@, when it was added to the library, was written instead");
}

} // namespace

// ---------------------------------------------------------------- the time

std::optional<Date> WrittenTime::instant() const {
    // The offset counts seconds east, so it is subtracted: 10:00 at 7200 (two hours east) is the
    // instant 08:00 UTC, and 10:00 at -18000 is 15:00 UTC.
    if (!wallClock)
        return std::nullopt;
    return zoneOffset ? wallClock->addingTimeInterval(-*zoneOffset) : *wallClock;
}

// decide() uses this to tell whether the master's own time must be kept beside time(). A field
// added to WrittenTime has to be compared here too, else a difference in it alone is dropped and
// masterTime() answers with time().
bool WrittenTime::operator==(const WrittenTime& other) const {
    return wallClock == other.wallClock && zoneOffset == other.zoneOffset && source == other.source &&
           precision == other.precision && leftOut == other.leftOut && unusedZone == other.unusedZone &&
           zoneUnknown == other.zoneUnknown;
}

// ---------------------------------------------------------------- one photo

WrittenPhoto::WrittenPhoto(const MasterDefinition& master) : _master(&master) {}
WrittenPhoto::WrittenPhoto(const VideoMasterDefinition& video) : _video(&video) {}

// Written out by hand because std::atomic cannot be moved. A new member must be added here and in
// the assignment below, or it is silently reset or kept stale by a move. Relaxed order is enough
// since no other thread may see the photo yet.
WrittenPhoto::WrittenPhoto(WrittenPhoto&& other) noexcept
    : _master(other._master), _video(other._video), _time(std::move(other._time)),
      _masterTime(std::move(other._masterTime)), _copySource(std::move(other._copySource)),
      _pair(std::move(other._pair)), _fate(other._fate), _role(other._role), _preview(other._preview),
      _copies(other._copies.load(std::memory_order_relaxed)) {}

WrittenPhoto& WrittenPhoto::operator=(WrittenPhoto&& other) noexcept {
    _master = other._master;
    _video = other._video;
    _time = std::move(other._time);
    _masterTime = std::move(other._masterTime);
    _copySource = std::move(other._copySource);
    _pair = std::move(other._pair);
    _fate = other._fate;
    _role = other._role;
    _preview = other._preview;
    _copies.store(other._copies.load(std::memory_order_relaxed), std::memory_order_relaxed);
    return *this;
}

// The list runs from the latest to the earliest, so the first match is the latest try. The acquire
// load pairs with the release store in noteCopy(): a reader that sees a copy also sees its fields
// and the list behind it. Versions are matched by address, and null matches the photo's own copy.
const PhotoCopy* WrittenPhoto::copy(const VersionDefinition* version) const {
    for (const PhotoCopy* copy = _copies.load(std::memory_order_acquire); copy; copy = copy->earlier)
        if (copy->version == version)
            return copy;
    return nullptr;
}

// Each public constructor that takes an entity sets one of the two pointers, so without a master
// there is a video.
const MasterCatalogObject& WrittenPhoto::object() const {
    if (_master)
        return *_master;
    return *_video;
}

std::string WrittenPhoto::uuid() const {
    return object().uuid();
}

bool WrittenPhoto::isCarried() const {
    return _fate == MasterFileFate::copied || _fate == MasterFileFate::referenced ||
           _fate == MasterFileFate::keptAsOfflineReference;
}

// Falls back on masterTime(), not time(): a version with no usable date gets the master's date as
// imported, not a correction made on another version.
WrittenTime WrittenPhoto::timeOf(const VersionDefinition& version) const {
    return written_times::of(version, masterTime());
}

std::optional<std::string> WrittenPhoto::name() const {
    return _master ? _master->preferredFileName() : _video->preferredFileName();
}

std::string WrittenPhoto::reportName() const {
    return _master ? _master->defaultDescription() : _video->defaultDescription();
}

// The photographer's name comes first, then the last component of the stored path. With neither,
// an empty text goes to safeComponent() with "file" beside it.
std::string WrittenPhoto::copyName() const {
    std::optional<std::string> known = name();
    if (!known)
        if (const auto path = storedPath())
            known = lastPathComponent(*path);
    return safeComponent(known.value_or(std::string()), "file");
}

std::optional<std::string> WrittenPhoto::storedPath() const {
    return _master ? _master->masterPath() : _video->videoPath();
}

// Can be empty for a copied photo too, when its entity records no path: of() marks an object
// copied without looking for one.
std::optional<std::string> WrittenPhoto::copySource() const {
    if (!isCopied())
        return std::nullopt;
    if (_copySource)
        return *_copySource;
    return storedPath();
}

namespace {
// Lets the accessors below return a reference when there is no pair; the static lasts for the
// program, where a temporary would dangle.
const std::string& noText() {
    static const std::string none;
    return none;
}
} // namespace

// The role is checked as well as the pair, since the two halves of a split pair also carry a Pair,
// one that holds the other's uuid and no path.
const std::string& WrittenPhoto::pairedPath() const {
    return _pair && _role == PairRole::keptAsOne ? _pair->path : noText();
}

const std::string& WrittenPhoto::pairedName() const {
    return _pair && _role == PairRole::keptAsOne ? _pair->name : noText();
}

// Without a pair this is the photo's own fate, and for a split pair it is the same value, because
// decide() copies the photo's fate into the Pair.
MasterFileFate WrittenPhoto::pairedFate() const {
    return _pair ? _pair->fate : _fate;
}

// Follows copySource(), but by the second file's own fate: it may be copied while the first is
// not, or the reverse.
std::optional<std::string> WrittenPhoto::pairedCopySource() const {
    if (!_pair || _role != PairRole::keptAsOne || _pair->fate != MasterFileFate::copied)
        return std::nullopt;
    if (_pair->copySource)
        return *_pair->copySource;
    return _pair->path;
}

// Empty for a pair kept as one, whose second file has a path and a name but no uuid set here.
const std::string& WrittenPhoto::otherUuid() const {
    return _pair ? _pair->otherUuid : noText();
}

// ---------------------------------------------------------------- every photo

WrittenPhotos WrittenPhotos::decide(const SourceCatalog& source, const CatalogCreatorOptions& options,
                                    const WrittenPhotoRules& rules, const VolumeProvider& volumes) {
    WrittenPhotos written;
    const std::size_t masterCount = source.masters() ? source.masters()->size() : 0;
    const std::size_t videoCount = source.videos() ? source.videos()->size() : 0;
    written._photos.reserve(masterCount + videoCount);
    written._byObject.reserve(masterCount + videoCount);
    // The index is taken before the push, so it is the slot the photo lands in. An entity listed
    // twice fails the emplace and its second facts are dropped, which keeps the list and the map
    // in step.
    const auto add = [&](WrittenPhoto photo, const CatalogObject* key) {
        if (written._byObject.emplace(key, static_cast<std::uint32_t>(written._photos.size())).second)
            written._photos.push_back(std::move(photo));
    };

    if (source.masters())
        for (const auto& master : *source.masters()) {
            if (!master)
                continue;
            WrittenPhoto photo(*master);
            std::optional<std::string> readablePath;
            const auto path = master->masterPath();
            // Must come before the copy source, since the call fills `readablePath` as it settles
            // the fate.
            photo._fate = fateOf(options, master->fileIsReference(), false, path, volumes, readablePath);
            if (photo._fate == MasterFileFate::copied)
                photo._copySource = differing(readablePath, path);
            photo._time = timeOfMaster(source, *master);
            // Kept only where it differs, for example when a version moved the photo from 10:30:23
            // to 11:30:23 and the master still says 10:30:23. Otherwise masterTime() returns
            // time() and nothing is stored twice.
            if (WrittenTime own = written_times::of(*master); !(own == photo._time))
                photo._masterTime = std::move(own);

            // A pair already split in the source is asked about before the writer's rule, so its
            // halves are never also kept as one. The Pair is filled by position (path, name, other
            // uuid, fate, copy source), so reordering its fields would break these two branches.
            if (const auto first = source.firstOfSecond(master->uuid())) {
                photo._role = PairRole::second;
                photo._pair.emplace(WrittenPhoto::Pair{{}, {}, *first, photo._fate, {}});
            } else if (const auto second = source.secondOf(master->uuid())) {
                photo._role = PairRole::first;
                photo._pair.emplace(WrittenPhoto::Pair{{}, {}, *second, photo._fate, {}});
            } else if (const auto paired = source.pairedFilePath(*master);
                       paired && rules.keepsFilePair && rules.keepsFilePair(*master)) {
                // Reached only if the master has a paired path and the writer supplied a rule that
                // accepts it; the rule is tested for presence first because calling an empty
                // std::function throws. If the rule is absent or declines, the photo stays
                // `single`.
                photo._role = PairRole::keptAsOne;
                WrittenPhoto::Pair pair;
                pair.path = *paired;
                pair.name = master->pairedFileName().value_or(lastPathComponent(*paired));
                std::optional<std::string> pairedReadable;
                // The second file is looked up at its own path but shares the master's reference
                // flag. One file of a pair can thus be readable and the other not, which
                // noteRows() reports apart.
                pair.fate =
                    fateOf(options, master->fileIsReference(), false, paired, volumes, pairedReadable);
                if (pair.fate == MasterFileFate::copied)
                    pair.copySource = differing(pairedReadable, paired);
                photo._pair.emplace(std::move(pair));
            }
            add(std::move(photo), master.get());
        }
    if (source.videos())
        for (const auto& video : *source.videos()) {
            if (!video)
                continue;
            // A video has neither versions nor a pair here, so its time is its own date and its
            // role stays `single`.
            WrittenPhoto photo(*video);
            std::optional<std::string> readablePath;
            const auto path = video->videoPath();
            photo._fate = fateOf(options, video->fileIsReference(), true, path, volumes, readablePath);
            if (photo._fate == MasterFileFate::copied)
                photo._copySource = differing(readablePath, path);
            photo._time = written_times::of(*video);
            add(std::move(photo), video.get());
        }
    return written;
}

// Held through a pointer for two reasons: the owner stays movable although a mutex is not, and its
// const methods can still add to the store.
struct WrittenPhotos::Made {
    // Guards the members below. Facts and copies already handed out are read through their
    // addresses without it.
    std::mutex mutex;
    // At addresses that last: tasks hold a photo's facts for the run.
    std::deque<WrittenPhoto> photos;
    // The previews made into masters, kept for the run, and their facts.
    std::vector<std::shared_ptr<const MasterDefinition>> previews;
    // Keyed by address, which is sound because `previews` holds each entity: no other object can
    // take that address during the run.
    std::unordered_map<const CatalogObject*, const WrittenPhoto*> byPreview;
    // Most runs never look a photo up by its uuid: indexed when first asked.
    std::unordered_map<std::string, std::uint32_t> byUuid;
    bool uuidsIndexed = false;
    // Every copy noted, at addresses that last: a photo's list links them, and a reader may hold one
    // that a later note replaced.
    std::deque<PhotoCopy> copies;
    // These two count the latest own copy of each decided photo, not the number of tries.
    std::size_t copiesMade = 0;
    std::size_t copiesNotMade = 0;
};

WrittenPhotos::WrittenPhotos() : _made(std::make_unique<Made>()) {}
// Defined here, where Made is complete, because std::unique_ptr must see the whole type to delete
// it.
WrittenPhotos::~WrittenPhotos() = default;
// Moving hands over the vector's buffer and the Made, so references to facts and copies stay good.
// The object moved from has no Made left, and its lookups and copy methods must not be called.
WrittenPhotos::WrittenPhotos(WrittenPhotos&&) noexcept = default;
WrittenPhotos& WrittenPhotos::operator=(WrittenPhotos&&) noexcept = default;

// Takes the mutex itself, which is not recursive, so it must not be called with the lock held.
const WrittenPhoto* WrittenPhotos::made(const CatalogObject& object) const {
    std::lock_guard lock(_made->mutex);
    const auto found = _made->byPreview.find(&object);
    return found == _made->byPreview.end() ? nullptr : found->second;
}

const WrittenPhoto* WrittenPhotos::find(const MasterCatalogObject& object) const {
    // Read without the lock, since the map does not change once decide() has returned.
    const auto found = _byObject.find(static_cast<const CatalogObject*>(&object));
    if (found != _byObject.end())
        return &_photos[found->second];
    // Asked before the uuid, so a preview that shares its uuid with a decided photo still gets its
    // own facts.
    if (const auto* preview = made(object))
        return preview;
    // With nothing decided there is no uuid to match, so the index is not built and the lock is
    // not taken.
    return _photos.empty() ? nullptr : find(object.uuid());
}

const WrittenPhoto* WrittenPhotos::find(const std::string& uuid) const {
    std::lock_guard lock(_made->mutex);
    if (!_made->uuidsIndexed) {
        _made->byUuid.reserve(_photos.size());
        // When a uuid occurs twice the emplace keeps the first, so a master wins over a video of
        // the same uuid.
        for (std::uint32_t i = 0; i < _photos.size(); ++i)
            _made->byUuid.emplace(_photos[i].uuid(), i);
        _made->uuidsIndexed = true;
    }
    const auto found = _made->byUuid.find(uuid);
    return found == _made->byUuid.end() ? nullptr : &_photos[found->second];
}

const WrittenPhoto& WrittenPhotos::of(const MasterCatalogObject& object) const {
    // Each call for an object that find() does not know makes new facts. A caller that wants to
    // see the copy noted on them must hold on to the reference it got.
    if (const auto* found = find(object))
        return *found;
    // Not kept by address: an entity the run does not hold may go, and another take its place.
    std::optional<WrittenPhoto> photo;
    bool referenced = false;
    if (const auto* master = dynamic_cast<const MasterDefinition*>(&object)) {
        photo.emplace(*master);
        referenced = master->fileIsReference();
    } else if (const auto* video = dynamic_cast<const VideoMasterDefinition*>(&object)) {
        photo.emplace(*video);
        referenced = video->fileIsReference();
    } else {
        // Only masters and videos can have written facts; any other kind of object is refused.
        throw CatalogCreatorError::inconsistentState();
    }
    // No options are at hand here, so the fate follows the object's flag alone: the disk is not
    // looked at, and leftOut or an offline reference cannot result.
    photo->_fate = referenced ? MasterFileFate::referenced : MasterFileFate::copied;
    photo->_time = written_times::of(object);
    // Locked only now because find() above takes the same mutex.
    std::lock_guard lock(_made->mutex);
    return _made->photos.emplace_back(std::move(*photo));
}

const WrittenPhoto& WrittenPhotos::madeFromPreview(std::shared_ptr<const MasterDefinition> preview,
                                                   const std::optional<std::string>& readFrom) const {
    if (!preview)
        throw CatalogCreatorError::inconsistentState();
    // Held over both the lookup and the insertion, so two threads that bring the same preview get
    // one set of facts.
    std::lock_guard lock(_made->mutex);
    // The facts of the first call stand; a different `readFrom` on a later call has no effect.
    if (const auto again = _made->byPreview.find(preview.get()); again != _made->byPreview.end())
        return *again->second;
    WrittenPhoto photo(*preview);
    photo._fate = MasterFileFate::copied;
    photo._preview = true;
    photo._time = written_times::of(*preview);
    if (readFrom && readFrom != preview->masterPath())
        photo._copySource = *readFrom;
    const WrittenPhoto& kept = _made->photos.emplace_back(std::move(photo));
    _made->byPreview.emplace(preview.get(), &kept);
    // Moved last, since the lines above still use the pointer. The photo points at this entity
    // without owning it, and this entry is what keeps it alive.
    _made->previews.push_back(std::move(preview));
    return kept;
}

// ---------------------------------------------------------------- copies

const PhotoCopy& WrittenPhotos::noteCopy(const WrittenPhoto& photo, PhotoCopy copy) const {
    // The outcome of a made copy is worked out from the names: planned "a.jpg" and placed as "a
    // 2.jpg" becomes madeUnderAnotherName. A caller that already set that outcome keeps it even
    // where the names agree, as when a companion's name was taken. The outcome of a copy without a
    // place is left as given.
    if (copy.made() && copy.outcome != PhotoCopy::Outcome::madeUnderAnotherName)
        copy.outcome = copy.place->name == copy.plannedName ? PhotoCopy::Outcome::made
                                                            : PhotoCopy::Outcome::madeUnderAnotherName;
    // Only the decided photos' own copies count: a preview made into a master is no photo of the
    // source's, and a version's copy of its own is its photo's copy once more.
    const bool counted = !copy.version && !_photos.empty() &&
                         !std::less<const WrittenPhoto*>()(&photo, _photos.data()) &&
                         std::less<const WrittenPhoto*>()(&photo, _photos.data() + _photos.size());
    std::lock_guard lock(_made->mutex);
    // Relaxed is enough for the head because it is changed only under this mutex.
    const PhotoCopy* head = photo._copies.load(std::memory_order_relaxed);
    const PhotoCopy* before = photo.copy(copy.version);
    // An earlier try leaves its count before the new one enters: a failure followed by a success
    // takes copiesNotMade from 1 to 0 and copiesMade from 0 to 1.
    if (counted && before)
        --(before->made() ? _made->copiesMade : _made->copiesNotMade);
    if (counted)
        ++(copy.made() ? _made->copiesMade : _made->copiesNotMade);
    // Linked before the copy is published, so a reader that arrives at the new head can always
    // walk on to the older ones.
    copy.earlier = head;
    const PhotoCopy& kept = _made->copies.emplace_back(std::move(copy));
    // The release store comes last: from here on other threads may read the copy without the lock,
    // so it must not be changed afterwards through this method. Replaced copies stay in the deque,
    // and pointers to them remain valid.
    photo._copies.store(&kept, std::memory_order_release);
    return kept;
}

std::size_t WrittenPhotos::copiesMade() const {
    std::lock_guard lock(_made->mutex);
    return _made->copiesMade;
}

std::size_t WrittenPhotos::copiesNotMade() const {
    std::lock_guard lock(_made->mutex);
    return _made->copiesNotMade;
}

void WrittenPhotos::forEachCopy(
    const std::function<void(const WrittenPhoto&, const PhotoCopy&)>& visit) const {
    const auto latest = [&](const WrittenPhoto& photo) {
        const PhotoCopy* head = photo._copies.load(std::memory_order_acquire);
        if (!head)
            return;
        if (const PhotoCopy* own = photo.copy())
            visit(photo, *own);
        std::vector<const PhotoCopy*> versions;
        // A version tried twice is in the list twice. Only the entry that copy() would return is
        // taken: from B (second try), A, B (first try) the first two remain.
        for (const PhotoCopy* copy = head; copy; copy = copy->earlier)
            if (copy->version && photo.copy(copy->version) == copy)
                versions.push_back(copy);
        // In one order whichever copy ran first.
        std::sort(versions.begin(), versions.end(), [](const PhotoCopy* a, const PhotoCopy* b) {
            // The list follows the order in which copies finished, which varies between runs; the
            // uuid does not.
            return a->version->uuid() < b->version->uuid();
        });
        for (const PhotoCopy* copy : versions)
            visit(photo, *copy);
    };
    for (const auto& photo : _photos)
        latest(photo);
    std::vector<const WrittenPhoto*> made;
    {
        // Only the addresses are gathered under the lock. The visitor runs after it is released,
        // so it may itself call methods that lock or add facts.
        std::lock_guard lock(_made->mutex);
        made.reserve(_made->photos.size());
        for (const auto& photo : _made->photos)
            made.push_back(&photo);
    }
    for (const auto* photo : made)
        latest(*photo);
}

// ---------------------------------------------------------------- times

namespace written_times {

WrittenTime of(const MasterCatalogObject& object) {
    return firstPlausible({captureOf(object)});
}

WrittenTime of(const VersionDefinition& version, const WrittenTime& master) {
    // A usable date of the version is returned whole, with its own zone, precision and left-out
    // value; nothing of the master's is mixed in.
    WrittenTime time = firstPlausible({captureOf(version)});
    if (time.wallClock)
        return time;
    WrittenTime fallback = master;
    // The version's bad value goes along with the master's date, so the report can still name it.
    // If the master had a value left out too, that one stays, as there is room for one.
    if (time.leftOut && !fallback.leftOut)
        fallback.leftOut = *time.leftOut;
    return fallback;
}

namespace {
std::string yearText(std::int64_t year) {
    // The sign is written apart because the width would count it: -44 gives "-0044" here, where a
    // plain four-wide format gives "-044".
    return year < 0 ? fmt::format("-{:04d}", -year) : fmt::format("{:04d}", year);
}
} // namespace

std::string localText(const WrittenTime& time) {
    if (!time.wallClock)
        return {};
    const auto fields = capture_dates::wallClockOf(*time.wallClock);
    // A date without calendar fields is written as its plain count of seconds since the reference
    // date, so the text is not lost.
    if (!fields)
        return fmt::format("{}", time.wallClock->timeIntervalSinceReferenceDate());
    if (time.isDayOnly())
        return fmt::format("{}-{:02d}-{:02d}", yearText(fields->year), fields->month, fields->day);
    return fmt::format("{}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}", yearText(fields->year), fields->month,
                       fields->day, fields->hour, fields->minute, fields->second);
}

// Gives the day whatever the date's precision, unlike localText().
std::string dayText(Date wallClock) {
    const auto fields = capture_dates::wallClockOf(wallClock);
    if (!fields)
        return fmt::format("{}", wallClock.timeIntervalSinceReferenceDate());
    return fmt::format("{}-{:02d}-{:02d}", yearText(fields->year), fields->month, fields->day);
}

} // namespace written_times

// ---------------------------------------------------------------- rows

namespace written_photos {

SourceIdentity identityOf(const WrittenPhoto& photo) {
    return {photo.isVideo() ? SourceIdentity::Of::video : SourceIdentity::Of::master, photo.uuid()};
}

CatalogObjectProxy objectOf(const WrittenPhoto& photo) {
    return CatalogObjectProxy::named(photo.isVideo() ? CatalogObjectProxy::Kind::videoMaster
                                                     : CatalogObjectProxy::Kind::master,
                                     photo.reportName(), identityOf(photo));
}

namespace {
// The time written as the report shows it: with its zone's designator where it has one, the day
// alone for a day-only date.
std::string writtenText(const WrittenTime& time) {
    if (!time.wallClock)
        return {};
    // Falls back on the text without a zone when the report's form cannot be made.
    return capture_dates::wallClockText(*time.wallClock, time.zoneOffset, time.precision)
        .value_or(written_times::localText(time));
}

void noteUnusedZone(CatalogCreatorResult& result, CatalogObjectProxy object, const WrittenTime& time) {
    // Both are needed, since the message names the zone and the time written without it. The
    // argument list below follows the numbered places: %1$@ is the zone, %2$@ the time.
    if (!time.unusedZone || !time.wallClock)
        return;
    result.addIssue(
        CatalogCreatorIssueCategory::catalogContent,
        CatalogCreatorIssueSubCategory::info(fillLocalizedFormat(
            localized("CatalogCreator.Message.ZoneNotAZone",
                      "The report's row of a photo or video whose library stores a time zone that is "
                      "no zone of the world (beyond 12 hours west or 14 hours east of UTC, or a name "
                      "no zone has): its time was written without that zone. Takes 2 %@ arguments: "
                      "the zone as the library stores it, and the time written.",
                      "The zone %1$@ is not a zone of the world; %2$@ was written without it"),
            {*time.unusedZone, writtenText(time)})),
        std::move(object));
}
} // namespace

void noteImportDateStandingIn(CatalogCreatorResult& result, CatalogObjectProxy object, Date wallClock) {
    result.addIssue(
        CatalogCreatorIssueCategory::catalogContent,
        CatalogCreatorIssueSubCategory::info(importDateFormat(), written_times::dayText(wallClock)),
        std::move(object));
}

void noteRows(CatalogCreatorResult& result, const WrittenPhotos& written, const std::string& libraryName) {
    std::size_t withoutZone = 0;
    // Walks the decided photos alone; previews and facts made later by of() get no rows here.
    for (const auto& photo : written.photos()) {
        if (!photo.isCarried())
            continue;
        // Counted before the early `continue` below, because a photo that lacks only its zone
        // calls for no row of its own and would otherwise be missed in the total.
        const WrittenTime& time = photo.time();
        // A moment without its zone that the report names otherwise (a zone thrown out, the date it
        // was added standing in) is counted there.
        if (time.wallClock && time.zoneUnknown && !time.unusedZone && time.source != DateSource::importDate)
            ++withoutZone;
        const bool offline = photo.fate() == MasterFileFate::keptAsOfflineReference;
        // This test has to cover every row filed below it. A new kind of row needs its condition
        // here too, or photos that call for nothing else never reach it.
        if (!offline && photo.pairRole() != PairRole::keptAsOne && !time.leftOut && !time.unusedZone &&
            time.source != DateSource::importDate)
            continue;
        // Named only when a row names it: most photos call for none.
        const CatalogObjectProxy object = objectOf(photo);
        // The row names the file's path, so a photo without one gets no row.
        if (offline)
            if (const auto path = photo.storedPath())
                master_file_fate::noteKeptAsOfflineReference(result, object, *path);
        if (photo.pairRole() == PairRole::keptAsOne && photo.master()) {
            paired_files::notePairKeptTogether(result, *photo.master());
            // The photo's own row says it is kept as a reference; its second file is named apart only
            // when it alone cannot be read.
            if (photo.pairedFate() == MasterFileFate::keptAsOfflineReference && !offline)
                master_file_fate::noteKeptAsOfflineReference(
                    result,
                    CatalogObjectProxy::named(CatalogObjectProxy::Kind::master, photo.pairedName(),
                                              {SourceIdentity::Of::pairedFile, photo.uuid()}),
                    photo.pairedPath());
        }
        // The written date goes along with the one left out, so the row can tell a replaced date
        // from one with nothing in its place.
        if (time.leftOut)
            written_dates::noteSkippedDate(result, object,
                                           written_dates::Choice{time.wallClock, time.leftOut.optional()});
        noteUnusedZone(result, object, time);
        if (time.wallClock && time.source == DateSource::importDate)
            noteImportDateStandingIn(result, object, *time.wallClock);
    }
    // One row with the total, filed on the library rather than on a photo; with a total of zero
    // there is none.
    if (withoutZone > 0)
        result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                        CatalogCreatorIssueSubCategory::info(
                            localized("CatalogCreator.Message.MomentsWithoutZone",
                                      "The report's one row of the photos and videos whose library keeps "
                                      "the moment they were taken but not the zone: the photographer's "
                                      "clock cannot be known, and their time was written as the clock "
                                      "of UTC showed it. Takes 1 %@ argument: how many.",
                                      "Photos and videos whose moment the library keeps without its "
                                      "time zone: %@; each was written at its time in UTC"),
                            std::to_string(withoutZone)),
                        CatalogObjectProxy::named(CatalogObjectProxy::Kind::library, libraryName));
}

} // namespace written_photos

} // namespace quor
