#pragma once

// The disk volume a catalog or file lies on. Built once from the file system (through the platform's
// VolumeProvider) or from given values, and never changed: the online flag records the moment it was
// built. The volume URL keeps the Mac form ("/" for the start-up disk, "/Volumes/<name>" otherwise)
// because catalogs made on a Mac store their paths that way; the provider finds where such a volume
// is mounted here.
//
// Two volumes are equal when their volume URLs are equal or, failing that, their UUID texts. A
// volume whose UUID the system does not report gets the MD5 digest of its "/Volumes/<name>" path.

#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "platform/Volumes/VolumeProvider.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace quor {

class CatalogVolume {
public:
    // init(uuid:name:bsdName:): a mounted disk described by its UUID, name and device name. Without
    // a name the volume is "NoName" at "/"; a device name containing "disk0" is the start-up disk.
    CatalogVolume(std::string uuid, std::optional<std::string> name, std::optional<std::string> bsdName);

    // init(url:allowOffline:): the volume holding a file. Without allowOffline only a mounted volume
    // is given; with it, a path under "/Volumes/<name>" of an unmounted disk gives that volume,
    // offline, and any other missing path the root file system's volume.
    static std::optional<CatalogVolume> make(const std::filesystem::path& url, bool allowOffline,
                                             const VolumeProvider& provider = VolumeProvider::system());
    // init(fileURL:): a URL text ("file:///…" or an absolute path); anything but a file URL gives none.
    static std::optional<CatalogVolume>
    fromFileURL(const std::optional<std::string>& fileURL,
                const VolumeProvider& provider = VolumeProvider::system());
    static std::optional<CatalogVolume> fromPath(const std::string& path,
                                                 const VolumeProvider& provider = VolumeProvider::system());
    static std::optional<CatalogVolume>
    fromFileVolume(const FileVolume& fileVolume, const VolumeProvider& provider = VolumeProvider::system());

    // The volume of "/", computed once per process from this machine's provider.
    static const CatalogVolume& rootVolume();
    // The same computation with a given provider; the placeholder "NoName" volume when it gives none.
    static CatalogVolume makeRootVolume(const VolumeProvider& provider);

    const std::filesystem::path& volumeURL() const { return _volumeURL; }
    const std::string& name() const { return _name; }
    const std::string& localizedName() const { return _localizedName; }
    const std::string& volumeUUID() const { return _volumeUUID; }
    bool isOnline() const { return _isOnline; }
    const std::filesystem::path& originalFileURL() const { return _originalFileURL; }

    // The original file's path, without a leading "/Volumes/<name>" when the volume is the root file
    // system reached through its mount link ("/" when nothing is left).
    std::string normalizedPath() const;
    // The normalized path inside the volume: without its leading "/" on the root volume, without its
    // leading "/Volumes/<name>" (or the volume's mount point here) on other volumes.
    std::string pathRelativeToVolume(const VolumeProvider& provider = VolumeProvider::system()) const;
    // "Unknown (offline)", the internal, read-only or read-write text, or nothing.
    std::optional<std::string> statusText(const VolumeProvider& provider = VolumeProvider::system()) const;
    // Whether the volume of the URL (built with the given allowOffline) equals this one.
    bool contains(const std::filesystem::path& url, bool allowOffline,
                  const VolumeProvider& provider = VolumeProvider::system()) const;
    // "[CatalogVolume: <localized name>  UUID:<uuid> url:<path>]".
    std::string description() const;

    // A text not starting with "/" unchanged; otherwise the normalized path of the volume of that
    // path (allowOffline), or the text unchanged when there is none.
    static std::string normalizedPath(const std::string& path,
                                      const VolumeProvider& provider = VolumeProvider::system());

    // Equal volume URLs, or else equal UUID texts.
    bool operator==(const CatalogVolume& other) const;

    // The keyed form: "_volumeURL", "_name", "_localizedName", "_volumeUUID", "_isOnline",
    // "_originalFileURL", all required; URLs as "file://" URL texts.
    nlohmann::ordered_json toJSON() const;
    // Throws nlohmann::json::exception when a key is missing or of the wrong type.
    static CatalogVolume fromJSON(const nlohmann::json& json);

    // The lower-case hexadecimal MD5 digest of the UTF-8 text, the UUID of a volume the system
    // reports none for.
    static std::string md5Text(const std::string& text);

private:
    CatalogVolume() = default;
    // rootVolume() for this machine's provider, makeRootVolume() for any other.
    static CatalogVolume rootOf(const VolumeProvider& provider);

    std::filesystem::path _volumeURL;
    std::string _name;
    std::string _localizedName;
    std::string _volumeUUID;
    bool _isOnline = false;
    std::filesystem::path _originalFileURL;
};

// The path of a file URL text ("file:///a%20b" → "/a b"; an absolute path is taken as it is);
// nothing for any other URL or text.
std::optional<std::filesystem::path> filePathOfURL(const std::string& url);
// The "file://" URL text of an absolute path, percent-encoding what a URL cannot hold.
std::string fileURLText(const std::filesystem::path& path);

} // namespace quor
