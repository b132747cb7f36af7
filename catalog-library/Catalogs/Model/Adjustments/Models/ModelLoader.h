#pragma once

// Finding, loading and keeping the adjustment-mapping models.
//
// ModelLocator says where model files live: "<name>.json" in one folder. The process-wide locator
// (shared()) is worked out once, on first use: the folder named by $QUOR_ML_MODELS_DIR when that is
// set (for development), otherwise "Compiled ML models" in the catalog library's resource folder.
// Tests make locators over a resource root of their own. A locator's first lookup surveys its folder
// (files added later are not seen by that locator) and logs one info line with how many of the
// loadable models it holds and where; a file that is
// there but cannot be loaded is logged once per locator at error level, and the model counts as
// absent.
//
// ModelSlot<M> is the one-shot slot of one model in one wrapper: the first read loads (once, also
// when several threads read at the same moment), later reads answer the same model object, or
// nothing when the load gave nothing. A slot never loads again.

#include "catalog-library/Catalogs/Model/Adjustments/Models/MappingModelInterfaces.h"
#include "platform/ModelRuntime/ModelFile.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class ModelLocator {
public:
    // The environment variable naming a folder of model files that replaces the resource folder.
    static constexpr const char* folderVariable = "QUOR_ML_MODELS_DIR";

    // The process-wide locator, made on first use (concurrent first uses wait for it).
    static std::shared_ptr<const ModelLocator> shared();
    // Models in "<root>/Compiled ML models".
    static std::shared_ptr<const ModelLocator> forResourceRoot(const std::filesystem::path& root);
    // Models directly in `folder`.
    static std::shared_ptr<const ModelLocator> forModelFolder(const std::filesystem::path& folder);

    explicit ModelLocator(std::filesystem::path folder);

    const std::filesystem::path& modelFolder() const { return _folder; }

    // The model file of `name`, or nothing when there is none. Counts as a lookup.
    std::optional<std::filesystem::path> url(std::string_view name) const;
    // How many lookups url() has answered (the survey is not one).
    std::size_t lookupCount() const { return _lookups.load(); }

    // The loadable models that have a file here (surveyed once, on first need).
    const std::set<std::string, std::less<>>& foundModels() const;
    // The members of `pair` that have a file here, in table order: empty means the pair's slider
    // values are carried over unmapped.
    std::vector<std::string_view> availableModels(ModelPair pair) const;

    // Logs a model file that failed to load, once per name.
    void reportLoadFailure(std::string_view name, std::string_view reason) const;

private:
    void survey() const;

    std::filesystem::path _folder;
    mutable std::once_flag _surveyOnce;
    mutable std::set<std::string, std::less<>> _found;
    mutable std::atomic<std::size_t> _lookups{0};
    mutable std::mutex _failuresMutex;
    mutable std::set<std::string, std::less<>> _failures;
};

// The model M from `locator`: nothing when it has no file for M, or when the file does not load (then
// logged once). Never throws.
template <class M>
std::shared_ptr<const M> loadCompiledModel(const ModelLocator& locator) {
    const auto path = locator.url(M::modelName);
    if (!path)
        return nullptr;
    try {
        return std::make_shared<const M>(model_file::load(*path, M::row().signature(), ModelConfiguration{}));
    } catch (const std::exception& error) {
        locator.reportLoadFailure(M::modelName, error.what());
        return nullptr;
    }
}

template <class M>
class ModelSlot {
public:
    // The model, loading it on the first read; null when it is absent.
    const M* get(const ModelLocator& locator) const {
        std::call_once(_once, [&] { _model = loadCompiledModel<M>(locator); });
        return _model.get();
    }

private:
    mutable std::once_flag _once;
    mutable std::shared_ptr<const M> _model;
};

// A pair without a model for the slider: never looks anything up.
template <>
class ModelSlot<NoMappingModel> {
public:
    const NoMappingModel* get(const ModelLocator&) const { return nullptr; }
};

} // namespace quor
