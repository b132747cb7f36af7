#pragma once

// Tiny adjustment-mapping models written by the tests into a temporary resource root
// ("<root>/Compiled ML models/<name>.json"), in the model-file form of docs/model-files.md.

#include "catalog-library/Catalogs/Model/Adjustments/Models/ModelLoader.h"
#include "catalog-library/QuorCatalogKit.h"
#include "catalog-library/tests/support/TestFolder.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quor::testing {

class ModelRoot {
public:
    ModelRoot() { std::filesystem::create_directories(folder()); }

    std::filesystem::path root() const { return _folder.path(); }
    std::filesystem::path folder() const {
        return _folder.path() / std::string(QuorCatalogKitConstants::compiledMLModelsFolder);
    }
    std::shared_ptr<const ModelLocator> locator() const { return ModelLocator::forResourceRoot(root()); }

    void writeText(std::string_view name, const std::string& text) const {
        std::ofstream(folder() / (std::string(name) + ".json"), std::ios::binary) << text;
    }
    // The document of the model `name` as its table row declares it, around `model`.
    static nlohmann::json document(std::string_view name, nlohmann::json model) {
        const MappingModelRow* row = mapping_models::row(name);
        std::vector<std::string> inputs;
        for (const auto feature : row->inputFeatures)
            inputs.emplace_back(feature);
        return nlohmann::json{{"format", "quor-regression-model"},
                              {"version", 1},
                              {"name", std::string(name)},
                              {"inputs", inputs},
                              {"output", std::string(row->outputFeature)},
                              {"model", std::move(model)}};
    }
    // intercept + Σ weight·input, one weight per input (missing weights are 0).
    void writeLinear(std::string_view name, double intercept, std::vector<double> weights) const {
        weights.resize(mapping_models::row(name)->inputFeatures.size(), 0.0);
        writeText(
            name,
            document(name, {{"type", "linear"}, {"intercept", intercept}, {"weights", weights}}).dump());
    }
    // The weight vector that copies input `feature` of `name` unchanged.
    static std::vector<double> passThrough(std::string_view name, std::string_view feature) {
        const auto& features = mapping_models::row(name)->inputFeatures;
        std::vector<double> weights(features.size(), 0.0);
        for (std::size_t i = 0; i < features.size(); ++i)
            if (features[i] == feature)
                weights[i] = 1;
        return weights;
    }

private:
    TestFolder _folder;
};

} // namespace quor::testing
