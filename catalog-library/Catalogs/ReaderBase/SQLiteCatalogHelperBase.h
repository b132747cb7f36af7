#pragma once

// What the two SQLite reader bases share (GRDBDatabaseCatalogHelper, the pooled base, and
// FMDatabaseCatalogHelper, the single-connection base): the two-step creation through make<Reader>,
// the catalog's location and configuration, the master-read target, and the reading-progress
// observers with their cancellation tokens.
//
// Threads: the observers may be added and removed from any thread (one lock); the target is set
// before a read starts.

#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperWithProgress.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace quor {

class SQLiteCatalogHelperBase;

// Removes its observer when cancelled, if the reader still exists.
class SQLiteProgressNotificationToken : public ProgressNotificationToken {
public:
    SQLiteProgressNotificationToken(std::weak_ptr<SQLiteCatalogHelperBase> helper, std::string uuid)
        : helper(std::move(helper)), uuid(std::move(uuid)) {}
    void cancel() override;

    std::weak_ptr<SQLiteCatalogHelperBase> helper;
    std::string uuid;
};

class SQLiteCatalogHelperBase : public virtual DatabaseCatalogHelper,
                                public virtual CatalogHelperWithProgress {
public:
    // Constructs a Reader with `arguments` and initialises it; nullptr when init() fails (no URL, no
    // main database location, nothing at the URL, or a file where a package is expected or the
    // reverse).
    template <class Reader, class... Arguments>
    static std::shared_ptr<Reader> make(const std::optional<std::filesystem::path>& catalogUrl,
                                        const CatalogHelperConfiguration& configuration,
                                        Arguments&&... arguments) {
        auto reader = std::make_shared<Reader>(std::forward<Arguments>(arguments)...);
        // Called through the base so that a reader may keep its override protected.
        if (!static_cast<SQLiteCatalogHelperBase*>(reader.get())->init(catalogUrl, configuration))
            return nullptr;
        return reader;
    }
    // The same from a path text: nullptr without a path.
    template <class Reader, class... Arguments>
    static std::shared_ptr<Reader> makeWithPath(const std::optional<std::string>& path,
                                                const CatalogHelperConfiguration& configuration,
                                                Arguments&&... arguments) {
        if (!path)
            return nullptr;
        return make<Reader>(std::filesystem::path(*path), configuration,
                            std::forward<Arguments>(arguments)...);
    }

    ~SQLiteCatalogHelperBase() override = default;

    std::filesystem::path catalogURL() const override { return catalogUrl; }
    const CatalogHelperConfiguration& configuration() const override { return _configuration; }

    // --- The master-read target (CatalogHelperWithCombine)
    void setTarget(std::shared_ptr<MasterTrigger> target) override { _target = std::move(target); }
    void clearTarget() override { _target.reset(); }
    std::shared_ptr<MasterTrigger> target() const { return _target; }

    // --- Progress observers
    std::shared_ptr<ProgressNotificationToken> addProgressObserver(ProgressScope scope,
                                                                   ProgressBlock block) override;
    // Removes the observer stored under `uuid`, whatever its scope.
    void removeProgressObserver(const std::string& uuid);
    std::size_t progressObserverCount() const;

protected:
    // Stores the URL and configuration and checks the catalog's form. Overrides call their base's
    // first.
    virtual bool init(const std::optional<std::filesystem::path>& catalogUrl,
                      const CatalogHelperConfiguration& configuration) = 0;
    // This reader, for the tokens it hands out (each base has its own enable_shared_from_this).
    virtual std::weak_ptr<SQLiteCatalogHelperBase> weakSelf() = 0;

    // The observers of one pass, copied under the lock (called outside it).
    std::map<std::string, ProgressBlock> progressBlocks(ProgressScope scope) const;
    void clearProgressObservers();

    std::filesystem::path catalogUrl;
    CatalogHelperConfiguration _configuration;
    std::shared_ptr<MasterTrigger> _target;

private:
    mutable std::mutex _progressMutex;
    ProgressObserverBlocks _progressBlocks; // guarded by _progressMutex
};

} // namespace quor
