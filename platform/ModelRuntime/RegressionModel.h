#pragma once

// The model runtime of the adjustment-mapping models: a regression model read from one model file
// (see docs/model-files.md), which takes named double inputs and predicts one named double output.
// It stands where the system was designed on a compiled-model framework: loading with a
// configuration, prediction from a feature provider with options, both without settings.
//
// A loaded model is immutable: any number of threads may predict on it at once.

#include "core/Base/Error.h"
#include "platform/ModelRuntime/FeatureProvider.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quor {

// What a model file must declare to be accepted for a given model name.
struct ModelSignature {
    std::string name;
    std::vector<std::string> inputs; // in input order
    std::string output;

    bool operator==(const ModelSignature&) const = default;
};

// Settings of loading and predicting; none exist, both are kept so the callers read as designed.
struct ModelConfiguration {};
struct PredictionOptions {};

// A model file that is missing, unreadable, malformed, too large or not the model asked for.
class ModelLoadError : public Error {
public:
    using Error::Error;
};

// A prediction that cannot give a finite answer, or an input or output feature that is missing.
class PredictionError : public Error {
public:
    using Error::Error;
};

class RegressionModel {
public:
    explicit RegressionModel(ModelSignature signature) : _signature(std::move(signature)) {}
    virtual ~RegressionModel() = default;
    RegressionModel(const RegressionModel&) = delete;
    RegressionModel& operator=(const RegressionModel&) = delete;

    const ModelSignature& signature() const { return _signature; }

    // Reads every input feature of the signature from `input` (a missing one throws PredictionError),
    // evaluates, and answers a provider holding the output feature alone. A result that is not a
    // finite number throws PredictionError.
    std::shared_ptr<const FeatureProvider> prediction(const FeatureProvider& input,
                                                      const PredictionOptions& options = {}) const;
    // The same from the input values in input order (exactly as many as the signature has inputs).
    double predict(std::span<const double> inputs) const;

protected:
    // The raw result for inputs in input order; may be any double.
    virtual double evaluate(std::span<const double> inputs) const = 0;

private:
    ModelSignature _signature;
};

} // namespace quor
