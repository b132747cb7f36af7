#pragma once

// The raw white-balance helper over LibRaw: the white balance a camera recorded in a raw file, as a
// correlated colour temperature and tint, and back to the camera's channel multipliers. The helper
// itself is installed with setRawWhiteBalanceService(); until then every question gets no answer,
// exactly as for a file LibRaw cannot open. Tests install fakes the same way.

#include "core/Imaging/XYZColor.h"

#include <fmt/format.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quor {

struct CCT;

class RawWhiteBalanceService {
public:
    virtual ~RawWhiteBalanceService() = default;
    // The as-shot colour temperature of the raw file, from the given multipliers (r, g, b) or else
    // the camera's own.
    virtual std::optional<CCT> asShotCCT(const std::string& path,
                                         const std::optional<std::array<float, 3>>& multipliers) const = 0;
    // The camera's channel multipliers for the value's temperature and tint.
    virtual std::optional<std::vector<float>> cameraMultipliers(const CCT& cct, const std::string& path) const = 0;
};

inline std::shared_ptr<const RawWhiteBalanceService>& rawWhiteBalanceServiceSlot()
{
    static std::shared_ptr<const RawWhiteBalanceService> shared;
    return shared;
}

inline void setRawWhiteBalanceService(std::shared_ptr<const RawWhiteBalanceService> service)
{
    rawWhiteBalanceServiceSlot() = std::move(service);
}

struct CCT {
    std::optional<XYZColor> xyz;
    // The camera's first three white-balance multipliers divided by the green one.
    std::optional<std::vector<float>> cam_mul_xyz;
    double _temperature = 0; // kelvin
    double _tint = 0;

    // "CCT: T=5500.000K t=0.000".
    std::string description() const { return fmt::format("CCT: T={:.3f}K t={:.3f}", _temperature, _tint); }

    std::optional<std::vector<float>> cameraMultipliers(const std::string& path) const
    {
        const auto& service = rawWhiteBalanceServiceSlot();
        return service ? service->cameraMultipliers(*this, path) : std::nullopt;
    }
};

inline std::optional<CCT> asShotCCT(const std::string& path,
                                    const std::optional<std::array<float, 3>>& multipliers = std::nullopt)
{
    const auto& service = rawWhiteBalanceServiceSlot();
    return service ? service->asShotCCT(path, multipliers) : std::nullopt;
}

} // namespace quor
