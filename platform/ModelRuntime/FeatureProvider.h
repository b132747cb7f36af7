#pragma once

// Named double features going into and coming out of a regression model: the model runtime asks its
// input for values by feature name and answers with a provider of the output feature.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quor {

// One feature value. The models of the system only take and give doubles.
struct FeatureValue {
    double doubleValue = 0;

    static FeatureValue withDouble(double value) { return FeatureValue{value}; }
    bool operator==(const FeatureValue&) const = default;
};

class FeatureProvider {
public:
    virtual ~FeatureProvider() = default;
    virtual std::set<std::string> featureNames() const = 0;
    // Nothing for a name that is not one of the features (compared exactly).
    virtual std::optional<FeatureValue> featureValue(std::string_view name) const = 0;
};

// A provider over a fixed set of named values (what a prediction returns).
class DictionaryFeatureProvider final : public FeatureProvider {
public:
    explicit DictionaryFeatureProvider(std::map<std::string, double, std::less<>> values)
        : _values(std::move(values)) {}

    std::set<std::string> featureNames() const override;
    std::optional<FeatureValue> featureValue(std::string_view name) const override;

private:
    std::map<std::string, double, std::less<>> _values;
};

} // namespace quor
