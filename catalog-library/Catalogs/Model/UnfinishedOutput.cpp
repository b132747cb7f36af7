#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"

#include "core/Base/FileDescriptor.h"
#include "core/Base/HexDigit.h"
#include "core/Utils/Extensions/SafeComponent.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
        const int high = hexDigitValue(text[i + 1]);
        const int low = hexDigitValue(text[i + 2]);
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

// What a path field names relative to the marker's folder: a relative path that stays inside it, or
// an absolute one (an earlier version's) that lies inside the folder as it is now. Nothing for a path
// that is no path of ours; `leftOut` for an absolute one that lies elsewhere.
struct PathField {
    bool valid = false;
    std::optional<fs::path> relative;
};

PathField pathField(std::string_view text, const fs::path& folder) {
    const auto path = decoded(text);
    if (!path || path->empty() || path->find('\0') != std::string::npos)
        return {};
    const fs::path value(*path);
    if (value.is_absolute()) {
        if (value.lexically_normal() != value)
            return {};
        if (folder.empty() || !isPathInside(value, folder))
            return {true, std::nullopt};
        const fs::path relative = value.lexically_relative(folder);
        return {true, relative.empty() ? fs::path(".") : relative};
    }
    if (value == ".")
        return {true, value};
    if (value.lexically_normal() != value || value.has_root_path())
        return {};
    for (const auto& part : value) {
        if (part == ".." || part == "." || part.empty())
            return {};
    }
    return {true, value};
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
        marker.places.push_back({std::string(), PlaceKind::file, path.lexically_relative(folder)});
    }
    if (!anyPath)
        return std::nullopt;
    return marker;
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

std::vector<MarkedPlace> Marker::unfinishedPlaces() const {
    std::vector<MarkedPlace> unfinished;
    for (const auto& place : places) {
        if (!place.run.empty() && contains(done, place.run))
            continue;
        const bool isGone = std::any_of(gone.begin(), gone.end(), [&](const MarkedPlace& found) {
            return found.run == place.run && found.path == place.path;
        });
        if (!isGone)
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

std::string doneLine(std::string_view run) {
    return "done " + encoded(run) + "\n";
}

std::string goneLine(const MarkedPlace& place) {
    return "gone " + encoded(place.run) + " " + encoded(place.path.string()) + "\n";
}

std::string encode(const Marker& marker) {
    std::string text = headerLine();
    for (const auto& run : marker.runs)
        text += runLine(run);
    for (const auto& place : marker.places)
        text += placeLine(place);
    for (const auto& place : marker.gone)
        text += goneLine(place);
    for (const auto& run : marker.done)
        text += doneLine(run);
    return text;
}

std::string stampText(const MarkedRun& run, const fs::path& claimedFolder) {
    std::string text = headerLine() + runLine(run) + placeLine({run.run, PlaceKind::folder, "."});
    if (!claimedFolder.empty())
        text += "claim " + encoded(run.run) + " " + encoded(claimedFolder.string()) + "\n";
    return text;
}

bool stampsRunIsLive(const Marker& stamp, const fs::path& heldMarkerFolder) {
    if (!stamp.claimedFolder || stamp.runs.empty() || *stamp.claimedFolder == heldMarkerFolder)
        return false;
    const auto reading = readMarker(*stamp.claimedFolder);
    return reading.held && !reading.marker.runs.empty() &&
           reading.marker.runs.back().run == stamp.runs.front().run;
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
    std::size_t start = headerEnd + 1;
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
        const auto run = parts.size() > 1 ? decoded(parts[1]) : std::nullopt;
        if (!run || run->empty())
            return std::nullopt;
        if (word == "run" && parts.size() == 3) {
            auto writer = decoded(parts[2]);
            if (!writer)
                return std::nullopt;
            marker.runs.push_back({std::move(*run), std::move(*writer)});
        } else if (word == "place" && parts.size() == 4) {
            const auto kind = kindNamed(parts[2]);
            const auto path = pathField(parts[3], folder);
            if (!kind || !path.valid)
                return std::nullopt;
            if (path.relative)
                marker.places.push_back({std::move(*run), *kind, *path.relative});
        } else if (word == "made" && parts.size() == 6) {
            // Which file an earlier version made: only its run decided from it.
            if (!pathField(parts[5], folder).valid)
                return std::nullopt;
        } else if (word == "done" && parts.size() == 2) {
            marker.done.push_back(std::move(*run));
        } else if (word == "claim" && parts.size() == 3) {
            const auto path = decoded(parts[2]);
            if (!path || path->find('\0') != std::string::npos || !fs::path(*path).is_absolute())
                return std::nullopt;
            if (!marker.claimedFolder)
                marker.claimedFolder = fs::path(*path).lexically_normal();
        } else if (word == "gone" && parts.size() == 3) {
            const auto path = pathField(parts[2], folder);
            if (!path.valid)
                return std::nullopt;
            if (path.relative)
                marker.gone.push_back({std::move(*run), PlaceKind::file, *path.relative});
        } else {
            return std::nullopt;
        }
    }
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

std::optional<UnfinishedPlace> unfinishedPlaceOf(const fs::path& path, const fs::path& heldMarkerFolder) {
    std::error_code error;
    fs::path target = fs::absolute(path, error).lexically_normal();
    if (error)
        return std::nullopt;
    if (!target.has_filename() && target.has_relative_path())
        target = target.parent_path();
    // Every folder up to the root: a reader may be pointed at any folder inside a run's output (a
    // plain folder of it reads as a catalog of its own), and a renamed or copied output carries its
    // marker and stamps with it. A few looks, once per load.
    std::optional<UnfinishedPlace> found;
    std::string stampRun;
    for (fs::path folder = target;; folder = folder.parent_path()) {
        if (!found) {
            // A stamp only ever marks the folder it is in, whatever path an earlier version wrote in it.
            const auto stamp = readMarker(folder, stampName);
            if (stamp.state == MarkerReading::State::marker && !stamp.marker.runs.empty()) {
                stampRun = stamp.marker.runs.front().run;
                found = UnfinishedPlace{folder, stamp.marker.runs.front().writer,
                                        stampsRunIsLive(stamp.marker, heldMarkerFolder)};
            }
        }
        const auto reading = folder == heldMarkerFolder ? MarkerReading{} : readMarker(folder);
        // The run that holds a marker is the last it lists: the others did not finish.
        const std::string holder =
            reading.held && !reading.marker.runs.empty() ? reading.marker.runs.back().run : std::string();
        for (const auto& place : reading.marker.unfinishedPlaces()) {
            const fs::path at = place.path == "." ? folder : folder / place.path;
            if (found && !stampRun.empty()) {
                // The stamped folder's run is known by the marker it writes into: is it still running?
                if (place.run == stampRun && place.run == holder)
                    found->running = true;
                continue;
            }
            if (!found && isPathInside(target, at) &&
                (place.path == "." || fs::exists(fs::symlink_status(at, error)))) {
                found = UnfinishedPlace{at, reading.marker.writerOf(place.run), place.run == holder};
                return found;
            }
        }
        if (folder == folder.parent_path() || folder.empty())
            break;
    }
    return found;
}

} // namespace quor::unfinished_output
