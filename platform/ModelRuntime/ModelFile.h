#pragma once

// Reading model files: one JSON document per model, in the form docs/model-files.md describes
// (linear models and tree ensembles). Model files are outside input: every field is checked, numbers
// must be finite, sizes are bounded, and a tree's children must come after their parent, so that
// evaluation always ends. Anything else is a ModelLoadError naming what was wrong.

#include "platform/ModelRuntime/RegressionModel.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

namespace quor {

struct ModelFileLimits {
    std::size_t maxFileSize = 8u << 20; // bytes
    std::size_t maxInputs = 64;
    std::size_t maxTrees = 4096;
    std::size_t maxNodesPerTree = 1u << 16;
    std::size_t maxTotalNodes = 1u << 20;
};

namespace model_file {

// The value of the document's "format" key, and the one version this reader knows.
inline constexpr std::string_view formatName = "quor-regression-model";
inline constexpr int formatVersion = 1;
// Model files are named "<model name>.json".
inline constexpr std::string_view fileExtension = "json";

// The model of `text`, which must declare exactly `expected` (name, inputs in order, output).
std::shared_ptr<const RegressionModel> parse(std::string_view text, const ModelSignature& expected,
                                             const ModelFileLimits& limits = {});
// The same from a file (a regular file no larger than the limit).
std::shared_ptr<const RegressionModel> load(const std::filesystem::path& path, const ModelSignature& expected,
                                            const ModelConfiguration& configuration = {},
                                            const ModelFileLimits& limits = {});

} // namespace model_file

} // namespace quor
