/*
 * Walks a folder tree and adds up the disk blocks of the regular files whose lower-cased extension
 * is in the given set. The extension is tested first, and only for a match does lstat supply the
 * kind and the block count. A failure to walk or examine ends in an exception, not in a partial
 * sum.
 */
#include "catalog-library/Metadata/AllocatedSizeOfDirectory.h"

#include "catalog-library/QuorCatalogKit.h"
#include "core/Base/Error.h"
#include "core/Utils/Extensions/PathText.h"

#include <fmt/format.h>

#include <cerrno>
#include <limits>
#include <system_error>

#include <sys/stat.h>

namespace quor {

namespace {

std::string lowerCased(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The text form of a set of texts: ["a", "b"].
std::string setText(const std::set<std::string>& set) {
    std::string text = "[";
    bool first = true;
    for (const auto& item : set) {
        if (!first)
            text += ", ";
        first = false;
        text += '"' + item + '"';
    }
    return text + "]";
}

} // namespace

std::uint64_t allocatedSizeOfDirectory(const std::filesystem::path& folder,
                                       const std::set<std::string>& types) {
    namespace fs = std::filesystem;
    std::uint64_t total = 0;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, error);
    if (error)
        throw fs::filesystem_error("cannot enumerate the folder", folder, error);
    for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        const fs::path& url = it->path();
        const std::string extension = pathExtension(url.string());
        const std::string lower = lowerCased(extension);
        // Folders come through here too: one with an unlisted extension is logged, yet the walk
        // still goes into it.
        if (!types.contains(lower)) {
            if (!extension.empty())
                QUOR_CATALOG_LOG(LogLevel::warning, "allocatedSizeOfDirectory(at:forTypes:)",
                                 "{} HAS BEEN IGNORED IN {} for types {}", lower, url.string(),
                                 setText(types));
            continue;
        }
        struct stat status {};
        if (::lstat(url.c_str(), &status) != 0)
            throw fs::filesystem_error("cannot read the file's size", url,
                                       std::error_code(errno, std::generic_category()));
        if (!S_ISREG(status.st_mode))
            continue;
        // st_blocks counts units of 512 bytes whatever the file system's own block size: a 1-byte
        // file holding 8 blocks adds 4096, and a sparse file can add less than its length.
        const std::uint64_t size = static_cast<std::uint64_t>(status.st_blocks) * 512u;
        if (size > std::numeric_limits<std::uint64_t>::max() - total)
            throw Error(fmt::format("the allocated size of {} exceeds 64 bits", folder.string()));
        total += size;
    }
    // A failed increment makes the iterator equal to end, so the loop can finish normally with the
    // code still set.
    if (error)
        throw fs::filesystem_error("cannot enumerate the folder", folder, error);
    return total;
}

} // namespace quor
