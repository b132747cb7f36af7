#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"

#include "core/Base/FileDescriptor.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor::unfinished_output {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHeader = "brontavel unfinished output 2";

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

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::optional<std::string> decoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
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

template <class Number>
std::optional<Number> number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<fs::path> pathField(std::string_view text) {
    auto path = decoded(text);
    if (!path || path->empty())
        return std::nullopt;
    const fs::path value(*path);
    if (!value.is_absolute() || value.lexically_normal() != value)
        return std::nullopt;
    return value;
}

// One absolute, normal path a line: what an earlier version wrote.
std::optional<Marker> decodeEarlierForm(std::string_view text) {
    Marker marker;
    marker.earlierForm = true;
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
        if (!path.is_absolute() || path.lexically_normal() != path)
            continue;
        marker.places.push_back({std::string(), PlaceKind::file, path, std::nullopt});
    }
    if (marker.places.empty())
        return std::nullopt;
    return marker;
}

bool isInside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty())
            continue;
        if (p == path.end() || *p != *f)
            return false;
    }
    return true;
}

} // namespace

std::string Marker::writerOf(std::string_view run) const {
    for (const auto& entry : runs)
        if (entry.run == run)
            return entry.writer;
    return {};
}

std::string runLine(const MarkedRun& run) {
    return "run " + encoded(run.run) + " " + encoded(run.writer) + "\n";
}

std::string placeLine(const MarkedPlace& place) {
    return "place " + encoded(place.run) + " " + std::string(kindName(place.kind)) + " " +
           encoded(place.path.string()) + "\n";
}

std::string madeLine(const MarkedPlace& place) {
    if (!place.made)
        return {};
    return "made " + encoded(place.run) + " " + std::to_string(place.made->device) + " " +
           std::to_string(place.made->inode) + " " + std::to_string(place.made->birthNanoseconds) + " " +
           encoded(place.path.string()) + "\n";
}

std::string encode(const Marker& marker) {
    std::string text(kHeader);
    text += '\n';
    for (const auto& run : marker.runs)
        text += runLine(run);
    for (const auto& place : marker.places) {
        text += placeLine(place);
        text += madeLine(place);
    }
    return text;
}

std::optional<Marker> decode(std::string_view text) {
    if (text.substr(0, kHeader.size()) != kHeader ||
        (text.size() > kHeader.size() && text[kHeader.size()] != '\n'))
        return decodeEarlierForm(text);
    if (text.size() == kHeader.size())
        return std::nullopt; // the header's own line end is missing: written by nobody
    Marker marker;
    std::size_t start = kHeader.size() + 1;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        // A last line without its end was cut by a kill: its place was never made.
        if (end == std::string_view::npos)
            break;
        const auto parts = fields(text.substr(start, end - start));
        start = end + 1;
        if (parts.empty() || (parts.size() == 1 && parts[0].empty()))
            continue;
        const auto word = parts[0];
        if (word == "run" && parts.size() == 3) {
            auto run = decoded(parts[1]);
            auto writer = decoded(parts[2]);
            if (!run || !writer || run->empty())
                return std::nullopt;
            marker.runs.push_back({std::move(*run), std::move(*writer)});
        } else if (word == "place" && parts.size() == 4) {
            auto run = decoded(parts[1]);
            const auto kind = kindNamed(parts[2]);
            const auto path = pathField(parts[3]);
            if (!run || !kind || !path)
                return std::nullopt;
            marker.places.push_back({std::move(*run), *kind, *path, std::nullopt});
        } else if (word == "made" && parts.size() == 6) {
            auto run = decoded(parts[1]);
            const auto device = number<std::uint64_t>(parts[2]);
            const auto inode = number<std::uint64_t>(parts[3]);
            const auto birth = number<std::int64_t>(parts[4]);
            const auto path = pathField(parts[5]);
            if (!run || !device || !inode || !birth || !path)
                return std::nullopt;
            // The identity goes with the place its run listed before making it.
            for (auto it = marker.places.rbegin(); it != marker.places.rend(); ++it) {
                if (it->run == *run && it->path == *path && it->kind != PlaceKind::folder) {
                    it->made = FileIdentity{*device, *inode, *birth};
                    break;
                }
            }
        } else {
            return std::nullopt;
        }
    }
    return marker;
}

fs::path markerIn(const fs::path& folder) {
    return folder / fs::path(std::string(markerName));
}

MarkerReading readMarkerAt(int folderFd, std::string_view markerFile) {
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
    std::string text(maximumMarkerBytes + 1, '\0');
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
    auto marker = decode(text);
    if (!marker) {
        reading.state = MarkerReading::State::notMarker;
        return reading;
    }
    reading.state = MarkerReading::State::marker;
    reading.marker = std::move(*marker);
    return reading;
}

MarkerReading readMarker(const fs::path& folder, std::string_view name) {
    FileDescriptor fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen())
        return {};
    return readMarkerAt(fd.get(), name);
}

std::optional<FileIdentity> identityAt(int folderFd, const std::string& name) {
    struct statx status {};
    if (::statx(folderFd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &status) != 0)
        return std::nullopt;
    FileIdentity identity;
    identity.device = (static_cast<std::uint64_t>(status.stx_dev_major) << 32) | status.stx_dev_minor;
    identity.inode = status.stx_ino;
    if (status.stx_mask & STATX_BTIME)
        identity.birthNanoseconds =
            static_cast<std::int64_t>(status.stx_btime.tv_sec) * 1'000'000'000 + status.stx_btime.tv_nsec;
    return identity;
}

bool proofHolds(const MarkedPlace& place) {
    if (place.run.empty())
        return false;
    if (place.kind == PlaceKind::folder) {
        // No link is followed to the folder itself: the stamp must be inside the folder at that name.
        FileDescriptor parent(::open(place.path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!parent.isOpen())
            return false;
        FileDescriptor folder(::openat(parent.get(), place.path.filename().c_str(),
                                       O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.isOpen())
            return false;
        // The folder a run claimed and made is stamped by its marker.
        auto stamp = readMarkerAt(folder.get(), stampName);
        if (stamp.state != MarkerReading::State::marker)
            stamp = readMarkerAt(folder.get(), markerName);
        if (stamp.state != MarkerReading::State::marker)
            return false;
        for (const auto& own : stamp.marker.places)
            if (own.kind == PlaceKind::folder && own.run == place.run && own.path == place.path)
                return true;
        return false;
    }
    if (!place.made)
        return false;
    FileDescriptor parent(::open(place.path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent.isOpen())
        return false;
    return identityAt(parent.get(), place.path.filename().string()) == place.made;
}

std::optional<fs::path> unfinishedPlaceOf(const fs::path& path) {
    std::error_code error;
    fs::path target = fs::absolute(path, error).lexically_normal();
    if (error)
        return std::nullopt;
    if (!target.has_filename() && target.has_relative_path())
        target = target.parent_path();
    // Every folder up to the root: a reader may be pointed at any folder inside a run's output (a
    // plain folder of it reads as a catalog of its own), and a run's folders need not lie below the
    // folder it claimed. A few looks, once per load.
    for (fs::path folder = target;; folder = folder.parent_path()) {
        // A folder's stamp lists the folder itself.
        const auto stamp = readMarker(folder, stampName);
        if (stamp.state == MarkerReading::State::marker)
            for (const auto& place : stamp.marker.places)
                if (place.kind == PlaceKind::folder && place.path == folder)
                    return folder;
        const auto reading = readMarker(folder);
        if (reading.state == MarkerReading::State::marker) {
            for (const auto& place : reading.marker.places) {
                if (reading.marker.earlierForm) {
                    // Nothing proves whose an earlier version's places are; what it made inside its
                    // own folder is refused while it is there, as that version refused it.
                    if (isInside(target, place.path) && isInside(place.path, folder) &&
                        place.path != folder && fs::exists(fs::symlink_status(place.path, error)))
                        return place.path;
                    continue;
                }
                // A folder's stamp lists the folder itself; a file is listed where its run wrote down
                // what it made.
                if (place.kind == PlaceKind::folder ? place.path == folder
                                                    : place.path == target && proofHolds(place))
                    return place.path;
            }
        }
        if (folder == folder.parent_path() || folder.empty())
            break;
    }
    return std::nullopt;
}

} // namespace quor::unfinished_output
