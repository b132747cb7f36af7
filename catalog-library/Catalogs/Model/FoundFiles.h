#pragma once

// A file a catalog names, found on this disk as the Mac that wrote the catalog would find it. A Mac's
// disk (APFS, HFS+) takes two names for one when they differ only in case or in Unicode normal form,
// so a catalog may name "_MAX7674.NEF" for the file "_max7674.nef", or "Café" composed for a folder a
// copy off that disk wrote decomposed; this disk tells them apart. Where the exact name is not there,
// the one entry of the folder equal to it under normal form and case folding (foldedName) is the file,
// each component of the path so; where none is, or more than one, nothing is found.
//
// Every "is it here?" goes through FileLookup::current() (a test's look-up hides what it hides), and
// the common case costs what it did: the exact name found, no folder is listed. A folder is listed at
// most once while it stays as it was (its identity, modification and change times), and where a
// catalog's folder lies here (or that it lies nowhere) is kept while the folder that told it is as it
// was: the listings of a few hundred folders and the places of a few thousand are kept for the
// process, so that a catalog's thousand files of one folder under other names list it once, in the
// reader as in the writers, and a catalog whose disk is not here costs a look more per file. Any
// thread may call these.

#include <filesystem>
#include <optional>

namespace quor::found_files {

struct Found {
    std::filesystem::path path;
    // A component of the path on the disk differs from the one asked for in case or normal form.
    bool underAnotherForm = false;
};

// The regular file at `local` (a link followed to one), or at the path its names lead to on a Mac's
// terms; nothing when neither is.
std::optional<Found> regularFile(const std::filesystem::path& local);

// The folder at `local`, found the same way.
std::optional<Found> folder(const std::filesystem::path& local);

} // namespace quor::found_files
