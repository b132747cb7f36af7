#include "app/src/UI/Conversion/ConversionModel.h"

namespace quor {

ConversionModel& ConversionModel::shared() {
    static ConversionModel model;
    return model;
}

void ConversionModel::setConversionOptions(CatalogType kind, std::shared_ptr<ConversionOptions> options) {
    std::lock_guard lock(_mutex);
    _conversionOptions[kind] = std::move(options);
}

std::shared_ptr<ConversionOptions> ConversionModel::conversionOptions(CatalogType kind) const {
    std::lock_guard lock(_mutex);
    auto it = _conversionOptions.find(kind);
    return it == _conversionOptions.end() ? nullptr : it->second;
}

void ConversionModel::removeAll() {
    std::lock_guard lock(_mutex);
    _conversionOptions.clear();
}

} // namespace quor
