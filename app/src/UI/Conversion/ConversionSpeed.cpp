/*
 * Keeps two kinds of measurement in the preferences as decimal text, a duration factor per
 * destination and a write speed per disk, and projects the time left while a run goes on. The
 * recording functions drop figures that cannot be used, and the reading functions check the text
 * again, so a damaged entry counts as no measurement. RunPace and FlushPace hold the state of a
 * single run: the first report sets a baseline, and later ones are measured against it.
 */
#include "app/src/UI/Conversion/ConversionSpeed.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

namespace quor {

namespace conversion_speed {

DefaultsKey<std::string> machineFactorKey(CatalogType destination) {
    // A key names its text, which must outlive it: one text per destination, made once.
    static std::mutex mutex;
    // Adding to a map moves none of its strings, so keys handed out earlier stay valid.
    static std::map<CatalogType, std::string> names;
    std::lock_guard lock(mutex);
    auto [name, added] = names.try_emplace(destination);
    // The text is written only on first use, under the lock, and is not touched again while other
    // keys may refer to it.
    if (added)
        name->second =
            "conversionSpeedFactor." + std::string(catalog_type::untranslatedDescription(destination));
    return {name->second, ""};
}

double machineFactor(const UserDefaults& defaults, CatalogType destination) {
    const std::string text = defaults.value(machineFactorKey(destination));
    double factor = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), factor);
    // The whole text must be one number: "0.25" is read, "0.25x" stops short of the end and gives
    // 1. The finite check is needed because from_chars also accepts "inf" and "nan".
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(factor) ||
        factor <= 0)
        return 1.0;
    // Clamped on reading too, since the stored text may lie outside the bounds: "500" reads as
    // 100.
    return std::clamp(factor, smallestFactor, largestFactor);
}

void recordFinishedRun(UserDefaults& defaults, CatalogType destination, double estimatedSeconds,
                       double tookSeconds) {
    if (!std::isfinite(estimatedSeconds) || !std::isfinite(tookSeconds) ||
        estimatedSeconds < shortestMeasuredRun || tookSeconds <= 0)
        return;
    // A run estimated at 20 s that took 5 s gives 0.25. The estimate must be the unscaled one, or
    // the old factor would be counted into the new one.
    const double factor = std::clamp(tookSeconds / estimatedSeconds, smallestFactor, largestFactor);
    char text[64];
    // to_chars adds no terminating null, so the string is built up to `end`. Its text does not
    // depend on the locale and reads back as the same number.
    const auto [end, error] = std::to_chars(text, text + sizeof text, factor);
    if (error == std::errc())
        defaults.set(machineFactorKey(destination), std::string(text, end));
}

namespace {

// A key names its text, which must outlive it: one text per name, made once.
DefaultsKey<std::string> keyNamed(std::string name) {
    static std::mutex mutex;
    static std::set<std::string> names;
    std::lock_guard lock(mutex);
    return {*names.insert(std::move(name)).first, ""};
}

// Parses as strictly as machineFactor but returns none instead of a default, so a speed that is
// returned can be divided by.
std::optional<double> positiveNumber(const std::string& text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

// The prefixes keep a UUID and a mount path from ever forming the same key. An empty result makes
// diskWriteSpeed return none and recordFlush store nothing.
std::string diskKeyOf(const std::filesystem::path& folder, const VolumeProvider& provider) {
    const auto volume = provider.resourceValues(folder);
    if (!volume)
        return {};
    if (volume->volumeUUIDString && !volume->volumeUUIDString->empty())
        return "uuid:" + *volume->volumeUUIDString;
    return volume->mountPoint.empty() ? std::string() : "mount:" + volume->mountPoint.string();
}

DefaultsKey<std::string> diskWriteSpeedKey(const std::string& diskKey) {
    return keyNamed("diskWriteSpeed." + diskKey);
}

std::optional<double> diskWriteSpeed(const UserDefaults& defaults, const std::string& diskKey) {
    // Without this, all disks that cannot be told apart would share one entry.
    if (diskKey.empty())
        return std::nullopt;
    return positiveNumber(defaults.value(diskWriteSpeedKey(diskKey)));
}

void recordFlush(UserDefaults& defaults, const std::string& diskKey, std::uint64_t bytes, double seconds) {
    if (diskKey.empty() || bytes < smallestMeasuredFlush || !std::isfinite(seconds) || seconds <= 0)
        return;
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, static_cast<double>(bytes) / seconds);
    if (error == std::errc())
        defaults.set(diskWriteSpeedKey(diskKey), std::string(text, end));
}

// 50,000,000 bytes at a stored 5,000,000 bytes a second give 10 s; the 0 for an unknown disk
// leaves a sum unchanged.
double flushSeconds(const UserDefaults& defaults, const std::string& diskKey, std::uint64_t bytes) {
    const auto speed = diskWriteSpeed(defaults, diskKey);
    return speed ? static_cast<double>(bytes) / *speed : 0;
}

} // namespace conversion_speed

std::optional<double> FlushPace::secondsLeft(std::uint64_t left, std::uint64_t all, Date now) {
    // The first report of a wait is its baseline, so that call can only answer from an earlier
    // speed.
    if (!_waiting)
        _waiting.emplace(now, left);
    const auto [started, leftThen] = *_waiting;
    // A clock set back counts as no time passed rather than a negative wait.
    const double writing = std::max(now.timeIntervalSince(started), 0.0);
    if (left == 0) {
        const auto [bytes, seconds] = _ended.value_or(std::pair<std::uint64_t, double>{0, 0.0});
        // `all` is the run's running total, so the largest is kept, while seconds add up: 40 MB
        // after 3 s, then 50 MB after 1 s more, become 50 MB in 4 s.
        _ended.emplace(std::max(bytes, all), seconds + writing);
        _waiting.reset();
        return 0.0;
    }
    // More may be left than at the first report; the unsigned subtraction would then wrap to a
    // huge number.
    const std::uint64_t written = leftThen > left ? leftThen - left : 0;
    constexpr double calibrationSeconds = 0.5;
    // With 80 MB left at first and 60 MB two seconds later, 20 MB took 2 s, so the remaining 60 MB
    // take 6 s.
    if (writing >= calibrationSeconds && written > 0)
        return static_cast<double>(left) * writing / static_cast<double>(written);
    // What the run's earlier waits showed of this very disk comes before what an earlier run measured.
    if (_ended && _ended->second > 0 && _ended->first > 0)
        return static_cast<double>(left) * _ended->second / static_cast<double>(_ended->first);
    if (_diskSpeed)
        return static_cast<double>(left) / *_diskSpeed;
    return std::nullopt;
}

std::optional<std::pair<std::uint64_t, double>> FlushPace::measured() const {
    return _ended;
}

std::optional<double> RunPace::projectedSeconds(double writtenShare, Date now) {
    // clamp passes NaN through, and as the first share it would spoil every later projection.
    if (!std::isfinite(writtenShare))
        return std::nullopt;
    const double share = std::clamp(writtenShare, 0.0, 1.0);
    // Time before the writer's first report is no part of its pace, yet elapsedSeconds still
    // counts it.
    if (!_writingStart) {
        _writingStart.emplace(now, share);
        return std::nullopt;
    }
    const auto& [writingStarted, startShare] = *_writingStart;
    const double writing = now.timeIntervalSince(writingStarted);
    const double written = share - startShare;
    // Also keeps the division below away from zero and from a share that fell back.
    if (written < conversion_speed::calibrationShare || writing < conversion_speed::calibrationSeconds)
        return std::nullopt;
    // Writer first heard at 10 s with share 0, now at 20 s with 0.25: 20 + 0.75 * 10 / 0.25 = 50 s
    // for the whole run.
    return elapsedSeconds(now) + (1.0 - share) * writing / written;
}

} // namespace quor
