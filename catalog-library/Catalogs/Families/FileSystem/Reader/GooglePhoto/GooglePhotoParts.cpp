/*
 * Finds which folders on disk belong to one split takeout, and separately lists the photo files
 * that an archive's browser page names. partsOf climbs from a photos folder to its parent and
 * hands that to partsBeside, which chooses one of two unpacking layouts by name, lists the sibling
 * folders and names the gaps in their numbering. The gap search relies on the ascending order the
 * folder listing returns. pageFiles is independent of this: it loads a bounded amount of text and
 * walks its tags with a stack of open folders. A folder or page that cannot be opened gives a
 * smaller or empty result, not an error.
 */
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoParts.h"

#include "core/Base/FileDescriptor.h"
#include "core/Base/HexDigit.h"
#include "core/Utils/Extensions/PathText.h"
#include "platform/PropertyList/PropertyListCoding.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <map>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor::google_takeout_parts {

namespace {

constexpr std::string_view kTakeout = "Takeout";
constexpr std::string_view kArchivePrefix = "takeout-";

// A part number: at most four decimal digits (9,999 archives of 2 GB hold 20 TB), no sign,
// and no leading zero unless `leadingZeros` (the archives number theirs "001").
std::optional<unsigned> number(std::string_view digits, bool leadingZeros) {
    // With leading zeros allowed, "012" gives 12, while "000" passes this test and is turned away
    // by the zero check at the end. Four digits keep the value at 9999 or less, so the sum below
    // cannot overflow.
    if (digits.empty() || digits.size() > 4 || (!leadingZeros && digits[0] == '0'))
        return std::nullopt;
    unsigned value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value == 0 ? std::nullopt : std::optional(value);
}

bool isDirectory(int folderFd, const char* name) {
    struct stat info {};
    return ::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

bool isDirectory(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The directories of `folder` (links not followed, hidden ones left out) for which `keep` answers a
// part number, with that number.
template <class Keep>
std::vector<std::pair<unsigned, std::string>> numberedFolders(const std::string& folder, Keep&& keep) {
    // An empty result stands both for a folder with no match and for one that could not be opened,
    // so callers cannot tell the two apart.
    std::vector<std::pair<unsigned, std::string>> result;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return result;
    DIR* directory = ::fdopendir(fd);
    // Once fdopendir succeeds the stream owns the descriptor and closedir releases it; only on
    // this failure must it be closed by hand.
    if (!directory) {
        ::close(fd);
        return result;
    }
    while (const dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] == '.')
            continue;
        // The name is tested before the type, so the extra stat below is spent only on entries
        // whose names match.
        const auto partNumber = keep(std::string_view(entry->d_name));
        if (!partNumber)
            continue;
        // Some file systems report DT_UNKNOWN instead of a type. Only then is the entry looked up,
        // relative to the open directory, and a link still does not count as a directory.
        if (entry->d_type != DT_DIR &&
            (entry->d_type != DT_UNKNOWN || !isDirectory(::dirfd(directory), entry->d_name)))
            continue;
        result.emplace_back(*partNumber, entry->d_name);
    }
    ::closedir(directory);
    // Pairs sort by number first and by name second, so 2 comes before 10, and two names with the
    // same number ("…-1" and "…-001") keep a stable order. missingNames depends on this.
    std::sort(result.begin(), result.end());
    return result;
}

// The names the numbers missing below the highest present one would have.
std::vector<std::string> missingNames(const std::vector<ArchivePart>& present,
                                      const std::function<std::string(unsigned)>& nameOf) {
    // Needs `present` in ascending number order. For parts 2 and 4, the first pass adds 1 and sets
    // `expected` to 3, and the second adds 3 and sets it to 5. A repeated number adds nothing, and
    // a gap above the highest part cannot be seen.
    std::vector<std::string> missing;
    unsigned expected = 1;
    for (const auto& part : present) {
        for (; expected < part.number; ++expected)
            missing.push_back(nameOf(expected));
        expected = part.number + 1;
    }
    return missing;
}

// "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives an empty text, which callers
// take as having no parent. The path must not end in a slash, or only that slash is cut off.
std::string parentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string lastComponentOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A text of the page as it wrote it: its character references decoded.
std::string unescaped(std::string_view value) {
    std::string text;
    text.reserve(value.size());
    for (std::size_t at = 0; at < value.size(); ++at) {
        if (value[at] != '&') {
            text += value[at];
            continue;
        }
        const auto end = value.find(';', at);
        // A semicolon more than ten characters away is not taken as the end of a reference. The
        // ampersand is then kept as plain text and the scan goes on with the character after it,
        // so "a & b" comes through unchanged.
        if (end == std::string_view::npos || end - at > 10) {
            text += '&';
            continue;
        }
        const auto entity = value.substr(at + 1, end - at - 1);
        static const std::map<std::string_view, char> named = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        if (const auto found = named.find(entity); found != named.end()) {
            text += found->second;
        } else if (entity.size() > 1 && entity[0] == '#') {
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            std::uint32_t code = 0;
            // "#x" without digits is invalid: the loop below would not run, and the code would
            // otherwise stay at zero and be appended.
            bool valid = entity.size() > (hex ? 2u : 1u);
            for (const char c : entity.substr(hex ? 2 : 1)) {
                const int digit = hex ? hexDigitValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
                // The bound is tested before each multiplication, so `code` times 16 plus a digit
                // still fits in 32 bits however many digits there are.
                if (digit < 0 || code > 0x10FFFF) {
                    valid = false;
                    break;
                }
                code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
            }
            if (!valid) {
                text += '&';
                continue;
            }
            propertylist::appendUTF8(text, code);
        } else {
            text += '&';
            continue;
        }
        // Moves to the semicolon, and the loop's own increment then steps past it. The branches
        // that keep the ampersand skip this, so the characters after it are copied one by one.
        at = end;
    }
    return text;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Whether the tag's attributes (the text between its name and its end) give it the class `name`.
bool hasClass(std::string_view attributes, std::string_view name) {
    // Compares whole space-separated words, so a class that merely begins with `name` does not
    // match. Only a double-quoted attribute is recognised.
    constexpr std::string_view key = "class=\"";
    const auto start = attributes.find(key);
    if (start == std::string_view::npos)
        return false;
    const auto end = attributes.find('"', start + key.size());
    auto classes =
        attributes.substr(start + key.size(),
                          end == std::string_view::npos ? std::string_view::npos : end - start - key.size());
    while (!classes.empty()) {
        const auto space = classes.find(' ');
        if (classes.substr(0, space) == name)
            return true;
        if (space == std::string_view::npos)
            break;
        classes.remove_prefix(space + 1);
    }
    return false;
}

// The page's text, read whole up to `maximumSize` bytes; none when it is no regular file.
std::optional<std::string> pageText(const std::string& page, std::size_t maximumSize) {
    // O_NONBLOCK keeps the open from waiting on a named pipe, and O_NOFOLLOW makes it fail on a
    // link. The type is then checked on the open descriptor, so the check and the reads concern
    // the same file.
    const FileDescriptor fd(::open(page.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd.isOpen() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    std::string text;
    text.resize(std::min(static_cast<std::size_t>(info.st_size), maximumSize));
    std::size_t done = 0;
    while (done < text.size()) {
        const auto count = ::read(fd.get(), text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        // End of file and a read error both stop here, and what was read so far is still returned.
        // The resize below drops the unfilled rest of the buffer.
        if (count <= 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    text.resize(done);
    return text;
}

} // namespace

std::optional<unsigned> takeoutFolderNumber(std::string_view name) {
    if (name == kTakeout)
        return 1u;
    // The length test must come first: it guarantees that the space can be indexed and that at
    // least one character follows it.
    if (name.size() <= kTakeout.size() + 1 || name.substr(0, kTakeout.size()) != kTakeout ||
        name[kTakeout.size()] != ' ')
        return std::nullopt;
    const auto value = number(name.substr(kTakeout.size() + 1), false);
    return value && *value >= 2 ? value : std::nullopt;
}

std::optional<std::pair<std::string, unsigned>> archiveFolderNumber(std::string_view name) {
    // After the prefix there must be at least three characters: some stamp, a dash and a digit.
    if (name.size() <= kArchivePrefix.size() + 2 || name.substr(0, kArchivePrefix.size()) != kArchivePrefix)
        return std::nullopt;
    const auto dash = name.rfind('-');
    // In "takeout-001" the last dash is the prefix's own, at index 7 and below the prefix length
    // of 8, so there is no stamp and the name is refused. "takeout-20240102T030405Z-002" gives
    // "takeout-20240102T030405Z-" and 2.
    if (dash == std::string_view::npos || dash < kArchivePrefix.size())
        return std::nullopt;
    const auto value = number(name.substr(dash + 1), true);
    if (!value)
        return std::nullopt;
    return std::make_pair(std::string(name.substr(0, dash + 1)), *value);
}

ArchiveParts partsBeside(const std::string& takeoutFolder) {
    ArchiveParts parts;
    const std::string name = lastComponentOf(takeoutFolder);
    const std::string parent = parentOf(takeoutFolder);
    const std::string grandParent = parentOf(parent);
    // The archive layout is tried first because a folder called "Takeout" fits both layouts; the
    // parent's name decides between them.
    const auto archive = name == kTakeout ? archiveFolderNumber(lastComponentOf(parent)) : std::nullopt;
    if (archive && !grandParent.empty()) {
        // Each archive unpacked into a folder of its own name: the folders of the same export beside it.
        const std::string& prefix = archive->first;
        // The digit count of the folder asked about, so missing names are padded alike: with "001"
        // the width is 3 and a missing 2 becomes "002".
        const std::size_t width = lastComponentOf(parent).size() - prefix.size();
        const auto siblings = numberedFolders(grandParent, [&](std::string_view sibling) {
            const auto found = archiveFolderNumber(sibling);
            return found && found->first == prefix ? std::optional(found->second) : std::nullopt;
        });
        for (const auto& [partNumber, sibling] : siblings) {
            const std::string takeout = concatenatedPath(concatenatedPath(grandParent, sibling), kTakeout);
            // A sibling without a "Takeout" directory is not present, so its number can turn up
            // among the missing ones. The folder asked about is kept without this look.
            if (sibling == lastComponentOf(parent) || isDirectory(takeout))
                parts.present.push_back({takeout, sibling, partNumber});
        }
        parts.missing = missingNames(
            parts.present, [&](unsigned missing) { return fmt::format("{}{:0{}}", prefix, missing, width); });
    } else if (takeoutFolderNumber(name) && !parent.empty()) {
        // Unpacked side by side, "Takeout", "Takeout 2", …
        for (const auto& [partNumber, sibling] :
             numberedFolders(parent, [](std::string_view sibling) { return takeoutFolderNumber(sibling); }))
            parts.present.push_back({concatenatedPath(parent, sibling), sibling, partNumber});
        parts.missing = missingNames(parts.present, [](unsigned missing) {
            return missing == 1 ? std::string(kTakeout) : fmt::format("{} {}", kTakeout, missing);
        });
    }
    // The folder asked about is a part whatever its listing said (a listing that failed).
    const bool listed = std::any_of(parts.present.begin(), parts.present.end(), [&](const ArchivePart& part) {
        // The paths are compared as text, so `takeoutFolder` must be spelled the way the joined
        // paths are, or it ends up as a part alone.
        return part.takeoutFolder == takeoutFolder;
    });
    if (!listed) {
        parts.present = {{takeoutFolder, name, 1}};
        parts.missing.clear();
    }
    return parts;
}

Parts partsOf(const std::string& photosFolder) {
    Parts parts;
    const std::string takeout = parentOf(photosFolder);
    const std::string takeoutName = lastComponentOf(takeout);
    // `present` and `missing` stay empty here, which sets this case apart from a lone "Takeout"
    // folder, where `present` holds one part.
    if (takeout.empty() || !takeoutFolderNumber(takeoutName)) {
        parts.photosFolders = {photosFolder};
        return parts;
    }
    const std::string photosName = lastComponentOf(photosFolder);
    auto beside = partsBeside(takeout);
    for (const auto& part : beside.present) {
        const std::string photos = concatenatedPath(part.takeoutFolder, photosName);
        if (photos == photosFolder || isDirectory(photos))
            parts.photosFolders.push_back(photos);
    }
    // Moved only after the loop above, which still reads `beside.present`.
    parts.present = std::move(beside.present);
    parts.missing = std::move(beside.missing);
    return parts;
}

std::vector<std::string> pageFiles(const std::string& page, std::size_t maximumSize) {
    std::vector<std::string> files;
    const auto text = pageText(page, maximumSize);
    if (!text)
        return files;
    // The photos' part of the page, named in English whatever the account's language; the next
    // product's part ends it.
    constexpr std::string_view section = "id=\"service-details-PHOTOS\"";
    const auto begin = text->find(section);
    if (begin == std::string::npos)
        return files;
    // When no later product follows, `find` gives npos and the oversized length is clamped to the
    // end of the text. The body starts inside the section's own opening tag, so that element is
    // not counted in `depth`.
    const std::string_view body = std::string_view(*text).substr(
        begin, text->find("id=\"service-details-", begin + section.size()) - begin);
    // The folders open where the walk through the page is: the depth of the row that names each (in
    // open "div" elements), its name.
    std::vector<std::pair<std::size_t, std::string>> folders;
    std::size_t depth = 0;
    const auto file = [&](std::string_view name) {
        // Trimmed before decoding, so a space written as a character reference stays part of the
        // name.
        const auto clean = trimmed(name);
        if (clean.empty())
            return;
        std::string path;
        for (const auto& folder : folders)
            path += folder.second + "/";
        path += unescaped(clean);
        files.push_back(std::move(path));
    };
    for (std::size_t at = body.find('<'); at != std::string_view::npos; at = body.find('<', at + 1)) {
        const auto close = body.find('>', at);
        if (close == std::string_view::npos)
            break;
        const auto tag = body.substr(at + 1, close - at - 1);
        // Holds the text only up to the next tag; a name has to follow its tag directly to be
        // seen.
        const auto content = body.substr(close + 1, body.find('<', close) - close - 1);
        if (tag.rfind("/div", 0) == 0) {
            // A folder closes with the element around its name row, not with the row. A row inside
            // depth 2 raises `depth` to 3 and stores 2; its own end compares 2 with 3 and keeps
            // the folder, and the surrounding end compares 2 with 2 and drops it. The comparison
            // must therefore come before the decrement.
            if (!folders.empty() && folders.back().first == depth)
                folders.pop_back();
            if (depth > 0)
                --depth;
        } else if (tag.rfind("div", 0) == 0 && (tag.size() == 3 || tag[3] == ' ')) {
            ++depth;
            if (hasClass(tag, "extracted-folder-name"))
                folders.emplace_back(depth - 1, unescaped(trimmed(content)));
            else if (hasClass(tag, "extracted-file-name"))
                file(content);
        } else if (tag.rfind("a ", 0) == 0 && hasClass(tag, "takeout-resource-link")) {
            file(content);
        }
        at = close;
    }
    return files;
}

} // namespace quor::google_takeout_parts
