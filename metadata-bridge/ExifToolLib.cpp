/*
 * Reads tags from image files and writes GPS positions into them by driving one long-lived
 * exiftool process per bridge. Public calls check their input first, then ask client() for a
 * running process, which is started on first need and replaced once it has exited. Reads turn the
 * returned tag list into plain structures; writes queue tag values on the client and hand over to
 * writeQueued(), which sends them and waits for the matching reply. When a reply fails to arrive,
 * the process is thrown away, so a late answer can't be mistaken for the next command's. A small
 * pool shares out several bridges.
 */
#include "metadata-bridge/ExifToolLib.h"

#include "metadata-bridge/ExifTool.h"
#include "platform/Bundle/Bundle.h"

#include <fmt/format.h>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <thread>

namespace quor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view bundleName = "QuorExivKit_LibExivHelper";
constexpr std::string_view systemExifTool = "/usr/bin/exiftool";

// A small scanner over a text: white space is skipped before each item.
class Scanner {
public:
    // Keeps only a view, so the text must outlive the scanner. The position never passes the end
    // of the text, which keeps substr() in literal() from throwing.
    explicit Scanner(std::string_view text) : _text(text) {}
    void skipSpace() {
        // The cast matters: isspace() is undefined for negative values, which bytes above 127 can
        // be where char is signed.
        while (_at < _text.size() && std::isspace(static_cast<unsigned char>(_text[_at])))
            ++_at;
    }
    // On failure, overflow included, only white space has been consumed, so the caller can treat
    // the item as missing and try the next one.
    std::optional<long long> integer() {
        skipSpace();
        long long value = 0;
        const char* begin = _text.data() + _at;
        const char* end = _text.data() + _text.size();
        // from_chars() accepts a minus sign but not a plus sign, so a plus is stepped over by
        // hand.
        if (begin != end && *begin == '+')
            ++begin;
        const auto [stop, error] = std::from_chars(begin, end, value);
        if (error != std::errc())
            return std::nullopt;
        _at = static_cast<std::size_t>(stop - _text.data());
        return value;
    }
    std::optional<double> number() {
        skipSpace();
        double value = 0;
        const char* begin = _text.data() + _at;
        const char* end = _text.data() + _text.size();
        if (begin != end && *begin == '+')
            ++begin;
        // The fixed format leaves an exponent unread: "1e5" gives 1 and the scanner stops at the
        // "e".
        const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::fixed);
        if (error != std::errc())
            return std::nullopt;
        _at = static_cast<std::size_t>(stop - _text.data());
        return value;
    }
    bool literal(std::string_view word) {
        skipSpace();
        if (_text.substr(_at, word.size()) != word)
            return false;
        _at += word.size();
        return true;
    }
    std::string lettersFrom(std::string_view set) {
        skipSpace();
        std::string letters;
        while (_at < _text.size() && set.find(_text[_at]) != std::string_view::npos)
            letters.push_back(_text[_at++]);
        return letters;
    }
    bool atEnd() {
        skipSpace();
        return _at >= _text.size();
    }

private:
    std::string_view _text;
    std::size_t _at = 0;
};

// Turns a text such as `48 deg 51' 29.52" S` into signed degrees: 29.52 / 3600 + (51 / 60 + 48) =
// 48.8582, negated because the letter equals `negative`. A number that can't be read counts as 0
// and the unit marks are optional, but text left over at the end rejects the whole coordinate.
std::optional<double> decimalCoordinate(const std::optional<std::string>& text, std::string_view references,
                                        char negative) {
    if (!text)
        return std::nullopt;
    Scanner scanner(*text);
    const double degrees = static_cast<double>(scanner.integer().value_or(0));
    scanner.literal("deg");
    const double minutes = static_cast<double>(scanner.integer().value_or(0));
    scanner.literal("'");
    const double seconds = scanner.number().value_or(0);
    scanner.literal("\"");
    const std::string ref = scanner.lettersFrom(references);
    if (!scanner.atEnd())
        return std::nullopt;
    const double value = seconds / 3600 + (minutes / 60 + degrees);
    return ref == std::string(1, negative) ? -value : value;
}

// The regular-file test is needed because access() with X_OK also succeeds for a directory that
// may be searched. A path that can't be examined counts as not executable.
bool isExecutableFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

// MARK: - GPS texts

std::string ExifToolGPSMetaData::dmsText(double value, const std::string& ref) {
    // Works on the magnitude in seconds; the sign survives only in `ref`. For 48.8582 the total is
    // 175889.52: 48 degrees take 172800, 51 of the remaining 3089.52 go as minutes (3060), and
    // 29.52 seconds are left.
    const double total = std::fabs(value) * 3600;
    const long long whole = static_cast<long long>(total);
    const long long degrees = whole / 3600;
    const double rest = total - static_cast<double>(degrees) * 3600;
    const long long minutes = static_cast<long long>(rest) / 60;
    const double seconds = rest - static_cast<double>(minutes) * 60;
    return fmt::format("{} deg {}' {:.6f}\" {}", degrees, minutes, seconds, ref);
}

// The references are set before the texts, since dmsText() is handed the dereferenced letters.
// Zero counts as north, east and above sea level.
ExifToolGPSMetaData::ExifToolGPSMetaData(double lat, double lon, double alt) {
    latitudeRef = lat >= 0 ? "N" : "S";
    longitudeRef = lon >= 0 ? "E" : "W";
    altitudeRef = alt >= 0 ? "Above Sea Level" : "Below Sea Level";
    altitude = fmt::format("{:.3f}", std::fabs(alt));
    latitude = dmsText(lat, *latitudeRef);
    longitude = dmsText(lon, *longitudeRef);
}

std::optional<double> ExifToolGPSMetaData::decimalLatitude() const {
    return decimalCoordinate(latitude, "NS", 'S');
}

std::optional<double> ExifToolGPSMetaData::decimalLongitude() const {
    return decimalCoordinate(longitude, "EW", 'W');
}

std::optional<double> ExifToolGPSMetaData::decimalAltitude() const {
    if (!altitude)
        return std::nullopt;
    // Only the leading number is used, so a unit after it does no harm: "35.2 m" reads as 35.2.
    Scanner scanner(*altitude);
    const double value = scanner.number().value_or(0);
    return altitudeRef == std::string("Above Sea Level") ? value : -value;
}

// MARK: - The bridge

std::optional<std::string> ExifToolLib::exifToolPath() {
    // The resource folder is tried before the folder of the executable.
    std::vector<fs::path> candidates = {Bundle::mainResourceFolder()};
    if (const auto folder = Bundle::executableFolder())
        candidates.push_back(*folder);
    for (const auto& candidate : candidates) {
        const fs::path bundle = candidate / (std::string(bundleName) + ".bundle");
        std::error_code error;
        if (!fs::is_directory(bundle, error))
            continue;
        const fs::path program = bundle / "exiftool";
        if (program.is_absolute() && isExecutableFile(program))
            return program.string();
        // The first bundle folder found decides: if its program can't be used, the search goes on
        // to the system path, not to the other candidate.
        break;
    }
    if (isExecutableFile(fs::path(systemExifTool)))
        return std::string(systemExifTool);
    return std::nullopt;
}

ExifToolLib::ExifToolLib() : ExifToolLib(std::cout, std::cerr) {}

ExifToolLib::ExifToolLib(std::ostream& out, std::ostream& err)
    : ExifToolLib(exifToolPath().value_or(std::string()), out, err) {}

// Only pointers to the streams are kept, so both must outlive the bridge. No process is started
// here, and an empty path is allowed: client() then gives null.
ExifToolLib::ExifToolLib(std::string programPath, std::ostream& out, std::ostream& err)
    : _programPath(std::move(programPath)), _out(&out), _err(&err) {}

ExifToolLib::~ExifToolLib() = default;

// Gives a client with a started child, or null when there is no program or it didn't start. Values
// queued on a client whose child has exited are lost with it, so call this before queueing, not
// between queueing and sending. The pointer is valid until the client is replaced or discarded.
ExifTool* ExifToolLib::client() {
    if (_client && !_client->childRunning())
        _client.reset();
    if (!_client) {
        if (_programPath.empty())
            return nullptr;
        _client = std::make_unique<ExifTool>(_programPath);
        if (_client->childPid() <= 0) {
            _client.reset();
            return nullptr;
        }
    }
    return _client.get();
}

bool ExifToolLib::hasRunningProcess() const {
    return _client && _client->childRunning();
}

// Empties the queue of values to write; the process goes on running.
void ExifToolLib::reset() {
    if (_client)
        _client->setNewValue(std::nullopt, std::nullopt);
}

// Any pointer obtained from client() dangles after this, so callers return at once. The next
// client() call starts a new process.
void ExifToolLib::discardClient() {
    if (_client) {
        _client->stop(0.2);
        _client.reset();
    }
}

// Ten seconds plus one for each 4 MiB: a 40 MiB file gets 20 seconds.
double ExifToolLib::timeLimitForFileSize(std::uintmax_t bytes) {
    return 10.0 + static_cast<double>(bytes) / (4.0 * 1024 * 1024);
}

double ExifToolLib::timeLimitFor(const std::string& path) const {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    // A size that can't be read counts as 0, which leaves the ten-second base before scaling.
    return timeLimitForFileSize(error ? 0 : size) * _timeLimitScale;
}

void ExifToolLib::reportErrors() {
    // A last result of 1 or more means a complete reply is at hand. The text is a view into the
    // reader's buffer, so it has to be copied out before the next reply is read.
    if (_client && _client->lastResult() >= 1 && !_client->stderrReply().empty())
        *_out << _client->stderrReply();
}

void ExifToolLib::readFrom(const std::string& path) {
    std::error_code error;
    if (!fs::exists(path, error))
        return;
    ExifTool* tool = client();
    if (!tool) {
        *_err << "Error executing exiftool:readFrom!\n";
        return;
    }
    const auto list = tool->imageInfo(path, std::nullopt, timeLimitFor(path));
    if (!list) {
        // No list with a positive result is an answer without tags, and the client stays usable.
        // Zero (time-out) or a negative result is a failure, after which the process is given up.
        if (tool->lastResult() <= 0) {
            *_err << "Error executing exiftool:readFrom!\n";
            discardClient();
        }
        return;
    }
    for (const TagInfo* node = list.get(); node; node = node->next.get())
        *_out << node->name.value_or("") << " = " << node->printValue.value_or("") << "\n";
    reportErrors();
}

std::optional<ExifToolFileMetaData> ExifToolLib::readPropertiesFrom(const std::string& path) {
    std::error_code error;
    if (!fs::exists(path, error))
        return std::nullopt;
    ExifTool* tool = client();
    if (!tool) {
        *_err << "Error executing exiftool:readPropertiesFrom!\n";
        return std::nullopt;
    }
    const auto list =
        tool->imageInfo(path, "-ExifImageWidth\n-ExifImageHeight\n-Orientation", timeLimitFor(path));
    if (!list) {
        if (tool->lastResult() <= 0) {
            *_err << "Error executing exiftool:readPropertiesFrom!\n";
            discardClient();
        }
        return std::nullopt;
    }
    ExifToolFileMetaData result;
    for (const TagInfo* node = list.get(); node; node = node->next.get()) {
        if (!node->name || !node->numericValue)
            continue;
        // The numeric value is used because exiftool prints Orientation in words by default.
        const std::string& value = *node->numericValue;
        if (*node->name == "ExifImageWidth" || *node->name == "ExifImageHeight") {
            float number = 0;
            if (std::from_chars(value.data(), value.data() + value.size(), number).ec != std::errc())
                continue;
            double& field = *node->name == "ExifImageWidth" ? result.fileWidth : result.fileHeight;
            // When a size tag occurs more than once, the largest value wins, for width and height
            // separately: 160 followed by 4000 gives 4000.
            field = std::max(field, static_cast<double>(number));
        } else if (*node->name == "Orientation") {
            std::int64_t number = 0;
            if (std::from_chars(value.data(), value.data() + value.size(), number).ec == std::errc())
                result.exifOrientation = number;
        }
    }
    reportErrors();
    return result;
}

std::optional<ExifToolGPSMetaData> ExifToolLib::readGPSFrom(const std::string& path) {
    std::error_code error;
    if (!fs::exists(path, error))
        return std::nullopt;
    ExifTool* tool = client();
    if (!tool) {
        *_err << "Error executing exiftool:readGPSFrom!\n";
        return std::nullopt;
    }
    const auto list = tool->imageInfo(
        path, "-GPSLatitude\n-GPSLatitudeRef\n-GPSLongitude\n-GPSLongitudeRef\n-GPSAltitude\n-GPSAltitudeRef",
        timeLimitFor(path));
    if (!list) {
        if (tool->lastResult() <= 0) {
            *_err << "Error executing exiftool:readGPSFrom!\n";
            discardClient();
        }
        return std::nullopt;
    }
    // The print values are kept as text, the form that decimalLatitude() and its siblings parse. A
    // tag absent from the reply leaves its field as it was, so callers must check each one.
    ExifToolGPSMetaData gps;
    for (const TagInfo* node = list.get(); node; node = node->next.get()) {
        if (!node->name)
            continue;
        const std::string& name = *node->name;
        if (name == "GPSLatitude")
            gps.latitude = node->printValue;
        else if (name == "GPSLatitudeRef")
            gps.latitudeRef = node->printValue;
        else if (name == "GPSLongitude")
            gps.longitude = node->printValue;
        else if (name == "GPSLongitudeRef")
            gps.longitudeRef = node->printValue;
        else if (name == "GPSAltitude")
            gps.altitude = node->printValue;
        else if (name == "GPSAltitudeRef")
            gps.altitudeRef = node->printValue;
    }
    reportErrors();
    return gps;
}

// Needs a client from client() with the values already queued. It uses _client directly, because
// client() could swap in a new process with an empty queue. True only when the reply's count
// before `summary` is at least 1.
bool ExifToolLib::writeQueued(const std::string& path, std::string_view options, std::string_view summary) {
    ExifTool* tool = _client.get();
    const int number = tool->writeInfo(path, options);
    // Emptied whether or not the command was sent, so these values can't slip into the next file's
    // write.
    tool->setNewValue(std::nullopt, std::nullopt);
    if (number < 1) {
        // With -5 the name was refused and nothing was sent, so the process is still in step and
        // can be kept.
        if (number != -5)
            discardClient();
        return false;
    }
    const double limit = timeLimitFor(path);
    // Replies to earlier commands may come first and are skipped until the number matches. The
    // limit applies to each wait, not to the loop as a whole.
    for (;;) {
        const int result = tool->complete(limit);
        if (result < 1) {
            // No answer in time (or the process died): stop it so that nobody waits on it.
            discardClient();
            return false;
        }
        if (result == number)
            break;
    }
    reportErrors();
    // exiftool answers every command, a failed write too: only its count of files tells.
    return tool->summaryNumber(summary) >= 1;
}

// Starts from an empty queue and splits each value into magnitude and reference: -33.8568 goes out
// as "33.856800" with "S". Six decimals of a degree are about 0.11 m on the ground.
void ExifToolLib::queueGPS(double latitude, double longitude, std::optional<double> altitude) {
    ExifTool* tool = _client.get();
    tool->setNewValue(std::nullopt, std::nullopt);
    tool->setNewValue("GPSLatitude", fmt::format("{:.6f}", std::fabs(latitude)));
    tool->setNewValue("GPSLatitudeRef", latitude >= 0 ? "N" : "S");
    tool->setNewValue("GPSLongitude", fmt::format("{:.6f}", std::fabs(longitude)));
    tool->setNewValue("GPSLongitudeRef", longitude >= 0 ? "E" : "W");
    if (altitude) {
        tool->setNewValue("GPSAltitude", fmt::format("{:.6f}", std::fabs(*altitude)));
        tool->setNewValue("GPSAltitudeRef", *altitude >= 0 ? "Above Sea Level" : "Below Sea Level");
    } else {
        // Queueing no value deletes the tag, so the altitude of an earlier position doesn't stay
        // beside the new one.
        tool->setNewValue("GPSAltitude", std::nullopt);
        tool->setNewValue("GPSAltitudeRef", std::nullopt);
    }
}

// The copy is ours: written in place, with no "_original" left beside it.
constexpr std::string_view kInPlace = "-overwrite_original";
// Looked up after a number in the reply: "1 image files updated" gives 1, which counts as success.
constexpr std::string_view kUpdated = "image files updated";

// Writes the texts as they stand. Latitude and longitude go only as a pair, and altitude only with
// its reference; a part that isn't queued is not touched in the file, unlike in queueGPS(), which
// deletes a missing altitude.
bool ExifToolLib::writeGPSData(const std::optional<ExifToolGPSMetaData>& gps, const std::string& path) {
    std::error_code error;
    if (!gps || !fs::exists(path, error) || !ExifTool::acceptableFileName(path))
        return false;
    ExifTool* tool = client();
    if (!tool)
        return false;
    tool->setNewValue(std::nullopt, std::nullopt);
    if (gps->latitude && gps->longitude) {
        tool->setNewValue("GPSLatitude", *gps->latitude);
        tool->setNewValue("GPSLatitudeRef", gps->latitudeRef);
        tool->setNewValue("GPSLongitude", *gps->longitude);
        tool->setNewValue("GPSLongitudeRef", gps->longitudeRef);
    }
    if (gps->altitude && gps->altitudeRef) {
        tool->setNewValue("GPSAltitude", *gps->altitude);
        tool->setNewValue("GPSAltitudeRef", *gps->altitudeRef);
    }
    return writeQueued(path, kInPlace, kUpdated);
}

bool ExifToolLib::writeGPSData(double latitude, double longitude, const std::string& path) {
    std::error_code error;
    // NaN and infinity would otherwise be formatted as words and sent as coordinates. Testing
    // everything before client() means that refused input starts no process.
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || !fs::exists(path, error) ||
        !ExifTool::acceptableFileName(path))
        return false;
    if (!client())
        return false;
    queueGPS(latitude, longitude, std::nullopt);
    return writeQueued(path, kInPlace, kUpdated);
}

bool ExifToolLib::writeGPSData(double latitude, double longitude, double altitude, const std::string& path) {
    std::error_code error;
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || !std::isfinite(altitude) ||
        !fs::exists(path, error) || !ExifTool::acceptableFileName(path))
        return false;
    if (!client())
        return false;
    queueGPS(latitude, longitude, altitude);
    return writeQueued(path, kInPlace, kUpdated);
}

// Writes the result to `to` through exiftool's -o option, leaving `from` as it is. `to` travels
// inside the raw option lines, so it is checked here just like the source name: a line feed in it
// would begin another argument.
bool ExifToolLib::writeGPSDataInto(double latitude, double longitude, std::optional<double> altitude,
                                   const std::string& from, const std::string& to) {
    std::error_code error;
    if (!std::isfinite(latitude) || !std::isfinite(longitude) || (altitude && !std::isfinite(*altitude)) ||
        !fs::exists(from, error) || !ExifTool::acceptableFileName(from) || !ExifTool::acceptableFileName(to))
        return false;
    if (!client())
        return false;
    queueGPS(latitude, longitude, altitude);
    // exiftool refuses an output file that is there already: nothing is ever replaced.
    return writeQueued(from, "-o\n" + to, "image files created");
}

ObjectPool<ExifToolLib>& exifToolBridgePool() {
    // Never destroyed: bridges may still be out when the process ends, and an exiftool whose input
    // closes with the process exits by itself.
    static ObjectPool<ExifToolLib>* pool = [] {
        // hardware_concurrency() may return 0 when the count is unknown, hence the minimum of 1.
        // Two cores give two bridges, sixteen give four. Creating bridges is cheap, as each starts
        // its process only when first used.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const unsigned count = std::min(4u, cores);
        std::vector<std::shared_ptr<ExifToolLib>> bridges;
        for (unsigned i = 0; i < count; ++i)
            bridges.push_back(std::make_shared<ExifToolLib>());
        return new ObjectPool<ExifToolLib>(std::move(bridges));
    }();
    return *pool;
}

} // namespace quor
