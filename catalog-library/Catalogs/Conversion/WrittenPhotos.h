#pragma once

// Each photo's written facts, decided once per run. For every master and video of the source (the
// pairs a destination cannot keep as one photo already split by the preparation), the writer base
// decides at the start of the export, before any pass runs (CatalogCreator::doExport):
//   - its fate: copied, referenced where it lies, kept as a reference to a file this machine cannot
//     read, or not carried (master_file_fate::of, with the run's options);
//   - the names it is known by: the photographer's (the report's rows, a destination's name and
//     original-file-name fields, whatever the source called its file on its disk) and the one its
//     copy is to take;
//   - when it was taken, as every writer writes it (WrittenTime): the time the source's library shows,
//     the photographer's wall clock, read in UTC, with the zone where the source records one, or named
//     as left out (a stored value that cannot be a date) or as standing in (the date the photo was
//     added), in the one order of candidates of every writer (the version the library shows for the
//     photo, with any correction the photographer made there, then the master's date as imported);
//   - its part in a RAW+JPEG pair: kept as one photo (with its second file), the first of a pair
//     written as two photos, or the second of one (beside its first, under its first's stem).
// And once its copy ran, what the copy made (PhotoCopy: made at the planned name or under another,
// failed or refused, and then kept as a reference or withdrawn), which the copy task writes down and
// every later step reads from the photo (WrittenPhoto::copy()).
// The base files the report's rows these facts call for, once, in every destination: a date that
// cannot be one, a zone that is no zone of the world, a date that stands in for the photo's own, the
// photos whose moment the source keeps without its zone (one row for all), a pair kept as one photo, a
// pair written as two, a pair whose second file is gone, a file kept as a reference it cannot read. Writers
// read the values (ConversionCoordinator::written()); they decide none of it and file none of these rows.
//
// The values point at the source's entities, which the coordinator keeps for the run.

#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"
#include "catalog-library/Catalogs/Conversion/MasterFileFate.h"
#include "catalog-library/Catalogs/Model/CaptureDateFacts.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CompactFields.h"
#include "core/Base/Date.h"
#include "platform/Volumes/VolumeProvider.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quor {

struct CatalogCreatorOptions;
class CatalogCreatorResult;
class FileDescriptor;
class SourceCatalog;

// When a photo or video was taken, as a writer writes it.
struct WrittenTime {
    // The photographer's wall clock as a Date read in UTC: its UTC calendar fields are what the
    // camera's clock showed (a day-only date: that day's midnight). Nothing when no date is written.
    // Turn it into text or fields with UTC calendar functions only (capture_dates::wallClockOf), never
    // in this machine's zone.
    std::optional<Date> wallClock;
    // Seconds east of UTC of the zone it was taken in, where the source records the zone.
    std::optional<std::int32_t> zoneOffset;
    // Where the date came from: the library's own, the camera's time stamp, or the date the photo
    // was added standing in for a date it has not (a substitution the report names).
    capture_dates::DateSource source = capture_dates::DateSource::library;
    capture_dates::DatePrecision precision = capture_dates::DatePrecision::seconds;
    // A value the source stores as the date that could not be one, met before the date written (or
    // in its place), as the report shows it ("3914190-11-26", "'NaN'").
    compact::RarelySet<std::string> leftOut;
    // A zone the source stores for the date written that is no zone of the world, which the date was
    // read without ("'GMT+23:59'", "UTC+23:59:59").
    compact::RarelySet<std::string> unusedZone;
    // The date is a moment the source keeps without its zone: the wall clock of UTC, which need not
    // be the photographer's.
    bool zoneUnknown = false;

    // The instant the wall clock stands for: moved back by the zone where it is known, else the wall
    // clock itself (the date rule judges it). Nothing without a date.
    std::optional<Date> instant() const;
    bool isDayOnly() const { return precision == capture_dates::DatePrecision::day; }

    bool operator==(const WrittenTime& other) const;
};

// A photo's part in a RAW+JPEG pair.
enum class PairRole : std::uint8_t {
    // A photo of one file (or a pair the run writes as its first file alone: its second is gone).
    single,
    // A pair the destination keeps as one photo: the writer writes its second file with it
    // (pairedPath(), pairedName(), pairedFate()).
    keptAsOne,
    // The first file of a pair written as two photos: its second follows it in the masters' list
    // (otherUuid()).
    first,
    // The second file of a pair written as two photos: it goes into its first's folder, under the
    // stem its first's copy took, with its own extension (otherUuid() is the first's).
    second,
};

// What a writer did with the rows of a photo whose copy was not made as planned.
enum class CopyFollowed : std::uint8_t {
    // Its rows name no file of the copy (a folder tree's copy is its own row), or nothing was to change.
    unchanged,
    // They name the name the copy took.
    renamed,
    // They keep the photo as a reference to its file where the source keeps it.
    keptAsReference,
    // They are gone, with what they counted (CopyRows::withdraw).
    withdrawn,
};

// What became of the copy of a photo's file, once it ran: written down by the copy task
// (WrittenPhotos::noteCopy), then what the writer made of its rows (the base's step after every copy,
// CopiedFiles.h).
struct PhotoCopy {
    enum class Outcome : std::uint8_t {
        // At the name the writer planned.
        made,
        // Under another free name: the planned one, or one of its companions', was taken on the disk
        // when it was made (or its pair's first took another stem).
        madeUnderAnotherName,
        // It could not be made, and the destination keeps the photo as a reference to its file where
        // the source keeps it.
        keptAsReference,
        // It could not be made: nothing of it is anywhere.
        failed,
        // The destination refused the place it was to take (a folder that leads outside it).
        refused,
    };

    Outcome outcome = Outcome::failed;
    // The name the writer planned for it, as the disk takes it: its rows name that one until they
    // follow the copy.
    std::string plannedName;
    // Why the disk took another name than the photographer's own (none: it took that very name), and,
    // where it did, the photographer's own name: the report's row names both.
    NameRefusal refusal = NameRefusal::none;
    compact::RarelySet<std::string> ownName;
    // The copy, once made, and its companions beside it under the stem it took: a kept pair's second
    // file, the place of a sidecar (an empty file of the run's that the sidecar's task fills).
    std::optional<DestinationPlace> place;
    compact::RarelySet<DestinationPlace> paired;
    compact::RarelySet<DestinationPlace> sidecar;
    // The version whose copy of its own this is, for a destination that keeps a file per version (a
    // Luminar image, a Photos asset whose library holds its original); null for the photo's own copy.
    const VersionDefinition* version = nullptr;
    // What the writer's rows did after it, once they followed it (the base's step after the copies):
    // withdrawn, for a copy that could not be made and that the destination cannot keep as a reference.
    CopyFollowed followed = CopyFollowed::unchanged;
    // The file a copy kept as a reference points at, where that is not the photo's own stored path (a
    // pair kept as one whose destination shows its JPEG).
    compact::RarelySet<std::string> referencedAt;

    bool made() const { return place.has_value(); }
    // Made at the name planned: its rows need nothing more.
    bool asPlanned() const { return outcome == Outcome::made; }
    // It could not be made (failed, refused, or kept as a reference since).
    bool notMade() const { return !made(); }

    // The copy noted before this one for the same photo (another version's, or an earlier try).
    const PhotoCopy* earlier = nullptr;
};

// The written facts of one master or video.
class WrittenPhoto {
public:
    WrittenPhoto(const MasterDefinition& master);
    WrittenPhoto(const VideoMasterDefinition& video);
    // Moved only while the facts are decided, before any copy is noted.
    WrittenPhoto(WrittenPhoto&& other) noexcept;
    WrittenPhoto& operator=(WrittenPhoto&& other) noexcept;

    bool isVideo() const { return _video != nullptr; }
    // A preview of a version that a writer made into a master (WrittenPhotos::madeFromPreview).
    bool isPreview() const { return _preview; }
    // The entity (its master or video definition), as the source holds it.
    const MasterCatalogObject& object() const;
    const MasterDefinition* master() const { return _master; }
    const VideoMasterDefinition* video() const { return _video; }
    std::string uuid() const;

    MasterFileFate fate() const { return _fate; }
    // The photo reaches the destination: copied, referenced, or kept as a reference it cannot read.
    bool isCarried() const;
    bool isCopied() const { return _fate == MasterFileFate::copied; }

    // The name the photographer knows it by: its original file name, else its file's name; nothing
    // when the source knows neither. Destinations write it wherever they have a field for it.
    std::optional<std::string> name() const;
    // The name the report gives it (MasterDefinition::defaultDescription()).
    std::string reportName() const;
    // The name its copy is to take: name() (or the file name of its path) made one safe path
    // component; the copy takes another free name when that one is taken on the disk when it is
    // made (CopiedFiles says which).
    std::string copyName() const;
    // The path the source records for its file.
    std::optional<std::string> storedPath() const;
    // Where this machine reads the file (the stored path mapped to where its Mac volume is mounted
    // here): what a copy is made from. Nothing unless the file is copied.
    std::optional<std::string> copySource() const;

    // The time every writer writes for the photo: the date of the version the library shows for it
    // (its master's own version), where it can be a date, else the master's. A library that keeps a
    // photographer's correction on the version (legacy Photos, Aperture) shows the corrected time, which
    // every destination writes; the master keeps the date as imported.
    const WrittenTime& time() const { return _time; }
    // The master's (or video's) own date by the rule: the original where a destination has a place for
    // it beside time() (Lightroom's original capture time); time() itself where the versions gave
    // nothing else.
    const WrittenTime& masterTime() const { return _masterTime ? *_masterTime : _time; }
    // The time written for one of its versions: the version's own date where it can be one, else
    // masterTime() (a destination's row of each version: Lightroom's images, Capture One's variants).
    WrittenTime timeOf(const VersionDefinition& version) const;

    PairRole pairRole() const { return _role; }
    // keptAsOne: the second file's path as the source records it, the name the photographer knows it
    // by (MasterDefinition::pairedFileName), its fate, and where this machine reads it when copied.
    const std::string& pairedPath() const;
    const std::string& pairedName() const;
    MasterFileFate pairedFate() const;
    std::optional<std::string> pairedCopySource() const;
    // first: the uuid of its second; second: the uuid of its first.
    const std::string& otherUuid() const;

    // What its copy made (PhotoCopy), once the copy ran: the photo's own copy, or with `version` the
    // copy that version has of its own. Null when no copy of it ran (yet). Safe from any thread.
    const PhotoCopy* copy(const VersionDefinition* version = nullptr) const;

private:
    friend class WrittenPhotos;

    struct Pair {
        std::string path;
        std::string name;
        std::string otherUuid;
        MasterFileFate fate = MasterFileFate::copied;
        compact::RarelySet<std::string> copySource;
    };

    const MasterDefinition* _master = nullptr;
    const VideoMasterDefinition* _video = nullptr;
    WrittenTime _time;
    // Where it differs from _time.
    compact::RarelySet<WrittenTime> _masterTime;
    // Where it differs from the stored path.
    compact::RarelySet<std::string> _copySource;
    compact::RarelySet<Pair> _pair;
    MasterFileFate _fate = MasterFileFate::copied;
    PairRole _role = PairRole::single;
    bool _preview = false;
    // The copies noted, the latest first (kept by WrittenPhotos).
    mutable std::atomic<const PhotoCopy*> _copies{nullptr};
};

// What a writer tells the decision: which pairs it keeps as one photo (CatalogCreator::keepsFilePair;
// none when absent). Every writer takes the dates in one order (WrittenPhoto::time()).
struct WrittenPhotoRules {
    std::function<bool(const MasterDefinition&)> keepsFilePair;
};

// The written facts of every master and video of a run, in the source's order, and of every other
// photo a writer sees: a preview it makes into a master gets its facts when made.
class WrittenPhotos {
public:
    // Nothing decided (the tasks of a run tested on their own): of() makes each object's facts from
    // the object alone.
    WrittenPhotos();
    ~WrittenPhotos();
    WrittenPhotos(WrittenPhotos&&) noexcept;
    WrittenPhotos& operator=(WrittenPhotos&&) noexcept;

    // Decides the facts of every master and video of `source` for a destination of `options`.
    // `volumes` says where Mac volume paths are mounted here.
    static WrittenPhotos decide(const SourceCatalog& source, const CatalogCreatorOptions& options,
                                const WrittenPhotoRules& rules,
                                const VolumeProvider& volumes = VolumeProvider::system());

    // The facts of a photo: a master or video the source holds (the very entity the source holds,
    // else the one of its uuid: a reader may hand the same photo as another object), or a preview made
    // into a master (madeFromPreview()); null for any other.
    const WrittenPhoto* find(const MasterCatalogObject& object) const;
    // A master or video the source holds; null for any other.
    const WrittenPhoto* find(const std::string& uuid) const;
    // The facts of every photo a writer sees: find()'s, else facts made from the object alone as it is
    // asked (its file copied, or referenced where the object says so; its own date by the rule), which
    // last as long as these facts.
    const WrittenPhoto& of(const MasterCatalogObject& object) const;

    // The facts of a preview of a version that a writer makes into a master as it walks the source:
    // copied from `readFrom` (where the reader made the file; the preview's own path without it), at
    // its own date by the rule. The same facts for the same entity, which is kept for the run.
    const WrittenPhoto& madeFromPreview(std::shared_ptr<const MasterDefinition> preview,
                                        const std::optional<std::string>& readFrom = std::nullopt) const;

    // Masters first, then videos, each in the source's order (the facts made later are not among
    // them).
    const std::vector<WrittenPhoto>& photos() const { return _photos; }
    bool empty() const { return _photos.empty(); }

    // ----- Copies

    // Writes down what the copy of `photo` (facts these hold) made, in place of what an earlier try of
    // the same copy (the photo's own, or `copy.version`'s) wrote down. Once per copy, from any thread.
    const PhotoCopy& noteCopy(const WrittenPhoto& photo, PhotoCopy copy) const;
    // The photos' own copies made, and those that could not be made (failed, refused, kept as a
    // reference since), of the photos decided (not the previews made into masters).
    std::size_t copiesMade() const;
    std::size_t copiesNotMade() const;
    // Every photo's latest copies, the decided photos first in their order, then the facts made since
    // in the order they were made; each photo's own copy before its versions'. On one thread, once
    // the copies ran.
    void forEachCopy(const std::function<void(const WrittenPhoto&, const PhotoCopy&)>& visit) const;

private:
    struct Made;

    const WrittenPhoto* made(const CatalogObject& object) const;

    std::vector<WrittenPhoto> _photos;
    std::unordered_map<const CatalogObject*, std::uint32_t> _byObject;
    // The facts made after the decision, and the decided ones by uuid (indexed when first asked).
    std::unique_ptr<Made> _made;
};

namespace written_times {

// The written time of an object by its own date (what the decision and WrittenPhotos::of() give a
// photo of no version): its date when it can be one, by the date rule, else nothing with the stored
// value that could not be one.
WrittenTime of(const MasterCatalogObject& object);
// A version's written time: its own date where it carries one that can be a date, else `master`'s.
WrittenTime of(const VersionDefinition& version, const WrittenTime& master);

// Its calendar fields are capture_dates::wallClockOf()'s: one calendar for every wall clock.
// "2019-04-15T10:30:23" (the wall clock to the second, no zone); "2019-04-15" for a day-only date.
std::string localText(const WrittenTime& time);
// "2019-04-15": the wall clock's day.
std::string dayText(Date wallClock);
// The seconds since 1970 of the wall clock read in UTC (a local-time field that counts seconds).
inline double localSeconds(Date wallClock) {
    return wallClock.timeIntervalSince1970();
}

} // namespace written_times

namespace written_photos {

// The report's rows of the written facts, each photo named as the photographer knows it, for the
// photos the destination carries: a date that could not be one ("The date … cannot be a date; … was
// written instead", or "…; no date was written"), a zone that is no zone of the world ("The zone
// 'GMT+23:59' is not a zone of the world; 2019-04-15T18:40:23 was written without it"), a date that
// stands in for the photo's own, a pair kept as one photo, a file kept as a reference it cannot read (a
// kept pair's second file named apart only when it alone cannot be read); and one row for all the
// photos whose moment the source keeps without its zone, written at their time in UTC, which names the
// source's library (`libraryName`, its kind's name).
void noteRows(CatalogCreatorResult& result, const WrittenPhotos& written, const std::string& libraryName);

// The report's row of a photo whose written date is the day it was added to the library, standing in
// for a date the library does not hold: "No date of its own: <day>, when it was added to the
// library, was written instead".
void noteImportDateStandingIn(CatalogCreatorResult& result, CatalogObjectProxy object, Date wallClock);

// The report's object of a photo or video: named by its reportName(), with its identity.
CatalogObjectProxy objectOf(const WrittenPhoto& photo);
// The identity of a photo's master or of a video, by which the report finds its row.
SourceIdentity identityOf(const WrittenPhoto& photo);

} // namespace written_photos

} // namespace quor
