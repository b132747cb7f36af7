/*
 * Packs a folder into a zstd-compressed pax archive, unpacks such archives from a file or from
 * memory, and seals or opens single files with a symmetric key. Results are built under a
 * temporary name beside their destination and renamed into place once complete, with cleanup on
 * failure. Extraction checks each entry's path and link target before handing it to libarchive,
 * then walks the finished tree once more before the rename. Archiving and encryption are separate
 * steps that the caller combines.
 */
#include "core/Archive/EncryptedArchiveHelper.h"

#include "core/Archive/ArchiveErrors.h"
#include "core/Archive/ArchiveFiles.h"
#include "core/Archive/ChaChaPoly.h"
#include "core/Base/DurableWrite.h"
#include "core/Utils/Extensions/SafeComponent.h"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace quor {

namespace {

// These names become the start of the exception text. The switch has no default, so a compiler can
// warn when a new case is added; the final return covers values outside the enumeration.
std::string_view caseName(EncryptedArchiveHelperError::Case kind) {
    using Case = EncryptedArchiveHelperError::Case;
    switch (kind) {
    case Case::failedToCreateAnArchive:
        return "failedToCreateAnArchive";
    case Case::unableToCreateDecodeStream:
        return "unableToCreateDecodeStream";
    case Case::unableToGetHeaderField:
        return "unableToGetHeaderField";
    case Case::zeroDataSize:
        return "zeroDataSize";
    case Case::unableToCreateFileStream:
        return "unableToCreateFileStream";
    case Case::unableToCreateEncryptionStream:
        return "unableToCreateEncryptionStream";
    case Case::unableToCreateDecryptionContext:
        return "unableToCreateDecryptionContext";
    case Case::noSuchFileOrFolder:
        return "noSuchFileOrFolder";
    case Case::targetIsNotAFolder:
        return "targetIsNotAFolder";
    }
    return "unknown";
}

// Call it directly after the failed system call, before anything else can change errno.
std::error_code lastError() {
    return {errno, std::generic_category()};
}

struct ArchiveDeleter {
    void operator()(archive* a) const { archive_free(a); }
};
using ArchivePointer = std::unique_ptr<archive, ArchiveDeleter>;

struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using EntryPointer = std::unique_ptr<archive_entry, EntryDeleter>;

// libarchive returns null when it has recorded no message, and building a string from null is
// undefined, hence the fallback.
std::string archiveMessage(archive* a, std::string_view fallback) {
    const char* message = archive_error_string(a);
    return message ? std::string(message) : std::string(fallback);
}

[[noreturn]] void processingFailure(archive* a, std::string_view what) {
    throw ArchiveProcessingError(fmt::format("{}: {}", what, archiveMessage(a, "unknown archive error")));
}

// ---------------------------------------------------------------------------------------------
// Writing

// Writes every entry below `source` (not the folder itself) with its path relative to it.
void writeContents(archive* writer, const fs::path& source, const fs::path& skipped) {
    ArchivePointer disk(archive_read_disk_new());
    if (!disk)
        throw ArchiveProcessingError("Cannot walk the folder");
    // Symbolic links are stored as links and not followed, so the walk neither copies what they
    // point to nor runs in circles. Extended attributes, ACLs and sparse-file maps are left out of
    // the archive.
    archive_read_disk_set_symlink_physical(disk.get());
    archive_read_disk_set_behavior(disk.get(), ARCHIVE_READDISK_NO_XATTR | ARCHIVE_READDISK_NO_ACL |
                                                   ARCHIVE_READDISK_NO_SPARSE);
    if (archive_read_disk_open(disk.get(), source.c_str()) != ARCHIVE_OK)
        processingFailure(disk.get(), fmt::format("Cannot read the folder {}", source.string()));

    const std::string prefix = source.string() + "/";
    EntryPointer entry(archive_entry_new());
    std::vector<char> buffer(1 << 16);
    for (;;) {
        archive_entry_clear(entry.get());
        const int status = archive_read_next_header2(disk.get(), entry.get());
        if (status == ARCHIVE_EOF)
            break;
        // libarchive's failure codes are negative and grow more severe downwards, so this lets
        // warnings pass and stops at anything worse. The same comparison is used for the headers
        // below and during extraction.
        if (status < ARCHIVE_WARN)
            processingFailure(disk.get(), fmt::format("Cannot read the folder {}", source.string()));
        // The walk enters a folder only when told to. This has to come before the skips below: the
        // first entry is the source folder itself, which is not archived but whose contents are.
        archive_read_disk_descend(disk.get());

        const char* rawPath = archive_entry_pathname(entry.get());
        const std::string fullPath = rawPath ? rawPath : "";
        // `skipped` is the temporary archive being written. When the destination folder lies
        // inside the source, the walk would otherwise meet the archive and copy it into itself.
        if (fullPath == source.string() || fullPath == skipped.string())
            continue;
        if (fullPath.compare(0, prefix.size(), prefix) != 0)
            throw ArchiveProcessingError(fmt::format("Unexpected entry {} in {}", fullPath, source.string()));
        // Sockets cannot be archived; they are not content.
        if (archive_entry_filetype(entry.get()) == AE_IFSOCK)
            continue;
        // For the source "/data/notes", the entry "/data/notes/a/b.txt" is stored as "a/b.txt".
        // The prefix includes the slash, so a sibling such as "/data/notes2" would not pass the
        // check above.
        archive_entry_copy_pathname(entry.get(), fullPath.c_str() + prefix.size());

        if (archive_write_header(writer, entry.get()) < ARCHIVE_WARN)
            processingFailure(writer, fmt::format("Cannot archive {}", fullPath));
        if (archive_entry_filetype(entry.get()) == AE_IFREG && archive_entry_size(entry.get()) > 0) {
            for (;;) {
                const ssize_t n = archive_read_data(disk.get(), buffer.data(), buffer.size());
                if (n < 0)
                    processingFailure(disk.get(), fmt::format("Cannot read {}", fullPath));
                if (n == 0)
                    break;
                // The header has already promised the file's size, so a short write counts as a
                // failure too.
                if (archive_write_data(writer, buffer.data(), static_cast<std::size_t>(n)) != n)
                    processingFailure(writer, fmt::format("Cannot archive {}", fullPath));
            }
        }
    }
    archive_read_close(disk.get());
}

// ---------------------------------------------------------------------------------------------
// Extracting

[[noreturn]] void refuse(std::string_view entryName, std::string_view why) {
    throw ArchiveProcessingError(fmt::format("Refused archive entry \"{}\": {}", entryName, why));
}

// The components of an entry path, which must be relative and stay inside the destination (no
// ".."). An empty result is the destination folder itself.
std::vector<std::string> safeComponents(std::string_view name, std::string_view entryName) {
    if (name.empty())
        refuse(entryName, "empty path");
    if (name.front() == '/')
        refuse(entryName, "absolute path");
    std::vector<std::string> components;
    std::size_t start = 0;
    // The comparison is <= so that the last component, which no slash follows, is handled: there
    // `end` is the length and the next start lies beyond it. Empty parts and "." are dropped, so
    // "a//./b/" gives a and b.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        // Refused even where the path would end up inside, as in "a/../b", since "a" could be a
        // link and ".." would then start from its target.
        if (part == "..")
            refuse(entryName, "path climbs out of the destination");
        if (!part.empty() && part != ".")
            components.emplace_back(part);
        start = end + 1;
    }
    return components;
}

// A link target may climb with leading ".." no higher than the link's own folder is deep, and then
// only descend. Every folder on the way down lies inside the destination, and every link there was
// checked by the same rule, so following the link never leaves the destination.
void checkSymlinkTarget(const std::vector<std::string>& linkComponents, std::string_view target,
                        std::string_view entryName) {
    if (target.empty())
        refuse(entryName, "empty link target");
    if (target.front() == '/')
        refuse(entryName, "link points to an absolute path");
    // The caller must pass at least one component, or this would wrap around. A link at "a/b/c"
    // has depth 2: the target "../../x" is accepted, "../../../x" is refused at its third "..",
    // and "../x/../y" is refused because it climbs after descending.
    std::size_t depth = linkComponents.size() - 1; // folders above the link inside the destination
    bool descending = false;
    std::size_t start = 0;
    while (start <= target.size()) {
        const std::size_t end = std::min(target.find('/', start), target.size());
        const std::string_view part = target.substr(start, end - start);
        if (part == "..") {
            if (descending || depth == 0)
                refuse(entryName, "link points outside the destination");
            --depth;
        } else if (!part.empty() && part != ".") {
            descending = true;
        }
        start = end + 1;
    }
}

// Components hold no slash, so each /= appends. An absolute right-hand side would replace the root
// instead.
fs::path joined(const fs::path& root, const std::vector<std::string>& components) {
    fs::path result = root;
    for (const auto& c : components)
        result /= c;
    return result;
}

// Gives one spelling per entry: "./a//b" and "a/b" both arrive as the components a and b and yield
// the key "a/b", so a hard link finds its target however the archive writes it.
std::string relativeKey(const std::vector<std::string>& components) {
    std::string key;
    for (const auto& c : components) {
        if (!key.empty())
            key += '/';
        key += c;
    }
    return key;
}

// The last word after extraction: no link anywhere below `root` may resolve outside it, whatever
// the order or kind of the entries that made it.
void checkNothingLeadsOut(const fs::path& root) {
    // `root` must be canonical, because the resolved link paths are compared with it. The iterator
    // does not enter linked folders by default, so each link is examined where it lies.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_symlink(ec))
            continue;
        const fs::path resolved = fs::weakly_canonical(it->path(), ec);
        // A link that cannot be resolved is refused just like one that leads out.
        if (ec || !isPathInside(resolved, root))
            refuse(it->path().lexically_relative(root).string(), "link points outside the destination");
    }
    // An error while walking also ends the loop. Without this test a walk broken off halfway would
    // pass as a complete check.
    if (ec)
        throw ArchiveFileError("Cannot check the extracted folder", root, ec);
}

void extractEntries(archive* reader, const fs::path& root) {
    ArchivePointer writer(archive_write_disk_new());
    if (!writer)
        throw ArchiveProcessingError("Cannot create the extraction target");
    // Absolute entry paths are refused before the entry is placed under `root` (which is itself
    // absolute); the library then refuses ".." and any path that would pass through a link.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_NO_OVERWRITE);

    // What each extracted entry is, so that a hard link can only name a regular file extracted
    // before it: a second name for a symbolic link would carry its relative target to another depth.
    std::unordered_map<std::string, mode_t> extracted;
    // Owned by the reader and reused for the next header, so it is never freed here. Names needed
    // later are copied into strings.
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN)
            processingFailure(reader, "Cannot read the archive");

        const char* rawName = archive_entry_pathname(entry);
        const std::string entryName = rawName ? rawName : "";
        const std::vector<std::string> components = safeComponents(entryName, entryName);
        if (components.empty())
            continue; // the archived folder itself

        const char* hardlink = archive_entry_hardlink(entry);
        const mode_t type = archive_entry_filetype(entry);
        if (hardlink) {
            // A hard link names its target relative to the archive's root, not to its own folder,
            // so it goes through the same path rules as an entry name.
            const auto target = safeComponents(hardlink, entryName);
            if (target.empty())
                refuse(entryName, "hard link to the destination folder");
            const auto found = extracted.find(relativeKey(target));
            if (found == extracted.end())
                refuse(entryName, "hard link to an entry that is not in the archive before it");
            if (found->second != AE_IFREG)
                refuse(entryName, "hard link to something that is not a regular file");
            // Made absolute like the entry's own path, since the disk writer would otherwise look
            // for the target from the process's current folder.
            archive_entry_copy_hardlink(entry, joined(root, target).c_str());
        } else if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            // The target is checked but stays as stored, because it is relative to the link's
            // folder and must still hold after the staging folder is renamed. A missing target is
            // passed as empty and refused.
            checkSymlinkTarget(components, target ? target : "", entryName);
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            // This stops device nodes and FIFOs.
            refuse(entryName, "neither file, folder nor link");
        }
        // Done last, after the checks on the relative name, and before the header is written,
        // which is when the file, folder or link gets created.
        archive_entry_copy_pathname(entry, joined(root, components).c_str());

        if (archive_write_header(writer.get(), entry) < ARCHIVE_WARN)
            processingFailure(writer.get(), fmt::format("Cannot extract \"{}\"", entryName));
        if (archive_entry_size(entry) > 0) {
            const void* block = nullptr;
            std::size_t size = 0;
            la_int64_t offset = 0;
            for (;;) {
                // Blocks come with their offset in the file, which is passed on to the writer so
                // that holes keep their place. ARCHIVE_EOF here ends this entry's data, not the
                // archive.
                const int r = archive_read_data_block(reader, &block, &size, &offset);
                if (r == ARCHIVE_EOF)
                    break;
                if (r < ARCHIVE_WARN)
                    processingFailure(reader, fmt::format("Cannot read \"{}\"", entryName));
                // A failed write (a full disk) is only a warning to the library, which would then
                // leave a file of the full size with a tail of zeros: every warning here fails.
                if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                    processingFailure(writer.get(), fmt::format("Cannot extract \"{}\"", entryName));
            }
        }
        if (archive_write_finish_entry(writer.get()) < ARCHIVE_WARN)
            processingFailure(writer.get(), fmt::format("Cannot extract \"{}\"", entryName));
        // A hard link is recorded as a regular file, since that is what its target was. Chains
        // therefore work: with "a" a file and "b" linked to "a", a later "c" may link to "b". If a
        // path occurs again, its newest kind counts.
        extracted.insert_or_assign(relativeKey(components), hardlink ? AE_IFREG : type);
    }
    // Closing applies the folder attributes libarchive holds back until the contents are in place,
    // so it precedes the final check and its result matters.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        processingFailure(writer.get(), "Cannot finish the extraction");
    checkNothingLeadsOut(root);
}

// Enables just zstd and tar, which match what archiveFolder writes: pax is an extended tar format
// that the tar reader understands.
ArchivePointer makeReader() {
    ArchivePointer reader(archive_read_new());
    if (!reader)
        throw ArchiveProcessingError("Cannot create the archive reader");
    archive_read_support_filter_zstd(reader.get());
    archive_read_support_format_tar(reader.get());
    return reader;
}

bool isEmptyFolder(const fs::path& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a link to an empty folder does not count as one and
    // extractInto refuses to replace it.
    return fs::is_directory(fs::symlink_status(path, ec)) && fs::is_empty(path, ec) && !ec;
}

// Extracts the opened archive into a fresh folder beside `destination` and renames it into place.
void extractInto(archive* reader, const fs::path& destination) {
    // A trailing slash leaves the path without a file name, so "/out/x/" is cut to "/out/x". For
    // "/" the parent is "/" again, still without a name, and the extraction is refused.
    const fs::path target = fs::absolute(destination).lexically_normal();
    const fs::path finalTarget = target.has_filename() ? target : target.parent_path();
    if (!finalTarget.has_filename())
        throw ArchiveFileError("Cannot extract into", destination,
                               std::make_error_code(std::errc::invalid_argument));
    const fs::path parent = finalTarget.parent_path();
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec)
        throw ArchiveFileError("Cannot create the folder", parent, ec);

    // The error code is not tested because a missing target is the normal case. An existing file,
    // link or filled folder is refused before any extraction work starts.
    const fs::file_status existing = fs::symlink_status(finalTarget, ec);
    if (fs::exists(existing) && !isEmptyFolder(finalTarget))
        throw ArchiveFileError("Cannot extract into", finalTarget,
                               std::make_error_code(std::errc::file_exists));

    // Created in the target's parent so that the rename below stays on one file system. Until
    // then, partly extracted contents exist only under this temporary name.
    const fs::path staging = archivefiles::makeTemporaryFolder(parent, finalTarget.filename().string());
    try {
        // Resolved so that no folder above the entries is a link the library would refuse.
        const fs::path root = fs::canonical(staging);
        extractEntries(reader, root);
        // rename() replaces an empty folder and refuses a folder with contents.
        if (::rename(staging.c_str(), finalTarget.c_str()) != 0)
            throw ArchiveFileError("Cannot move the extracted folder to", finalTarget, lastError());
    } catch (...) {
        // The overload with an error code keeps a failed cleanup from throwing and hiding the
        // original exception.
        fs::remove_all(staging, ec);
        throw;
    }
}

} // namespace

EncryptedArchiveHelperError::EncryptedArchiveHelperError(Case kind) : EncryptedArchiveHelperError(kind, {}) {}

// The base class is initialised before the members, so the message is built while `reason` is
// still intact and the move comes last. With a reason the text reads "failedToCreateAnArchive:
// Failed to open the output stream"; without one it is just the case name.
EncryptedArchiveHelperError::EncryptedArchiveHelperError(Case kind, std::string reason)
    : quor::Error(reason.empty() ? std::string(caseName(kind))
                                 : fmt::format("{}: {}", caseName(kind), reason)),
      _kind(kind), _reason(std::move(reason)) {}

EncryptedArchiveHelperError EncryptedArchiveHelperError::failedToCreateAnArchive(std::string reason) {
    return EncryptedArchiveHelperError(Case::failedToCreateAnArchive, std::move(reason));
}

fs::path EncryptedArchiveHelper::archiveFolder(const fs::path& atPath, const std::optional<fs::path>& to) {
    // Made absolute and normalised because writeContents compares path strings. A trailing slash
    // is dropped, so "/data/notes/" and "/data/notes" both give "notes.aar".
    fs::path source = fs::absolute(atPath).lexically_normal();
    if (!source.has_filename())
        source = source.parent_path();

    std::error_code ec;
    const fs::file_status status = fs::status(source, ec);
    // Tested before `ec`, which is set for a missing path as well. In the other order the caller
    // would get a general file error instead of noSuchFileOrFolder.
    if (status.type() == fs::file_type::not_found)
        throw Error(Error::Case::noSuchFileOrFolder);
    if (ec)
        throw ArchiveFileError("Cannot inspect", source, ec);
    if (!fs::is_directory(status))
        throw Error(Error::Case::targetIsNotAFolder);
    // The root folder has no name to give its archive.
    if (!source.has_filename())
        throw Error::failedToCreateAnArchive("Failed to open the output stream");

    const std::string archiveName = source.filename().string() + ".aar";
    fs::path archivePath;
    if (to) {
        fs::create_directories(*to, ec);
        if (ec)
            throw ArchiveFileError("Cannot create the folder", *to, ec);
        archivePath = fs::absolute(*to).lexically_normal() / archiveName;
    } else {
        archivePath = source.parent_path() / archiveName;
    }

    // -1 means that no descriptor is open; the handler below relies on it to decide whether to
    // close.
    int rawFd = -1;
    fs::path temporary;
    try {
        temporary = archivefiles::makeTemporarySibling(archivePath.parent_path(), archiveName, rawFd);
    } catch (const ArchiveFileError&) {
        throw Error::failedToCreateAnArchive("Failed to open the output stream");
    }
    try {
        // The temporary starts with mode 0600, and rename() keeps the mode, so the finished
        // archive's permissions are set here.
        if (::fchmod(rawFd, 0644) != 0)
            throw Error::failedToCreateAnArchive("Failed to open the output stream");
        // Declared inside the try block so that it is freed before the handler closes the
        // descriptor, which libarchive may still write to while being freed. Filter and format
        // have to be set before the archive is opened.
        ArchivePointer writer(archive_write_new());
        if (!writer || archive_write_add_filter_zstd(writer.get()) != ARCHIVE_OK)
            throw Error::failedToCreateAnArchive("Failed to compress the output stream");
        if (archive_write_set_format_pax(writer.get()) != ARCHIVE_OK)
            throw Error::failedToCreateAnArchive("Failed to encode the output stream");
        if (archive_write_open_fd(writer.get(), rawFd) != ARCHIVE_OK)
            throw Error::failedToCreateAnArchive("Failed to write the headers");

        writeContents(writer.get(), source, temporary);

        // Closing writes the end of the archive and flushes the compressor, so syncing earlier
        // would miss the tail. libarchive does not close a descriptor it was given, so it is still
        // open for the sync.
        if (archive_write_close(writer.get()) != ARCHIVE_OK)
            processingFailure(writer.get(),
                              fmt::format("Cannot finish the archive {}", archivePath.string()));
        if (const auto error = durable::syncFile(rawFd)) {
            errno = error.value();
            throw ArchiveFileError("Cannot write", archivePath, lastError());
        }
        // Cleared before closing: if close() fails, the handler must not close the same number
        // again, as another thread may have been given it by then.
        const int fd = std::exchange(rawFd, -1);
        if (::close(fd) != 0)
            throw ArchiveFileError("Cannot write", archivePath, lastError());
        // An earlier archive of the same name is replaced only at this point, when the new one is
        // complete and synced.
        if (::rename(temporary.c_str(), archivePath.c_str()) != 0)
            throw ArchiveFileError("Cannot replace", archivePath, lastError());
    } catch (...) {
        if (rawFd >= 0)
            ::close(rawFd);
        ::unlink(temporary.c_str());
        throw;
    }
    return archivePath;
}

// The descriptor stays this function's to close, on success and on failure. The reader lives
// inside the try block, so it is gone before either close.
void EncryptedArchiveHelper::extractArchive(const fs::path& atPath, const fs::path& to) {
    const int fd = ::open(atPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ArchiveFileError("Cannot open", atPath, lastError());
    try {
        ArchivePointer reader = makeReader();
        if (archive_read_open_fd(reader.get(), fd, 1 << 16) != ARCHIVE_OK)
            processingFailure(reader.get(), fmt::format("Cannot read the archive {}", atPath.string()));
        extractInto(reader.get(), to);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

// libarchive reads the bytes in place, so the span must stay valid until the call returns.
void EncryptedArchiveHelper::extractArchiveData(std::span<const std::uint8_t> archiveBytes,
                                                const fs::path& to) {
    ArchivePointer reader = makeReader();
    if (archive_read_open_memory(reader.get(), archiveBytes.data(), archiveBytes.size()) != ARCHIVE_OK)
        processingFailure(reader.get(), "Cannot read the archive");
    extractInto(reader.get(), to);
}

// Holds the plaintext and the sealed copy in memory together; the output is 28 bytes longer than
// the input. The input is read completely before anything is written, so `to` may be the same
// path.
void EncryptedArchiveHelper::encryptFile(const fs::path& atPath, const fs::path& to,
                                         const SymmetricKey& key) {
    const Bytes plaintext = archivefiles::readFile(atPath);
    const Bytes sealed = ChaChaPoly::seal(plaintext, key);
    archivefiles::writeFileReplacing(to, sealed, 0644);
}

// open() throws before the write, so a wrong key or altered data leaves an existing file at `to`
// as it was. The plaintext gets mode 0600, readable by its owner alone, where encryptFile gives
// its sealed output 0644.
void EncryptedArchiveHelper::decryptFile(const fs::path& atPath, const fs::path& to,
                                         const SymmetricKey& key) {
    const Bytes sealed = archivefiles::readFile(atPath);
    const Bytes plaintext = ChaChaPoly::open(sealed, key);
    archivefiles::writeFileReplacing(to, plaintext, 0600);
}

} // namespace quor
