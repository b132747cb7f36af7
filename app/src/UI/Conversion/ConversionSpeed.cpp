#include "app/src/UI/Conversion/ConversionSpeed.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>

namespace quor {

namespace conversion_speed {

DefaultsKey<std::string> machineFactorKey(CatalogType destination) {
    // A key names its text, which must outlive it: one text per destination, made once.
    static std::mutex mutex;
    static std::map<CatalogType, std::string> names;
    std::lock_guard lock(mutex);
    auto [name, added] = names.try_emplace(destination);
    if (added)
        name->second =
            "conversionSpeedFactor." + std::string(catalog_type::untranslatedDescription(destination));
    return {name->second, ""};
}

double machineFactor(const UserDefaults& defaults, CatalogType destination) {
    const std::string text = defaults.value(machineFactorKey(destination));
    double factor = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), factor);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(factor) ||
        factor <= 0)
        return 1.0;
    return std::clamp(factor, smallestFactor, largestFactor);
}

void recordFinishedRun(UserDefaults& defaults, CatalogType destination, double estimatedSeconds,
                       double tookSeconds) {
    if (!std::isfinite(estimatedSeconds) || !std::isfinite(tookSeconds) ||
        estimatedSeconds < shortestMeasuredRun || tookSeconds <= 0)
        return;
    const double factor = std::clamp(tookSeconds / estimatedSeconds, smallestFactor, largestFactor);
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, factor);
    if (error == std::errc())
        defaults.set(machineFactorKey(destination), std::string(text, end));
}

} // namespace conversion_speed

std::optional<double> RunPace::projectedSeconds(double writtenShare, Date now) {
    if (!std::isfinite(writtenShare))
        return std::nullopt;
    const double share = std::clamp(writtenShare, 0.0, 1.0);
    if (!_writingStart) {
        _writingStart.emplace(now, share);
        return std::nullopt;
    }
    const auto& [writingStarted, startShare] = *_writingStart;
    const double writing = now.timeIntervalSince(writingStarted);
    const double written = share - startShare;
    if (written < conversion_speed::calibrationShare || writing < conversion_speed::calibrationSeconds)
        return std::nullopt;
    return elapsedSeconds(now) + (1.0 - share) * writing / written;
}

} // namespace quor
