/*
 * Gives one run of a conversion sole hold of its destination folder, and keeps a record on disk of
 * what the run makes there, so that a stopped run can be told from a finished one. claim() comes
 * first: it locks the marker file, takes back what an earlier run of the same writer left and puts
 * a new marker in place. makeFolder() and putWhole() then write a line to that marker before they
 * make anything, and stamp the folders that are the run's own. The run ends with finish(), which
 * removes stamps and then the marker, or with discard(), which removes the output. Without either,
 * the destructor only lets go of the lock, and the marker stays for a later claim(). The lists of
 * own places, the marker's size and the settled flag are shared between calls under `_mutex`.
 */
#include "catalog-library/Catalogs/Conversion/DestinationClaim.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "core/Base/DurableWrite.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {

namespace fs = std::filesystem;
using unfinished_output::FileIdentity;
using unfinished_output::MarkedPlace;
using unfinished_output::MarkedRun;
using unfinished_output::Marker;
using unfinished_output::MarkerReading;
using unfinished_output::PlaceKind;

// Where the walk to a place starts (the claimed folder, or the nearest folder above a place outside
// it), and the components below it.
struct DestinationAnchor {
    // Stays unopened when the folder could not be opened; walkTo() then answers an unopened
    // descriptor too, and makeFolder() throws.
    FileDescriptor fd;
    // Has to name the folder `fd` is open on: walkTo() and makeFolder() build the paths in their
    // errors, and makeFolder() those in the marker, from it.
    fs::path path;
    // Outermost first, with the place's own name last. For a claimed folder /out and the place
    // /out/a/b.db they are "a" and "b.db".
    std::vector<std::string> components;

    // The last component (the place's own name), taken off the walk.
    std::string takeName() {
        // Called before walkTo(), so that the walk ends in the folder the place lies in and the
        // name can be used relative to it. Without this call the walk ends in the place itself,
        // which is what finish() wants of a folder. With no components the name is empty.
        std::string name = components.empty() ? std::string() : components.back();
        if (!components.empty())
            components.pop_back();
        return name;
    }
};

namespace {

constexpr std::string_view kClaim = "claim()";
// O_NOFOLLOW looks only at the last component of a path, so these flags refuse links throughout
// only when folders are opened one component at a time, each relative to its parent's descriptor.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string markerFileName() {
    return std::string(unfinished_output::markerName);
}

std::string stampFileName() {
    return std::string(unfinished_output::stampName);
}

// The text is copied into a string at once, since a later strerror() may reuse its buffer.
std::string systemText(int error) {
    return std::strerror(error);
}

// Also used when the marker changed, went or appeared while claim() was taking it, because that
// too means another run is at work in the folder.
DestinationClaimError heldError(const fs::path& folder) {
    return DestinationClaimError(fillLocalizedFormat(
        localized("DestinationClaim.Error.Held",
                  "Error when another conversion is writing into the chosen folder. Takes 1 parameter: %@ "
                  "the folder",
                  "Another conversion is writing into %@ right now. Wait until it ends, or choose another "
                  "folder."),
        {folder.string()}));
}

// An empty `writer` means that no owner could be told from the marker at hand; the message then
// leaves out the kind of catalog.
DestinationClaimError unfinishedError(const fs::path& place, const std::string& writer) {
    if (writer.empty())
        return DestinationClaimError(fillLocalizedFormat(
            localized("DestinationClaim.Error.Unfinished",
                      "Error when a place the conversion needs holds what a conversion that did not finish "
                      "left. Takes 1 parameter: %@ the place",
                      "%@ holds what a conversion that did not finish left there. Remove it, or choose "
                      "another folder."),
            {place.string()}));
    return DestinationClaimError(fillLocalizedFormat(
        localized("DestinationClaim.Error.UnfinishedOfWriter",
                  "Error when a place the conversion needs holds what a conversion into another kind of "
                  "catalog left unfinished. Takes 2 parameters: %@ the place, %@ the kind of catalog",
                  "%@ holds what an unfinished conversion into %@ left there. Remove it, or choose another "
                  "folder."),
        {place.string(), writer}));
}

DestinationClaimError linkError(const fs::path& link) {
    return DestinationClaimError(fillLocalizedFormat(
        localized("DestinationClaim.Error.Link",
                  "Error when a place of the conversion is reached through a symbolic link. Takes 1 "
                  "parameter: %@ the link",
                  "%@ is a link: a conversion makes its files only in folders of its own, never through a "
                  "link. Remove the link, or choose another folder."),
        {link.string()}));
}

DestinationClaimError notMarkerError(const fs::path& marker, const std::string& why) {
    return DestinationClaimError(fillLocalizedFormat(
        localized("DestinationClaim.Error.NotAMarker",
                  "Error when a file or folder has the name of the marker of an unfinished conversion but "
                  "is none this program wrote. Takes 2 parameters: %@ its path, %@ what it is",
                  "%@ is not a file this program wrote (%@), so nothing of an unfinished conversion can be "
                  "told from it. Remove or rename it, or choose another folder."),
        {marker.string(), why}));
}

// Of the errors built here only this one has the kind `cannotMake`, with a second, unlocalized
// text of path and reason beside the message for the user.
DestinationClaimError cannotWriteError(const fs::path& path, const std::string& why) {
    return DestinationClaimError(
        fillLocalizedFormat(localized("DestinationClaim.Error.CannotWrite",
                                      "Error when the destination cannot be written. "
                                      "Takes 2 parameters: %@ the path, %@ the "
                                      "system's reason",
                                      "%@ cannot be written: %@"),
                            {path.string(), why}),
        DestinationClaimError::Kind::cannotMake, path.string() + ": " + why);
}

// The localized text takes only the folder; the exact place and the system's reason are put behind
// it untranslated.
DestinationClaimError cannotClearError(const fs::path& folder, const fs::path& place,
                                       const std::string& why) {
    return DestinationClaimError(
        fillLocalizedFormat(
            localized(
                "CatalogCreator.Error.CannotClearUnfinishedOutput",
                "Error when what an unfinished conversion left cannot be removed. Takes 1 parameter: %@ "
                "the folder",
                "What an unfinished conversion left in %@ could not be removed"),
            {folder.string()}) +
        ": " + place.string() + ": " + why);
}

// Words for a reading that claim() refuses. It is not called for an absent or a proper marker, so
// what reaches the end is a readable file whose text is something else.
std::string readingText(const MarkerReading& reading) {
    switch (reading.state) {
    case MarkerReading::State::notRegular:
        return localized("DestinationClaim.Marker.NotRegular",
                         "What is at the marker's name: a folder, a link, a pipe or a device",
                         "a folder, a link, a pipe or a device");
    case MarkerReading::State::tooLarge:
        return localized("DestinationClaim.Marker.TooLarge", "What is at the marker's name: a large file",
                         "larger than any marker of a conversion");
    case MarkerReading::State::unreadable:
        return localized("DestinationClaim.Marker.Unreadable",
                         "What is at the marker's name: a file that cannot be read", "it cannot be read") +
               ": " + reading.reason;
    default:
        break;
    }
    return localized("DestinationClaim.Marker.Foreign", "What is at the marker's name: another file",
                     "its text is no marker of a conversion");
}

// An entry that is missing or cannot be looked at counts as no link. For an absolute `name` the
// system ignores `folderFd`, which is why claim() can pass AT_FDCWD with whole paths.
bool isLinkAt(int folderFd, const std::string& name) {
    struct stat status {};
    return ::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
}

// The components of `path` below `folder` (which `path` lies in).
std::vector<std::string> componentsBelow(const fs::path& path, const fs::path& folder) {
    // Works on the text of the paths alone. /out/a/b below /out gives "a" and "b"; /out below
    // itself gives ".", which is dropped, so the list is empty. The empty component a trailing
    // slash makes is dropped too.
    std::vector<std::string> parts;
    for (const auto& part : path.lexically_relative(folder)) {
        const std::string text = part.string();
        if (!text.empty() && text != ".")
            parts.push_back(text);
    }
    return parts;
}

// The entries of the folder open as `folderFd` but `skip`, each with whether it is a folder (links are
// not followed); nothing when it cannot be listed (errno tells why).
std::optional<std::vector<std::pair<std::string, bool>>> entriesOf(int folderFd, const std::string& skip) {
    // A new descriptor is opened because fdopendir() takes over the one it gets and closedir()
    // closes it; the caller goes on using `folderFd`.
    const int listing = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        // close() may overwrite errno, and the caller reads it for the reason, so it is kept and
        // put back.
        const int error = errno;
        if (listing >= 0)
            ::close(listing);
        errno = error;
        return std::nullopt;
    }
    std::vector<std::pair<std::string, bool>> entries;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == skip)
            continue;
        struct stat status {};
        // An entry that went away since it was listed is left out.
        if (::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        entries.emplace_back(name, S_ISDIR(status.st_mode));
    }
    ::closedir(dir);
    // The names are gathered in full before the caller removes anything, so no entry is deleted
    // while the folder is still being read.
    return entries;
}

bool removeTreeAt(int parentFd, const std::string& name, const fs::path& path, const std::string& run,
                  std::string& why);

// Removes what is in the folder open as `folderFd` (at `path`), following no link (a link is removed as
// the entry it is), but `keep` when given. A folder in it that carries the stamp of another run than
// `run` is that run's: it stays, and so do its parents. False when something stayed; `why` tells the
// first reason.
bool removeContents(int folderFd, const fs::path& path, const std::string& run, const std::string& keep,
                    std::string& why) {
    // The listing is of names relative to `folderFd`, and so are all removals below; `path` serves
    // for messages and for comparing with stamps.
    const auto entries = entriesOf(folderFd, keep);
    if (!entries) {
        why = path.string() + ": " + systemText(errno);
        return false;
    }
    // One failure does not end the loop: the rest is still removed, and the result only says that
    // something stayed.
    bool removed = true;
    for (const auto& [entryName, isFolder] : *entries) {
        if (!isFolder) {
            // ENOENT counts as success, since the entry is gone either way.
            if (::unlinkat(folderFd, entryName.c_str(), 0) != 0 && errno != ENOENT) {
                why = (path / entryName).string() + ": " + systemText(errno);
                removed = false;
            }
            continue;
        }
        // Opened only to look for a stamp. When this fails, removeTreeAt() tries again below and
        // gives the reason.
        FileDescriptor inner(::openat(folderFd, entryName.c_str(), kFolderFlags));
        if (inner.isOpen()) {
            const auto stamp = unfinished_output::readMarkerAt(inner.get(), unfinished_output::stampName);
            // A stamp protects a folder only when it names this very path. One in /out/x that
            // names /out/x for another run keeps the folder; one that names /old/x, as after a
            // move or a copy, does not.
            bool othersRun = false;
            for (const auto& place : stamp.marker.places)
                othersRun = othersRun || (place.kind == PlaceKind::folder && place.path == path / entryName &&
                                          place.run != run);
            if (stamp.state == MarkerReading::State::marker && othersRun) {
                // Reported as not removed, so that the callers up the tree do not try to remove
                // the parents, which cannot be empty now.
                removed = false;
                why = (path / entryName).string();
                continue;
            }
        }
        if (!removeTreeAt(folderFd, entryName, path / entryName, run, why))
            removed = false;
    }
    return removed;
}

// removeContents() of the folder `name` of `parentFd`, then the folder itself.
bool removeTreeAt(int parentFd, const std::string& name, const fs::path& path, const std::string& run,
                  std::string& why) {
    // Opened without following a link, and the contents are then removed through this descriptor,
    // so the emptying stays in the folder opened here even if the name is given to something else
    // meanwhile.
    FileDescriptor folder(::openat(parentFd, name.c_str(), kFolderFlags));
    if (!folder.isOpen()) {
        if (errno == ENOENT)
            return true;
        why = path.string() + ": " + systemText(errno);
        return false;
    }
    // No name is kept here, so the folder's own stamp goes with its contents. If anything stayed,
    // the folder is not touched.
    if (!removeContents(folder.get(), path, run, {}, why))
        return false;
    if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        why = path.string() + ": " + systemText(errno);
        return false;
    }
    return true;
}

// Removes the file `name` of `parentFd` when it is still the file `identity` names (a kill may have
// left it, and the user put another there since), with SQLite's side files for a database.
bool removeFileAt(int parentFd, const std::string& name, const std::optional<FileIdentity>& identity,
                  PlaceKind kind, const fs::path& path, std::string& why) {
    bool removed = true;
    const auto present = unfinished_output::identityAt(parentFd, name);
    // Without a recorded identity nothing is removed. putWhole() writes the identity down before
    // the file gets its name, so a place that was listed but has none was never filled by the run,
    // and what is there now came from elsewhere.
    if (present && identity && *present == *identity) {
        if (::unlinkat(parentFd, name.c_str(), 0) != 0 && errno != ENOENT) {
            why = path.string() + ": " + systemText(errno);
            removed = false;
        }
    }
    // Anything else there now is not the run's: it is left where it is.
    if (kind != PlaceKind::database || !removed)
        return removed;
    // The journal of a run stopped in the middle of a transaction would otherwise be played back
    // into the next run's fresh copy at that place (or refuse it).
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        // For a.db these are a.db-journal, a.db-wal and a.db-shm. They are reached only when
        // removing the database did not fail, so a database that stays keeps its journal. Anything
        // but a regular file at such a name is left.
        const std::string side = name + suffix;
        struct stat status {};
        if (::fstatat(parentFd, side.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
            continue;
        if (::unlinkat(parentFd, side.c_str(), 0) != 0 && errno != ENOENT) {
            why = (path.string() + suffix) + ": " + systemText(errno);
            removed = false;
        }
    }
    return removed;
}

// The folder `path` lies in, opened along components that follow no link below `anchor`; a component
// that is a link is thrown as one, a missing one answers an unopened descriptor.
FileDescriptor walkTo(const DestinationAnchor& anchor) {
    if (!anchor.fd.isOpen())
        return {};
    // The walk gets a descriptor of its own and leaves the anchor's open. With no components the
    // answer is the anchor folder itself.
    FileDescriptor current(::openat(anchor.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    fs::path reached = anchor.path;
    for (const auto& component : anchor.components) {
        reached /= component;
        FileDescriptor next(::openat(current.get(), component.c_str(), kFolderFlags));
        if (!next.isOpen()) {
            // A link opened with these flags fails with ELOOP or ENOTDIR, depending on the system,
            // and a plain file fails with ENOTDIR as well. So the entry itself is looked at before
            // the error calls it a link.
            if ((errno == ELOOP || errno == ENOTDIR) && isLinkAt(current.get(), component))
                throw linkError(reached);
            return {};
        }
        current = std::move(next);
    }
    return current;
}

// A stamp has the form of a marker with one run and one place, so readMarkerAt() reads both. The
// place is the folder the stamp lies in, under its final path, which removeContents() compares
// with where it finds the stamp.
std::string stampText(const std::string& run, const std::string& writer, const fs::path& folder) {
    Marker stamp;
    stamp.runs.push_back({run, writer});
    stamp.places.push_back({run, PlaceKind::folder, folder, std::nullopt});
    return unfinished_output::encode(stamp);
}

} // namespace

std::string DestinationClaim::newRunId() {
    return randomUUIDString();
}

// Takes the first eight hex digits in lower case: "3F2A-91BC-07D4" gives "3f2a91bc". An id with
// fewer gives a shorter tag, one with none gives "run". The result must stay the same for the same
// id: claim() works it out again from the id in an old marker to find that run's partial copies.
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

// Touches nothing on disk; claim() does that. `_tag` is made from `_run`, so `_run` has to be
// declared before it in the class, as members are initialized in that order.
DestinationClaim::DestinationClaim(fs::path folder, std::string writer)
    : _folder(std::move(folder)), _writer(std::move(writer)), _run(newRunId()), _tag(tagOf(_run)) {}

// Reached unsettled when neither finish() nor discard() got to its end, for instance on an
// exception in claim() itself. Nothing is deleted here.
DestinationClaim::~DestinationClaim() {
    if (!_settled)
        abandon();
}

// Works in a fixed order: lock and read the old marker, sort its places, refuse what cannot be
// done, and only then remove, make folders and put the new marker into place. The checks come
// first so that a refused run leaves the folder as it was. The old marker's lock is held until the
// return, so no other run that respects it can start on the same leftovers.
std::shared_ptr<DestinationClaim> DestinationClaim::claim(const fs::path& requested, std::string writer,
                                                          const std::vector<PlannedPlace>& planned) {
    std::error_code error;
    fs::path folder = fs::absolute(requested, error).lexically_normal();
    // A path given as /out/ keeps an empty last component after normalizing, and its parent is
    // /out. The root has no relative part and stays as it is. Without this, comparisons with the
    // paths in a marker would miss.
    if (!folder.has_filename() && folder.has_relative_path())
        folder = folder.parent_path();
    std::shared_ptr<DestinationClaim> claim(new DestinationClaim(folder, std::move(writer)));
    const fs::path marker = unfinished_output::markerIn(folder);

    // What is there now, and a marker a run left: read from the locked marker, so that a run still
    // holding it is met at once.
    const bool existed = fs::is_directory(folder, error);
    // Open only when an earlier marker was found. Its being open later decides whether the new
    // marker may replace a file or must find the name free.
    FileDescriptor oldMarker;
    // Stays empty when there is no earlier marker, and the loops over its places and runs then do
    // nothing.
    Marker old;
    if (existed) {
        // Opened without O_NOFOLLOW: the chosen folder may itself be reached through a link.
        // Places inside it are reached from this descriptor.
        claim->_folderFd.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!claim->_folderFd.isOpen())
            throw cannotWriteError(folder, systemText(errno));
        const int folderFd = claim->_folderFd.get();
        const auto first = unfinished_output::readMarkerAt(folderFd);
        // Only a missing file or a readable marker lets the run go on. Anything else at the name
        // might be the user's, and replacing it would destroy it.
        if (first.state != MarkerReading::State::absent && first.state != MarkerReading::State::marker)
            throw notMarkerError(marker, readingText(first));
        if (first.state == MarkerReading::State::marker) {
            // O_NONBLOCK keeps the open from waiting forever should a pipe have come to the name
            // since the first reading.
            oldMarker.reset(
                ::openat(folderFd, markerFileName().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (!oldMarker.isOpen())
                throw notMarkerError(marker, systemText(errno));
            // Does not wait: a run that is still going holds this lock to its end. Another
            // failure, as on a file system that has no locks, is logged and the claim goes on.
            if (::flock(oldMarker.get(), LOCK_EX | LOCK_NB) != 0) {
                if (errno == EWOULDBLOCK)
                    throw heldError(folder);
                QUOR_CATALOG_LOG(LogLevel::warning, kClaim, "The marker {} cannot be locked: {}",
                                 marker.string(), systemText(errno));
            }
            // Read again under the lock: its last holder may have added to it or removed it.
            const auto locked = unfinished_output::readMarkerAt(folderFd);
            // The lock belongs to the file, not to its name. If the last holder removed or
            // replaced the marker between the open and the lock, this lock is on a file nobody
            // else will look at, so the inode at the name must be that of the descriptor.
            const auto atName = unfinished_output::identityAt(folderFd, markerFileName());
            struct stat held {};
            if (locked.state != MarkerReading::State::marker || !atName ||
                ::fstat(oldMarker.get(), &held) != 0 ||
                atName->inode != static_cast<std::uint64_t>(held.st_ino))
                throw heldError(folder);
            old = locked.marker;
        }
    }

    // What the marker's runs left: taken back when it is a run of this writer's and its proof
    // holds; kept listed when it is another writer's; nobody's otherwise.
    std::vector<MarkedPlace> toRemove;
    // The paths of `toRemove`, for the overlap check and for telling whether the claimed folder
    // itself is among them.
    std::set<fs::path> removed;
    for (const auto& place : old.places) {
        // Such a place is neither removed nor carried, so it is missing from the new marker and
        // what lies there is left alone.
        if (old.earlierForm || !unfinished_output::proofHolds(place))
            continue;
        if (old.writerOf(place.run) == claim->_writer) {
            toRemove.push_back(place);
            removed.insert(place.path);
        } else {
            claim->_carried.places.push_back(place);
        }
    }
    for (const auto& run : old.runs) {
        // A run is carried only while one of its places is, so that the writer of each carried
        // place can still be looked up.
        const bool listed = std::any_of(claim->_carried.places.begin(), claim->_carried.places.end(),
                                        [&](const MarkedPlace& place) { return place.run == run.run; });
        if (listed)
            claim->_carried.runs.push_back(run);
    }

    // Nothing the run plans may lie in what a run left unfinished, but what this claim takes back.
    std::vector<fs::path> looked{folder};
    // The claimed folder is looked at along with the planned places, since it may itself lie
    // inside something another run left.
    for (const auto& place : planned)
        looked.push_back(fs::absolute(place.path).lexically_normal());
    for (const auto& path : looked) {
        const auto unfinished = unfinished_output::unfinishedPlaceOf(path);
        if (unfinished && !removed.count(*unfinished)) {
            // Stays empty when the place is not among those carried from this folder's marker; the
            // message then names no writer.
            std::string owner;
            for (const auto& place : claim->_carried.places)
                if (place.path == *unfinished)
                    owner = claim->_carried.writerOf(place.run);
            throw unfinishedError(*unfinished, owner);
        }
    }
    // The claimed folder was itself made by an unfinished run of this writer. It is emptied and
    // used again instead of being removed, and counts as made by this run from then on.
    const bool adopt = removed.count(folder) > 0;
    // Adopting empties the whole folder, and that would take the other writer's places with it.
    if (adopt && !claim->_carried.places.empty())
        throw unfinishedError(folder, claim->_carried.writerOf(claim->_carried.places.front().run));
    // A link on the way to a place is refused before anything is made, as a taken place is: below the
    // claimed folder every component, outside it the place itself (its parent is the user's choice).
    for (const auto& place : planned) {
        const fs::path path = fs::absolute(place.path).lexically_normal();
        if (!isPathInside(path, folder)) {
            if (isLinkAt(AT_FDCWD, path.string()))
                throw linkError(path);
            continue;
        }
        fs::path reached = folder;
        // For /out/a/b.db in /out this looks at /out/a and then at /out/a/b.db. A component that
        // is not there yet is no link and passes.
        for (const auto& component : componentsBelow(path, folder)) {
            reached /= component;
            if (isLinkAt(AT_FDCWD, reached.string()))
                throw linkError(reached);
        }
    }

    // Takes back what a run of this writer left, latest first.
    for (auto it = toRemove.rbegin(); it != toRemove.rend(); ++it) {
        // Going backwards removes what was listed later first, so a place inside another goes
        // before the one around it.
        std::string why;
        bool gone = true;
        if (it->path == folder) {
            // The marker stays while the rest goes: if this stops halfway, the list of what is
            // left is still there for the next run.
            gone = removeContents(claim->_folderFd.get(), folder, it->run, markerFileName(), why);
        } else {
            DestinationAnchor anchor = claim->anchorOf(it->path);
            const std::string name = anchor.takeName();
            // A parent that is no longer there leaves `gone` true, as there is nothing to remove.
            // A link on the way is thrown and ends the claim.
            FileDescriptor parent = walkTo(anchor);
            if (parent.isOpen())
                gone = it->kind == PlaceKind::folder
                           ? removeTreeAt(parent.get(), name, it->path, it->run, why)
                           : removeFileAt(parent.get(), name, it->made, it->kind, it->path, why);
        }
        if (!gone)
            throw cannotClearError(folder, it->path, why);
    }
    // The partial copies of the runs taken back, named with their run.
    for (const auto& place : old.places) {
        // Goes over all of the old places, not only `toRemove`: a run stopped before its rename
        // leaves nothing at the place's own name, only the partial copy beside it. An empty run id
        // is passed over, since its tag would be the general "run".
        if (place.run.empty() || old.writerOf(place.run) != claim->_writer)
            continue;
        // The same name putWhole() makes: /out/a.db of a run with the tag 3f2a91bc gives
        // /out/a.db.3f2a91bc.partial.
        const fs::path partial = place.path.string() + "." + tagOf(place.run) + ".partial";
        DestinationAnchor anchor = claim->anchorOf(partial);
        const std::string name = anchor.takeName();
        FileDescriptor parent;
        try {
            parent = walkTo(anchor);
        } catch (const DestinationClaimError&) {
            continue; // never through a link
        }
        if (!parent.isOpen())
            continue;
        struct stat status {};
        if (::fstatat(parent.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        std::string why;
        const bool gone = S_ISDIR(status.st_mode) ? removeTreeAt(parent.get(), name, partial, place.run, why)
                                                  : ::unlinkat(parent.get(), name.c_str(), 0) == 0;
        // removeTreeAt() fills `why` when it fails; for a file the reason is still in errno.
        if (!gone)
            throw cannotClearError(folder, partial, why.empty() ? systemText(errno) : why);
    }

    if (!existed) {
        std::vector<fs::path> made;
        destination_files::makeFolders(folder, made, error);
        if (error)
            throw cannotWriteError(folder, error.message());
        // Only when the folder itself is the last one made is it the run's. If it appeared by
        // other hands meanwhile, it is not marked as made and discard() will not remove it.
        if (!made.empty() && made.back() == folder) {
            made.pop_back();
            claim->_madeFolder = true;
        }
        // The folders made above the claimed one are kept apart: they are not listed in the
        // marker, and discard() removes them only when they are empty.
        claim->_madeParents = std::move(made);
        claim->_folderFd.reset(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!claim->_folderFd.isOpen())
            throw cannotWriteError(folder, systemText(errno));
    }
    claim->_madeFolder = claim->_madeFolder || adopt;

    // The new marker: what it carries, this run, and the folder when it is the run's. It is put into
    // place locked, so that another run meets the lock from the moment it can see the file.
    Marker fresh = claim->_carried;
    fresh.runs.push_back({claim->_run, claim->_writer});
    // A folder that was there before is not listed, so neither discard() nor a later claim()
    // empties it as a whole; they remove only the places listed inside it.
    if (claim->_madeFolder) {
        fresh.places.push_back({claim->_run, PlaceKind::folder, folder, std::nullopt});
        // First in `_own`, so the backward loop in discard() comes to it last.
        claim->_own.push_back({PlaceKind::folder, folder, std::nullopt});
        // With the claimed folder among the own ones, makeFolder() takes everything below it as
        // covered and writes no further lines or stamps for folders there.
        claim->_ownFolders.insert(folder);
    }
    const std::string text = unfinished_output::encode(fresh);
    const int folderFd = claim->_folderFd.get();
    // The run's tag in the name keeps it apart from another run's temporary file, and O_EXCL below
    // refuses a file that is already there.
    const std::string temporary = markerFileName() + "." + claim->_tag + ".tmp";
    FileDescriptor writing(
        ::openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!writing.isOpen())
        throw cannotWriteError(marker, systemText(errno));
    // Takes the reason as finished text, so the unlinkat() in it cannot change the errno the
    // reason came from. It gives the error back for the caller to throw.
    const auto failed = [&](const std::string& why) {
        ::unlinkat(folderFd, temporary.c_str(), 0);
        return cannotWriteError(marker, why);
    };
    // Written, flushed and closed before the rename, so that the marker's name does not come to
    // stand for a half-written file.
    if (auto why = durable::writeAll(writing.get(), text))
        throw failed(why.message());
    if (auto why = durable::syncFile(writing.get()))
        throw failed(why.message());
    // The descriptor is released first so that the result of close() can be checked: some file
    // systems report a failed write only there.
    if (::close(writing.release()) != 0)
        throw failed(systemText(errno));
    // The lock is held through a descriptor that only reads: a file open for writing for the whole run
    // would keep its disk from being turned read-only, as a failing disk may have to be.
    FileDescriptor markerFd(::openat(folderFd, temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!markerFd.isOpen())
        throw failed(systemText(errno));
    ::flock(markerFd.get(), LOCK_EX | LOCK_NB);
    // With an old marker its lock is held, so replacing it takes nothing from a live run.
    if (oldMarker.isOpen()) {
        if (::renameat(folderFd, temporary.c_str(), folderFd, markerFileName().c_str()) != 0)
            throw failed(systemText(errno));
    } else {
        // Without an old marker the name must still be free. When two runs both saw none, the
        // first rename wins and the second gets file_exists, which is told as a folder in use.
        std::error_code renameError;
        destination_files::renameWithoutReplacing(folder / temporary, marker, renameError);
        if (renameError == std::errc::file_exists) {
            ::unlinkat(folderFd, temporary.c_str(), 0);
            throw heldError(folder);
        }
        if (renameError)
            throw failed(renameError.message());
    }
    // The rename is a change of the folder, so the folder is flushed too; otherwise a loss of
    // power could bring the old state back.
    if (auto why = durable::syncFolder(folderFd))
        throw cannotWriteError(marker, why.message());
    // The rename kept the same file, so the lock taken under the temporary name now guards the
    // marker.
    claim->_markerFd = std::move(markerFd);
    // appendLocked() counts on from this size to keep to the limit.
    claim->_markerSize = text.size();
    return claim;
}

// Only looks: throws when the folder lies in what a run left unfinished or when a run holds its
// marker. The lock taken to find out goes with the descriptor on return, so the answer is about
// this moment and reserves nothing.
void DestinationClaim::checkMergeable(const fs::path& requested) {
    const fs::path folder = fs::absolute(requested).lexically_normal();
    if (const auto unfinished = unfinished_output::unfinishedPlaceOf(folder)) {
        const auto reading = unfinished_output::readMarker(*unfinished);
        // Found by comparing the places in that marker with the unfinished path; without a match
        // the message names no writer.
        std::string owner;
        for (const auto& place : reading.marker.places)
            if (place.path == *unfinished)
                owner = reading.marker.writerOf(place.run);
        throw unfinishedError(*unfinished, owner);
    }
    // A folder without a marker passes. The lock asked for is a shared one, so two such checks do
    // not refuse each other, while the exclusive lock of a run refuses both.
    FileDescriptor marker(
        ::open(unfinished_output::markerIn(folder).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (marker.isOpen() && ::flock(marker.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        throw heldError(folder);
}

// Gives the start for walkTo(). Everything below the anchor is walked without following links, so
// where the anchor lies decides which part of a path may contain them.
DestinationAnchor DestinationClaim::anchorOf(const fs::path& path) const {
    DestinationAnchor anchor;
    // The claimed folder itself takes the other way, from its parent, as it has no component below
    // itself.
    if (isPathInside(path, _folder) && path != _folder && _folderFd.isOpen()) {
        anchor.components = componentsBelow(path, _folder);
        anchor.path = _folder;
        // Comes from the held descriptor and not from the path, so the walk starts in the claimed
        // folder even if its path has come to lead elsewhere.
        anchor.fd.reset(::openat(_folderFd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return anchor;
    }
    // Outside the claimed folder: from the nearest folder above it that is there (reached as the
    // user's own path is, links and all).
    std::error_code error;
    // Starts at the parent, so the place's own name is among the components even when the place is
    // a folder that is already there. For /m/x/y.db with only /m present, the anchor is /m and the
    // components are "x" and "y.db".
    anchor.path = path.parent_path();
    while (!fs::is_directory(anchor.path, error) && anchor.path.has_relative_path() &&
           anchor.path != anchor.path.parent_path())
        anchor.path = anchor.path.parent_path();
    anchor.components = componentsBelow(path, anchor.path);
    anchor.fd.reset(::open(anchor.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return anchor;
}

// The caller holds `_mutex`, which keeps the lines of two threads apart and `_markerSize` right.
// The line is on the disk when this returns; on any failure it throws, and the caller must then
// not make what it wanted to list.
void DestinationClaim::appendLocked(const std::string& lines) {
    if (!_markerFd.isOpen())
        throw cannotWriteError(unfinished_output::markerIn(_folder), "the run holds no marker");
    const fs::path marker = unfinished_output::markerIn(_folder);
    // Checked before the write, so a refused line leaves the marker as it was.
    if (_markerSize + lines.size() > unfinished_output::maximumMarkerBytes)
        throw cannotWriteError(marker, "too many places for one marker");
    // Opened by name for each append and closed again, so that no descriptor for writing stays
    // open during the run.
    FileDescriptor appending(
        ::openat(_folderFd.get(), markerFileName().c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    struct stat held {};
    struct stat opened {};
    if (!appending.isOpen())
        throw cannotWriteError(marker, systemText(errno));
    // The name may lead to another file by now. Inode and device must be those of the locked
    // marker, or the lines would go into a file this run does not hold.
    if (::fstat(_markerFd.get(), &held) != 0 || ::fstat(appending.get(), &opened) != 0 ||
        held.st_ino != opened.st_ino || held.st_dev != opened.st_dev)
        throw cannotWriteError(marker, "it is no longer the marker this run wrote");
    if (auto error = durable::writeAll(appending.get(), lines))
        throw cannotWriteError(marker, error.message());
    // On the disk before anything it lists is made: a disk that fails or loses power during the run
    // must not keep the run's output and lose its marker's line.
    if (auto error = durable::syncFile(appending.get()))
        throw cannotWriteError(marker, error.message());
    if (::close(appending.release()) != 0)
        throw cannotWriteError(marker, systemText(errno));
    // Counted only once the lines are written, flushed and closed without an error.
    _markerSize += lines.size();
}

// Says that the run is about to make something at `path`, so it has no identity yet. putWhole()
// adds a second line with the identity once a file exists.
void DestinationClaim::listLocked(PlaceKind kind, const fs::path& path) {
    appendLocked(unfinished_output::placeLine({_run, kind, path, std::nullopt}));
}

// The folder must hold no stamp yet, as O_EXCL refuses an existing one. Each step runs only if
// those before it went well, so the error thrown is the first. The folder is flushed last to keep
// the stamp's name on the disk.
void DestinationClaim::writeStampAt(int folderFd, const fs::path& path) {
    const std::string name = stampFileName();
    FileDescriptor stamp(
        ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    std::error_code error;
    if (!stamp.isOpen())
        error.assign(errno, std::generic_category());
    if (!error)
        error = durable::writeAll(stamp.get(), stampText(_run, _writer, path));
    if (!error)
        error = durable::syncFile(stamp.get());
    if (!error)
        error = durable::syncFolder(folderFd);
    if (error)
        throw cannotWriteError(path / name, error.message());
}

// True for an own folder and for whatever lies in one. A file put into a folder that was there
// before does not count, since only `_ownFolders` is looked at.
bool DestinationClaim::madeByRun(const fs::path& path) const {
    std::lock_guard lock(_mutex);
    for (const auto& folder : _ownFolders)
        if (isPathInside(path, folder))
            return true;
    return false;
}

// Makes the missing folders down to `requested`, but lists and stamps only the outermost missing
// one, which covers those below it. With /out there before and /out/a/b/c asked for, /out/a gets
// the line and the stamp, while b and c are simply made.
void DestinationClaim::makeFolder(const fs::path& requested) {
    const fs::path path = fs::absolute(requested).lexically_normal();
    std::lock_guard lock(_mutex);
    if (_ownFolders.count(path) || path == _folder)
        return;
    DestinationAnchor anchor = anchorOf(path);
    if (!anchor.fd.isOpen())
        throw cannotWriteError(anchor.path, systemText(errno));
    fs::path reached = anchor.path;
    // True from the start when the walk begins in a folder of the run, as it does when the run
    // made the claimed folder.
    bool insideOwn = false;
    for (const auto& folder : _ownFolders)
        insideOwn = insideOwn || isPathInside(reached, folder);
    FileDescriptor current = std::move(anchor.fd);
    for (const auto& component : anchor.components) {
        reached /= component;
        insideOwn = insideOwn || _ownFolders.count(reached) > 0;
        FileDescriptor next(::openat(current.get(), component.c_str(), kFolderFlags));
        if (!next.isOpen() && errno == ENOENT) {
            const bool own = !insideOwn;
            // The line comes before the folder: a run stopped in between leaves a line without a
            // folder, not a folder nobody knows of.
            if (own)
                listLocked(PlaceKind::folder, reached);
            if (::mkdirat(current.get(), component.c_str(), 0755) != 0 && errno != EEXIST)
                throw cannotWriteError(reached, systemText(errno));
            next.reset(::openat(current.get(), component.c_str(), kFolderFlags));
            if (next.isOpen() && own) {
                // The stamp goes in before anything else is made in the folder, so a later cleanup
                // can tell whose it is from the folder alone.
                writeStampAt(next.get(), reached);
                _own.push_back({PlaceKind::folder, reached, std::nullopt});
                _ownFolders.insert(reached);
                insideOwn = true;
            }
        }
        if (!next.isOpen()) {
            if ((errno == ELOOP || errno == ENOTDIR) && isLinkAt(current.get(), component))
                throw linkError(reached);
            // Reached for a plain file in the way as well as for a folder that cannot be opened.
            throw cannotWriteError(reached, systemText(errno));
        }
        current = std::move(next);
    }
}

// Makes a file or folder under a partial name beside its place and renames it when it is whole, so
// the final name does not show half a copy. Failures of `make` and of the rename, and a place
// already taken, come back in `error`; failures of the marker, the stamp or the walk are thrown.
// `make` runs without `_mutex`, so several threads can copy at once.
void DestinationClaim::putWhole(PlaceKind kind, const fs::path& requested,
                                const destination_files::MakeAt& make, std::error_code& error) {
    const fs::path path = fs::absolute(requested).lexically_normal();
    // Takes `_mutex` itself, so it has to come before the locked parts below.
    makeFolder(path.parent_path());
    DestinationAnchor anchor = anchorOf(path);
    const std::string name = anchor.takeName();
    FileDescriptor parent = walkTo(anchor);
    if (!parent.isOpen()) {
        error.assign(errno ? errno : ENOENT, std::generic_category());
        return;
    }
    struct stat status {};
    // Anything at the name refuses the copy, a link that leads nowhere included, since links are
    // not followed.
    if (::fstatat(parent.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
        error = std::make_error_code(std::errc::file_exists);
        return;
    }
    // In the same folder as the final name, so that the rename stays within one file system.
    // claim() and discard() build the same name to find a copy left behind, so the three must
    // change together.
    const std::string partialName = name + "." + _tag + ".partial";
    const fs::path partial = path.parent_path() / partialName;
    {
        std::lock_guard lock(_mutex);
        // Listed before `make` starts, because the partial copy of a stopped run is found only
        // through the line of its place.
        listLocked(kind, path);
    }
    // Its own failures are ignored, so that the caller gets the error that led here.
    const auto dropPartial = [&] {
        std::string ignored;
        if (::unlinkat(parent.get(), partialName.c_str(), 0) != 0 && errno == EISDIR)
            removeTreeAt(parent.get(), partialName, partial, _run, ignored);
    };
    try {
        make(partial, error);
    } catch (...) {
        dropPartial();
        throw;
    }
    if (error) {
        dropPartial();
        return;
    }
    OwnPlace own{kind, path, std::nullopt};
    try {
        std::lock_guard lock(_mutex);
        if (kind == PlaceKind::folder) {
            FileDescriptor made(::openat(parent.get(), partialName.c_str(), kFolderFlags));
            if (!made.isOpen())
                throw cannotWriteError(partial, systemText(errno));
            // The stamp names the final path while the folder still has its partial name, so the
            // folder is marked from the moment it appears at its place.
            writeStampAt(made.get(), path);
        } else {
            // Written down before it gets its name: from then on it is the run's wherever it lies.
            own.made = unfinished_output::identityAt(parent.get(), partialName);
            if (!own.made)
                throw cannotWriteError(partial, systemText(errno));
            // Must be on the disk before the rename: removeFileAt() leaves a file whose identity
            // was not written down.
            appendLocked(unfinished_output::madeLine({_run, kind, path, own.made}));
        }
    } catch (...) {
        dropPartial();
        throw;
    }
    // The name was free before `make`, but that may have taken long. A file that came in since is
    // kept, and the copy is dropped.
    destination_files::renameWithoutReplacing(partial, path, error);
    if (error) {
        dropPartial();
        return;
    }
    // Only logged: the output is already at its place, and the marker lists it.
    if (auto why = durable::syncFolder(parent.get()); why)
        QUOR_CATALOG_LOG(LogLevel::warning, "putWhole()", "{} cannot be flushed: {}", path.string(),
                         why.message());
    std::lock_guard lock(_mutex);
    // Recorded only now, as the failures above clear up their partial copy themselves.
    _own.push_back(own);
    if (kind == PlaceKind::folder)
        _ownFolders.insert(path);
}

// What must stay marked after this run: the places of other writers. An empty text tells
// settleMarker() to remove the marker.
std::string DestinationClaim::remainingText() const {
    if (_carried.places.empty())
        return {};
    return unfinished_output::encode(_carried);
}

// The caller holds `_mutex`. The lock is let go only after the change is on the disk; when that
// fails this throws, and the run still holds its marker.
void DestinationClaim::settleMarker(const std::string& text) {
    const std::string name = markerFileName();
    const int folderFd = _folderFd.get();
    std::error_code error;
    if (text.empty()) {
        if (::unlinkat(folderFd, name.c_str(), 0) != 0 && errno != ENOENT)
            error.assign(errno, std::generic_category());
        if (!error)
            error = durable::syncFolder(folderFd);
    } else {
        error = durable::replaceFileAt(folderFd, name, text, 0644);
    }
    if (error)
        throw cannotWriteError(unfinished_output::markerIn(_folder), error.message());
    _markerFd.reset();
}

// Takes an own folder away again when nothing but its stamp is in it. Every reason not to, such as
// a folder that is not the run's own or has contents, ends quietly with the folder in place.
void DestinationClaim::dropIfEmpty(const fs::path& requested) {
    const fs::path path = fs::absolute(requested).lexically_normal();
    std::lock_guard lock(_mutex);
    if (_settled || path == _folder || !_ownFolders.count(path))
        return;
    DestinationAnchor anchor = anchorOf(path);
    const std::string name = anchor.takeName();
    FileDescriptor parent = walkTo(anchor);
    if (!parent.isOpen())
        return;
    FileDescriptor folder(::openat(parent.get(), name.c_str(), kFolderFlags));
    if (!folder.isOpen())
        return;
    const auto entries = entriesOf(folder.get(), stampFileName());
    if (!entries || !entries->empty())
        return;
    // The stamp has to go first, since only an empty folder can be removed.
    if (::unlinkat(folder.get(), stampFileName().c_str(), 0) != 0 && errno != ENOENT)
        return;
    if (::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) != 0) {
        // Something came in meanwhile: the folder stays, and is the run's as before.
        writeStampAt(folder.get(), path);
        return;
    }
    // Taken out of both lists, so that finish() looks for no stamp there and a later makeFolder()
    // makes, lists and stamps it anew.
    _ownFolders.erase(path);
    _own.erase(
        std::remove_if(_own.begin(), _own.end(), [&](const OwnPlace& own) { return own.path == path; }),
        _own.end());
}

// Turns the output into finished output. A failure throws before `_settled` is set, so the marker
// stays in charge: the call can be repeated, as stamps already gone are passed over, or discard()
// can still take the output back.
void DestinationClaim::finish() {
    std::lock_guard lock(_mutex);
    if (_settled)
        return;
    // The stamps first, the marker last: until it goes, the output is unfinished.
    for (auto it = _own.rbegin(); it != _own.rend(); ++it) {
        // Files carry no stamp, and the claimed folder is marked by the marker itself.
        if (it->kind != PlaceKind::folder || it->path == _folder)
            continue;
        // walkTo() can answer an unopened descriptor without a fresh errno, so an old value is
        // cleared to keep it from being taken for the reason.
        errno = 0;
        // takeName() is left out here, so the walk ends in the folder itself, where the stamp
        // lies.
        FileDescriptor folder = walkTo(anchorOf(it->path));
        // A folder that is gone since holds no stamp.
        if (!folder.isOpen() && (errno == ENOENT || errno == 0))
            continue;
        if (!folder.isOpen())
            throw cannotWriteError(it->path, systemText(errno));
        if (::unlinkat(folder.get(), stampFileName().c_str(), 0) != 0 && errno != ENOENT)
            throw cannotWriteError(it->path / stampFileName(), systemText(errno));
        if (auto why = durable::syncFolder(folder.get()))
            throw cannotWriteError(it->path, why.message());
    }
    settleMarker(remainingText());
    _settled = true;
}

// Removes what the run made, and answers whether all of it went. After finish() or an earlier call
// it does nothing and answers true, even if that earlier call left something.
bool DestinationClaim::discard() {
    std::lock_guard lock(_mutex);
    if (_settled)
        return true;
    bool removed = true;
    // Backwards, so that what was put into a folder goes before the folder, and the claimed
    // folder, which is first in the list, comes last.
    for (auto it = _own.rbegin(); it != _own.rend(); ++it) {
        std::string why;
        bool gone = true;
        if (it->path == _folder) {
            // Keeps the marker until all else is gone, since it is the only record of what is
            // left.
            gone = removeContents(_folderFd.get(), _folder, _run, markerFileName(), why);
        } else {
            DestinationAnchor anchor = anchorOf(it->path);
            const std::string name = anchor.takeName();
            FileDescriptor parent;
            try {
                parent = walkTo(anchor);
            } catch (const DestinationClaimError& error) {
                // A link on the way counts as a failure of this place alone; the others are still
                // tried.
                why = error.what();
                gone = false;
            }
            if (parent.isOpen())
                gone = it->kind == PlaceKind::folder
                           ? removeTreeAt(parent.get(), name, it->path, _run, why)
                           : removeFileAt(parent.get(), name, it->made, it->kind, it->path, why);
            // A partial copy can also lie beside the place, under the name putWhole() gives it.
            const std::string partialName = name + "." + _tag + ".partial";
            if (parent.isOpen() && ::unlinkat(parent.get(), partialName.c_str(), 0) != 0 && errno == EISDIR)
                removeTreeAt(parent.get(), partialName, it->path.parent_path() / partialName, _run, why);
        }
        if (!gone) {
            QUOR_CATALOG_LOG(LogLevel::error, "discardOutput()", "What the run made stays: {}", why);
            removed = false;
        }
    }
    if (!removed) {
        // What stayed (a disk turned read-only) stays marked as unfinished, for the next run to clear.
        _markerFd.reset();
        _settled = true;
        return false;
    }
    try {
        settleMarker(remainingText());
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::error, "discardOutput()", "{}", error.what());
        _markerFd.reset();
        _settled = true;
        return false;
    }
    // rmdir() takes only an empty folder, so one that got something else meanwhile stays.
    if (_madeFolder)
        ::rmdir(_folder.c_str());
    // Innermost first: with /a and /a/b made, /a/b goes before /a, which could not be removed
    // while the other was in it.
    for (auto it = _madeParents.rbegin(); it != _madeParents.rend(); ++it)
        ::rmdir(it->c_str()); // only when empty: whatever else is in one is not the run's
    _settled = true;
    return true;
}

// Lets go of the lock and changes nothing on the disk. The marker and the stamps stay, so the
// output still counts as unfinished and a later claim() of the same writer can take it back.
void DestinationClaim::abandon() {
    std::lock_guard lock(_mutex);
    _markerFd.reset();
    _settled = true;
}

} // namespace quor
