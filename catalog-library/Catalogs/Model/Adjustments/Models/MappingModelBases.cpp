/*
 * Looks up rows of the model table and uses a row to run one prediction. The input object presents
 * its values under the row's feature names, the model hands that input to the regression model,
 * and the output object picks the row's output feature from the provider that comes back. Inputs,
 * outputs and models keep a bare pointer to their row, so the row must outlive them.
 */
#include "catalog-library/Catalogs/Model/Adjustments/Models/MappingModelBases.h"

#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

namespace quor {

namespace {
// Searched in both directions, by application and by code, so each must stay unique; a new
// application needs a row here and a larger array size.
constexpr std::array<std::pair<ModelApp, std::string_view>, 5> appCodes{{
    {ModelApp::AA, "AA"},
    {ModelApp::AP, "AP"},
    {ModelApp::CO, "CO"},
    {ModelApp::LR, "LR"},
    {ModelApp::LU, "LU"},
}};
} // namespace

namespace model_app {

std::string_view code(ModelApp app) {
    for (const auto& [candidate, text] : appCodes)
        if (candidate == app)
            return text;
    return {};
}

std::optional<ModelApp> fromCode(std::string_view code) {
    for (const auto& [app, text] : appCodes)
        if (text == code)
            return app;
    return std::nullopt;
}

std::optional<ModelApp> fromCatalogType(CatalogType type) {
    return catalog_families::of(type).adjustmentModels;
}

} // namespace model_app

std::string ModelPair::name() const {
    return fmt::format("{}_{}", model_app::code(source), model_app::code(destination));
}

std::optional<ModelPair> ModelPair::of(CatalogType source, CatalogType destination) {
    const auto from = model_app::fromCatalogType(source);
    const auto to = model_app::fromCatalogType(destination);
    // The empty checks come first because dereferencing an empty optional is undefined. Two
    // different catalog kinds can still give no pair: both Photos libraries map to AP.
    if (!from || !to || *from == *to)
        return std::nullopt;
    return ModelPair{*from, *to};
}

ModelSignature MappingModelRow::signature() const {
    ModelSignature signature;
    signature.name = std::string(name);
    for (const auto feature : inputFeatures)
        signature.inputs.emplace_back(feature);
    signature.output = std::string(outputFeature);
    return signature;
}

namespace mapping_models {

const MappingModelRow* row(std::string_view name) {
    const auto& all = rows();
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const MappingModelRow& row) { return row.name == name; });
    // Points into the table itself, so callers must not free it.
    return found == all.end() ? nullptr : &*found;
}

std::vector<const MappingModelRow*> members(ModelPair pair) {
    std::vector<const MappingModelRow*> result;
    // Iterates by reference because the addresses are kept; a copy would leave dangling pointers.
    // A row without a pair compares unequal to any pair, so models that stand alone are left out.
    for (const auto& row : rows())
        if (row.pair == pair)
            result.push_back(&row);
    return result;
}

std::vector<const MappingModelRow*> loadableRows() {
    std::vector<const MappingModelRow*> result;
    for (const auto& row : rows())
        if (row.hasPrediction)
            result.push_back(&row);
    return result;
}

std::string propertyName(std::string_view feature) {
    // For example, "a.b-c" becomes "a_b_c". The mapping can't be reversed, since "a.b" and "a-b"
    // give the same name.
    std::string name(feature);
    std::replace(name.begin(), name.end(), '.', '_');
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

} // namespace mapping_models

std::set<std::string> MappingModelInput::featureNames() const {
    std::set<std::string> names;
    for (const auto feature : _row->inputFeatures)
        names.emplace(feature);
    return names;
}

std::optional<FeatureValue> MappingModelInput::featureValue(std::string_view name) const {
    // Position links the two lists: values() must hold a number for every feature, in the same
    // order. It is called only once a name matches.
    const auto& features = _row->inputFeatures;
    for (std::size_t i = 0; i < features.size(); ++i)
        if (features[i] == name)
            return FeatureValue::withDouble(values()[i]);
    return std::nullopt;
}

double MappingModelOutput::outputValue() const {
    if (_value)
        return *_value;
    // A null provider ends in the same error as a missing feature. Nothing is cached on failure,
    // so a later call asks again.
    const auto feature = _provider ? _provider->featureValue(_row->outputFeature) : std::nullopt;
    if (!feature)
        throw PredictionError(fmt::format("The prediction of model {} has no output feature \"{}\"",
                                          _row->name, _row->outputFeature));
    _value = feature->doubleValue;
    return *_value;
}

MappingModel::MappingModel(const MappingModelRow& row, std::shared_ptr<const RegressionModel> model)
    : _row(&row), _model(std::move(model)) {}

std::shared_ptr<const FeatureProvider> MappingModel::predictFeatures(const FeatureProvider& input,
                                                                     const PredictionOptions& options) const {
    if (!_model)
        throw PredictionError(fmt::format("Model {} holds no loaded model", _row->name));
    return _model->prediction(input, options);
}

} // namespace quor
