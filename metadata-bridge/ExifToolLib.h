#pragma once

// GPS positions written into image files, and GPS, size and orientation read back, through the
// exiftool program (ExifTool, one stay-open process per bridge). A bridge starts its process on
// first use and keeps it for later files; a process that stopped answering is killed and the next
// use starts a new one. Bridges are pooled (exifToolBridgePool) so that burning GPS into many copies
// does not start a process per file.
//
// Every operation checks that the file exists first and reports failure as nothing or false; the
// program's own error text of the last command is copied to the output stream. Names holding a line
// feed or carriage return, or that are not absolute, are refused (false or nothing). Time limits grow
// with the file's size; a command that passes its limit has its process stopped (SIGTERM, then
// SIGKILL) so that the caller is never held for long, and the operation fails.

#include "core/Containers/ObjectPool.h"
#include "core/Containers/ObjectPoolItem.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quor {

class ExifTool;

// GPS values as exiftool's texts, with the signed decimal forms.
struct ExifToolGPSMetaData {
    std::optional<std::string> latitude;
    std::optional<std::string> latitudeRef;
    std::optional<std::string> longitude;
    std::optional<std::string> longitudeRef;
    std::optional<std::string> altitude;
    std::optional<std::string> altitudeRef;

    ExifToolGPSMetaData() = default;
    // "33 deg 30' 0.000000\" S" texts of the magnitudes, references from the signs (0 counts as
    // north, east and above sea level), the altitude magnitude as "%.3f".
    ExifToolGPSMetaData(double latitude, double longitude, double altitude);

    // degrees [deg] minutes ['] seconds ["] letters, each optional; nothing when text is left over.
    std::optional<double> decimalLatitude() const;
    std::optional<double> decimalLongitude() const;
    // A number (0 when none) then an optional "m"; negative unless the reference is "Above Sea Level".
    std::optional<double> decimalAltitude() const;

    static std::string dmsText(double value, const std::string& ref);
};

struct ExifToolFileMetaData {
    double fileWidth = 0;
    double fileHeight = 0;
    std::int64_t exifOrientation = 0;
};

class ExifToolLib : public ObjectPoolItem {
public:
    // The program: "exiftool" in the bridge's resource bundle (QuorExivKit_LibExivHelper.bundle in
    // the resource folder, then beside the executable), else /usr/bin/exiftool; never a search of
    // PATH. Nothing when none is executable.
    static std::optional<std::string> exifToolPath();

    // Messages go to the standard streams, or to the given ones.
    ExifToolLib();
    ExifToolLib(std::ostream& out, std::ostream& err);
    // A bridge on a given program (an absolute path; tests use a scripted stand-in).
    ExifToolLib(std::string programPath, std::ostream& out, std::ostream& err);
    ~ExifToolLib() override;

    // Prints "name = value" for every tag.
    void readFrom(const std::string& path);
    std::optional<ExifToolFileMetaData> readPropertiesFrom(const std::string& path);
    std::optional<ExifToolGPSMetaData> readGPSFrom(const std::string& path);
    bool writeGPSData(const std::optional<ExifToolGPSMetaData>& gps, const std::string& path);
    // Signed decimal degrees; without altitude the file's altitude is deleted.
    bool writeGPSData(double latitude, double longitude, const std::string& path);
    bool writeGPSData(double latitude, double longitude, double altitude, const std::string& path);
    // The same written into the new file `to` (exiftool's -o: nothing at `to` is ever replaced, and
    // `from` is left as it is), for a file whose own name must not be renamed over (a conversion's
    // copy, which its run rewrites in place).
    bool writeGPSDataInto(double latitude, double longitude, std::optional<double> altitude,
                          const std::string& from, const std::string& to);

    // The time limit for a command on a file of `bytes` bytes: 10 s plus 1 s per 4 MiB.
    static double timeLimitForFileSize(std::uintmax_t bytes);
    // Stretches every time limit (tests of hangs shrink it).
    void setTimeLimitScale(double scale) { _timeLimitScale = scale; }

    // The process serving this bridge, started when needed; null when it cannot be started.
    ExifTool* client();
    // Whether a process is running now.
    bool hasRunningProcess() const;

    // Pool protocol: a bridge is always reusable (a dead process is replaced on next use); reset
    // drops queued values.
    bool isReusable() const override { return true; }
    void reset() override;

private:
    // Queues the GPS values (signed decimal degrees; without altitude the file's altitude is deleted).
    void queueGPS(double latitude, double longitude, std::optional<double> altitude);
    // Sends the queued values for `path` with our own `options`; true when exiftool counted the file
    // under `summary` ("image files updated", "image files created").
    bool writeQueued(const std::string& path, std::string_view options, std::string_view summary);
    void reportErrors();
    void discardClient();
    double timeLimitFor(const std::string& path) const;

    std::string _programPath;
    std::ostream* _out;
    std::ostream* _err;
    std::unique_ptr<ExifTool> _client;
    double _timeLimitScale = 1.0;
};

// The process-wide pool of bridges (up to four, their processes started on first use).
ObjectPool<ExifToolLib>& exifToolBridgePool();

} // namespace quor
