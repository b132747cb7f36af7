#pragma once

// Single-shot reads of every master, version, video and video version of a reader, as cold
// observables: nothing is read until a subscriber arrives, every subscription reads again, and the
// whole work runs on the subscribing thread. Each stream keeps only a weak reference to the reader.
//
// On subscription the stream reads through the capability, then asks the cancellation object: when
// cancelled it fails with CoreError::operationCancelledByUser (the list just read is dropped); when
// the reader was already gone it fails with CoreError::instanceMissing; otherwise it delivers the
// list and completes.

#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "core/Reactive/Observable.h"

namespace quor {

Observable<HasMasters::Masters> rxReadAllMasters(const std::shared_ptr<HasMasters>& reader,
                                                 const CancellationRef& cancellation);
Observable<HasVersions::Versions> rxReadAllVersions(const std::shared_ptr<HasVersions>& reader,
                                                    const CancellationRef& cancellation);
Observable<HasVideos::Videos> rxReadAllVideos(const std::shared_ptr<HasVideos>& reader,
                                              const CancellationRef& cancellation);
Observable<HasVideoVersions::VideoVersions>
rxReadAllVideoVersions(const std::shared_ptr<HasVideoVersions>& reader, const CancellationRef& cancellation);

} // namespace quor
