#pragma once

// The raw white-balance service: the white balance a camera recorded in a raw file, as a
// correlated colour temperature and tint, and back to the camera's channel multipliers. The real
// service (over LibRaw, raw-bridge/LibRawWhiteBalance.h) is installed by default; tests replace it
// with setRawWhiteBalanceService() and may remove it (nullptr), after which every question gets no
// answer, exactly as for a file LibRaw cannot open.

#include "core/Imaging/XYZColor.h"
#include "raw-bridge/CCT.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quor {

class RawWhiteBalanceService {
public:
    virtual ~RawWhiteBalanceService() = default;
    // The as-shot colour temperature of the raw file, from the given multipliers (r, g, b) or else
    // the camera's own.
    virtual std::optional<CCT> asShotCCT(const std::string& path,
                                         const std::optional<std::array<float, 3>>& multipliers) const = 0;
    // The camera's channel multipliers for the value's temperature and tint.
    virtual std::optional<std::vector<float>> cameraMultipliers(const CCT& cct,
                                                                const std::string& path) const = 0;
};

// The installed service; the LibRaw one until something else is set.
std::shared_ptr<const RawWhiteBalanceService>& rawWhiteBalanceServiceSlot();

inline void setRawWhiteBalanceService(std::shared_ptr<const RawWhiteBalanceService> service) {
    rawWhiteBalanceServiceSlot() = std::move(service);
}

inline std::optional<CCT> asShotCCT(const std::string& path,
                                    const std::optional<std::array<float, 3>>& multipliers = std::nullopt) {
    const auto& service = rawWhiteBalanceServiceSlot();
    return service ? service->asShotCCT(path, multipliers) : std::nullopt;
}

} // namespace quor
