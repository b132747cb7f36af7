#include "catalog-library/Catalogs/Model/FoundFiles.h"

#include "core/Utils/Extensions/Graphemes.h"
#include "platform/PathMapping/FileLookup.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace quor::found_files {

namespace {

namespace fs = std::filesystem;

// What tells that a folder is as it was when it was looked at: an entry added, removed or renamed in
// it changes its modification and change times.
struct FolderState {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FolderState& other) const {
        return device == other.device && inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec &&
               changed.tv_nsec == other.changed.tv_nsec;
    }
};

std::optional<FolderState> stateOf(const std::string& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return FolderState{info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
}

// Entries kept by key, the oldest let go first once `kept` are held.
template <class Value>
class Kept {
public:
    explicit Kept(std::size_t kept) : _kept(kept) {}

    Value* find(const std::string& key) {
        const auto found = _values.find(key);
        return found == _values.end() ? nullptr : &found->second;
    }
    Value& set(const std::string& key, Value value) {
        if (auto* held = find(key))
            return *held = std::move(value);
        if (_order.size() >= _kept) {
            _values.erase(_order.front());
            _order.pop_front();
        }
        _order.push_back(key);
        return _values.emplace(key, std::move(value)).first->second;
    }

private:
    std::size_t _kept;
    std::unordered_map<std::string, Value> _values;
    std::deque<std::string> _order;
};

// A folder's entries by their folded names.
struct Listing {
    FolderState state;
    std::unordered_multimap<std::string, std::string> byFolded;
};

// Where a folder a catalog names lies here (none: nowhere), as the look-up in force answered, good
// while the folder that answered it (the one found, or the last one that was there on the way) is as
// it was.
struct Resolution {
    const FileLookup* lookup = nullptr;
    std::optional<std::string> folder;
    std::string witness;
    FolderState witnessState;
};

std::mutex keptMutex;
Kept<Listing>& listings() {
    static Kept<Listing> kept(256);
    return kept;
}
// Shared, so that a look at one copies no text under the lock.
Kept<std::shared_ptr<const Resolution>>& resolutions() {
    static Kept<std::shared_ptr<const Resolution>> kept(4096);
    return kept;
}

// The entries of `folder` whose folded name is `name`'s.
std::vector<std::string> namesFolded(const std::string& folder, const std::string& name) {
    const auto state = stateOf(folder);
    if (!state)
        return {};
    const std::string folded = foldedName(name);
    std::lock_guard lock(keptMutex);
    Listing* listing = listings().find(folder);
    if (!listing || !(listing->state == *state)) {
        DIR* directory = ::opendir(folder.c_str());
        if (!directory)
            return {};
        Listing made{*state, {}};
        while (const dirent* entry = ::readdir(directory)) {
            const std::string_view entryName = entry->d_name;
            if (entryName == "." || entryName == "..")
                continue;
            made.byFolded.emplace(foldedName(entryName), std::string(entryName));
        }
        ::closedir(directory);
        listing = &listings().set(folder, std::move(made));
    }
    std::vector<std::string> names;
    const auto [first, last] = listing->byFolded.equal_range(folded);
    for (auto at = first; at != last; ++at)
        names.push_back(at->second);
    return names;
}

std::string joined(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// `name` in `folder` as a Mac finds it: as it is named (unless the caller looked already), else the
// one entry equal to it folded.
std::optional<std::string> entryOf(const std::string& folder, const std::string& name,
                                   bool (*isWanted)(const std::string&), bool lookedAsNamed = false) {
    std::string next = joined(folder, name);
    if (!lookedAsNamed && isWanted(next))
        return next;
    // Listed only where the look-up says the folder is here.
    if (!FileLookup::current().isFolder(folder))
        return std::nullopt;
    const auto names = namesFolded(folder, name);
    if (names.size() != 1)
        return std::nullopt;
    next = joined(folder, names.front());
    if (!isWanted(next))
        return std::nullopt;
    return next;
}

bool isFolder(const std::string& path) {
    return FileLookup::current().isFolder(path);
}

bool isRegular(const std::string& path) {
    return FileLookup::current().isRegularFile(path);
}

// The folder at `asked` (absolute), found component by component from the top; the last folder the
// walk met as it was, to tell later whether the answer still holds.
std::pair<std::optional<std::string>, std::string> walked(const std::string& asked) {
    std::string folder = "/";
    std::size_t start = 1;
    while (start < asked.size()) {
        std::size_t end = asked.find('/', start);
        if (end == std::string::npos)
            end = asked.size();
        const std::string name = asked.substr(start, end - start);
        start = end + 1;
        if (name.empty() || name == ".")
            continue;
        if (name == "..")
            return {std::nullopt, folder};
        auto next = entryOf(folder, name, isFolder);
        if (!next)
            return {std::nullopt, folder};
        folder = std::move(*next);
    }
    return {folder, folder};
}

// The folder at `asked` (absolute) as a Mac finds it, the look-up in force asked; kept while the
// folder that answered is as it was, so that a catalog's files of one folder find it once.
std::optional<std::string> folderOf(const std::string& asked) {
    const FileLookup* lookup = &FileLookup::current();
    std::shared_ptr<const Resolution> held;
    {
        std::lock_guard lock(keptMutex);
        if (const auto* kept = resolutions().find(asked); kept && (*kept)->lookup == lookup)
            held = *kept;
    }
    if (held)
        if (const auto state = stateOf(held->witness); state && *state == held->witnessState)
            return held->folder;
    std::optional<std::string> folder;
    std::string witness;
    if (isFolder(asked)) {
        folder = asked;
        witness = asked;
    } else {
        std::tie(folder, witness) = walked(asked);
    }
    if (const auto state = stateOf(witness)) {
        std::lock_guard lock(keptMutex);
        resolutions().set(asked,
                          std::make_shared<const Resolution>(Resolution{lookup, folder, witness, *state}));
    }
    return folder;
}

std::optional<Found> found(const fs::path& local, bool (*isWanted)(const std::string&)) {
    const std::string& asked = local.native();
    if (asked.empty())
        return std::nullopt;
    if (isWanted(asked))
        return Found{local, false};
    const auto slash = asked.rfind('/');
    if (asked.front() != '/' || slash == std::string::npos || slash + 1 == asked.size())
        return std::nullopt;
    const std::string parent = slash == 0 ? std::string("/") : asked.substr(0, slash);
    const auto folder = folderOf(parent);
    if (!folder)
        return std::nullopt;
    const std::string name = asked.substr(slash + 1);
    if (name == "." || name == "..")
        return std::nullopt;
    const auto entry = entryOf(*folder, name, isWanted, *folder == parent);
    if (!entry || *entry == asked)
        return std::nullopt;
    return Found{fs::path(*entry), true};
}

} // namespace

std::optional<Found> regularFile(const std::filesystem::path& local) {
    return found(local, isRegular);
}

std::optional<Found> folder(const std::filesystem::path& local) {
    return found(local, isFolder);
}

} // namespace quor::found_files
