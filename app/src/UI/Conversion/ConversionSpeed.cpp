#include "app/src/UI/Conversion/ConversionSpeed.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quor {

namespace conversion_speed {

double machineFactor(const UserDefaults& defaults) {
    const std::string text = defaults.value(machineFactorKey);
    double factor = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), factor);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(factor) ||
        factor <= 0)
        return 1.0;
    return std::clamp(factor, smallestFactor, largestFactor);
}

void recordFinishedRun(UserDefaults& defaults, double estimatedSeconds, double tookSeconds) {
    if (!std::isfinite(estimatedSeconds) || !std::isfinite(tookSeconds) ||
        estimatedSeconds < shortestMeasuredRun || tookSeconds <= 0)
        return;
    const double factor = std::clamp(tookSeconds / estimatedSeconds, smallestFactor, largestFactor);
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, factor);
    if (error == std::errc())
        defaults.set(machineFactorKey, std::string(text, end));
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
