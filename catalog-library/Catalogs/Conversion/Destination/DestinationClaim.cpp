// The claim's life: claiming a folder, the commit point, the take-back, and the lifecycle every writer
// shares, over the claim's parts. The places a run makes are DestinationPlaces.cpp's.

#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/Destination/ClaimFinish.h"
#include "catalog-library/Catalogs/Conversion/Destination/ClaimMarker.h"
#include "catalog-library/Catalogs/Conversion/Destination/ClaimTakeBack.h"
#include "catalog-library/Catalogs/Conversion/Destination/CopiesLists.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaimTexts.h"
#include "catalog-library/Catalogs/Conversion/Destination/RunOutput.h"
#include "core/Base/DurableWrite.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/OwnSideFiles.h"
#include "platform/FileSystem/TreeRemoval.h"

#include <cctype>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {

namespace fs = std::filesystem;
using unfinished_output::PlaceKind;

namespace {

std::mutex& stepHookMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(std::string_view)>& stepHook() {
    static std::function<void(std::string_view)> hook;
    return hook;
}

} // namespace

void DestinationClaim::setStepHook(std::function<void(std::string_view step)> hook) {
    std::lock_guard lock(stepHookMutex());
    stepHook() = std::move(hook);
}

void DestinationClaim::setFlushWay(FlushWay way) {
    ClaimFinish::setWay(way);
}

void DestinationClaim::setRemovalFlushFault(std::function<std::error_code(const fs::path& folder)> fault) {
    ClaimFinish::setRemovalFlushFault(std::move(fault));
}

void DestinationClaim::step(std::string_view name) {
    std::function<void(std::string_view)> hook;
    {
        std::lock_guard lock(stepHookMutex());
        hook = stepHook();
    }
    if (!hook)
        return;
    try {
        hook(name);
    } catch (...) {
        // Stopped here as by a kill: nothing more of the run happens to its destination.
        _marker->release();
        if (_state == State::holding)
            endAs(State::abandoned);
        throw;
    }
}

std::string DestinationClaim::newRunId() {
    return randomUUIDString();
}

std::string DestinationClaim::tagOf(const std::string& run) {
    std::string tag;
    for (const char c : run) {
        if (std::isxdigit(static_cast<unsigned char>(c)))
            tag += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tag.size() == 8)
            break;
    }
    return tag.empty() ? std::string("run") : tag;
}

DestinationClaim::DestinationClaim(fs::path folder, std::string writer)
    : _marker(std::make_unique<ClaimMarker>(_claimed)), _made(std::make_unique<RunOutput>(_claimed)),
      _lists(std::make_unique<CopiesLists>(_claimed)), _finish(std::make_unique<ClaimFinish>(_claimed)),
      _kept(std::make_unique<KeptOutput>()) {
    _claimed.path = std::move(folder);
    _claimed.writer = std::move(writer);
    _claimed.run = newRunId();
    _claimed.tag = tagOf(_claimed.run);
}

DestinationClaim::~DestinationClaim() {
    if (!isOver())
        abandon();
}

void DestinationClaim::endAs(State state) {
    _state = state;
    _made->stopRecording();
}

void DestinationClaim::checkLive() const {
    if (_state != State::holding)
        throw claim_texts::cannotWrite(_claimed.path, claim_texts::runEnded());
}

std::string DestinationClaim::reasonOf(int error, std::string_view name) const {
    return _claimed.reasonOf(error, name);
}

// ---------------------------------------------------------------- claiming

std::shared_ptr<DestinationClaim> DestinationClaim::claim(const fs::path& requested, std::string writer,
                                                          const std::vector<PlannedPlace>& planned) {
    std::shared_ptr<DestinationClaim> claim(
        new DestinationClaim(ClaimedFolder::normalPath(requested), std::move(writer)));
    // Twice at most: a folder that another run made between the look and the making is claimed as
    // one that is there.
    for (int attempt = 0;; ++attempt) {
        const bool exists = claim->openExistingFolder();
        if (exists)
            claim->_marker->holdExisting();
        claim->refuseLeftovers(planned);
        if (exists) {
            // The disk first: what its refusal of the marker's lines says names it.
            claim->lookAtDisk();
            claim->_marker->start();
            claim->settleDisk();
            return claim;
        }
        try {
            claim->makeClaimedFolder({claim->_claimed.path.filename().string()});
            claim->lookAtDisk();
            claim->settleDisk();
            return claim;
        } catch (const DestinationClaimError& error) {
            if (error.kind() != DestinationClaimError::Kind::taken || attempt > 0)
                throw;
        }
    }
}

std::shared_ptr<DestinationClaim>
DestinationClaim::claimNewFolder(const fs::path& parent, const std::string& name, std::string writer) {
    std::shared_ptr<DestinationClaim> claim(
        new DestinationClaim(ClaimedFolder::normalPath(parent) / name, std::move(writer)));
    const fs::path chosen = claim->_claimed.path.parent_path();
    // The folder chosen to hold it must be there: nothing above it is made.
    std::error_code error;
    if (FolderHandle::open(chosen, error); error)
        throw claim_texts::cannotWrite(chosen, error);
    // A folder made new holds nothing of anyone's; only where it lies can be what a run left.
    if (const auto unfinished = unfinished_output::unfinishedPlaceOf(chosen))
        throw DestinationClaimError::unfinished(*unfinished);
    std::vector<std::string> candidates{name};
    for (int number = 1; number < 1000; ++number)
        candidates.push_back(name + "-" + std::to_string(number));
    claim->makeClaimedFolder(candidates);
    claim->lookAtDisk();
    claim->settleDisk();
    return claim;
}

void DestinationClaim::lookAtDisk() {
    _claimed.disk = diskFactsOf(_claimed.handle.fd(), _claimed.tag);
    _claimed.naming = wholeNamingOf(_claimed.disk);
    _claimed.keysByPlace = !_claimed.disk.stableInodes;
    // The claimed folder the claim made was noted before the disk was known.
    if (_claimed.madeFolder) {
        _made->forgetFolders();
        _made->noteFolder(_claimed.handle);
    }
}

void DestinationClaim::settleDisk() {
    _marker->settle();
    if (_claimed.naming != WholeNaming::inPlace)
        return;
    // A run whose files are filled at their final names says so, so that a kill's leftover says its
    // files may be cut short; without that line the claim holds nothing.
    try {
        _marker->append(unfinished_output::inPlaceLine(_claimed.run));
    } catch (...) {
        takeBackLocked();
        endAs(State::discarded);
        _marker->release();
        throw;
    }
}

void DestinationClaim::checkPlanned(const std::vector<PlannedPlace>& planned) const {
    std::lock_guard lock(_mutex);
    refuseLeftovers(planned);
}

bool DestinationClaim::openExistingFolder() {
    std::error_code error;
    _claimed.handle = FolderHandle::open(_claimed.path, error);
    if (error == std::errc::no_such_file_or_directory)
        return false;
    if (error)
        throw claim_texts::cannotWrite(_claimed.path, error);
    return true;
}

void DestinationClaim::refuseLeftovers(const std::vector<PlannedPlace>& planned) const {
    const fs::path& folder = _claimed.path;
    std::vector<fs::path> looked{folder};
    for (const auto& place : planned)
        looked.push_back(ClaimedFolder::normalPath(place.path));
    // The claimed folder itself, when it holds only what a killed run made, is named last: that run's
    // folders beside it depend on its marker to say whose they are, so that the texts lead the
    // photographer to remove them first.
    std::optional<unfinished_output::UnfinishedPlace> claimedLast;
    for (const auto& path : looked) {
        // What the claimed folder's marker lists of runs that did not finish.
        if (_claimed.relativeInside(path))
            if (const auto place = _marker->foreignPlaceAt(path)) {
                if (place->path == folder &&
                    place->made == unfinished_output::UnfinishedPlace::Made::itsOwn) {
                    claimedLast = place;
                    continue;
                }
                throw DestinationClaimError::unfinished(*place);
            }
        // Everywhere else: a stamp, or a marker of any folder above.
        if (const auto unfinished = unfinished_output::unfinishedPlaceOf(path, folder))
            throw DestinationClaimError::unfinished(*unfinished);
    }
    if (claimedLast)
        throw DestinationClaimError::unfinished(*claimedLast);
    // A link on the way to a place is refused before anything is made: below the claimed folder every
    // component, outside it the place itself (its parent is the user's choice).
    for (const auto& place : planned) {
        const fs::path path = ClaimedFolder::normalPath(place.path);
        if (!isPathInside(path, folder)) {
            if (isLinkAt(AT_FDCWD, path.string()))
                throw claim_texts::link(path);
            continue;
        }
        fs::path reached = folder;
        for (const auto& component : componentsBelow(path, folder)) {
            reached /= component;
            if (isLinkAt(AT_FDCWD, reached.string()))
                throw claim_texts::link(reached);
        }
    }
}

void DestinationClaim::makeClaimedFolder(const std::vector<std::string>& candidates) {
    const fs::path parentPath = _claimed.path.parent_path();
    // The folders above it that are missing, made as the user named them.
    std::vector<fs::path> missing;
    for (fs::path at = parentPath; !at.empty() && !destination_files::isTaken(at); at = at.parent_path()) {
        missing.push_back(at);
        if (at == at.parent_path())
            break;
    }
    std::vector<fs::path>& madeParents = _claimed.madeParents;
    const auto dropParents = [&madeParents] {
        for (auto it = madeParents.rbegin(); it != madeParents.rend(); ++it)
            ::rmdir(it->c_str()); // only when empty: whatever else is in one is not the run's
        madeParents.clear();
    };
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0755) == 0) {
            madeParents.push_back(*it);
        } else if (errno != EEXIST) {
            const int error = errno;
            dropParents();
            throw claim_texts::cannotWrite(*it, error);
        }
    }
    std::error_code error;
    const FolderHandle parent = FolderHandle::open(parentPath, error);
    if (error) {
        dropParents();
        throw claim_texts::cannotWrite(parentPath, error);
    }
    // The folder at its name, then its marker in it at once: a kill between the two leaves an empty
    // folder, which holds nothing to be taken for a catalog, and nothing hidden.
    std::optional<std::string> taken;
    for (const auto& candidate : candidates) {
        if (::mkdirat(parent.fd(), candidate.c_str(), 0755) == 0) {
            taken = candidate;
            break;
        }
        if (errno != EEXIST) {
            const int failure = errno;
            dropParents();
            throw claim_texts::cannotWrite(parentPath / candidate, failure);
        }
    }
    if (!taken) {
        dropParents();
        throw claim_texts::taken(_claimed.path);
    }
    _claimed.path = parentPath / *taken;
    FolderHandle made = parent.child(*taken, error);
    try {
        if (error)
            throw claim_texts::cannotWrite(_claimed.path, error);
        _claimed.handle = made;
        _marker->create(
            made, unfinished_output::headerLine() +
                      unfinished_output::runLine({_claimed.run, _claimed.writer}) +
                      unfinished_output::placeLine({_claimed.run, PlaceKind::folder, ".", std::nullopt}));
    } catch (...) {
        _marker->release();
        _claimed.handle = FolderHandle();
        // Only while it is the folder made, and empty.
        if (!error && identityAt(parent.fd(), *taken) == made.identity())
            ::unlinkat(parent.fd(), taken->c_str(), AT_REMOVEDIR);
        dropParents();
        throw;
    }
    durable::syncFolder(parent.fd());
    _claimed.madeFolder = true;
    _made->noteFolder(_claimed.handle);
    _finish->noteDisk(parent);
}

// ---------------------------------------------------------------- the end of the run

void DestinationClaim::finish(const FinishProgress& progress) {
    ClaimFinish::Plan plan;
    {
        std::lock_guard lock(_mutex);
        if (_state != State::holding)
            return;
        if (!_unfinishable.empty())
            throw claim_texts::cannotWrite(_claimed.path, _unfinishable);
        step("sync");
        plan = _finish->plan(*_made);
    }
    // Every byte the run wrote is on the disk before the marker lets go: a power cut or a disk pulled
    // out just after "completed" must not leave a finished catalog of empty files. Flushed without the
    // claim held: on a slow disk this takes a while, and the window asks the claim what it holds.
    try {
        _finish->flush(plan, progress);
    } catch (const DestinationClaimError&) {
        // A take-back that came meanwhile (the run was cancelled) removed what the flush was reaching.
        if (isOver())
            throw DestinationClaimError(claim_texts::runEnded(), DestinationClaimError::Kind::cancelled);
        throw;
    }
    std::unique_lock lock(_mutex);
    if (_state != State::holding)
        throw DestinationClaimError(claim_texts::runEnded(), DestinationClaimError::Kind::cancelled);
    // A folder moved away during the run took part of the output with it: no finished output.
    checkStampedInPlace();
    if (progress.mayCommit) {
        // Asked without the claim held: what it writes of the run's last files goes through writeFile().
        lock.unlock();
        const bool may = progress.mayCommit();
        lock.lock();
        if (_state != State::holding)
            throw claim_texts::cannotWrite(_claimed.path, claim_texts::runEnded());
        if (!may)
            throw DestinationClaimError(claim_texts::runEnded(), DestinationClaimError::Kind::cancelled);
    }
    // Each stamp says what its folder holds as the finish begins, everything written and on the disk:
    // a copy of the output made from now on, before the stamps went (a kill between the commit and
    // their removal), reads as finished.
    _made->markStampsWhole();
    // The commit point: once the marker went, the output is finished, and its stamps are inert.
    step("commit");
    _marker->commit();
    endAs(State::finished);
    // What comes after it never takes the output back: a removal the disk does not confirm fails the
    // finish with the output finished (UnconfirmedFinishError).
    removeStamps();
}

void DestinationClaim::checkStampedInPlace() const {
    for (const auto& stamped : _made->stamped()) {
        std::string name;
        std::error_code error;
        const FolderHandle parent = _claimed.parentOf(stamped.path, name, error);
        const FolderHandle folder = error ? FolderHandle() : parent.child(name, error);
        if (error || !_made->isStampedFolder(stamped, folder))
            throw claim_texts::cannotWrite(
                stamped.path, localized("DestinationClaim.Error.Moved",
                                        "Why the output of a conversion cannot be finished: a folder it "
                                        "made was moved or removed while it ran",
                                        "it is no longer where the conversion made it, so the output is "
                                        "not whole"));
    }
}

void DestinationClaim::removeStamps() {
    // The records of what the run made in its folders go first: a stamp left without its record (a
    // kill between the two) only makes a later text more cautious.
    std::vector<FolderHandle> unstamped = _made->removeRecords();
    const auto& stamped = _made->stamped();
    for (auto it = stamped.rbegin(); it != stamped.rend(); ++it) {
        std::string name;
        std::error_code error;
        const FolderHandle parent = _claimed.parentOf(it->path, name, error);
        const FolderHandle folder = error ? FolderHandle() : parent.child(name, error);
        // A folder that went since, or that is another now, holds no stamp of the run's; a stamp that is
        // not as the run wrote it (a file of someone else's moved over it) is not the run's to remove.
        if (error || !_made->isStampedFolder(*it, folder))
            continue;
        step("stamp");
        if (!_made->holdsOwnStamp(it->identity, folder.fd(), {})) {
            QUOR_CATALOG_LOG(LogLevel::warning, "finish()", "The stamp of {} is not the run's any more: left",
                             it->path.string());
            continue;
        }
        if (::unlinkat(folder.fd(), std::string(unfinished_output::stampName).c_str(), 0) == 0)
            unstamped.push_back(folder);
        else if (errno != ENOENT)
            QUOR_CATALOG_LOG(LogLevel::warning, "finish()", "The stamp of {} stays, inert: {}",
                             it->path.string(), destination_files::reasonOf(errno));
    }
    // The lists of copies in the user's folders go with the stamps.
    for (auto& folder : _lists->removeAll())
        unstamped.push_back(std::move(folder));
    // The stamps' removal is on the disk before the run says it completed: a stamp left by a power
    // cut is inert where the output lies, but a copy of the output (a backup, a move to another disk)
    // would carry it as the stamp of a folder copied halfway, refused for good. So a removal the disk
    // does not confirm is no completed run. Throws UnconfirmedFinishError.
    _finish->flushRemovals(unstamped);
}

bool DestinationClaim::discard() {
    std::lock_guard lock(_mutex);
    if (_state == State::finished)
        return true;
    // A second take-back (the application's clean-up after the writer's own) answers as the first:
    // what stayed then is still there, and still said.
    if (_state == State::discarded)
        return _kept->allTakenBack;
    if (_state == State::abandoned)
        return false;
    const bool removed = takeBackLocked();
    _kept->allTakenBack = removed;
    endAs(State::discarded);
    _marker->release();
    return removed;
}

std::vector<std::string> DestinationClaim::kept() const {
    std::lock_guard lock(_mutex);
    return _kept->lines();
}

void DestinationClaim::settleDatabases() {
    // What SQLite wrote into a database of the run's is the run's writing: the run holds the file as
    // its connections left it. Of its -journal, -wal and -shm files only those its connections made go:
    // one left would otherwise be played back into whatever is put at that name later; anyone else's
    // stays as it is.
    for (const auto& database : _made->databases()) {
        std::string name;
        std::error_code error;
        const FolderHandle parent = _claimed.parentOf(database, name, error);
        const auto entry = error ? std::nullopt : entryAt(parent.fd(), name);
        if (!entry || !_made->holdsFileKey(_claimed.keyAt(entry->identity, parent.fd(), name)))
            continue;
        _made->noteFileAt(*entry, parent.fd(), name, PlaceKind::database);
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            const std::string side = name + suffix;
            const auto sideEntry = entryAt(parent.fd(), side);
            if (!sideEntry)
                continue;
            const FileIdentity sideKey = _claimed.keyAt(sideEntry->identity, parent.fd(), side);
            if (sideEntry->isRegular && _made->isOwnSideFile(*sideEntry, parent, side)) {
                // One the side-file layer still holds (what a connection that could not close whole left
                // in it) goes through the layer only, which lets go of its descriptor first (a disk through
                // FUSE would keep an open file under a hidden name) and leaves it where a connection still
                // uses it or the name no longer leads to it: never by its name after the layer said no.
                const std::string sidePath = (parent.path() / side).string();
                const bool removed = own_side_files::holds(sidePath)
                                         ? own_side_files::removeOwn(sidePath)
                                         : ::unlinkat(parent.fd(), side.c_str(), 0) == 0;
                if (removed)
                    _made->forgetSideFile(sideKey);
            } else {
                _kept->sideFiles.push_back(parent.path() / side);
            }
        }
    }
}

TreeRemoval DestinationClaim::ownRemoval(bool stepping) {
    TreeRemoval rule;
    rule.owns = [this, stepping](const FileEntry& entry, int folderFd, const std::string& name) {
        // The record of what the run made in a folder of its own goes with what it names.
        if (name == unfinished_output::madeListName && entry.isRegular &&
            _made->releasesRecordAt(entry, folderFd))
            return Owned::yes;
        const Owned owned = _made->proofOf(entry, folderFd, name);
        if (stepping && owned == Owned::yes && !entry.isFolder)
            step("remove");
        return owned;
    };
    rule.removed = [this](const FileEntry& entry, int folderFd, const std::string& name) {
        const FileIdentity key = _claimed.keyAt(entry.identity, folderFd, name);
        if (entry.isFolder)
            _made->forgetFolder(key);
        else
            _made->forgetFile(key);
    };
    rule.lastName = unfinished_output::stampName;
    return rule;
}

bool DestinationClaim::takeBackLocked() {
    KeptOutput& kept = *_kept;
    kept.clear();
    settleDatabases();
    const TreeRemoval rule = ownRemoval(true);
    TreeRemovalOutcome outcome;
    const auto merge = [&outcome](TreeRemovalOutcome&& other) {
        if (!other.removed && outcome.removed) {
            outcome.removed = false;
            outcome.failure = std::move(other.failure);
        }
        outcome.unproven.insert(outcome.unproven.end(), other.unproven.begin(), other.unproven.end());
    };
    if (_claimed.handle.isOpen())
        merge(removeOwnedContents(_claimed.handle, rule));
    const auto& stamped = _made->stamped();
    for (auto it = stamped.rbegin(); it != stamped.rend(); ++it) {
        std::string name;
        std::error_code error;
        const FolderHandle parent = _claimed.parentOf(it->path, name, error);
        const FolderHandle folder = error ? FolderHandle() : parent.child(name, error);
        // Where the run made it (the walk judges whose it is, by its stamp where the key cannot).
        if (!error && _claimed.folderKey(folder) == it->identity) {
            // Those inside the claimed folder were met by the walk above.
            if (!_claimed.relativeInside(it->path))
                merge(removeOwnedEntry(parent, name, rule));
        } else if (_made->holdsFolderKey(it->identity)) {
            // A folder of the run's that is not where it made it (moved away with what it holds, or
            // removed): what it holds, wherever it is, stays, and so does the marker that its stamp
            // depends on. Another folder at its place now is someone else's.
            if (error)
                kept.moved.push_back(it->path);
            else
                kept.replaced.push_back(it->path);
        }
    }
    kept.changed = std::move(outcome.unproven);
    if (!outcome.removed)
        kept.failure = outcome.failure;
    if (!outcome.removed || !kept.changed.empty() || !kept.moved.empty() || !kept.replaced.empty()) {
        // What stayed (a disk turned read-only, a file someone changed, a folder moved away) stays
        // marked as unfinished: its stamps and the marker's lines stay.
        QUOR_CATALOG_LOG(LogLevel::error, "discard()", "What the run made stays: {} {} changed, {} moved",
                         outcome.failure, kept.changed.size(), kept.moved.size());
        for (const auto& path : kept.changed)
            QUOR_CATALOG_LOG(LogLevel::info, "discard()", "Kept, changed during the run: {}", path.string());
        return false;
    }
    // Every copy went: the lists that named them go before the marker they depend on.
    for (const auto& folder : _lists->removeAll())
        durable::syncFolder(folder.fd());
    try {
        if (_claimed.madeFolder && namesIn(_claimed.handle.fd()).value_or(std::vector<std::string>{"?"}) ==
                                       std::vector<std::string>{ClaimedFolder::markerFileName()}) {
            // Its marker last, then the folder itself, only while its name still leads to it.
            std::error_code error;
            const FolderHandle parent = FolderHandle::open(_claimed.path.parent_path(), error);
            if (!_marker->unlink() && errno != ENOENT)
                throw claim_texts::cannotWrite(_claimed.path, errno);
            if (!error &&
                identityAt(parent.fd(), _claimed.path.filename().string()) == _claimed.handle.identity())
                ::unlinkat(parent.fd(), _claimed.path.filename().c_str(), AT_REMOVEDIR);
        } else {
            _marker->commit();
        }
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::error, "discard()", "{}", error.what());
        return false;
    }
    for (auto it = _claimed.madeParents.rbegin(); it != _claimed.madeParents.rend(); ++it)
        ::rmdir(it->c_str()); // only when empty: whatever else is in one is not the run's
    return true;
}

void DestinationClaim::abandon() {
    std::lock_guard lock(_mutex);
    _marker->release();
    if (_state == State::holding)
        endAs(State::abandoned);
}

bool DestinationClaim::isOver() const {
    std::lock_guard lock(_mutex);
    return _state != State::holding;
}

// ---------------------------------------------------------------- a writer's claim

void WriterClaim::take(const std::shared_ptr<DestinationClaim>& given, const fs::path& folder,
                       const std::string& writer, const std::vector<PlannedPlace>& planned) {
    reset();
    if (given) {
        // The caller's claim holds the folder the writer's output goes into: that folder is one of the
        // run's places.
        given->checkPlanned(planned);
        given->makeFolder(folder);
        _claim = given;
        _given = true;
        return;
    }
    _claim = DestinationClaim::claim(folder, writer, planned);
}

void WriterClaim::finish() {
    if (_claim && !_given)
        _claim->finish();
    reset();
}

bool WriterClaim::discard() {
    const bool removed = !_claim || _claim->discard();
    reset();
    return removed;
}

void WriterClaim::reset() {
    _claim.reset();
    _given = false;
}

} // namespace quor
