#pragma once

// The generic half of the adjustment-mapping model interfaces. Every regression model M of the
// system has three typed classes, M, MInput and MOutput, generated from MappingModels.table
// (MappingModelInterfaces.h); they only name things (the model, its input properties, its output
// accessor) and hand every piece of behaviour to the bases here:
//   - MappingModelInput: the input as a feature provider: its feature names, and the value of a
//     property asked by its exact feature name;
//   - MappingModelOutput: the provider a prediction returned, with the output value read from it
//     once, on first use;
//   - MappingModel: the loaded regression model, and one prediction.
// The registry (mapping_models::rows()) lists every model with its pair, features and flags.

#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "platform/ModelRuntime/RegressionModel.h"

#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

// The applications of the model names: AA Aperture, AP Apple Photos, CO Capture One, LR Lightroom
// Classic, LU Luminar.
enum class ModelApp { AA, AP, CO, LR, LU };

namespace model_app {
std::string_view code(ModelApp app);
std::optional<ModelApp> fromCode(std::string_view code);
// The application whose models serve a catalog kind, as its registry row says (adjustmentModels):
// Aperture (and a migrated Aperture library) AA, both Photos libraries AP, Capture One catalogs and
// sessions CO, Lightroom LR, every Luminar LU; nothing for the others.
std::optional<ModelApp> fromCatalogType(CatalogType type);
} // namespace model_app

// A source and a destination application.
struct ModelPair {
    ModelApp source = ModelApp::AA;
    ModelApp destination = ModelApp::LR;

    // "AA_LR".
    std::string name() const;
    // The pair of two catalog kinds; nothing when either has no models or both are the same application.
    static std::optional<ModelPair> of(CatalogType source, CatalogType destination);

    bool operator==(const ModelPair&) const = default;
};

// One row of the model table.
struct MappingModelRow {
    std::string_view name;
    // The pair of a pair member; nothing for the models that stand alone.
    std::optional<ModelPair> pair;
    // The slider of a pair member ("Exposure", "GrayMixRed", "TristimulusXInc"); the name without
    // "Turi" for the others.
    std::string_view slider;
    std::span<const std::string_view> inputFeatures;   // in input order
    std::span<const std::string_view> inputProperties; // the same order
    // Empty where no operation reads the output, so that no feature name is fixed.
    std::string_view outputFeature;
    std::string_view outputProperty;
    bool hasPrediction = true;
    bool hasValueAccessor = true;
    bool hasPerValuePrediction = false;

    // What a model file must declare for this model (only for rows with an output feature).
    ModelSignature signature() const;
};

namespace mapping_models {
// Every model, in table order (generated).
const std::vector<MappingModelRow>& rows();
// The row of a model name; null for any other name.
const MappingModelRow* row(std::string_view name);
// The members of a pair, in table order.
std::vector<const MappingModelRow*> members(ModelPair pair);
// The models a conversion can load: the rows with a prediction.
std::vector<const MappingModelRow*> loadableRows();
// The property name of a feature: every "." and "-" becomes "_".
std::string propertyName(std::string_view feature);
} // namespace mapping_models

// Stands in a pair's traits for a slider that the pair has no model for: nothing is ever looked up
// for it, and the requirements that need it answer nothing.
struct NoMappingModel {
    static constexpr bool hasPrediction = false;
};

class MappingModelInput : public FeatureProvider {
public:
    explicit MappingModelInput(const MappingModelRow& row) : _row(&row) {}

    // Exactly the model's input features.
    std::set<std::string> featureNames() const override;
    // The value of the property whose feature equals `name` (the first in input order); nothing for
    // any other name, a property name or an output feature included.
    std::optional<FeatureValue> featureValue(std::string_view name) const override;

    // The property values in input order.
    virtual std::vector<double> values() const = 0;
    const MappingModelRow& modelRow() const { return *_row; }

private:
    const MappingModelRow* _row;
};

class MappingModelOutput : public FeatureProvider {
public:
    MappingModelOutput(const MappingModelRow& row, std::shared_ptr<const FeatureProvider> provider)
        : _row(&row), _provider(std::move(provider)) {}

    const std::shared_ptr<const FeatureProvider>& provider() const { return _provider; }
    // Passed on to the provider unchanged.
    std::set<std::string> featureNames() const override { return _provider->featureNames(); }
    std::optional<FeatureValue> featureValue(std::string_view name) const override {
        return _provider->featureValue(name);
    }

    // The output feature's value, asked of the provider on the first read only (the generated
    // accessor named after the output reads it). A provider without the feature throws
    // PredictionError.
    double outputValue() const;

private:
    const MappingModelRow* _row;
    std::shared_ptr<const FeatureProvider> _provider;
    mutable std::optional<double> _value;
};

class MappingModel {
public:
    // `model` must have been loaded for this row's signature.
    MappingModel(const MappingModelRow& row, std::shared_ptr<const RegressionModel> model);

    const std::shared_ptr<const RegressionModel>& model() const { return _model; }
    const MappingModelRow& modelRow() const { return *_row; }

protected:
    // The provider the regression model answers for `input`; its errors pass through unchanged.
    std::shared_ptr<const FeatureProvider> predictFeatures(const FeatureProvider& input,
                                                           const PredictionOptions& options) const;

private:
    const MappingModelRow* _row;
    std::shared_ptr<const RegressionModel> _model;
};

} // namespace quor
