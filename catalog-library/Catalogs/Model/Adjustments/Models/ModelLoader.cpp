/*
 * Turns model names into file paths through one folder and one cached set of names. The lookups
 * all run survey() first, which fills _found a single time; afterwards the set is only read, so
 * they take no lock. Load failures arrive from loadCompiledModel() and go into a separate set
 * under a mutex, leaving _found as it was.
 */
#include "catalog-library/Catalogs/Model/Adjustments/Models/ModelLoader.h"

#include "catalog-library/QuorCatalogKit.h"
#include "platform/Bundle/Bundle.h"

#include <cstdlib>

namespace quor {

namespace fs = std::filesystem;

std::shared_ptr<const ModelLocator> ModelLocator::shared() {
    static const std::shared_ptr<const ModelLocator> locator = [] {
        const char* folder = std::getenv(folderVariable);
        // An empty value counts as unset. A relative one is resolved here, so a later change of
        // working directory does not move the folder.
        if (folder && *folder)
            return forModelFolder(fs::absolute(folder));
        return forResourceRoot(Bundle::main().resourceURL());
    }();
    return locator;
}

std::shared_ptr<const ModelLocator> ModelLocator::forResourceRoot(const fs::path& root) {
    return std::make_shared<const ModelLocator>(root /
                                                std::string(QuorCatalogKitConstants::compiledMLModelsFolder));
}

std::shared_ptr<const ModelLocator> ModelLocator::forModelFolder(const fs::path& folder) {
    return std::make_shared<const ModelLocator>(folder);
}

ModelLocator::ModelLocator(fs::path folder) : _folder(std::move(folder)) {}

void ModelLocator::survey() const {
    std::call_once(_surveyOnce, [this] {
        const auto loadable = mapping_models::loadableRows();
        for (const MappingModelRow* row : loadable) {
            // With an error_code the check does not throw on a filesystem error; the model just
            // counts as absent.
            std::error_code error;
            const fs::path file =
                _folder / (std::string(row->name) + "." + std::string(model_file::fileExtension));
            if (fs::is_regular_file(file, error))
                _found.emplace(row->name);
        }
        QUOR_CATALOG_LOG(LogLevel::info, "loadCompiledModel(named:)",
                         "Adjustment-mapping models: {} of {} found in {}", _found.size(), loadable.size(),
                         _folder.string());
    });
}

std::optional<fs::path> ModelLocator::url(std::string_view name) const {
    survey();
    // Counted before the check, so misses are included.
    ++_lookups;
    if (!_found.count(name))
        return std::nullopt;
    return _folder / (std::string(name) + "." + std::string(model_file::fileExtension));
}

const std::set<std::string, std::less<>>& ModelLocator::foundModels() const {
    survey();
    return _found;
}

std::vector<std::string_view> ModelLocator::availableModels(ModelPair pair) const {
    survey();
    std::vector<std::string_view> names;
    // Walking the table rather than _found keeps table order instead of alphabetical order.
    for (const MappingModelRow* row : mapping_models::members(pair))
        if (row->hasPrediction && _found.count(row->name))
            names.push_back(row->name);
    return names;
}

void ModelLocator::reportLoadFailure(std::string_view name, std::string_view reason) const {
    {
        std::lock_guard lock(_failuresMutex);
        // A repeated name returns here; the block ends before logging, so the mutex is not held
        // during output.
        if (!_failures.emplace(name).second)
            return;
    }
    QUOR_CATALOG_LOG(LogLevel::error, "loadCompiledModel(named:)",
                     "Cannot load the adjustment-mapping model {}: {}", name, reason);
}

} // namespace quor
