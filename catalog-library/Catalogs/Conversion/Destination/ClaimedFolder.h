#pragma once

// What a claim settles before it is handed out, and never changes after: the folder the run writes into
// (its path, and the descriptor the run holds of it from the claim to the run's end), the run's names,
// the disk the folder lies on with the way a file made whole gets its name there, the folders the claim
// made to reach it, and the keys the run knows its files and folders by. Every part of the claim reads
// it, from any thread, without a lock: it is written only while the claim is being made.
//
// The keys: a file or folder's identity (device, inode, birth time or the inode's generation),
// or where the disk's inode numbers do not last the run (FAT and exFAT, whose numbers are handed out as
// files are met; a FUSE process that numbers them itself) its place from the claimed folder, as the
// kernel names it now through the descriptors the run holds: a key by place proves nothing on its own,
// so that a file is the run's only with its state and bytes, a folder with its stamp.

#include "platform/FileSystem/DiskFacts.h"
#include "platform/FileSystem/FolderHandle.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quor {

struct ClaimedFolder {
    // Absolute and normal; the name the claim took when it made the folder new.
    std::filesystem::path path;
    // The claimed folder, open (none only while the claim is being made).
    FolderHandle handle;
    std::string writer;
    std::string run;
    // The short form of the run that names its temporary files.
    std::string tag;
    DiskFacts disk;
    WholeNaming naming = WholeNaming::rename;
    // The disk's numbers do not last the run: files and folders are known by their places.
    bool keysByPlace = false;
    // Whether the claim made the folder (its marker then stands for its stamp).
    bool madeFolder = false;
    // The folders above the claimed one that the claim made, outermost first.
    std::vector<std::filesystem::path> madeParents;

    // `requested` absolute and normal, without a trailing separator.
    static std::filesystem::path normalPath(const std::filesystem::path& requested);
    // The path the kernel names the file or folder open as `fd` by now; empty when it cannot tell.
    static std::string kernelPathOf(int fd);
    // The names of the run's hidden files (Model/UnfinishedOutput.h), as the system's calls take them.
    static const std::string& markerFileName();
    static const std::string& stampFileName();

    // The relative path of a place inside the claimed folder; none for one outside it.
    std::optional<std::filesystem::path> relativeInside(const std::filesystem::path& place) const;
    // The folder `place` lies in, walked to without following a link below the claimed folder (outside
    // it, reached as the user's own path is), and the place's own name.
    FolderHandle parentOf(const std::filesystem::path& place, std::string& name,
                          std::error_code& error) const;
    // Where `name` of the folder open as `folderFd` is: its path from the claimed folder, or its absolute
    // path outside it, as the kernel names it now.
    std::string placeOf(int folderFd, const std::string& name) const;

    // The key the run knows an entry by: its identity, or where the disk's numbers do not last the run,
    // its place (`name` of the folder open as `folderFd`; the folder itself for an empty name).
    FileIdentity keyAt(const FileIdentity& identity, int folderFd, const std::string& name) const;
    // The same for the file or folder open as `fd`.
    FileIdentity keyOfOpen(const FileIdentity& identity, int fd) const;
    std::optional<FileIdentity> folderKey(const FolderHandle& folder) const;
    // Whether `now`, the file at the name of a list or record of the run's, is still the one the run
    // made and left: the identity it made it with and the size it wrote, or where the disk's numbers do
    // not last, that size and a single name.
    bool isListAsLeft(const std::optional<FileEntry>& now, const std::optional<FileIdentity>& made,
                      std::uint64_t written) const;

    // The folders whose entries name a folder the claim made to reach the claimed one (each made
    // parent's parent, and the claimed folder's parent where the claim made it): they reach the disk
    // with the run's output, before it is finished.
    std::vector<std::filesystem::path> foldersNamingMadeOnes() const;

    // What a failure with the system's `error` says, naming the disk and what to choose where the disk
    // is the cause (`name`: the one written).
    std::string reasonOf(int error, std::string_view name = {}) const;
};

} // namespace quor
