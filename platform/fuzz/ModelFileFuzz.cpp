// Reads arbitrary bytes as a model file for a fixed three-input model: either a ModelLoadError or a
// model, and that model then predicts a finite number or throws PredictionError for a few inputs,
// NaN and huge values among them (evaluation must end and stay in bounds for any accepted file).
#include "platform/ModelRuntime/ModelFile.h"

#include <cstdint>
#include <limits>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const quor::ModelSignature signature{
        "AA_LR_TintTuri", {"aa.temp", "aa.tint", "aa.exposure"}, "tint"};
    quor::ModelFileLimits limits;
    limits.maxFileSize = 1 << 20;
    std::shared_ptr<const quor::RegressionModel> model;
    try {
        model = quor::model_file::parse(std::string_view(reinterpret_cast<const char*>(data), size),
                                        signature, limits);
    } catch (const quor::ModelLoadError&) {
        return 0;
    }
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const double inputs[][3] = {{0, 0, 0}, {5500, 10, -1}, {nan, nan, nan}, {1e308, -1e308, 1e-308}};
    for (const auto& values : inputs) {
        try {
            (void)model->predict(values);
        } catch (const quor::PredictionError&) {
        }
    }
    return 0;
}
