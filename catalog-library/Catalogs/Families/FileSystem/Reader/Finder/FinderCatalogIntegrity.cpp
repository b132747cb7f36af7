/*
 * Builds the record of a folder tree in memory, compares records, and moves them to and from a
 * JSON file in the root folder. Nodes live in two maps keyed by file number, with the root held
 * apart from both, so a parent missing from the folders map ends the climb towards the root.
 * save() writes what encode() produces; load() checks the file before reading it and hands the
 * text to decode(), which throws FinderIntegrityError at the first field that does not fit. Dates
 * carry whole seconds in nodes and in text, so a record read back compares equal to the one
 * written.
 */
#include "catalog-library/Catalogs/Families/FileSystem/Reader/Finder/FinderCatalogIntegrity.h"

#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "core/Base/FileDescriptor.h"
#include "platform/FileSystem/WholeFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// The text is stored with the node, but node comparison ignores it, so a difference in type alone
// does not count as a change.
std::string typeText(meta_utilities::FileAttributes::Type type) {
    switch (type) {
    case meta_utilities::FileAttributes::Type::regular:
        return "NSFileTypeRegular";
    case meta_utilities::FileAttributes::Type::directory:
        return "NSFileTypeDirectory";
    case meta_utilities::FileAttributes::Type::symbolicLink:
        return "NSFileTypeSymbolicLink";
    case meta_utilities::FileAttributes::Type::other:
        break;
    }
    return "NSFileTypeUnknown";
}

// "2023-04-05T06:07:08Z".
std::string isoText(Date date) {
    // Rounds down rather than towards zero, which matters before 1970: -0.5 becomes -1 (23:59:59
    // on 31 December 1969), where a bare cast would give 0.
    const auto seconds = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return buffer;
}

// Accepts only the 20-character form that isoText() writes, always in UTC, and throws on anything
// else.
Date parseIsoText(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    char tail = 0;
    int consumed = 0;
    // The 7 conversions are six numbers and the closing character; %n is not counted by sscanf,
    // and consumed stays 0 unless the whole pattern matched. The field widths are only upper
    // limits, so the separator positions are tested as well to pin each field to its place. Second
    // 60 is let through for leap seconds.
    if (text.size() != 20 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &year, &month, &day, &hour, &minute, &second,
                    &tail, &consumed) != 7 ||
        tail != 'Z' || consumed != 20 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
        minute > 59 || second > 60 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':')
        throw FinderIntegrityError("Malformed date in the integrity file: " + text);
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0, so April 2023 is stored as 123 and 3.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // timegm reads the fields as UTC, the counterpart of gmtime_r in isoText(). mktime would apply
    // the local time zone and shift every date on the way back.
    return Date::since1970(static_cast<double>(::timegm(&parts)));
}

// The result refers into `object`, which must outlive it.
const json& required(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end())
        throw FinderIntegrityError(std::string("Missing key in the integrity file: ") + key);
    return *found;
}

std::string requiredText(const json& object, const char* key) {
    const auto& value = required(object, key);
    // Tested before get(), which would otherwise throw the JSON library's own exception instead of
    // a FinderIntegrityError.
    if (!value.is_string())
        throw FinderIntegrityError(std::string("Not a text in the integrity file: ") + key);
    return value.get<std::string>();
}

// A node name must be one path component.
std::string checkedName(std::string name) {
    // url() appends these names to the root path. A name such as ".." would climb out of the tree,
    // an absolute one such as "/x" would replace the path altogether, and a NUL would cut the path
    // short in system calls.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        throw FinderIntegrityError("Invalid name in the integrity file");
    return name;
}

json encodeNode(const FinderCatalogIntegrity::File& node) {
    json object = {{"name", node.name},
                   {"type", node.type},
                   {"fileModificationDate", isoText(node.fileModificationDate)},
                   {"nodeUuid", node.nodeUuid}};
    // The key is left out for a node without a parent, such as the root; decodeNode() reads a
    // missing key and a null alike as no parent.
    if (node.parentNodeUuid)
        object["parentNodeUuid"] = *node.parentNodeUuid;
    return object;
}

FinderCatalogIntegrity::File decodeNode(const json& object, bool isRoot) {
    if (!object.is_object())
        throw FinderIntegrityError("A node of the integrity file is no object");
    FinderCatalogIntegrity::File node;
    node.name = requiredText(object, "name");
    // The root's name is exempt because it can be empty: make() finds no name for "/". Paths of
    // the nodes below start from rootFolderUrl and do not use it.
    if (!isRoot)
        node.name = checkedName(std::move(node.name));
    node.type = requiredText(object, "type");
    node.fileModificationDate = parseIsoText(requiredText(object, "fileModificationDate"));
    node.nodeUuid = requiredText(object, "nodeUuid");
    const auto parent = object.find("parentNodeUuid");
    if (parent != object.end() && !parent->is_null()) {
        if (!parent->is_string())
            throw FinderIntegrityError("Not a text in the integrity file: parentNodeUuid");
        node.parentNodeUuid = parent->get<std::string>();
    }
    return node;
}

std::string errnoText() {
    return std::strerror(errno);
}

} // namespace

// MARK: Nodes

bool FinderCatalogIntegrity::File::operator==(const File& other) const {
    // The key is the file number, which survives a rename or a move within a volume, so the name
    // and the parent are what reveal those. The date is compared with a tolerance in both
    // directions, so an older date counts as a difference too.
    return nodeUuid == other.nodeUuid && parentNodeUuid == other.parentNodeUuid && name == other.name &&
           std::fabs(fileModificationDate.timeIntervalSince(other.fileModificationDate)) < 1.0;
}

bool FinderCatalogIntegrity::File::hasChanged(Date since, const File* stored) const {
    // Comes before the comparison, so an item modified recently counts as changed even when it
    // equals its stored node. With `since` at 10:00:04, a date of 10:00:05 is enough; with `since`
    // at 10:00:05 the stored node decides.
    if (fileModificationDate.timeIntervalSince(since) >= 1.0)
        return true;
    if (!stored)
        return true;
    return !(*this == *stored);
}

FinderCatalogIntegrity::File
FinderCatalogIntegrity::File::make(std::string name, const meta_utilities::FileAttributes& attributes,
                                   std::optional<std::string> parentNodeUuid) {
    // The date is cut to whole seconds because the stored text holds no more; a fresh node can
    // then match its decoded counterpart.
    return File{std::move(name), typeText(attributes.type), truncatedToSeconds(attributes.modificationDate),
                std::to_string(attributes.fileNumber), std::move(parentNodeUuid)};
}

// MARK: Record

std::optional<FinderCatalogIntegrity> FinderCatalogIntegrity::make(const fs::path& rootFolderUrl,
                                                                   Date snapshotDate, Date syncDate) {
    struct stat info {};
    // stat follows links, so a root given as a symbolic link is recorded with the file number and
    // date of the folder it points to.
    if (::stat(rootFolderUrl.c_str(), &info) != 0)
        return std::nullopt;
    meta_utilities::FileAttributes attributes;
    attributes.type = S_ISDIR(info.st_mode) ? meta_utilities::FileAttributes::Type::directory
                                            : meta_utilities::FileAttributes::Type::other;
    attributes.modificationDate = Date::since1970(static_cast<double>(info.st_mtim.tv_sec));
    attributes.fileNumber = static_cast<std::uint64_t>(info.st_ino);
    FinderCatalogIntegrity record;
    auto name = rootFolderUrl.filename().string();
    // A path with a trailing slash has an empty filename(): for "/photos/" the name comes from the
    // parent path "/photos" and is "photos".
    if (name.empty())
        name = rootFolderUrl.parent_path().filename().string();
    record.rootFolder = File::make(std::move(name), attributes, std::nullopt);
    record.rootFolderUrl = rootFolderUrl;
    record.snapshotDate = truncatedToSeconds(snapshotDate);
    record.syncDate = truncatedToSeconds(syncDate);
    return record;
}

// Climbs from the node to the root, collecting folder names, then appends them in reverse. For
// c.jpg in b in a, the names are collected as b, a and the result is root/a/b/c.jpg. A node whose
// parent is not among the folders lands directly under the root.
fs::path FinderCatalogIntegrity::url(const File& node) const {
    std::vector<const std::string*> names;
    std::set<std::string> visited;
    auto parent = node.parentNodeUuid;
    while (parent) {
        const auto found = folders.find(*parent);
        // The root is not among the folders; a chain that comes back on itself is cut.
        if (found == folders.end() || !visited.insert(*parent).second)
            break;
        names.push_back(&found->second.name);
        parent = found->second.parentNodeUuid;
    }
    fs::path result = rootFolderUrl;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        result /= **it;
    result /= node.name;
    return result;
}

// Returns null for an unknown identity. The pointer leads into the record itself and stays valid
// while other nodes are added, since growing an unordered_map does not move its elements.
const FinderCatalogIntegrity::File* FinderCatalogIntegrity::node(const std::string& uuid) const {
    if (const auto found = files.find(uuid); found != files.end())
        return &found->second;
    if (const auto found = folders.find(uuid); found != folders.end())
        return &found->second;
    if (rootFolder.nodeUuid == uuid)
        return &rootFolder;
    return nullptr;
}

// Paths are rebuilt from the parent chains on each call, so a large tree makes this costly to
// repeat.
std::set<std::string> FinderCatalogIntegrity::filesUrls() const {
    std::set<std::string> result;
    for (const auto& entry : files)
        result.insert(url(entry.second).string());
    return result;
}

std::set<std::string> FinderCatalogIntegrity::foldersUrls() const {
    std::set<std::string> result;
    for (const auto& entry : folders)
        result.insert(url(entry.second).string());
    return result;
}

bool FinderCatalogIntegrity::operator==(const FinderCatalogIntegrity& other) const {
    const auto sameNodes = [](const std::unordered_map<std::string, File>& a,
                              const std::unordered_map<std::string, File>& b) {
        // With equal sizes, finding each key of `a` in `b` proves that both hold the same keys, so
        // `b` need not be walked.
        if (a.size() != b.size())
            return false;
        for (const auto& entry : a) {
            const auto found = b.find(entry.first);
            if (found == b.end() || !(entry.second == found->second))
                return false;
        }
        return true;
    };
    return rootFolderUrl.lexically_normal() == other.rootFolderUrl.lexically_normal() &&
           sameNodes(files, other.files) && sameNodes(folders, other.folders);
}

// MARK: JSON

std::string FinderCatalogIntegrity::encode() const {
    // The nodes come out in the map's iteration order, which is unspecified. Equal records can
    // therefore give different texts; compare the records, not the JSON.
    json fileNodes = json::array();
    for (const auto& entry : files)
        fileNodes.push_back(encodeNode(entry.second));
    json folderNodes = json::array();
    for (const auto& entry : folders)
        folderNodes.push_back(encodeNode(entry.second));
    auto rootUrl = fileURLText(rootFolderUrl);
    if (rootUrl.empty() || rootUrl.back() != '/')
        rootUrl += '/';
    json object = {{"snapshotDate", isoText(snapshotDate)}, {"syncDate", isoText(syncDate)},
                   {"rootFolder", encodeNode(rootFolder)},  {"rootFolderUrl", rootUrl},
                   {"files", std::move(fileNodes)},         {"folders", std::move(folderNodes)}};
    return object.dump();
}

FinderCatalogIntegrity FinderCatalogIntegrity::decode(const std::string& text,
                                                      const fs::path& rootFolderUrl) {
    json object;
    try {
        // Parsing errors are turned into FinderIntegrityError, so malformed text reaches callers
        // as the same type as a bad field.
        object = json::parse(text);
    } catch (const json::exception& error) {
        throw FinderIntegrityError(std::string("The integrity file is no JSON: ") + error.what());
    }
    if (!object.is_object())
        throw FinderIntegrityError("The integrity file holds no object");
    FinderCatalogIntegrity record;
    record.snapshotDate = parseIsoText(requiredText(object, "snapshotDate"));
    record.syncDate = parseIsoText(requiredText(object, "syncDate"));
    record.rootFolder = decodeNode(required(object, "rootFolder"), true);
    // Called only for its check; the value is dropped. The live root is used instead, so a record
    // stays usable after its folder has been moved.
    requiredText(object, "rootFolderUrl");
    record.rootFolderUrl = rootFolderUrl;
    const auto nodes = [](const json& list, std::unordered_map<std::string, File>& into) {
        if (!list.is_array())
            throw FinderIntegrityError("A node list of the integrity file is no array");
        for (const auto& item : list) {
            auto node = decodeNode(item, false);
            // Copied out first because the node itself is moved into the map. If an identity
            // occurs twice in one list, the later node replaces the earlier.
            auto key = node.nodeUuid;
            into.insert_or_assign(std::move(key), std::move(node));
        }
    };
    nodes(required(object, "folders"), record.folders);
    nodes(required(object, "files"), record.files);
    return record;
}

// MARK: File

std::optional<FinderCatalogIntegrity> FinderCatalogIntegrity::load(const fs::path& folder) {
    const fs::path path = folder / fileName;
    // O_NOFOLLOW makes the open fail when the name is a symbolic link. O_NONBLOCK keeps the open
    // from waiting for a writer if the name is a FIFO, which the type test below then rejects.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!file.isOpen()) {
        // Only a missing file means that there is no record. Other failures throw, so an
        // unreadable record is not mistaken for an absent one.
        if (errno == ENOENT)
            return std::nullopt;
        throw FinderIntegrityError("Cannot open " + path.string() + ": " + errnoText());
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the item checked is the one that is read.
    if (::fstat(file.get(), &info) != 0)
        throw FinderIntegrityError("Cannot read " + path.string() + ": " + errnoText());
    if (!S_ISREG(info.st_mode))
        throw FinderIntegrityError(path.string() + " is not a regular file");
    // Must come before the buffer is sized, as it bounds the allocation.
    if (static_cast<std::uintmax_t>(info.st_size) > maximumFileSize)
        throw FinderIntegrityError(path.string() + " is too large");
    std::string text;
    text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    // read() may deliver less than asked or be interrupted by a signal, hence the loop. If the
    // file shrinks meanwhile, the loop ends early and the text is cut to what arrived.
    while (done < text.size()) {
        const auto count = ::read(file.get(), text.data() + done, text.size() - done);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw FinderIntegrityError("Cannot read " + path.string() + ": " + errnoText());
        }
        if (count == 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    text.resize(done);
    return decode(text, folder);
}

void FinderCatalogIntegrity::save(const fs::path& folder) const {
    // Encoded before the folder is opened, so the complete text is ready before anything is
    // written.
    const std::string bytes = encode();
    std::error_code error;
    const FolderHandle directory = FolderHandle::open(folder, error);
    if (error)
        throw FinderIntegrityError("Cannot open " + folder.string() + ": " + error.message());
    if ((error = writeWholeFileAt(directory.fd(), fileName, bytes)))
        throw FinderIntegrityError("Cannot replace the integrity file in " + folder.string() + ": " +
                                   error.message());
}

bool FinderCatalogIntegrity::removeFile(const fs::path& folder) {
    // The test and the removal both work relative to this descriptor, so they concern the same
    // folder even if its path is renamed in between.
    const FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.isOpen())
        return false;
    struct stat info {};
    // Without AT_SYMLINK_NOFOLLOW a link to a regular file would pass the test; this way a link is
    // seen as a link and left in place.
    if (::fstatat(directory.get(), fileName, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (::unlinkat(directory.get(), fileName, 0) != 0) {
        std::printf("%s\n", errnoText().c_str());
        return false;
    }
    return true;
}

// Tells only that something bears the name: a folder or a dangling link counts too, although
// load() and removeFile() do not accept them.
bool FinderCatalogIntegrity::fileExists(const fs::path& folder) {
    struct stat info {};
    return ::lstat((folder / fileName).c_str(), &info) == 0;
}

} // namespace quor
