#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaimTexts.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "core/Utils/Extensions/SafeComponent.h"

#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace quor {

namespace fs = std::filesystem;

namespace {

// The descriptors kept open at most: a layout of many folders cannot run out of them.
constexpr std::size_t kMostOpenFolders = 256;

[[noreturn]] void failFolder(std::string_view reason, const fs::path& folder, const std::string& detail,
                             int error = 0, bool onDestination = false) {
    throw FileTaskError(std::string(reason), folder.filename().string(), detail,
                        std::string(reason) + " for '" + folder.string() + "': " + detail, error,
                        onDestination);
}

std::mutex& fileMadeHookMutex() {
    static std::mutex mutex;
    return mutex;
}

std::function<void(const fs::path&)>& fileMadeHook() {
    static std::function<void(const fs::path&)> hook;
    return hook;
}

// Whether a hook is set, asked without the lock on every file a run makes.
std::atomic<bool>& fileMadeHookSet() {
    static std::atomic<bool> set{false};
    return set;
}

RunEndingFailure movedFailure(const fs::path& folder) {
    const std::string why = localized("RunDestination.Error.Replaced",
                                      "Why a conversion stops: a folder it wrote into was moved, removed "
                                      "or replaced by a link while it ran",
                                      "it is no longer the folder the conversion wrote into there (moved, "
                                      "removed or replaced while it ran), so the output cannot be whole");
    return RunEndingFailure(claim_texts::cannotWrite(folder, why).what());
}

std::string joinedBelow(const std::string& path, const std::string& name) {
    return path.empty() ? name : path + "/" + name;
}

} // namespace

std::shared_ptr<RunDestination> RunDestination::of(std::shared_ptr<DestinationClaim> claim) {
    if (!claim)
        throw Error("A run's destination needs the run's claim");
    return std::shared_ptr<RunDestination>(new RunDestination(std::move(claim)));
}

RunDestination::RunDestination(std::shared_ptr<DestinationClaim> claim)
    : _claim(std::move(claim)), _names(_claim->disk()), _freeNames(_claim->disk().hidesRemovedOpenFiles) {
    // What the claim read of the disk: no copy asks it again.
    if (!_claim->disk().unnamedFiles)
        _refusesUnnamedFiles = true;
}

RunDestination::~RunDestination() = default;

const DiskFacts& RunDestination::disk() const {
    return _claim->disk();
}

const std::string& RunDestination::tag() const {
    return _claim->tag();
}

bool RunDestination::madeFile(int fileFd, int folderFd, const std::string& name) const {
    const bool made = _claim->madeFile(fileFd, folderFd, name);
    if (made && fileMadeHookSet().load(std::memory_order_relaxed)) {
        std::function<void(const fs::path&)> hook;
        {
            std::lock_guard lock(fileMadeHookMutex());
            hook = fileMadeHook();
        }
        std::optional<fs::path> folder;
        {
            std::lock_guard lock(_mutex);
            for (const auto& [entry, descriptor] : _open)
                if (descriptor->get() == folderFd)
                    folder = entry->path;
        }
        if (hook && folder)
            hook(*folder);
    }
    return made;
}

DestinationFolder RunDestination::handOut(const DestinationFolder::Entry* entry) {
    return DestinationFolder(shared_from_this(), entry);
}

const DestinationFolder::Entry* RunDestination::entryOf(fs::path path) {
    std::lock_guard lock(_mutex);
    if (const auto found = _byPath.find(path.native()); found != _byPath.end())
        return found->second;
    auto& entry = _entries.emplace_back();
    const fs::path& claimed = _claim->folder();
    entry.inside = isPathInside(path, claimed);
    if (entry.inside)
        entry.components = componentsBelow(path, claimed);
    entry.path = std::move(path);
    _byPath.emplace(entry.path.native(), &entry);
    return &entry;
}

DestinationFolder RunDestination::root() {
    return handOut(entryOf(_claim->folder()));
}

DestinationFolder RunDestination::folder(const fs::path& path) {
    fs::path normal = fs::absolute(path).lexically_normal();
    while (normal.has_relative_path() && normal.filename().empty())
        normal = normal.parent_path();
    return handOut(entryOf(std::move(normal)));
}

std::vector<std::string> RunDestination::laidOutNames(const std::vector<LaidOutFolder>& names) {
    std::vector<std::string> written;
    written.reserve(names.size());
    std::string originalPath;
    std::string writtenPath;
    for (const auto& folder : names) {
        const DiskName onDisk = _names.laidOut(folder);
        originalPath = joinedBelow(
            originalPath, folder.undated ? std::string(destination_names::undatedFolderName) : folder.name);
        writtenPath = joinedBelow(writtenPath, onDisk.name);
        if (onDisk.changed()) {
            std::lock_guard lock(_mutex);
            if (_notedFolders.emplace(originalPath, true).second)
                _renamedFolders.push_back({originalPath, writtenPath, onDisk.refusal});
        }
        written.push_back(onDisk.name);
    }
    return written;
}

DestinationFolder RunDestination::laidOut(const DestinationFolder& base,
                                          const std::vector<LaidOutFolder>& names) {
    fs::path path = base.path();
    std::vector<std::string> written = laidOutNames(names);
    {
        // Folders whose paths are one name are one folder, under the spelling met first.
        std::lock_guard lock(_mutex);
        std::string folded = base.path().native();
        for (auto& name : written) {
            folded += '/';
            folded += foldedName(name);
            const auto [first, isNew] = _spellings.emplace(folded, name);
            if (!isNew)
                name = first->second;
            path /= name;
        }
    }
    return handOut(entryOf(std::move(path)));
}

PlannedName RunDestination::plan(const DestinationFolder& folder, const std::string& name,
                                 const std::vector<std::string>& companionExtensions) {
    PlannedName planned{name, _names.file(name)};
    if (!planned.disk.changed())
        _freeNames.keep(folder.path(), name, companionExtensions);
    return planned;
}
void RunDestination::noteFolderRows(CatalogCreatorResult& result) {
    std::vector<RenamedFolder> rows;
    {
        std::lock_guard lock(_mutex);
        rows.swap(_renamedFolders);
    }
    for (const auto& row : rows)
        result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                        CatalogCreatorIssueSubCategory::info(destination_names::renamedText(
                            row.original, row.written, _names.formatName(), row.why)),
                        CatalogObjectProxy::named(CatalogObjectProxy::Kind::folder, row.original));
}
FolderHandle RunDestination::rootHandle(std::string_view failureReason) {
    if (_root.isOpen())
        return _root;
    try {
        _root = _claim->makeFolder(_claim->folder());
    } catch (const DestinationClaimError& refusal) {
        failClaimRefusal(failureReason, _claim->folder(), refusal);
    }
    ++_opened;
    return _root;
}
FolderHandle RunDestination::anchorOf(const fs::path& path, std::vector<std::string>& below,
                                      std::string_view failureReason) {
    // The nearest folder that is there and is no link: what lies below it is walked without links.
    fs::path anchor = path;
    for (;;) {
        struct stat status {};
        if (::lstat(anchor.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
            break;
        if (!anchor.has_relative_path())
            failFolder(failureReason, path, "no folder above it is there", ENOENT, true);
        anchor = anchor.parent_path();
    }
    // Each anchor opened once: a folder swapped for a link later does not lead the run elsewhere.
    for (fs::path above = anchor; above.has_relative_path(); above = above.parent_path()) {
        if (const auto found = _anchors.find(above.native()); found != _anchors.end()) {
            below = componentsBelow(path, above);
            return found->second;
        }
    }
    std::error_code error;
    FolderHandle opened = FolderHandle::open(anchor, error);
    if (error)
        failFolder(failureReason, anchor, _claim->reasonOf(error.value()), error.value(), true);
    _anchors.emplace(anchor.native(), opened);
    ++_opened;
    below = componentsBelow(path, anchor);
    return opened;
}

FolderHandle RunDestination::walk(FolderHandle from, const fs::path& fromPath,
                                  const std::vector<std::string>& below, const fs::path& asked,
                                  std::string_view failureReason) {
    fs::path path = fromPath;
    for (const auto& component : below) {
        path /= component;
        std::error_code error;
        FolderHandle next = from.child(component, error);
        if (error == std::errc::too_many_symbolic_link_levels)
            failFolder(leavesDestinationReason, asked,
                       "'" + path.string() + "' is a link, and no link below the destination is followed");
        if (error)
            failFolder(failureReason, path, _claim->reasonOf(error.value(), component), error.value(), true);
        try {
            _claim->checkWritable(next.fd(), path);
        } catch (const DestinationClaimError& refusal) {
            failClaimRefusal(failureReason, asked, refusal);
        }
        from = std::move(next);
        ++_opened;
    }
    return from;
}

FolderHandle RunDestination::reach(const DestinationFolder::Entry& entry, bool create,
                                   std::string_view failureReason) {
    if (entry.inside && entry.components.empty())
        return rootHandle(failureReason);
    if (create) {
        // The run's claim makes what is missing (written down as the run's) and refuses what another run
        // holds, never through a link.
        try {
            FolderHandle made = _claim->makeFolder(entry.path);
            ++_opened;
            return made;
        } catch (const DestinationClaimError& refusal) {
            failClaimRefusal(failureReason, entry.path, refusal);
        }
    }
    if (entry.inside)
        return walk(rootHandle(failureReason), _claim->folder(), entry.components, entry.path, failureReason);
    std::vector<std::string> below;
    FolderHandle anchor = anchorOf(entry.path, below, failureReason);
    return walk(anchor, anchor.path(), below, entry.path, failureReason);
}

std::optional<fs::path> RunDestination::movedOnTheWay(const fs::path& path) const {
    std::optional<fs::path> moved;
    for (fs::path above = path; above.has_relative_path(); above = above.parent_path()) {
        if (!_reached.count(above.native()))
            continue;
        struct stat status {};
        if (::lstat(above.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            moved = above;
    }
    return moved;
}

void RunDestination::noteReached(const fs::path& path) {
    // The folders above it that the run reached with it: the claimed folder's own parents and the
    // photographer's folders above an outside one are not the run's to watch.
    const fs::path& claimed = _claim->folder();
    for (fs::path above = path; above.has_relative_path() && !isPathInside(claimed, above);
         above = above.parent_path())
        if (!_reached.insert(above.native()).second)
            break;
}

std::shared_ptr<const FileDescriptor> RunDestination::open(const DestinationFolder& folder, bool create,
                                                           std::string_view failureReason) {
    const DestinationFolder::Entry* entry = folder._entry;
    std::shared_ptr<const FileDescriptor> descriptor;
    {
        std::lock_guard lock(_mutex);
        if (const auto found = _open.find(entry); found != _open.end()) {
            // Still in its place: a folder removed while open takes no more files. Its links as the
            // kernel knows them: a removal through this system clears them at once, and a FUSE disk
            // would otherwise be asked again after every file made in the folder.
            struct statx status {};
            if (::statx(found->second->get(), "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_NLINK, &status) !=
                    0 ||
                status.stx_nlink != 0)
                return found->second;
            _ownOpen.erase(found->second->get());
            _open.erase(found);
            throw movedFailure(movedOnTheWay(entry->path).value_or(entry->path));
        }
        // A folder the run reached that is gone from its place, another, or a link now (the
        // photographer moved the half-filled folder and left a link, a sync tool replaced it) ends the
        // run: nothing goes through it, and what the run wrote there is no longer where it put it, so
        // the output could never be whole. A link the run meets where it never was is the task's
        // refusal alone.
        std::optional<FolderHandle> reached;
        try {
            reached = reach(*entry, create, failureReason);
        } catch (const FileTaskError&) {
            if (const auto moved = movedOnTheWay(entry->path))
                throw movedFailure(*moved);
            throw;
        }
        // Where the disk's numbers do not last, the claim's stamps tell the run's own folders instead.
        const auto identity = disk().stableInodes ? reached->identity() : std::nullopt;
        if (entry->identity && identity != entry->identity)
            throw movedFailure(entry->path);
        entry->identity = identity;
        noteReached(entry->path);
        descriptor = reached->descriptor();
        if (_open.size() >= kMostOpenFolders) {
            _open.clear();
            _ownOpen.clear();
        }
        _open.emplace(entry, descriptor);
        // Its stamp read once here, not again for every copy into it.
        if (_claim->holdsFolder(descriptor->get()))
            _ownOpen.insert(descriptor->get());
    }
    return descriptor;
}
void RunDestination::setFileMadeHook(std::function<void(const fs::path& folder)> hook) {
    std::lock_guard lock(fileMadeHookMutex());
    fileMadeHookSet() = static_cast<bool>(hook);
    fileMadeHook() = std::move(hook);
}
std::shared_ptr<const FileDescriptor> RunDestination::opened(const DestinationFolder& folder) const {
    std::lock_guard lock(_mutex);
    const auto found = _open.find(folder._entry);
    return found != _open.end() ? found->second : nullptr;
}
bool RunDestination::holdsOwnFolder(int folderFd) const {
    std::lock_guard lock(_mutex);
    return _ownOpen.count(folderFd) > 0;
}
std::uint64_t RunDestination::foldersOpened() const {
    std::lock_guard lock(_mutex);
    return _opened;
}

} // namespace quor
