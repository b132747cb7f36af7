#pragma once

// The small operations the takeout reader applies to a side file: reading it whole and safely, and
// telling from the parsed JSON document what kind of side file it is.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoModels.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace quor {

namespace google_side_files {
// True when the top level holds both "title" and "photoTakenTime" (null values count as present).
bool isPhotoSideFile(const nlohmann::json& document);
// True for an album folder's file: "albumData" at the top level, or (newer takeouts, whatever the
// file is called in the account's language) a top-level "title" and "access" beside no taken time.
bool isAlbumFile(const nlohmann::json& document);
// The album under "albumData"; throws DecodingError when the key is missing or the album does not fit.
GooglePhotoModels::AlbumMetadata decodeAlbumMetadata(const nlohmann::json& document);
// An album folder's metadata file, with the "albumData" wrapper or (newer takeouts) without it.
GooglePhotoModels::AlbumMetadata decodeAlbumFile(const nlohmann::json& document);

// Why a side file or album file was not read, and how the report says it.
struct Unread {
    enum class Reason {
        link,           // a link, which is never followed
        notRegularFile, // a FIFO, a device, a folder: opening it could block or change
        empty,
        tooLarge,      // over the reader's bound
        overLoadBound, // large, and the load has read what it reads of large side files (`detail`)
        cutShort,      // its JSON text ends before its value does (a download that broke off)
        notJSON,       // not JSON text
        notSideFile,   // JSON that does not hold what its kind of side file holds
        notReadable,   // the system refused to read it
    };
    Reason reason = Reason::notReadable;
    // What the reason leaves unsaid: the failing value of a side file that does not decode, the
    // system's message of a read that failed.
    std::string detail;

    // "it is cut short", "it is a link, which is not followed", … (`maximumSize` names the bound).
    std::string text(std::uintmax_t maximumSize) const;
};

// Reads the JSON file at `path` (never through a link, only a regular file, opened so that it cannot
// block) of at most `maximumSize` bytes into `document`; why not, when it is not read. `size`, when
// given, is set to the file's size where it was told (0 otherwise), read or not.
std::optional<Unread> readDocument(const std::string& path, std::uintmax_t maximumSize,
                                   nlohmann::json& document, std::uintmax_t* size = nullptr);
} // namespace google_side_files

} // namespace quor
