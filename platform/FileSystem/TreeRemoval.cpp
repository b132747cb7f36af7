/*
 * Empties folders depth first through two functions that call each other: one lists a folder's
 * names, the other judges and removes a single entry, going back to the first for a folder's
 * contents. Each call fills an outcome of its own that is merged into its caller's, so a failure
 * deep down keeps the folders above it while its siblings are still tried.
 */
#include "platform/FileSystem/TreeRemoval.h"

#include <cerrno>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace quor {

namespace {

// Only the first failure leaves its text, so `removed` must be tested before it is cleared.
void noteFailure(TreeRemovalOutcome& outcome, const std::filesystem::path& path, int error) {
    if (outcome.removed)
        outcome.failure = path.string() + ": " + std::strerror(error);
    outcome.removed = false;
}

void merge(TreeRemovalOutcome& into, TreeRemovalOutcome&& from) {
    if (!from.removed && into.removed) {
        into.removed = false;
        into.failure = std::move(from.failure);
    }
    into.unproven.insert(into.unproven.end(), std::make_move_iterator(from.unproven.begin()),
                         std::make_move_iterator(from.unproven.end()));
}

} // namespace

TreeRemovalOutcome removeOwnedContents(const FolderHandle& folder, const TreeRemoval& rule) {
    TreeRemovalOutcome outcome;
    // The names are read in full before the first removal, so no listing is open while entries
    // vanish.
    const auto names = namesIn(folder.fd());
    if (!names) {
        noteFailure(outcome, folder.path(), errno);
        return outcome;
    }
    for (const auto& name : *names)
        merge(outcome, removeOwnedEntry(folder, name, rule));
    return outcome;
}

TreeRemovalOutcome removeOwnedEntry(const FolderHandle& parent, const std::string& name,
                                    const TreeRemoval& rule) {
    TreeRemovalOutcome outcome;
    const std::filesystem::path path = parent.path() / name;
    const auto entry = entryAt(parent.fd(), name);
    if (!entry) {
        if (errno != ENOENT)
            noteFailure(outcome, path, errno);
        return outcome;
    }
    // Another file system mounted inside is nobody's to empty here.
    const auto parentIdentity = identityOf(parent.fd());
    if (!parentIdentity || parentIdentity->device != entry->identity.device)
        return outcome;

    if (!entry->isFolder) {
        const Owned owned = rule.owns(*entry, parent.fd(), name);
        if (owned == Owned::unproven)
            outcome.unproven.push_back(path);
        if (owned != Owned::yes)
            return outcome;
        if (::unlinkat(parent.fd(), name.c_str(), 0) != 0 && errno != ENOENT)
            noteFailure(outcome, path, errno);
        else if (rule.removed)
            rule.removed(*entry, parent.fd(), name);
        return outcome;
    }

    std::error_code error;
    // An entry swapped for a link since the look is refused here with ELOOP and noted as a
    // failure, not followed.
    const FolderHandle child = parent.child(name, error);
    if (error) {
        if (error != std::errc::no_such_file_or_directory)
            noteFailure(outcome, path, error.value());
        return outcome;
    }
    outcome = removeOwnedContents(child, rule);
    // The folder as it is open now is what is judged, not what the look before saw.
    const auto folder = entryOf(child.fd());
    // The rule gets the folder's own descriptor and an empty name here, not the parent's and
    // `name`. Removals inside have already moved the folder's change and modification times, so a
    // rule comparing its whole state would find it altered.
    const Owned owned = folder ? rule.owns(*folder, child.fd(), std::string()) : Owned::no;
    if (owned == Owned::unproven)
        outcome.unproven.push_back(path);
    // What stays unproven inside keeps the folder as it is, its last name too.
    if (!outcome.removed || owned != Owned::yes || !outcome.unproven.empty())
        return outcome;
    // The walk above met this name too: it lasts until here only if `owns` answered `no` for it.
    if (!rule.lastName.empty() && ::unlinkat(child.fd(), std::string(rule.lastName).c_str(), 0) != 0 &&
        errno != ENOENT) {
        noteFailure(outcome, path / std::string(rule.lastName), errno);
        return outcome;
    }
    // The system's refusal is the emptiness test: one foreign file inside gives ENOTEMPTY, and the
    // outcome still says removed.
    if (::unlinkat(parent.fd(), name.c_str(), AT_REMOVEDIR) == 0) {
        if (rule.removed)
            rule.removed(*folder, parent.fd(), name);
    } else if (errno != ENOENT && errno != ENOTEMPTY && errno != EEXIST) {
        noteFailure(outcome, path, errno); // ENOTEMPTY: what is not owned keeps the folder
    }
    return outcome;
}

TreeRemoval owningEverything() {
    return {[](const FileEntry&, int, const std::string&) { return Owned::yes; }, {}, {}};
}

} // namespace quor
