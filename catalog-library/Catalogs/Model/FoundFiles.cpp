#include "catalog-library/Catalogs/Model/FoundFiles.h"

#include "core/Utils/Extensions/Graphemes.h"
#include "platform/PathMapping/FileLookup.h"

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace quor::found_files {

namespace {

namespace fs = std::filesystem;

// What tells that a folder is as it was when it was listed: an entry added, removed or renamed in it
// changes its modification and change times.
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

std::optional<FolderState> stateOf(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return FolderState{info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
}

// A folder's entries by their folded names.
struct Listing {
    FolderState state;
    std::unordered_multimap<std::string, std::string> byFolded;
};

// The listings kept, the oldest let go first.
class Listings {
public:
    // The entries of `folder` whose folded name is `folded`.
    std::vector<std::string> namesFolded(const fs::path& folder, const std::string& folded) {
        const auto state = stateOf(folder);
        if (!state)
            return {};
        std::lock_guard lock(_mutex);
        const std::string key = folder.string();
        auto found = _listings.find(key);
        if (found == _listings.end() || !(found->second.state == *state)) {
            auto listing = list(folder, *state);
            if (!listing)
                return {};
            if (found == _listings.end()) {
                if (_order.size() >= kKept) {
                    _listings.erase(_order.front());
                    _order.pop_front();
                }
                _order.push_back(key);
                found = _listings.emplace(key, std::move(*listing)).first;
            } else {
                found->second = std::move(*listing);
            }
        }
        std::vector<std::string> names;
        const auto [first, last] = found->second.byFolded.equal_range(folded);
        for (auto at = first; at != last; ++at)
            names.push_back(at->second);
        return names;
    }

private:
    static constexpr std::size_t kKept = 256;

    static std::optional<Listing> list(const fs::path& folder, const FolderState& state) {
        DIR* directory = ::opendir(folder.c_str());
        if (!directory)
            return std::nullopt;
        Listing listing{state, {}};
        while (const dirent* entry = ::readdir(directory)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            listing.byFolded.emplace(foldedName(name), std::string(name));
        }
        ::closedir(directory);
        return listing;
    }

    std::mutex _mutex;
    std::unordered_map<std::string, Listing> _listings;
    std::deque<std::string> _order;
};

Listings& listings() {
    static Listings kept;
    return kept;
}

// The one entry of `folder` named `name` on a Mac's terms; nothing for none or several.
std::optional<std::string> onlyFoldedEntry(const fs::path& folder, const std::string& name) {
    const auto names = listings().namesFolded(folder, foldedName(name));
    if (names.size() != 1)
        return std::nullopt;
    return names.front();
}

enum class Kind { regularFile, folder };

bool isKind(const fs::path& path, Kind kind) {
    const FileLookup& files = FileLookup::current();
    return kind == Kind::regularFile ? files.isRegularFile(path) : files.isFolder(path);
}

std::optional<Found> found(const fs::path& local, Kind kind) {
    if (local.empty())
        return std::nullopt;
    if (isKind(local, kind))
        return Found{local, false};
    if (!local.is_absolute() || !local.has_filename())
        return std::nullopt;
    const FileLookup& files = FileLookup::current();
    // Most often only the last name differs: its folder is there as it is named.
    fs::path folder = local.parent_path();
    std::vector<std::string> rest{local.filename().string()};
    bool changed = false;
    if (!files.isFolder(folder)) {
        // A folder on the way differs: each component is looked for from the top.
        rest.clear();
        for (const auto& part : local.relative_path())
            rest.push_back(part.string());
        folder = local.root_path();
    }
    for (std::size_t index = 0; index < rest.size(); ++index) {
        const bool last = index + 1 == rest.size();
        const std::string& name = rest[index];
        if (name == "." || name == "..")
            return std::nullopt;
        fs::path next = folder / name;
        if (!(last ? isKind(next, kind) : files.isFolder(next))) {
            // Listed only where the look-up says the folder is here.
            if (!files.isFolder(folder))
                return std::nullopt;
            const auto entry = onlyFoldedEntry(folder, name);
            if (!entry)
                return std::nullopt;
            next = folder / *entry;
            if (!(last ? isKind(next, kind) : files.isFolder(next)))
                return std::nullopt;
            changed = true;
        }
        folder = std::move(next);
    }
    if (!changed)
        return std::nullopt;
    return Found{folder, true};
}

} // namespace

std::optional<Found> regularFile(const std::filesystem::path& local) {
    return found(local, Kind::regularFile);
}

std::optional<Found> folder(const std::filesystem::path& local) {
    return found(local, Kind::folder);
}

} // namespace quor::found_files
