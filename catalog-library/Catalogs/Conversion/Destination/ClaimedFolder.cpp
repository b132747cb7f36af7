/*
 * Answers where things lie relative to the claimed folder, and by which key the run knows them.
 * Paths given by callers are compared as text, while places of open descriptors come from the
 * kernel through kernelPathOf() and placeOf(). The keys build on the latter: keyOfOpen() and
 * folderKey() end in keyAt(), which chooses between identity and place by keysByPlace. That flag
 * must therefore stay the same for the whole run, or keys stored earlier would no longer match.
 */
#include "catalog-library/Catalogs/Conversion/Destination/ClaimedFolder.h"

#include "catalog-library/Catalogs/Conversion/Destination/DestinationFiles.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "core/Utils/Extensions/SafeComponent.h"

#include <climits>
#include <cstdio>

#include <unistd.h>

namespace quor {

namespace fs = std::filesystem;

namespace {

// Each byte is mixed in by xor and then multiplication, so the order of the bytes counts. The cast
// keeps bytes above 127, as in UTF-8 names, from being sign-extended. The result is never 0.
std::uint64_t placeHash(std::string_view place) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const char c : place)
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return hash == 0 ? 1 : hash;
}

} // namespace

fs::path ClaimedFolder::normalPath(const fs::path& requested) {
    std::error_code error;
    fs::path path = fs::absolute(requested, error).lexically_normal();
    // "/d/out/" has no file name and becomes "/d/out"; the root "/" has no relative part and
    // stays. Without this, parent_path() of the claimed path would give the folder itself.
    if (!path.has_filename() && path.has_relative_path())
        path = path.parent_path();
    return path;
}

std::string ClaimedFolder::kernelPathOf(int fd) {
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX + 1];
    const ssize_t got = ::readlink(link, path, PATH_MAX);
    if (got <= 0)
        return {};
    // readlink() does not end the text with a null, so the length it returned sets the end.
    return std::string(path, static_cast<std::size_t>(got));
}

const std::string& ClaimedFolder::markerFileName() {
    static const std::string name(unfinished_output::markerName);
    return name;
}

const std::string& ClaimedFolder::stampFileName() {
    static const std::string name(unfinished_output::stampName);
    return name;
}

std::optional<fs::path> ClaimedFolder::relativeInside(const fs::path& place) const {
    if (!isPathInside(place, path))
        return std::nullopt;
    const fs::path relative = place.lexically_relative(path);
    return relative.empty() ? fs::path(".") : relative;
}

// `name` is set even when opening the folder fails. For "/d/out/a/b.jpg" in "/d/out", it is
// "b.jpg" and the walk goes through "a".
FolderHandle ClaimedFolder::parentOf(const fs::path& place, std::string& name, std::error_code& error) const {
    name = place.filename().string();
    const fs::path parent = place.parent_path();
    if (isPathInside(parent, path) && handle.isOpen())
        return handle.walk(componentsBelow(parent, path), error);
    // Outside the claimed folder: from the place's parent, reached as the user's own path is.
    return FolderHandle::open(parent, error);
}

std::string ClaimedFolder::placeOf(int folderFd, const std::string& name) const {
    std::string folder = kernelPathOf(folderFd);
    const std::string claimed = kernelPathOf(handle.fd());
    std::string place;
    // Both paths come from descriptors, so the place stays right when the claimed folder itself is
    // renamed. The test for '/' keeps "/d/out2" from counting as inside "/d/out"; "/d/out/a" gives
    // "a".
    if (!claimed.empty() && folder == claimed)
        place = ".";
    else if (!claimed.empty() && folder.size() > claimed.size() &&
             folder.compare(0, claimed.size(), claimed) == 0 && folder[claimed.size()] == '/')
        place = folder.substr(claimed.size() + 1);
    else
        place = std::move(folder);
    if (!name.empty())
        place = place == "." ? name : place + "/" + name;
    return place;
}

FileIdentity ClaimedFolder::keyAt(const FileIdentity& identity, int folderFd, const std::string& name) const {
    if (!keysByPlace)
        return identity;
    // Neither a birth time nor a generation: a place proves nothing on its own (see RunOutput::proofOf()).
    return FileIdentity{identity.device, placeHash(placeOf(folderFd, name)), 0, 0};
}

FileIdentity ClaimedFolder::keyOfOpen(const FileIdentity& identity, int fd) const {
    if (!keysByPlace)
        return identity;
    // The empty name makes the descriptor's own path the place, so a file open at "a/x.jpg" gets
    // the same key as "x.jpg" looked up in the folder "a".
    return keyAt(identity, fd, std::string());
}

std::optional<FileIdentity> ClaimedFolder::folderKey(const FolderHandle& folder) const {
    const auto identity = folder.identity();
    if (!identity)
        return std::nullopt;
    return keyOfOpen(*identity, folder.fd());
}

// `written` must grow with each append, as CopiesLists::append() does: a list of 300 bytes given a
// 40-byte line passes only at 340.
bool ClaimedFolder::isListAsLeft(const std::optional<FileEntry>& now, const std::optional<FileIdentity>& made,
                                 std::uint64_t written) const {
    return now && made && now->isRegular && now->state.size == written &&
           (keysByPlace ? now->state.links == 1 : now->identity == *made);
}

// With "/d/a" and "/d/a/b" made as parents and "/d/a/b/c" as the claimed folder, this gives "/d",
// "/d/a" and "/d/a/b". It is empty when the claim made no folder.
std::vector<fs::path> ClaimedFolder::foldersNamingMadeOnes() const {
    std::vector<fs::path> folders;
    for (const auto& made : madeParents)
        folders.push_back(made.parent_path());
    if (madeFolder)
        folders.push_back(path.parent_path());
    return folders;
}

std::string ClaimedFolder::reasonOf(int error, std::string_view name) const {
    return destination_files::reasonOf(error, disk, path, name);
}

} // namespace quor
