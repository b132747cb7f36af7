#pragma once

// How long a conversion takes on this machine.
//
// Before a run, the estimate is the run's whole work (versions to read and write, bytes to copy) at an
// assumed pace, scaled by this machine's factor for the destination: how much longer or shorter than
// its estimate the last finished run into that destination took here. Each destination keeps its own
// factor, since writers differ in pace by several times (a folder tree only copies, a catalog writes
// rows for every photo): a factor measured on one would mislead the estimate of another. The factors
// live in the preferences; before any run into a destination has finished here its factor is 1.
// Machines differ by far more than any one constant can cover, which is why the factor is measured.
//
// During a run, its own pace takes over: once the writer has done its first items (a share of its
// work and a little time, so that opening its files and a first burst do not decide), the run's whole
// duration is projected from how long those items took.
//
// A run ends by writing what it wrote to the disk itself: the system takes the run's files into memory
// at once and writes them out at the disk's own pace, which on a cheap USB stick is a few megabytes a
// second, so that most of a small run's time can be that last write. The wait is the run's finish, and
// for a database writer its last phase too (its catalog's own flush, which waits for the copies
// written before it as well, so that the finish after it has next to nothing left). The writer's pace
// says nothing of it, so it is counted apart: every run that completed measures how fast its disk took
// the run's bytes (all it wrote, over the time it waited for the disk in those flushes), kept per disk
// (its file system's UUID, or where it is mounted), and the estimates of later runs onto that disk add
// their bytes at that speed. A disk no run has written to yet adds nothing before its first run:
// another disk's speed (an internal drive's, a stick's) would mislead as often as not. While the disk
// is written, its own reports tell its speed.

#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "core/Base/Date.h"
#include "platform/UserDefaults/UserDefaults.h"
#include "platform/Volumes/VolumeProvider.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quor {

namespace conversion_speed {

// The assumed pace: seconds per version (its master read in the preparation, then written), and
// per byte of copied file data (100 MiB a second).
inline constexpr double secondsPerVersion = 0.0005;
inline constexpr double secondsPerByte = 1.0 / (100.0 * 1024.0 * 1024.0);

// A run estimated shorter than this measures nothing: its time is mostly fixed costs and noise.
inline constexpr double shortestMeasuredRun = 1.0;
// A measured factor is kept within these bounds, so that one odd run (a machine asleep midway, files
// that copied as holes) cannot make every later estimate absurd. A machine can be far slower than the
// assumed pace (a network disk), hardly ten times faster.
inline constexpr double smallestFactor = 0.1;
inline constexpr double largestFactor = 100.0;

// The writer's first items, which the projection during a run waits for: this share of its work,
// done in at least this many seconds.
inline constexpr double calibrationShare = 0.05;
inline constexpr double calibrationSeconds = 0.5;

// The factor of runs into `destination`, as a decimal text ("0.25") under
// "conversionSpeedFactor.<the destination's fixed name>"; missing or unreadable reads as 1.
DefaultsKey<std::string> machineFactorKey(CatalogType destination);

double machineFactor(const UserDefaults& defaults, CatalogType destination);
// A run into `destination` estimated at `estimatedSeconds` (at the assumed pace) finished in
// `tookSeconds`: its ratio is the destination's factor from now on. A run too short to tell, or a
// time that is not a duration, changes nothing.
void recordFinishedRun(UserDefaults& defaults, CatalogType destination, double estimatedSeconds,
                       double tookSeconds);

// A finish that wrote fewer bytes than this, or in no time, measures nothing of its disk.
inline constexpr std::uint64_t smallestMeasuredFlush = 1'000'000;

// The disk `folder` lies on, as its speed is kept: "uuid:" and its file system's UUID, else "mount:"
// and where it is mounted (a share, a disk without a UUID); empty when its volume cannot be told.
std::string diskKeyOf(const std::filesystem::path& folder,
                      const VolumeProvider& provider = VolumeProvider::system());
// The speed a finish last measured of writing to the disk `diskKey` (bytes a second), as a decimal
// text under "diskWriteSpeed.<the key>"; none before any finish wrote there.
DefaultsKey<std::string> diskWriteSpeedKey(const std::string& diskKey);
std::optional<double> diskWriteSpeed(const UserDefaults& defaults, const std::string& diskKey);
// A finish wrote `bytes` to the disk `diskKey` in `seconds`: the disk's speed from now on.
void recordFlush(UserDefaults& defaults, const std::string& diskKey, std::uint64_t bytes, double seconds);
// The seconds writing `bytes` to that disk takes at its measured speed; 0 when it was never measured.
double flushSeconds(const UserDefaults& defaults, const std::string& diskKey, std::uint64_t bytes);

} // namespace conversion_speed

// One run's pace, told on the main thread as the run reports.
class RunPace {
public:
    // `estimatedSeconds`: the run's estimate at the assumed pace, which its end measures the machine's
    // factor by.
    RunPace(Date started, double estimatedSeconds) : _started(started), _estimatedSeconds(estimatedSeconds) {}

    double estimatedSeconds() const { return _estimatedSeconds; }
    double elapsedSeconds(Date now) const { return now.timeIntervalSince(_started); }
    // The writer's own share done (0 to 1) at `now`: the run's projected whole duration, once the
    // writer's first items tell its pace.
    std::optional<double> projectedSeconds(double writtenShare, Date now);

private:
    Date _started;
    double _estimatedSeconds;
    // The writer's first report: its time and share, which its pace is measured from.
    std::optional<std::pair<Date, double>> _writingStart;
};

// One run's waits for the disk to take what it wrote (a database writer's last phase, then the finish),
// told on the main thread as each reports what is still on its way.
class FlushPace {
public:
    // `diskSpeed`: what an earlier run measured of the disk (bytes a second), which stands until this
    // run has shown a speed of its own.
    explicit FlushPace(std::optional<double> diskSpeed) : _diskSpeed(diskSpeed) {}

    // A report at `now`: `left` of `all` bytes are still on their way to the disk (a report after one
    // that said nothing was left begins the next wait). The seconds they take, at the speed this wait
    // has shown (once it wrote for half a second), else at the speed the run's earlier waits showed,
    // else at the disk's measured one; none while none is known.
    std::optional<double> secondsLeft(std::uint64_t left, std::uint64_t all, Date now);
    // What the run wrote (the most any report said it wrote in all) and how long it waited for the
    // disk to take it, each wait from its first report to the one that said nothing was left, the
    // waits added up; none before a report said that nothing was left.
    std::optional<std::pair<std::uint64_t, double>> measured() const;

private:
    std::optional<double> _diskSpeed;
    // The wait under way: its first report's time and what was left then.
    std::optional<std::pair<Date, std::uint64_t>> _waiting;
    // The waits that ended: what the run wrote, and their seconds.
    std::optional<std::pair<std::uint64_t, double>> _ended;
};

} // namespace quor
