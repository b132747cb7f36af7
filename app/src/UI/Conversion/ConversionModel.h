#pragma once

// The one place where the option set of each destination kind is kept between the settings panes
// (which store their set when they bind their controls, on the main thread) and a conversion run
// (which reads it on its own queue). A later store for a kind replaces the earlier set. Nothing is
// saved to disk.

#include "app/src/UI/Conversion/ConversionOptions.h"

#include <map>
#include <memory>
#include <mutex>

namespace quor {

class ConversionModel {
public:
    static ConversionModel& shared();

    void setConversionOptions(CatalogType kind, std::shared_ptr<ConversionOptions> options);
    // The set stored for the kind; null when none was.
    std::shared_ptr<ConversionOptions> conversionOptions(CatalogType kind) const;
    // Forgets every set (tests).
    void removeAll();

private:
    mutable std::mutex _mutex;
    std::map<CatalogType, std::shared_ptr<ConversionOptions>> _conversionOptions;
};

} // namespace quor
