#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"

#include "core/Base/FileDescriptor.h"
#include "core/Base/HexDigit.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "database/OwnSideFiles.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace quor::unfinished_output {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "brontavel unfinished output 3";
// What the last version wrote: the same lines, with absolute paths and "made" lines.
constexpr std::string_view kSecondHeader = "brontavel unfinished output 2";

std::string_view kindName(PlaceKind kind) {
    switch (kind) {
    case PlaceKind::database:
        return "database";
    case PlaceKind::folder:
        return "folder";
    case PlaceKind::file:
        break;
    }
    return "file";
}

std::optional<PlaceKind> kindNamed(std::string_view name) {
    if (name == "file")
        return PlaceKind::file;
    if (name == "database")
        return PlaceKind::database;
    if (name == "folder")
        return PlaceKind::folder;
    return std::nullopt;
}

// A field of a line: no space, no line end, no control character, "%" kept apart.
std::string encoded(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '%') {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

// How a field decodes: whole, cut in an escape at its end (a line a kill cut there), or not ours.
enum class Field { ok, cut, bad };

Field decodedInto(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) {
            const bool hexSoFar = i + 1 == text.size() || hexDigitValue(text[i + 1]) >= 0;
            return hexSoFar ? Field::cut : Field::bad;
        }
        const int high = hexDigitValue(text[i + 1]);
        const int low = hexDigitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return Field::bad;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return Field::ok;
}

std::optional<std::string> decoded(std::string_view text) {
    std::string out;
    if (decodedInto(text, out) != Field::ok)
        return std::nullopt;
    return out;
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= line.size()) {
        const auto space = line.find(' ', start);
        const auto end = space == std::string_view::npos ? line.size() : space;
        parts.push_back(line.substr(start, end - start));
        if (space == std::string_view::npos)
            break;
        start = space + 1;
    }
    return parts;
}

// What a path field names relative to the marker's folder: a relative path that stays inside it, or
// an absolute one (an earlier version's) that lies inside the folder as it is now.
struct PathField {
    enum State {
        ok,        // `relative` holds it
        elsewhere, // an absolute path outside the folder: passed over
        cut,       // cut in an escape by a kill: the line is passed over
        notOurs,   // leads out of the folder, holds a NUL, or escapes badly: the text is no marker
    };
    State state = notOurs;
    fs::path relative;
};

PathField pathField(std::string_view text, const fs::path& folder) {
    std::string path;
    const Field field = decodedInto(text, path);
    if (field == Field::cut)
        return {PathField::cut, {}};
    if (field == Field::bad || path.empty() || path.find('\0') != std::string::npos)
        return {};
    const fs::path value(path);
    if (value.is_absolute()) {
        if (value.lexically_normal() != value)
            return {};
        if (folder.empty() || !isPathInside(value, folder))
            return {PathField::elsewhere, {}};
        const fs::path relative = value.lexically_relative(folder);
        return {PathField::ok, relative.empty() ? fs::path(".") : relative};
    }
    if (value == ".")
        return {PathField::ok, value};
    if (value.lexically_normal() != value || value.has_root_path())
        return {};
    for (const auto& part : value) {
        if (part == ".." || part == "." || part.empty())
            return {};
    }
    return {PathField::ok, value};
}

// The way from a stamped folder to the folder whose marker its run held: "..", and names.
std::optional<fs::path> wayField(std::string_view text) {
    const auto way = decoded(text);
    if (!way || way->empty() || way->find('\0') != std::string::npos)
        return std::nullopt;
    const fs::path value(*way);
    if (value.is_absolute())
        return std::nullopt;
    for (const auto& part : value) {
        if (part == "." || part.empty())
            return std::nullopt;
    }
    return value;
}

template <class Number>
std::optional<Number> numberField(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "<device> <inode> <birth>" of a line, from `parts[first]` on.
std::optional<FileIdentity> identityField(const std::vector<std::string_view>& parts, std::size_t first) {
    const auto device = numberField<std::uint64_t>(parts[first]);
    const auto inode = numberField<std::uint64_t>(parts[first + 1]);
    const auto birth = numberField<std::int64_t>(parts[first + 2]);
    if (!device || !inode || !birth)
        return std::nullopt;
    return FileIdentity{*device, *inode, *birth};
}

std::string identityText(const FileIdentity& identity) {
    return std::to_string(identity.device) + " " + std::to_string(identity.inode) + " " +
           std::to_string(identity.birthNanoseconds);
}

// One absolute, normal path a line: what an early version wrote. Its places are what it made inside
// its own folder, never that folder itself.
std::optional<Marker> decodeEarlierForm(std::string_view text, const fs::path& folder) {
    Marker marker;
    marker.earlierForm = true;
    bool anyPath = false;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            break; // a line cut short
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        const fs::path path{std::string(line)};
        if (!path.is_absolute() || path.lexically_normal() != path ||
            line.find('\0') != std::string_view::npos)
            continue;
        anyPath = true;
        if (folder.empty() || !isPathInside(path, folder) || path == folder)
            continue;
        marker.places.push_back(
            {std::string(), PlaceKind::file, path.lexically_relative(folder), std::nullopt});
    }
    if (!anyPath)
        return std::nullopt;
    return marker;
}

// One key for a run's place.
std::string placeKey(std::string_view run, const fs::path& path) {
    std::string key(run);
    key += '\0';
    key += path.native();
    return key;
}

bool contains(const std::vector<std::string>& runs, const std::string& run) {
    return std::find(runs.begin(), runs.end(), run) != runs.end();
}

// Whether the run holding the marker open as `fd` still runs: its lock cannot be shared.
bool lockHeld(int fd) {
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

} // namespace

std::string Marker::writerOf(std::string_view run) const {
    for (const auto& entry : runs)
        if (entry.run == run)
            return entry.writer;
    return {};
}

bool Marker::listsUnfinished(std::string_view run) const {
    // A run whose own line a later version wrote otherwise, or a kill damaged, still speaks through its
    // places.
    const bool named =
        std::any_of(runs.begin(), runs.end(), [&](const MarkedRun& entry) { return entry.run == run; }) ||
        std::any_of(places.begin(), places.end(),
                    [&](const MarkedPlace& place) { return place.run == run; }) ||
        std::any_of(outside.begin(), outside.end(),
                    [&](const MarkedPlace& place) { return place.run == run; }) ||
        std::find(trees.begin(), trees.end(), run) != trees.end() ||
        std::any_of(into.begin(), into.end(), [&](const MarkedPlace& place) { return place.run == run; });
    return named && std::find(done.begin(), done.end(), run) == done.end();
}

bool Marker::writesInPlace(std::string_view run) const {
    return std::find(inPlace.begin(), inPlace.end(), run) != inPlace.end();
}

bool Marker::knowsByPlace(std::string_view run) const {
    return std::find(byPlace.begin(), byPlace.end(), run) != byPlace.end();
}

bool Marker::listsNothing() const {
    return runs.empty() && places.empty() && done.empty() && gone.empty() && outside.empty() &&
           trees.empty() && inPlace.empty() && into.empty() && copies.empty() && byPlace.empty();
}

std::vector<MarkedPlace> Marker::unfinishedPlaces() const {
    std::unordered_set<std::string> goneAt;
    for (const auto& found : gone)
        goneAt.insert(placeKey(found.run, found.path));
    std::vector<MarkedPlace> unfinished;
    for (const auto& place : places) {
        if (!place.run.empty() && contains(done, place.run))
            continue;
        if (!goneAt.count(placeKey(place.run, place.path)))
            unfinished.push_back(place);
    }
    return unfinished;
}

std::string headerLine() {
    return std::string(kHeader) + "\n";
}

std::string runLine(const MarkedRun& run) {
    return "run " + encoded(run.run) + " " + encoded(run.writer) + "\n";
}

std::string placeLine(const MarkedPlace& place) {
    return "place " + encoded(place.run) + " " + std::string(kindName(place.kind)) + " " +
           encoded(place.path.string()) + "\n";
}

std::string madeLine(std::string_view run, const fs::path& path, const FileIdentity& identity) {
    return "made " + encoded(run) + " " + identityText(identity) + " " + encoded(path.string()) + "\n";
}

std::string outsideLine(std::string_view run, const fs::path& folder) {
    return "outside " + encoded(run) + " " + encoded(folder.string()) + "\n";
}

std::string doneLine(std::string_view run) {
    return "done " + encoded(run) + "\n";
}

std::string goneLine(const MarkedPlace& place) {
    return "gone " + encoded(place.run) + " " + encoded(place.path.string()) + "\n";
}

std::string treeLine(std::string_view run) {
    return "tree " + encoded(run) + "\n";
}

std::string inPlaceLine(std::string_view run) {
    return "inplace " + encoded(run) + "\n";
}

std::string intoLine(std::string_view run, const fs::path& folder) {
    return "into " + encoded(run) + " " + encoded(folder.string()) + "\n";
}

std::string copyLine(std::string_view run, const std::string& name, const FileIdentity& identity) {
    return "copy " + encoded(run) + " " + identityText(identity) + " " + encoded(name) + "\n";
}

std::string hasLine(std::string_view run, PlaceKind kind, const std::string& name,
                    const FileIdentity& identity, const FileState& state, const std::string& digest) {
    return "has " + encoded(run) + " " + std::string(kindName(kind)) + " " + identityText(identity) + " " +
           std::to_string(state.changeNanoseconds) + " " + std::to_string(state.modificationNanoseconds) +
           " " + std::to_string(state.size) + " " + std::to_string(state.mode) + " " +
           std::to_string(state.links) + " " + (digest.empty() ? std::string("-") : digest) + " " +
           encoded(name) + "\n";
}

namespace {

constexpr std::string_view kDatabaseDigest = "sqlite1";

std::string hexNumber(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// Of a database's header: enough to tell another change counter or page count, or another file.
std::string headerDigest(const std::string& header) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(header.data(), header.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        return {};
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < 16 && i < size; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0xF];
    }
    return out;
}

template <typename Number>
std::optional<Number> parsedNumber(std::string_view text, int base = 10) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// What a database digest says: the main file's size and header digest, and its log's facts.
struct DatabaseFacts {
    std::uint64_t size = 0;
    std::string header;
    std::optional<own_side_files::LeftLog> log;
};

std::optional<DatabaseFacts> databaseFacts(std::string_view digest) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const auto dot = digest.find('.', at);
        fields.push_back(
            digest.substr(at, dot == std::string_view::npos ? std::string_view::npos : dot - at));
        if (dot == std::string_view::npos)
            break;
        at = dot + 1;
    }
    if ((fields.size() != 3 && fields.size() != 8) || fields[0] != kDatabaseDigest ||
        fields[2].size() != 32 ||
        !std::all_of(fields[2].begin(), fields[2].end(), [](char c) { return hexDigitValue(c) >= 0; }))
        return std::nullopt;
    DatabaseFacts facts;
    const auto size = parsedNumber<std::uint64_t>(fields[1]);
    if (!size)
        return std::nullopt;
    facts.size = *size;
    facts.header = std::string(fields[2]);
    if (fields.size() == 8) {
        const auto magic = parsedNumber<std::uint32_t>(fields[3], 16);
        const auto pageSize = parsedNumber<std::uint32_t>(fields[4]);
        const auto salt1 =
            fields[5].size() == 16 ? parsedNumber<std::uint32_t>(fields[5].substr(0, 8), 16) : std::nullopt;
        const auto salt2 =
            fields[5].size() == 16 ? parsedNumber<std::uint32_t>(fields[5].substr(8), 16) : std::nullopt;
        const auto commit = parsedNumber<std::uint64_t>(fields[6]);
        const auto first =
            fields[7].size() == 16 ? parsedNumber<std::uint32_t>(fields[7].substr(0, 8), 16) : std::nullopt;
        const auto second =
            fields[7].size() == 16 ? parsedNumber<std::uint32_t>(fields[7].substr(8), 16) : std::nullopt;
        if (!magic || !pageSize || !salt1 || !salt2 || !commit || !first || !second)
            return std::nullopt;
        facts.log = own_side_files::LeftLog{*magic, *pageSize, *salt1, *salt2, *commit, *first, *second};
    }
    return facts;
}

} // namespace

std::string databaseDigest(const own_side_files::LeftDatabase& left) {
    std::string text =
        std::string(kDatabaseDigest) + "." + std::to_string(left.size) + "." + headerDigest(left.header);
    if (left.log)
        text += "." + hexNumber(left.log->magic) + "." + std::to_string(left.log->pageSize) + "." +
                hexNumber(left.log->salt1) + hexNumber(left.log->salt2) + "." +
                std::to_string(left.log->commitOffset) + "." + hexNumber(left.log->checksum1) +
                hexNumber(left.log->checksum2);
    return text;
}

bool isDatabaseAsLeft(int folderFd, const std::string& name, std::string_view digest) {
    const auto facts = databaseFacts(digest);
    if (!facts)
        return false;
    const FileDescriptor main(
        ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!main.isOpen() || ::fstat(main.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) != facts->size)
        return false;
    std::string header(std::min<std::uint64_t>(facts->size, 100), '\0');
    for (std::size_t done = 0; done < header.size();) {
        const ssize_t got =
            ::pread(main.get(), header.data() + done, header.size() - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    if (headerDigest(header) != facts->header)
        return false;
    // Its log as the run left it: still there while the run's connections left one, and holding no
    // transaction committed since (one written by anyone else begins a log SQLite would play back).
    const std::string logName = name + "-wal";
    const FileDescriptor log(
        ::openat(folderFd, logName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!log.isOpen())
        return !facts->log && errno == ENOENT;
    return own_side_files::logIsAsLeft(log.get(), facts->log.value_or(own_side_files::LeftLog{}));
}

std::string makingLine(std::string_view run, PlaceKind kind, const fs::path& path,
                       std::optional<std::uint64_t> size, std::optional<std::int64_t> modified) {
    return "making " + encoded(run) + " " + std::string(kindName(kind)) + " " +
           (size ? std::to_string(*size) : std::string("-")) + " " +
           (modified ? std::to_string(*modified) : std::string("-")) + " " + encoded(path.string()) + "\n";
}

std::string writingLine(std::string_view run, const std::string& name, const FileIdentity& identity) {
    return "writing " + encoded(run) + " " + identityText(identity) + " " + encoded(name) + "\n";
}

std::string placesLine(std::string_view run) {
    return "places " + encoded(run) + "\n";
}

std::string wholeLine(std::string_view run, std::uint64_t count) {
    return "whole " + encoded(run) + " " + std::to_string(count) + "\n";
}

std::string madeListText(const MarkedRun& run) {
    return headerLine() + runLine(run);
}

std::string cutLine(std::string_view run) {
    return "\ncut " + encoded(run) + "\n";
}

std::string encode(const Marker& marker) {
    std::string text = headerLine();
    for (const auto& run : marker.runs)
        text += runLine(run);
    for (const auto& place : marker.places)
        text += placeLine(place);
    for (const auto& place : marker.places)
        if (place.made)
            text += madeLine(place.run, place.path, *place.made);
    for (const auto& place : marker.outside)
        text += outsideLine(place.run, place.path);
    for (const auto& place : marker.gone)
        text += goneLine(place);
    for (const auto& run : marker.trees)
        text += treeLine(run);
    for (const auto& run : marker.inPlace)
        text += inPlaceLine(run);
    for (const auto& place : marker.into)
        text += intoLine(place.run, place.path);
    for (const auto& place : marker.copies)
        if (place.made)
            text += copyLine(place.run, place.path.string(), *place.made);
    for (const auto& run : marker.done)
        text += doneLine(run);
    return text;
}

std::string stampText(const MarkedRun& run, const fs::path& claimedFolder,
                      const std::optional<FileIdentity>& identity, const fs::path& fromStamp,
                      const std::optional<FileIdentity>& stamped, bool inPlace) {
    std::string text =
        headerLine() + runLine(run) + placeLine({run.run, PlaceKind::folder, ".", std::nullopt});
    if (!claimedFolder.empty())
        text += "claim " + encoded(run.run) + " " + encoded(claimedFolder.string()) + "\n";
    if (identity && !fromStamp.empty())
        text += "claimed " + encoded(run.run) + " " + identityText(*identity) + " " +
                encoded(fromStamp.string()) + "\n";
    if (stamped)
        text += "self " + encoded(run.run) + " " + identityText(*stamped) + "\n";
    if (inPlace)
        text += inPlaceLine(run.run);
    return text;
}

std::string copiesListText(const MarkedRun& run, const fs::path& claimedFolder,
                           const std::optional<FileIdentity>& identity, const fs::path& fromList,
                           const std::optional<FileIdentity>& listed, bool inPlace) {
    std::string text = stampText(run, claimedFolder, identity, fromList, listed, inPlace);
    // A stamp's text but its "." line: the folder is not the run's, only what the list names in it.
    const std::string folderLine = placeLine({run.run, PlaceKind::folder, ".", std::nullopt});
    if (const auto at = text.find(folderLine); at != std::string::npos)
        text.erase(at, folderLine.size());
    return text;
}

std::string fingerprintOf(int openFd) {
    // Read through a descriptor of its own: the one it was handed may be open for writing only.
    const FileDescriptor reading(
        ::open(("/proc/self/fd/" + std::to_string(openFd)).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    const int fd = reading.isOpen() ? reading.get() : openFd;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return {};
    std::vector<unsigned char> buffer(1 << 20);
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {};
        if (got == 0)
            break;
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got));
        at += got;
    }
    const ssize_t listed = ::flistxattr(fd, reinterpret_cast<char*>(buffer.data()), buffer.size());
    if (listed > 0) {
        const std::string names(reinterpret_cast<const char*>(buffer.data()),
                                static_cast<std::size_t>(listed));
        EVP_DigestUpdate(context.get(), names.data(), names.size());
        for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
            const ssize_t value = ::fgetxattr(fd, names.c_str() + at, buffer.data(), buffer.size());
            if (value > 0)
                EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(value));
            if (names.find('\0', at) == std::string::npos)
                break;
        }
    }
    struct stat status {};
    if (::fstat(fd, &status) == 0) {
        EVP_DigestUpdate(context.get(), &status.st_uid, sizeof status.st_uid);
        EVP_DigestUpdate(context.get(), &status.st_gid, sizeof status.st_gid);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &size) != 1)
        return {};
    return std::string(reinterpret_cast<const char*>(digest), size);
}

bool isSameFile(const FileIdentity& made, const FileIdentity& now) {
    if (made.inode != now.inode)
        return false;
    // A birth time tells the file apart on any mount of its disk, whose device number may change;
    // without one, the device must be the same.
    if (made.birthNanoseconds != 0 && now.birthNanoseconds != 0)
        return made.birthNanoseconds == now.birthNanoseconds;
    return made.device == now.device && made.birthNanoseconds == now.birthNanoseconds;
}

bool isProvenSameFile(const FileIdentity& made, const FileIdentity& now) {
    return made.birthNanoseconds != 0 && isSameFile(made, now);
}

std::optional<Marker> decode(std::string_view text, const fs::path& folder) {
    Marker marker;
    // Made, but killed before its first line was whole: nothing was made after it.
    if (text.empty() ||
        (text.find('\n') == std::string_view::npos &&
         (kHeader.substr(0, text.size()) == text || kSecondHeader.substr(0, text.size()) == text)))
        return marker;
    const auto headerEnd = text.find('\n');
    const std::string_view header = text.substr(0, headerEnd);
    if (header != kHeader && header != kSecondHeader)
        return decodeEarlierForm(text, folder);
    struct Made {
        std::string run;
        fs::path path;
        FileIdentity identity;
    };
    std::vector<Made> made;
    // Whether the line just read was passed over: a "cut" line after it says that a kill cut it.
    bool lastPassedOver = false;
    const auto passOver = [&] {
        ++marker.unreadLines;
        lastPassedOver = true;
    };
    std::size_t start = headerEnd + 1;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        // A last line without its end was cut by a kill: its place was never made.
        if (end == std::string_view::npos)
            break;
        const auto parts = fields(text.substr(start, end - start));
        start = end + 1;
        const bool previousPassedOver = std::exchange(lastPassedOver, false);
        if (parts.size() < 2) {
            // The empty line a run's "cut" line begins with ends the cut line itself.
            if (!(parts.size() == 1 && parts[0].empty()))
                passOver();
            continue;
        }
        const auto word = parts[0];
        // A line of a word this version does not know (a later version's), or one whose fields are
        // not whole (a line a kill cut, ended by the next run's first append), says nothing to a
        // reader: passed over, and counted. Only a path that is not ours makes the whole text none of
        // ours.
        const auto run = decoded(parts[1]);
        if (!run || run->empty()) {
            passOver();
            continue;
        }
        if (word == "cut" && parts.size() == 2) {
            // The line before was cut by a kill and ended by this run: it says nothing, and nothing
            // was made after it.
            if (previousPassedOver && marker.unreadLines > 0)
                --marker.unreadLines;
        } else if (word == "run" && parts.size() == 3) {
            if (auto writer = decoded(parts[2]))
                marker.runs.push_back({std::move(*run), std::move(*writer)});
            else
                passOver();
        } else if (word == "place" && parts.size() == 4) {
            const auto kind = kindNamed(parts[2]);
            const auto path = pathField(parts[3], folder);
            if (path.state == PathField::notOurs)
                return std::nullopt;
            if (kind && path.state == PathField::ok)
                marker.places.push_back({std::move(*run), *kind, path.relative, std::nullopt});
            else if (!kind || path.state == PathField::cut)
                passOver();
        } else if (word == "made" && parts.size() == 6) {
            const auto path = pathField(parts[5], folder);
            if (path.state == PathField::notOurs)
                return std::nullopt;
            const auto identity = identityField(parts, 2);
            if (identity && path.state == PathField::ok)
                made.push_back({std::move(*run), path.relative, *identity});
            else if (!identity || path.state == PathField::cut)
                passOver();
        } else if (word == "done" && parts.size() == 2) {
            marker.done.push_back(std::move(*run));
        } else if (word == "tree" && parts.size() == 2) {
            marker.trees.push_back(std::move(*run));
        } else if (word == "inplace" && parts.size() == 2) {
            marker.inPlace.push_back(std::move(*run));
        } else if (word == "claim" && parts.size() == 3) {
            const auto path = decoded(parts[2]);
            if (path && path->find('\0') == std::string::npos && fs::path(*path).is_absolute()) {
                if (!marker.claimedFolder)
                    marker.claimedFolder = fs::path(*path).lexically_normal();
            } else {
                passOver();
            }
        } else if (word == "claimed" && parts.size() == 6) {
            const auto identity = identityField(parts, 2);
            const auto way = wayField(parts[5]);
            if (identity && way) {
                if (!marker.claimedIdentity) {
                    marker.claimedIdentity = identity;
                    marker.claimedFromStamp = way;
                }
            } else {
                passOver();
            }
        } else if (word == "self" && parts.size() == 5) {
            if (const auto identity = identityField(parts, 2)) {
                if (!marker.stampedIdentity)
                    marker.stampedIdentity = identity;
            } else {
                passOver();
            }
        } else if (word == "outside" && parts.size() == 3) {
            const auto path = decoded(parts[2]);
            if (path && path->find('\0') == std::string::npos && fs::path(*path).is_absolute())
                marker.outside.push_back(
                    {std::move(*run), PlaceKind::folder, fs::path(*path).lexically_normal(), std::nullopt});
            else
                passOver();
        } else if (word == "into" && parts.size() == 3) {
            const auto text = decoded(parts[2]);
            if (text && text->find('\0') == std::string::npos && fs::path(*text).is_absolute()) {
                marker.into.push_back(
                    {std::move(*run), PlaceKind::folder, fs::path(*text).lexically_normal(), std::nullopt});
            } else {
                const auto path = pathField(parts[2], folder);
                if (path.state == PathField::notOurs)
                    return std::nullopt;
                if (path.state == PathField::ok)
                    marker.into.push_back({std::move(*run), PlaceKind::folder, path.relative, std::nullopt});
                else
                    passOver();
            }
        } else if (word == "copy" && parts.size() == 6) {
            const auto name = decoded(parts[5]);
            const auto identity = identityField(parts, 2);
            // A name of the list's own folder, never a way out of it.
            if (name && identity && !name->empty() && *name != "." && *name != ".." &&
                name->find_first_of(std::string_view("/\0", 2)) == std::string::npos)
                marker.copies.push_back({std::move(*run), PlaceKind::file, fs::path(*name), identity});
            else
                passOver();
        } else if (word == "has" && parts.size() == 13) {
            const auto kind = kindNamed(parts[2]);
            const auto identity = identityField(parts, 3);
            const auto changed = numberField<std::int64_t>(parts[6]);
            const auto modified = numberField<std::int64_t>(parts[7]);
            const auto size = numberField<std::uint64_t>(parts[8]);
            const auto mode = numberField<std::uint32_t>(parts[9]);
            const auto links = numberField<std::uint32_t>(parts[10]);
            const auto name = decoded(parts[12]);
            const bool digestWhole = parts[11] == "-" ||
                                     std::all_of(parts[11].begin(), parts[11].end(),
                                                 [](char c) { return hexDigitValue(c) >= 0; }) ||
                                     (kind == PlaceKind::database && databaseFacts(parts[11]));
            // A name of the record's own folder, never a way out of it.
            if (kind && identity && changed && modified && size && mode && links && digestWhole && name &&
                !name->empty() && *name != "." && *name != ".." &&
                name->find_first_of(std::string_view("/\0", 2)) == std::string::npos) {
                RecordedFile line{RecordedFile::Line::has,
                                  std::move(*run),
                                  *kind,
                                  std::move(*name),
                                  *identity,
                                  FileState{*changed, *modified, *size, *mode, *links},
                                  parts[11] == "-" ? std::string() : std::string(parts[11]),
                                  std::nullopt,
                                  std::nullopt,
                                  {}};
                if (line.kind == PlaceKind::database)
                    for (auto earlier = marker.recorded.rbegin(); earlier != marker.recorded.rend();
                         ++earlier)
                        if (earlier->line == RecordedFile::Line::has &&
                            earlier->kind == PlaceKind::database && earlier->run == line.run &&
                            earlier->name == line.name) {
                            line.earlierDigest = earlier->digest;
                            break;
                        }
                marker.recorded.push_back(std::move(line));
            } else
                passOver();
        } else if (word == "making" && parts.size() == 7) {
            const auto kind = kindNamed(parts[2]);
            const auto size =
                parts[3] == "-" ? std::optional<std::uint64_t>() : numberField<std::uint64_t>(parts[3]);
            const auto modified =
                parts[4] == "-" ? std::optional<std::int64_t>() : numberField<std::int64_t>(parts[4]);
            // A path below the record's own folder, never a way out of it.
            const auto path = pathField(parts[6], {});
            if (path.state == PathField::notOurs)
                return std::nullopt;
            if (kind && (parts[3] == "-" || size) && (parts[4] == "-" || modified) &&
                path.state == PathField::ok && path.relative != ".")
                marker.recorded.push_back({RecordedFile::Line::making, std::move(*run), *kind,
                                           path.relative.string(), FileIdentity{}, FileState{}, std::string(),
                                           size, modified, std::string()});
            else
                passOver();
        } else if (word == "writing" && parts.size() == 6) {
            const auto identity = identityField(parts, 2);
            const auto name = decoded(parts[5]);
            if (identity && name && !name->empty() && *name != "." && *name != ".." &&
                name->find_first_of(std::string_view("/\0", 2)) == std::string::npos)
                marker.recorded.push_back({RecordedFile::Line::writing, std::move(*run), PlaceKind::database,
                                           std::move(*name), *identity, FileState{}, std::string(),
                                           std::nullopt, std::nullopt, std::string()});
            else
                passOver();
        } else if (word == "places" && parts.size() == 2) {
            marker.byPlace.push_back(std::move(*run));
        } else if (word == "whole" && parts.size() == 3) {
            if (const auto count = numberField<std::uint64_t>(parts[2])) {
                if (!marker.wholeCount)
                    marker.wholeCount = count;
            } else {
                passOver();
            }
        } else if (word == "gone" && parts.size() == 3) {
            const auto path = pathField(parts[2], folder);
            if (path.state == PathField::notOurs)
                return std::nullopt;
            if (path.state == PathField::ok)
                marker.gone.push_back({std::move(*run), PlaceKind::file, path.relative, std::nullopt});
            else if (path.state == PathField::cut)
                passOver();
        } else {
            passOver();
        }
    }
    // By run and path: a merge into a large tree lists thousands of places.
    std::unordered_map<std::string, FileIdentity> madeAtPlace;
    for (const auto& entry : made)
        madeAtPlace.insert_or_assign(placeKey(entry.run, entry.path), entry.identity);
    for (auto& place : marker.places)
        if (const auto found = madeAtPlace.find(placeKey(place.run, place.path)); found != madeAtPlace.end())
            place.made = found->second;
    return marker;
}

fs::path markerIn(const fs::path& folder) {
    return folder / fs::path(std::string(markerName));
}

MarkerReading readMarkerAt(int folderFd, const fs::path& folder, std::string_view markerFile) {
    MarkerReading reading;
    const std::string name(markerFile);
    struct stat status {};
    if (::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return reading;
        reading.state = MarkerReading::State::unreadable;
        reading.reason = std::strerror(errno);
        return reading;
    }
    if (!S_ISREG(status.st_mode)) {
        reading.state = MarkerReading::State::notRegular;
        return reading;
    }
    // Without blocking and without a link: what is at the name may have changed since the look.
    FileDescriptor fd(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isOpen()) {
        reading.state = errno == ELOOP ? MarkerReading::State::notRegular : MarkerReading::State::unreadable;
        reading.reason = std::strerror(errno);
        return reading;
    }
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        reading.state = MarkerReading::State::notRegular;
        return reading;
    }
    if (static_cast<std::uint64_t>(status.st_size) > maximumMarkerBytes) {
        reading.state = MarkerReading::State::tooLarge;
        return reading;
    }
    // As large as the file was, and a block more: a marker that grew meanwhile is read whole, one that
    // grew past the bound is refused.
    std::string text(
        std::min<std::size_t>(static_cast<std::size_t>(status.st_size) + 4096, maximumMarkerBytes + 1), '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reading.state = MarkerReading::State::unreadable;
            reading.reason = std::strerror(errno);
            return reading;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    if (got > maximumMarkerBytes) {
        reading.state = MarkerReading::State::tooLarge;
        return reading;
    }
    text.resize(got);
    auto marker = decode(text, folder);
    if (!marker) {
        reading.state = MarkerReading::State::notMarker;
        return reading;
    }
    reading.state = MarkerReading::State::marker;
    reading.marker = std::move(*marker);
    reading.held = lockHeld(fd.get());
    return reading;
}

MarkerReading readMarker(const fs::path& folder, std::string_view name) {
    FileDescriptor fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen())
        return {};
    return readMarkerAt(fd.get(), folder, name);
}

UnfinishedPlace::Made madeOfFolder(int folderFd) {
    const auto names = namesIn(folderFd);
    if (!names)
        return UnfinishedPlace::Made::folder;
    for (const auto& name : *names)
        if (name != stampName && name != markerName && name != madeListName)
            return UnfinishedPlace::Made::folder;
    return UnfinishedPlace::Made::yes;
}

namespace {

std::string hexOf(const std::string& bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        out += hex[static_cast<unsigned char>(c) >> 4];
        out += hex[static_cast<unsigned char>(c) & 0xF];
    }
    return out;
}

std::string digestAt(int folderFd, const std::string& name) {
    const FileDescriptor file(
        ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return file.isOpen() ? hexOf(fingerprintOf(file.get())) : std::string();
}

// Whether `now`, at `name` of the folder open as `folderFd`, is the file the record's line names as
// the run left it (`byPlace`: the run knew its files by their places, whose identities prove nothing
// once the disk was mounted again).
bool vouches(const RecordedFile& line, const FileEntry& now, int folderFd, const std::string& name,
             bool byPlace) {
    if (!now.isRegular)
        return false;
    const bool born = line.identity.birthNanoseconds != 0;
    switch (line.line) {
    case RecordedFile::Line::making:
        // What the run was making or naming when it stopped: no larger than it was to be, with the time
        // it was to have, and no other name for it.
        return now.state.links <= 1 && (!line.size || now.state.size <= *line.size) &&
               (!line.modified || !line.size || now.state.size != *line.size ||
                now.state.modificationNanoseconds == *line.modified);
    case RecordedFile::Line::writing:
        // What SQLite wrote after the line changed its state: known by its identity alone, or by its
        // name where identities prove nothing.
        if (byPlace)
            return now.state.links <= 1;
        return born
                   ? isProvenSameFile(line.identity, now.identity)
                   : line.identity.inode == now.identity.inode && line.identity.device == now.identity.device;
    case RecordedFile::Line::has:
        // What the run's connections left in it, by its bytes: SQLite and the photographer's application
        // change a database in place. By its identity too where identities last.
        if (line.kind == PlaceKind::database && databaseFacts(line.digest)) {
            if (!byPlace && !(born ? isProvenSameFile(line.identity, now.identity)
                                   : line.identity.inode == now.identity.inode &&
                                         line.identity.device == now.identity.device))
                return false;
            return now.state.links <= 1 && (isDatabaseAsLeft(folderFd, name, line.digest) ||
                                            (databaseFacts(line.earlierDigest) &&
                                             isDatabaseAsLeft(folderFd, name, line.earlierDigest)));
        }
        // What SQLite wrote after the line changed its state: it is known by its identity alone, or by
        // its name where identities prove nothing (a -wal or -shm beside the database: the log is
        // vouched for with the database's own line, and SQLite makes the shared memory anew).
        if (line.kind == PlaceKind::database)
            return byPlace ? now.state.links <= 1
                   : born  ? isProvenSameFile(line.identity, now.identity)
                           : line.identity.inode == now.identity.inode &&
                                line.identity.device == now.identity.device;
        break;
    }
    // Known by its place: its bytes and attributes, whatever number the disk gives it now.
    if (byPlace)
        return !line.digest.empty() && now.state.size == line.state.size && now.state.links <= 1 &&
               digestAt(folderFd, name) == line.digest;
    if (now.state != line.state)
        return false;
    if (born)
        return isProvenSameFile(line.identity, now.identity);
    // Without birth times: where the run kept a digest (its disk's numbers and change times prove
    // nothing), the file at its place with its state and bytes; else the same inode, as the state
    // with its fine change time left it.
    if (!line.digest.empty())
        return digestAt(folderFd, name) == line.digest;
    return line.identity.inode == now.identity.inode;
}

struct Vouching {
    std::string_view run;
    // The run knew its files and folders by their places.
    bool byPlace = false;
    // Every record met was read whole.
    bool recordsWhole = true;
    std::filesystem::path first;
    std::size_t count = 0;
};

// Whether the folder open as `folderFd` is a folder of `run`'s, as its stamp says, and itself (by its
// identity, which proves nothing where the run knew its folders by their places).
bool stampedByRun(int folderFd, const fs::path& folder, std::string_view run) {
    const auto stamp = readMarkerAt(folderFd, folder, stampName);
    if (stamp.state != MarkerReading::State::marker || !stamp.marker.isReadWhole() ||
        stamp.marker.runs.empty() || stamp.marker.runs.front().run != run)
        return false;
    if (stamp.marker.knowsByPlace(run))
        return true;
    if (!stamp.marker.stampedIdentity)
        return false;
    const auto self = identityOf(folderFd);
    return self && isSameFile(*stamp.marker.stampedIdentity, *self);
}

// The lines of a record below its folder that name entries deeper down (an entry of a folder put whole,
// written down before the folder was filled), by their paths from the folder being looked at.
using PendingLines = std::unordered_map<std::string, const RecordedFile*>;

void vouchFor(int folderFd, const fs::path& folder, const fs::path& below, Vouching& vouching, int depth,
              const PendingLines& pending = {}) {
    const auto unvouched = [&](const std::string& name) {
        if (vouching.count++ == 0)
            vouching.first = below / name;
    };
    auto names = namesIn(folderFd);
    if (!names || depth > 64) {
        vouching.recordsWhole = false;
        return;
    }
    std::sort(names->begin(), names->end());
    const auto record = readMarkerAt(folderFd, folder, madeListName);
    std::unordered_map<std::string, const RecordedFile*> lines;
    PendingLines deeper = pending;
    if (record.state == MarkerReading::State::marker && record.marker.isReadWhole()) {
        if (record.marker.knowsByPlace(vouching.run))
            vouching.byPlace = true;
        for (const auto& line : record.marker.recorded) {
            if (line.run != vouching.run)
                continue;
            if (line.name.find('/') == std::string::npos)
                lines.insert_or_assign(line.name, &line);
            else
                deeper.insert_or_assign(line.name, &line);
        }
    } else if (record.state != MarkerReading::State::absent) {
        vouching.recordsWhole = false;
    }
    // What an ancestor's record said of this folder's entries, where this folder's own record says nothing.
    for (const auto& [path, line] : deeper)
        if (path.find('/') == std::string::npos && !lines.count(path))
            lines.emplace(path, line);
    const auto pendingBelow = [&](const std::string& name) {
        PendingLines inside;
        const std::string prefix = name + "/";
        for (const auto& [path, line] : deeper)
            if (path.compare(0, prefix.size(), prefix) == 0)
                inside.emplace(path.substr(prefix.size()), line);
        return inside;
    };
    for (const auto& name : *names) {
        if (name == stampName || name == markerName || name == madeListName)
            continue;
        const auto entry = entryAt(folderFd, name);
        if (!entry) {
            unvouched(name);
            continue;
        }
        const auto line = lines.find(name);
        if (entry->isFolder) {
            // A folder of the run's passing the same check: stamped by the run, or put whole (a line of
            // the folder proving it by its identity, or a line of what the run was making there).
            const FileDescriptor child(
                ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            const bool folderLine = line != lines.end() && line->second->kind == PlaceKind::folder &&
                                    (line->second->line == RecordedFile::Line::making ||
                                     (line->second->line == RecordedFile::Line::has &&
                                      isProvenSameFile(line->second->identity, entry->identity)));
            if (child.isOpen() && (stampedByRun(child.get(), folder / name, vouching.run) || folderLine))
                vouchFor(child.get(), folder / name, below / name, vouching, depth + 1, pendingBelow(name));
            else
                unvouched(name);
            continue;
        }
        if (line == lines.end() || line->second->kind == PlaceKind::folder ||
            !vouches(*line->second, *entry, folderFd, name, vouching.byPlace))
            unvouched(name);
    }
}

} // namespace

void judgeRunsFolder(int folderFd, const fs::path& folder, std::string_view run, UnfinishedPlace& place) {
    place.made = madeOfFolder(folderFd);
    place.unvouched.clear();
    place.unvouchedCount = 0;
    if (place.made == UnfinishedPlace::Made::yes)
        return;
    Vouching vouching;
    vouching.run = run;
    vouchFor(folderFd, folder, {}, vouching, 0);
    if (!vouching.recordsWhole)
        return; // Made::folder, nothing particular to name
    if (vouching.count == 0) {
        place.made = UnfinishedPlace::Made::itsOwn;
        return;
    }
    place.unvouched = vouching.first;
    place.unvouchedCount = vouching.count;
}

std::optional<std::uint64_t> entriesBesideHiddenFiles(int folderFd) {
    const auto names = namesIn(folderFd);
    if (!names)
        return std::nullopt;
    std::uint64_t count = 0;
    for (const auto& name : *names)
        if (name != stampName && name != markerName && name != madeListName && name != copiesListName)
            ++count;
    return count;
}

namespace {

// Whether the copy of a stamped folder open as `folderFd` (at `folder`) is a copy of the folder of a
// finished output: its stamp was ended as the run's finish began (everything the run wrote whole and
// on the disk), the copy holds every entry the folder held then, and no marker along the stamp's way
// (the copy of the run's folder, copied with it) lists the run as unfinished: the commit point took
// the run's marker away, or left its "done" line. A copy taken while the run still wrote holds no such
// stamp, or fewer entries; one taken between the stamp's end and a commit that failed carries the
// marker that still lists the run.
bool copiedFinished(const Marker& stamp, std::string_view run, int folderFd, const fs::path& folder) {
    if (!stamp.wholeCount || !stamp.claimedFromStamp)
        return false;
    const auto held = entriesBesideHiddenFiles(folderFd);
    if (!held || *held < *stamp.wholeCount)
        return false;
    const FileDescriptor along(
        ::openat(folderFd, stamp.claimedFromStamp->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    // The run's folder was not copied with it: no marker of the copy's says otherwise.
    if (!along.isOpen())
        return errno == ENOENT;
    fs::path at = (folder / *stamp.claimedFromStamp).lexically_normal();
    if (!at.has_filename() && at.has_relative_path())
        at = at.parent_path();
    const auto reading = readMarkerAt(along.get(), at);
    if (reading.state == MarkerReading::State::absent)
        return true;
    return reading.state == MarkerReading::State::marker && reading.marker.isReadWhole() &&
           !reading.marker.listsUnfinished(run);
}

} // namespace

std::optional<UnfinishedPlace> stampedPlace(const Marker& stamp, int folderFd, const fs::path& folder,
                                            const fs::path& heldMarkerFolder) {
    UnfinishedPlace place;
    place.path = folder;
    place.listedBy = folder / std::string(stampName);
    place.made = madeOfFolder(folderFd);
    // A stamp a kill or a power cut left before its text was whole (an empty file, after a cut of a
    // disk that had not flushed it) still stamps its folder: only this program makes one.
    if (stamp.runs.empty()) {
        place.namesNoRun = true;
        return place;
    }
    const MarkedRun& run = stamp.runs.front();
    place.writer = run.writer;
    place.mayHoldCutFiles = stamp.writesInPlace(run.run);
    // A copy of a stamped folder may have been taken halfway, whatever became of its run since; where
    // the run knew its folders by their places, nothing tells a copy from the folder after a remount.
    if (stamp.stampedIdentity && !stamp.knowsByPlace(run.run)) {
        const auto self = identityOf(folderFd);
        if (!self || !isSameFile(*stamp.stampedIdentity, *self)) {
            place.copied = true;
            // Copied once the run's finish began, whole, and with a marker of the run's folder (the
            // copy's own, carried along) that says the run is done: a copy of a finished output.
            if (copiedFinished(stamp, run.run, folderFd, folder))
                return std::nullopt;
            return place;
        }
    }
    // A stamp of an earlier version inside its run's folder went before its commit: it always speaks
    // for a run that did not finish.
    if (!stamp.stampedIdentity && stamp.claimedFromStamp) {
        bool inside = true;
        for (const auto& part : *stamp.claimedFromStamp)
            inside = inside && part == "..";
        if (inside)
            return place;
    }
    // The folder whose marker the run held: along the way from the stamped folder (where it went with
    // it), else where it was. A marker that lists the run as unfinished refuses it wherever that marker
    // is found (a copy of the whole output carries its marker along); only the run's folder itself,
    // found by its identity, tells that the run ended.
    const auto markerOf = [&](int claimedFd, const fs::path& claimed) {
        return readMarkerAt(claimedFd, claimed);
    };
    FileDescriptor claimedFd;
    fs::path claimed;
    MarkerReading reading;
    if (stamp.claimedFromStamp) {
        FileDescriptor along(
            ::openat(folderFd, stamp.claimedFromStamp->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (along.isOpen()) {
            fs::path at = (folder / *stamp.claimedFromStamp).lexically_normal();
            if (!at.has_filename() && at.has_relative_path())
                at = at.parent_path();
            const auto found = markerOf(along.get(), at);
            const auto identity = identityOf(along.get());
            const bool isTheFolder =
                identity && stamp.claimedIdentity && isSameFile(*stamp.claimedIdentity, *identity);
            if ((found.state == MarkerReading::State::marker && found.marker.listsUnfinished(run.run)) ||
                isTheFolder) {
                claimedFd = std::move(along);
                claimed = at;
                reading = found;
            }
        }
    }
    if (claimed.empty() && stamp.claimedFolder) {
        FileDescriptor there(::open(stamp.claimedFolder->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        const auto identity = there.isOpen() ? identityOf(there.get()) : std::nullopt;
        if (identity && (!stamp.claimedIdentity || isSameFile(*stamp.claimedIdentity, *identity))) {
            claimedFd = std::move(there);
            claimed = *stamp.claimedFolder;
            reading = markerOf(claimedFd.get(), claimed);
        }
    }
    // Not there (an early stamp names none; the user removed or moved the conversion's folder): the
    // stamp refuses on its own.
    if (claimed.empty()) {
        place.claimedFolderLost = stamp.claimedFolder || stamp.claimedIdentity;
        return place;
    }
    const bool listed =
        reading.state == MarkerReading::State::marker && reading.marker.listsUnfinished(run.run);
    // Nothing there speaks for the run any more: it finished (the commit point), or took back all it
    // made. What cannot be read cannot tell that.
    if (reading.state == MarkerReading::State::absent ||
        (reading.state == MarkerReading::State::marker && !listed))
        return std::nullopt;
    // The caller's own held folder, however the way to it was found: no run but the caller's runs there.
    bool heldByCaller = !heldMarkerFolder.empty() && claimed == heldMarkerFolder;
    if (!heldByCaller && !heldMarkerFolder.empty()) {
        const FileDescriptor held(::open(heldMarkerFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        heldByCaller = held.isOpen() && identityOf(held.get()) == identityOf(claimedFd.get());
    }
    place.running = listed && !heldByCaller && reading.held && reading.marker.runs.back().run == run.run;
    if (!place.running && place.made == UnfinishedPlace::Made::folder)
        judgeRunsFolder(folderFd, folder, run.run, place);
    return place;
}

std::optional<ListedCopies> listedCopies(const Marker& list, int folderFd, const fs::path& folder,
                                         const fs::path& heldMarkerFolder) {
    // A list a kill left before its first lines were whole lists nothing, and nothing was copied after
    // it: its lines reach the disk before any copy it would name.
    if (list.runs.empty())
        return std::nullopt;
    auto place = stampedPlace(list, folderFd, folder, heldMarkerFolder);
    if (!place)
        return std::nullopt;
    const std::string& run = list.runs.front().run;
    ListedCopies found;
    found.place = std::move(*place);
    found.place.listedBy = folder / std::string(copiesListName);
    // Only the folder's own entries: a stamp's verdict on the folder says nothing of the user's files.
    found.place.made = UnfinishedPlace::Made::no;
    std::unordered_set<std::string> named;
    const auto add = [&](const std::string& name) {
        struct stat status {};
        if (::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && named.insert(name).second)
            found.names.push_back(name);
    };
    for (const auto& listed : list.places)
        if (listed.run == run && listed.kind == PlaceKind::file && listed.path != ".")
            add(listed.path.string());
    std::unordered_map<std::uint64_t, std::vector<FileIdentity>> byInode;
    for (const auto& copy : list.copies)
        if (copy.run == run && copy.made) {
            byInode[copy.made->inode].push_back(*copy.made);
            // A copy of the folder holds other files: the names they were to get are all that tells them.
            if (found.place.copied)
                add(copy.path.string());
        }
    if (!byInode.empty() && !found.place.copied)
        for (const auto& name : namesIn(folderFd).value_or(std::vector<std::string>{})) {
            struct stat status {};
            if (::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 ||
                !byInode.count(static_cast<std::uint64_t>(status.st_ino)))
                continue;
            const auto now = identityAt(folderFd, name);
            for (const auto& made : byInode[static_cast<std::uint64_t>(status.st_ino)])
                if (now && isSameFile(made, *now))
                    add(name);
        }
    return found;
}

std::string cutFilesNote(const UnfinishedPlace& place) {
    if (!place.mayHoldCutFiles)
        return {};
    return " " +
           localized("UnfinishedOutput.CutFiles",
                     "Said of what a conversion that did not finish left, when its disk could not give a "
                     "file its name only once it was whole",
                     "Some of its photos may be cut short: the disk it was written to cannot give a file "
                     "its name only once the file is whole.");
}

namespace {

// The last line the record of the folder open as `folderFd` holds of `run`'s file `name`, and whether
// the run knew its files by their places; nothing when the record is not there or not read whole.
std::optional<std::pair<RecordedFile, bool>> recordedLineOf(int folderFd, std::string_view run,
                                                            const std::string& name) {
    const auto record = readMarkerAt(folderFd, {}, madeListName);
    if (record.state != MarkerReading::State::marker || !record.marker.isReadWhole())
        return std::nullopt;
    std::optional<std::pair<RecordedFile, bool>> last;
    for (const auto& line : record.marker.recorded)
        if (line.run == run && line.name == name)
            last.emplace(line, record.marker.knowsByPlace(run));
    return last;
}

} // namespace

void judgeAt(int folderFd, const MarkedPlace& place, UnfinishedPlace& found) {
    found.unvouched.clear();
    found.unvouchedCount = 0;
    if (place.path == ".") {
        judgeRunsFolder(folderFd, {}, place.run, found);
        return;
    }
    if (!place.made) {
        found.made = UnfinishedPlace::Made::unknown;
        return;
    }
    const auto now = identityAt(folderFd, place.path.string());
    if (place.kind != PlaceKind::folder && !place.path.has_parent_path()) {
        // What the run left of a file it put into the marker's folder, as the folder's record says:
        // its state and bytes as the run last left them (a catalog the photographer changed since is
        // not). Its "made" line still says which file the run made where identities last.
        if (const auto recorded = recordedLineOf(folderFd, place.run, place.path.string())) {
            const auto entry = entryAt(folderFd, place.path.string());
            const auto& [line, byPlace] = *recorded;
            const bool vouched = entry && line.kind != PlaceKind::folder &&
                                 vouches(line, *entry, folderFd, place.path.string(), byPlace) &&
                                 (byPlace || (now && isSameFile(*place.made, *now)));
            found.made = vouched ? UnfinishedPlace::Made::yes : UnfinishedPlace::Made::no;
            return;
        }
    }
    const FileDescriptor listed(
        place.kind == PlaceKind::folder
            ? ::openat(folderFd, place.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
            : -1);
    // A folder that holds the run's stamp, naming it as the folder it stamped (or the run knew its
    // folders by their places, which a remount renumbers): the run's, whatever its "made" line proves.
    if (listed.isOpen() && stampedByRun(listed.get(), place.path, place.run)) {
        found.made = UnfinishedPlace::Made::yes;
        judgeRunsFolder(listed.get(), {}, place.run, found);
        return;
    }
    if (!now || !isSameFile(*place.made, *now)) {
        found.made = UnfinishedPlace::Made::no;
        return;
    }
    // Without birth times a file made since at the freed inode looks the same.
    if (!isProvenSameFile(*place.made, *now)) {
        found.made = UnfinishedPlace::Made::unknown;
        return;
    }
    found.made = UnfinishedPlace::Made::yes;
    if (place.kind != PlaceKind::folder)
        return;
    if (listed.isOpen())
        judgeRunsFolder(listed.get(), {}, place.run, found);
    else
        found.made = UnfinishedPlace::Made::folder;
}

UnfinishedPlace::Made madeAt(int folderFd, const MarkedPlace& place) {
    UnfinishedPlace found;
    judgeAt(folderFd, place, found);
    return found.made;
}

namespace {

std::optional<UnfinishedPlace> placeAlong(const fs::path& target, const fs::path& heldMarkerFolder) {
    // Every folder up to the root: a reader may be pointed at any folder inside a run's output (a
    // plain folder of it reads as a catalog of its own), and a renamed or copied output carries its
    // marker and stamps with it. A few looks, once per load.
    for (fs::path folder = target;; folder = folder.parent_path()) {
        const FileDescriptor fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (fd.isOpen()) {
            // A stamp only ever marks the folder it is in, whatever path an earlier version wrote in it.
            const auto stamp = readMarkerAt(fd.get(), folder, stampName);
            if (stamp.state == MarkerReading::State::marker)
                if (auto place = stampedPlace(stamp.marker, fd.get(), folder, heldMarkerFolder))
                    return place;
            // A copy a merge killed halfway left among the user's files, as its folder's list names it.
            if (target != folder) {
                const auto list = readMarkerAt(fd.get(), folder, copiesListName);
                if (list.state == MarkerReading::State::marker) {
                    const std::string below = (*target.lexically_relative(folder).begin()).string();
                    if (auto copies = listedCopies(list.marker, fd.get(), folder, heldMarkerFolder);
                        copies &&
                        std::find(copies->names.begin(), copies->names.end(), below) != copies->names.end()) {
                        copies->place.path = folder / below;
                        // Known by its name, or by an identity: not proven to be the copy as the run
                        // left it.
                        copies->place.made = UnfinishedPlace::Made::unknown;
                        return copies->place;
                    }
                }
            }
            const auto reading =
                folder == heldMarkerFolder ? MarkerReading{} : readMarkerAt(fd.get(), folder);
            // The run that holds a marker is the last it lists: the others did not finish.
            const std::string holder =
                reading.held && !reading.marker.runs.empty() ? reading.marker.runs.back().run : std::string();
            for (const auto& place : reading.marker.unfinishedPlaces()) {
                const fs::path at = place.path == "." ? folder : folder / place.path;
                std::error_code error;
                if (isPathInside(target, at) &&
                    (place.path == "." || fs::exists(fs::symlink_status(at, error)))) {
                    UnfinishedPlace found;
                    found.path = at;
                    found.writer = reading.marker.writerOf(place.run);
                    found.running = place.run == holder;
                    judgeAt(fd.get(), place, found);
                    found.listedBy = markerIn(folder);
                    found.mayHoldCutFiles = reading.marker.writesInPlace(place.run);
                    return found;
                }
            }
        }
        if (folder == folder.parent_path() || folder.empty())
            break;
    }
    return std::nullopt;
}

} // namespace

std::optional<UnfinishedPlace> unfinishedPlaceOf(const fs::path& path, const fs::path& heldMarkerFolder) {
    std::error_code error;
    fs::path target = fs::absolute(path, error).lexically_normal();
    if (error)
        return std::nullopt;
    if (!target.has_filename() && target.has_relative_path())
        target = target.parent_path();
    if (auto found = placeAlong(target, heldMarkerFolder))
        return found;
    // A link on the way (or the place itself a link) leads into what it names: that is looked at too.
    const fs::path resolved = fs::weakly_canonical(target, error);
    if (!error && resolved != target)
        return placeAlong(resolved, heldMarkerFolder);
    return std::nullopt;
}

} // namespace quor::unfinished_output
