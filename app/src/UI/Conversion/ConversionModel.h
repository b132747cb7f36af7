#pragma once

// The one place where the option sets are kept between the settings panes (which store their set when
// they bind their controls, on the main thread) and a conversion run (which takes its set when it
// starts). Each catalog the screen shows has sets of its own, one per destination kind: what the user
// changed for one catalog stays with it, and a catalog shown for the first time gets the sets the panes
// start with. A later store for a kind replaces the earlier set of the catalog shown. Nothing is saved
// to disk.

#include "app/src/UI/Conversion/ConversionOptions.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace quor {

class ConversionModel {
public:
    static ConversionModel& shared();

    // The catalog whose sets are stored and looked up from now on, by its identity (its location's);
    // the sets it was left with when it was shown before in this run of the application, none for a
    // catalog shown for the first time (its panes then make theirs).
    void selectCatalog(std::string catalog);
    std::string selectedCatalog() const;

    void setConversionOptions(CatalogType kind, std::shared_ptr<ConversionOptions> options);
    // The set stored for the kind for the catalog shown; null when none was.
    std::shared_ptr<ConversionOptions> conversionOptions(CatalogType kind) const;
    // Forgets every set of every catalog (tests).
    void removeAll();

private:
    mutable std::mutex _mutex;
    std::string _catalog;
    std::map<std::string, std::map<CatalogType, std::shared_ptr<ConversionOptions>>> _conversionOptions;
};

} // namespace quor
