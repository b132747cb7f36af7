#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"

#include "catalog-library/Catalogs/ReaderBase/ReadProgress.h"

// The progress of the long reads. Observers hear of a pass when it has moved by more than a
// hundredth of its total since they last heard, and for its last two rows (the base's rule), so a
// pass of any size makes about a hundred notifications.

namespace quor {

std::shared_ptr<Progress> LightroomCatalogHelper::startReadProgress(std::int64_t count, ProgressScope scope) {
    if (!_monitorsProgress)
        return nullptr;
    return beginReadProgress(*this, scope, count);
}

void LightroomCatalogHelper::stepReadProgress(std::int64_t& counter, ProgressScope scope) {
    ++counter;
    setReadProgress(counter, scope);
}

void LightroomCatalogHelper::setReadProgress(std::int64_t value, ProgressScope scope) {
    if (!_monitorsProgress)
        return;
    updateProgress(scope, value);
}

void LightroomCatalogHelper::finishVersionProgress() {
    if (_monitorsProgress)
        finishReadProgress(*this, ProgressScope::versionScanning);
}

} // namespace quor
