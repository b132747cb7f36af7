/*
 * Wraps a model's evaluate() in checks and in the translation between named features and
 * positions. prediction() gathers the inputs by name, passes them to predict(), and wraps the
 * number that comes back in a provider holding one feature. Both ways in pass through predict(),
 * so its checks hold for either.
 */
#include "platform/ModelRuntime/RegressionModel.h"

#include <fmt/format.h>

#include <cmath>

namespace quor {

std::set<std::string> DictionaryFeatureProvider::featureNames() const {
    std::set<std::string> names;
    for (const auto& [name, value] : _values)
        names.insert(name);
    return names;
}

std::optional<FeatureValue> DictionaryFeatureProvider::featureValue(std::string_view name) const {
    const auto found = _values.find(name);
    if (found == _values.end())
        return std::nullopt;
    return FeatureValue::withDouble(found->second);
}

std::shared_ptr<const FeatureProvider> RegressionModel::prediction(const FeatureProvider& input,
                                                                   const PredictionOptions&) const {
    std::vector<double> values;
    values.reserve(_signature.inputs.size());
    // evaluate() sees positions, not names, so the values must be gathered in signature order.
    for (const auto& feature : _signature.inputs) {
        const auto value = input.featureValue(feature);
        if (!value)
            throw PredictionError(
                fmt::format("The input of model {} has no feature \"{}\"", _signature.name, feature));
        values.push_back(value->doubleValue);
    }
    const double result = predict(values);
    return std::make_shared<DictionaryFeatureProvider>(
        std::map<std::string, double, std::less<>>{{_signature.output, result}});
}

double RegressionModel::predict(std::span<const double> inputs) const {
    // Checked before evaluate() runs, which may therefore index one value per signature input.
    if (inputs.size() != _signature.inputs.size())
        throw PredictionError(fmt::format("Model {} takes {} inputs, not {}", _signature.name,
                                          _signature.inputs.size(), inputs.size()));
    const double result = evaluate(inputs);
    // Finite inputs are no guarantee: 1e308 * 10 already overflows to infinity.
    if (!std::isfinite(result))
        throw PredictionError(
            fmt::format("Model {} predicted a value that is not a finite number", _signature.name));
    return result;
}

} // namespace quor
