/*
 * Keeps the reader's progress observers, each stored under a fresh UUID that its token also
 * carries. The token holds the reader only weakly, so an observer's owner neither keeps the reader
 * alive nor fails when it cancels late. One mutex guards the stored blocks.
 */
#include "catalog-library/Catalogs/ReaderBase/SQLiteCatalogHelperBase.h"

#include "core/Utils/Extensions/TextOperations.h"

namespace quor {

void SQLiteProgressNotificationToken::cancel() {
    if (auto reader = helper.lock())
        reader->removeProgressObserver(uuid);
}

std::shared_ptr<ProgressNotificationToken> SQLiteCatalogHelperBase::addProgressObserver(ProgressScope scope,
                                                                                        ProgressBlock block) {
    // Built before the lock is taken, so the virtual weakSelf() does not run under the mutex.
    auto token = std::make_shared<SQLiteProgressNotificationToken>(weakSelf(), randomUUIDString());
    std::lock_guard lock(_progressMutex);
    _progressBlocks.add(scope, token->uuid, std::move(block));
    return token;
}

void SQLiteCatalogHelperBase::removeProgressObserver(const std::string& uuid) {
    std::lock_guard lock(_progressMutex);
    _progressBlocks.remove(uuid);
}

std::size_t SQLiteCatalogHelperBase::progressObserverCount() const {
    std::lock_guard lock(_progressMutex);
    return _progressBlocks.count();
}

std::map<std::string, ProgressBlock> SQLiteCatalogHelperBase::progressBlocks(ProgressScope scope) const {
    std::lock_guard lock(_progressMutex);
    return _progressBlocks.blocks(scope);
}

void SQLiteCatalogHelperBase::clearProgressObservers() {
    std::lock_guard lock(_progressMutex);
    _progressBlocks.clear();
}

} // namespace quor
