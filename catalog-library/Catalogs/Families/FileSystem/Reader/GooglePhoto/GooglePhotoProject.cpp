/*
 * Recognises and decodes the JSON side files of a takeout, and reads them from disk with a stated
 * reason for each failure. readDocument turns a path into parsed JSON or an Unread, whose text()
 * words the reason for a report. The two shape tests then tell photo documents from album
 * documents, and the decode functions turn an album document into its metadata. The tests look
 * only at which keys are present, so a document that passes can still fail to decode.
 */
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoProject.h"

#include "core/Base/FileDescriptor.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {

namespace google_side_files {

bool isPhotoSideFile(const nlohmann::json& document) {
    return document.is_object() && document.contains("title") && document.contains("photoTakenTime");
}

bool isAlbumFile(const nlohmann::json& document) {
    if (!document.is_object())
        return false;
    // This key decides alone, even beside "title" and "photoTakenTime", so such a document passes
    // both shape tests and the order in which a caller asks matters.
    if (document.contains("albumData"))
        return true;
    return document.contains("title") && document.contains("access") && !document.contains("photoTakenTime");
}

GooglePhotoModels::AlbumMetadata decodeAlbumMetadata(const nlohmann::json& document) {
    return GooglePhotoModels::AlbumMetadataContainer::decode(document).metadata;
}

GooglePhotoModels::AlbumMetadata decodeAlbumFile(const nlohmann::json& document) {
    // Makes the same choice as isAlbumFile: the wrapped form is unwrapped, and anything else is
    // decoded as bare metadata, which throws if it does not fit.
    if (document.is_object() && document.contains("albumData"))
        return decodeAlbumMetadata(document);
    return GooglePhotoModels::AlbumMetadata::decode(document);
}

std::string Unread::text(std::uintmax_t maximumSize) const {
    switch (reason) {
    case Reason::link:
        return "it is a link, which is not followed";
    case Reason::notRegularFile:
        return "it is not a regular file";
    case Reason::empty:
        return "it is empty";
    case Reason::tooLarge:
        // Should be given the limit that readDocument was called with. The division rounds down,
        // so a limit of 1,572,864 bytes reads as 1 MiB.
        return fmt::format("it is larger than {} MiB", maximumSize / (1024 * 1024));
    case Reason::overLoadBound:
        return detail;
    case Reason::cutShort:
        return "it is cut short";
    case Reason::notJSON:
        return "it is not JSON text";
    case Reason::notSideFile:
        return fmt::format("it does not hold what a takeout's side file holds ({})", detail);
    case Reason::notReadable:
        return fmt::format("it cannot be read ({})", detail);
    }
    return "it cannot be read";
}

std::optional<Unread> readDocument(const std::string& path, std::uintmax_t maximumSize,
                                   nlohmann::json& document, std::uintmax_t* size) {
    using Reason = Unread::Reason;
    // Zeroed first, so a failure before the file is opened and measured leaves 0. A file refused
    // as too large still reports its real size.
    if (size)
        *size = 0;
    const auto failed = [](int error) { return Unread{Reason::notReadable, std::strerror(error)}; };
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0)
        return failed(errno);
    if (S_ISLNK(info.st_mode))
        return Unread{Reason::link, {}};
    if (!S_ISREG(info.st_mode))
        return Unread{Reason::notRegularFile, {}};
    // Opened without following a link and without waiting for a writer: what lies at the name may have
    // been swapped since the look.
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // With O_NOFOLLOW a link at the name fails with ELOOP, so one put there after the first look
    // gets the same reason as one found by it.
    if (!fd.isOpen())
        return errno == ELOOP ? Unread{Reason::link, {}} : failed(errno);
    if (::fstat(fd.get(), &info) != 0)
        return failed(errno);
    if (!S_ISREG(info.st_mode))
        return Unread{Reason::notRegularFile, {}};
    if (size)
        *size = static_cast<std::uintmax_t>(info.st_size);
    if (info.st_size == 0)
        return Unread{Reason::empty, {}};
    // Checked before the buffer is allocated, so the limit also bounds the memory used for the
    // text.
    if (static_cast<std::uintmax_t>(info.st_size) > maximumSize)
        return Unread{Reason::tooLarge, {}};
    std::string text;
    text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
        const auto count = ::read(fd.get(), text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return failed(errno);
        // The file can shrink after it was measured; reading stops at its new end and the unfilled
        // bytes are cut off before parsing. Bytes added since are not read.
        if (count == 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    text.resize(done);
    if (text.empty())
        return Unread{Reason::empty, {}};
    // `document` is assigned only when parsing succeeds, so on failure it keeps its earlier value.
    // Byte positions count from 1: {"a":1 has 6 bytes and fails at 7, so it is cut short, while
    // {"a":x} has 7 bytes and fails at 6, so it is not JSON.
    try {
        document = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        // A text that breaks off inside a value fails past its last byte; one that goes on wrong, at it.
        if (error.byte > text.size())
            return Unread{Reason::cutShort, {}};
        return Unread{Reason::notJSON, {}};
    }
    return std::nullopt;
}

} // namespace google_side_files

} // namespace quor
