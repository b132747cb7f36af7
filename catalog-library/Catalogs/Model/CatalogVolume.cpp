/*
 * Works out which volume a path lies on and keeps the answer as a value that the rest of the code
 * compares, prints and stores. Every lookup by path, URL or FileVolume ends in make(), which asks
 * the VolumeProvider about the path itself and then, if offline volumes are allowed, about a mount
 * path derived from the text. fromFileURL() wraps this with a strict first try and fallbacks by
 * path shape. The path methods later work from the URLs and name stored then, while statusText()
 * asks the provider again. The JSON methods rely on the two URL helpers being inverses for
 * absolute paths without a trailing slash.
 */
#include "catalog-library/Catalogs/Model/CatalogVolume.h"

#include "core/Base/HexDigit.h"
#include "core/Utils/Extensions/TextOperations.h"

#include "core/Localization/Localized.h"
#include "platform/PathMapping/PathMapping.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <vector>

namespace quor {

namespace fs = std::filesystem;

namespace {

// "/Volumes/<name>"; a volume named "/" (a root file system without label) is "/".
fs::path volumesURL(const std::string& name) {
    if (name == "/")
        return "/";
    return fs::path("/Volumes/" + name);
}

// Splits on "/" and drops empty parts, keeping a leading "/" as a component of its own. Indexes
// therefore depend on the input: "/Volumes/Disk/a" gives "/", "Volumes", "Disk", "a", while
// "Volumes/Disk/a" has "Disk" at index 1.
std::vector<std::string> pathComponents(const std::string& path) {
    std::vector<std::string> components;
    if (!path.empty() && path[0] == '/')
        components.push_back("/");
    std::size_t start = 0;
    // The bound is inclusive because a trailing slash leaves start equal to the size; the last
    // pass then finds an empty part and ends.
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const auto part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty())
            components.push_back(part);
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return components;
}

} // namespace

CatalogVolume CatalogVolume::rootOf(const VolumeProvider& provider) {
    // Providers are told apart by address, so the cached root volume is used for the system
    // provider object alone and another provider never sees its answer.
    return &provider == &VolumeProvider::system() ? rootVolume() : makeRootVolume(provider);
}

std::string CatalogVolume::md5Text(const std::string& text) {
    return md5Hex(text);
}

std::optional<fs::path> filePathOfURL(const std::string& url) {
    if (!url.empty() && url[0] == '/')
        return fs::path(url);
    constexpr std::string_view scheme = "file://";
    if (url.compare(0, scheme.size(), scheme) != 0)
        return std::nullopt;
    std::string rest = url.substr(scheme.size());
    if (rest.compare(0, 9, "localhost") == 0)
        rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/')
        return std::nullopt;
    std::string decoded;
    for (std::size_t index = 0; index < rest.size(); ++index) {
        // An escape needs two hex digits after the "%"; a cut-off or malformed one, such as "%2"
        // at the end or "%zz", is kept literally instead of failing the whole URL.
        if (rest[index] == '%' && index + 2 < rest.size()) {
            const int high = hexDigitValue(rest[index + 1]);
            const int low = hexDigitValue(rest[index + 2]);
            if (high >= 0 && low >= 0) {
                decoded += static_cast<char>(high * 16 + low);
                index += 2;
                continue;
            }
        }
        decoded += rest[index];
    }
    // One trailing slash goes, so that a folder URL and its plain path compare equal; "/" itself
    // stays.
    if (decoded.size() > 1 && decoded.back() == '/')
        decoded.pop_back();
    return fs::path(decoded);
}

std::string fileURLText(const fs::path& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text = "file://";
    // Bytes are taken as unsigned so that the shift below gives an index from 0 to 15 for
    // non-ASCII text too: the byte 0xC3 becomes "%C3". "%" is not among the plain characters, so a
    // literal one becomes "%25" and survives decoding.
    for (const unsigned char c : path.generic_string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '_' || c == '.' || c == '~' || c == '@' || c == '+' ||
                           c == ',' || c == '=' || c == ':' || c == '!' || c == '$' || c == '&' ||
                           c == '\'' || c == '(' || c == ')' || c == '*' || c == ';';
        if (plain) {
            text += static_cast<char>(c);
        } else {
            text += '%';
            text += hex[c >> 4];
            text += hex[c & 0xF];
        }
    }
    return text;
}

CatalogVolume::CatalogVolume(std::string uuid, std::optional<std::string> name,
                             std::optional<std::string> bsdName)
    : _volumeUUID(std::move(uuid)), _isOnline(true), _originalFileURL("/") {
    if (!name) {
        _name = _localizedName = "NoName";
        _volumeURL = "/";
        return;
    }
    _name = _localizedName = *name;
    // A substring test, so partitions count as well: "disk0s2" gives "/", "disk2s1" gives
    // "/Volumes/<name>".
    const bool startUpDisk = bsdName && bsdName->find("disk0") != std::string::npos;
    _volumeURL = startUpDisk ? fs::path("/") : volumesURL(*name);
}

std::optional<CatalogVolume> CatalogVolume::make(const fs::path& url, bool allowOffline,
                                                 const VolumeProvider& provider) {
    const std::string path = url.generic_string();
    if (path.empty() || path[0] != '/')
        return std::nullopt;

    CatalogVolume volume;
    volume._isOnline = false;
    // Keeps the path as asked, even when it doesn't exist; normalizedPath() starts from it.
    volume._originalFileURL = url;

    if (auto values = provider.resourceValues(url); values && values->volumeName) {
        const std::string& name = *values->volumeName;
        volume._name = name;
        volume._localizedName = values->volumeLocalizedName.value_or(name);
        volume._volumeURL = values->volumeIsRootFileSystem.value_or(false) ? fs::path("/") : volumesURL(name);
        volume._isOnline = true;
        // The digest is taken from the "/Volumes/<name>" form even when the volume URL is "/". The
        // offline branch digests the same form, so a disk without a reported UUID keeps one
        // identity whether mounted or not.
        volume._volumeUUID =
            values->volumeUUIDString ? *values->volumeUUIDString : md5Text(volumesURL(name).generic_string());
        return volume;
    }
    if (!allowOffline)
        return std::nullopt;

    fs::path derived;
    if (path.compare(0, 8, "/Volumes") == 0) {
        // The leading slash is cut first, so "/Volumes/Disk/a" has the disk's name at index 1.
        // "/Volumes" alone names no disk and gives nothing.
        const auto components = pathComponents(path.substr(1));
        if (components.size() < 2)
            return std::nullopt;
        volume._name = volume._localizedName = components[1];
        derived = fs::path("/Volumes") / components[1];
    } else {
        volume._name = volume._localizedName = "/";
        derived = "/";
    }

    // The file may be missing while its disk is mounted, so the mount path is asked before the
    // volume is declared offline.
    if (auto values = provider.resourceValues(derived); values && values->volumeName) {
        volume._name = *values->volumeName;
        volume._localizedName = values->volumeLocalizedName.value_or(volume._name);
        volume._volumeURL = values->volumeIsRootFileSystem.value_or(false) ? fs::path("/") : derived;
        volume._isOnline = true;
        volume._volumeUUID =
            values->volumeUUIDString ? *values->volumeUUIDString : md5Text(derived.generic_string());
    } else {
        volume._volumeURL = derived;
        volume._isOnline = false;
        volume._volumeUUID = md5Text(derived.generic_string());
    }
    return volume;
}

std::optional<CatalogVolume> CatalogVolume::fromFileURL(const std::optional<std::string>& fileURL,
                                                        const VolumeProvider& provider) {
    if (!fileURL)
        return std::nullopt;
    auto path = filePathOfURL(*fileURL);
    if (!path)
        return std::nullopt;
    // Strict first: with offline allowed here, make() would answer for missing paths itself and
    // the snapshot check below would not be reached.
    if (auto volume = make(*path, false, provider))
        return volume;

    const auto components = pathComponents(path->generic_string());
    if (components.size() < 2)
        return std::nullopt;
    if (components.size() == 2)
        return components[1] == "Volumes" ? std::nullopt : std::optional<CatalogVolume>(rootOf(provider));
    if (components[1] != "Volumes")
        return rootOf(provider);
    // A snapshot mount is not a volume of its own.
    if (components[2].find("@snap-") != std::string::npos)
        return std::nullopt;
    // Built from the mount path and not the file's, so the result's original file URL is
    // "/Volumes/<name>"; likewise the root fallbacks above carry "/".
    return make(fs::path("/Volumes") / components[2], true, provider);
}

std::optional<CatalogVolume> CatalogVolume::fromPath(const std::string& path,
                                                     const VolumeProvider& provider) {
    if (path.empty() || path[0] != '/')
        return std::nullopt;
    return fromFileURL(path, provider);
}

std::optional<CatalogVolume> CatalogVolume::fromFileVolume(const FileVolume& fileVolume,
                                                           const VolumeProvider& provider) {
    return fromFileURL(fileVolume.fileUrl(), provider);
}

CatalogVolume CatalogVolume::makeRootVolume(const VolumeProvider& provider) {
    if (auto volume = make("/", false, provider))
        return *volume;
    // Callers need a root volume in any case, so the placeholder is marked online and gets a fixed
    // digest, which makes all such placeholders equal.
    CatalogVolume placeholder;
    placeholder._volumeURL = placeholder._originalFileURL = "/";
    placeholder._name = placeholder._localizedName = "NoName";
    placeholder._volumeUUID = md5Text("NoName");
    placeholder._isOnline = true;
    return placeholder;
}

const CatalogVolume& CatalogVolume::rootVolume() {
    // Initialised on first use, once even with several threads; later changes to the root file
    // system's name or state don't show in it.
    static const CatalogVolume root = makeRootVolume(VolumeProvider::system());
    return root;
}

std::string CatalogVolume::normalizedPath() const {
    std::string path = _originalFileURL.generic_string();
    if (_volumeURL.generic_string() == "/" && path.find("Volumes") != std::string::npos) {
        // The start-up disk reached through its link under /Volumes: only a leading prefix goes.
        path = PathMapping::stripVolumePrefix(path, _name);
        if (path.empty())
            path = "/";
    }
    return path;
}

std::string CatalogVolume::pathRelativeToVolume(const VolumeProvider& provider) const {
    std::string path = normalizedPath();
    if (_volumeURL.generic_string() == "/") {
        // On the root volume "/Users/a" becomes "Users/a" and "/" becomes empty; the other
        // branches keep the slash after the prefix.
        const auto first = path.find_first_not_of('/');
        return first == std::string::npos ? std::string() : path.substr(first);
    }
    if (path.find("Volumes") != std::string::npos) {
        std::string stripped = PathMapping::stripVolumePrefix(path, _name);
        if (stripped != path)
            return stripped;
    }
    // A Linux path through the volume's mount point here.
    if (auto mountPoint = PathMapping(provider).mountPoint(_name)) {
        const std::string prefix = mountPoint->generic_string();
        // The prefix must end at a component boundary: with the mount point "/mnt/disk",
        // "/mnt/disk/a" gives "/a", but "/mnt/disk2/a" doesn't match.
        if (path.compare(0, prefix.size(), prefix) == 0 &&
            (path.size() == prefix.size() || path[prefix.size()] == '/'))
            return path.substr(prefix.size());
    }
    return path;
}

std::optional<std::string> CatalogVolume::statusText(const VolumeProvider& provider) const {
    if (!_isOnline)
        return std::string("Unknown (offline)");
    std::optional<bool> internal;
    std::optional<bool> readOnly;
    std::optional<bool> ejectable;
    if (auto values = provider.resourceValues(_volumeURL)) {
        internal = values->volumeIsInternal;
        readOnly = values->volumeIsReadOnly;
        ejectable = values->volumeIsEjectable;
    }
    auto internalText = [] {
        return localized("Volume.Internal", "Name of internal volume", "Volume.Internal");
    };
    // Order decides: internal wins over the read-only state, and ejectable counts only when the
    // read-only state is unknown.
    if (internal.value_or(false))
        return internalText();
    if (readOnly) {
        if (*readOnly)
            return localized("Volume.Read-Only", "Read-only status of a volume", "Read-Only");
        return localized("Volume.Read-Write", "Read-write status of a volume", "Read-Write");
    }
    if (ejectable && !*ejectable)
        return internalText();
    return std::nullopt;
}

bool CatalogVolume::contains(const fs::path& url, bool allowOffline, const VolumeProvider& provider) const {
    // With allowOffline, a missing path outside "/Volumes" resolves to the root volume, which then
    // contains it.
    auto volume = make(url, allowOffline, provider);
    return volume && *volume == *this;
}

std::string CatalogVolume::description() const {
    return "[CatalogVolume: " + _localizedName + "  UUID:" + _volumeUUID +
           " url:" + _volumeURL.generic_string() + "]";
}

std::string CatalogVolume::normalizedPath(const std::string& path, const VolumeProvider& provider) {
    if (path.empty() || path[0] != '/')
        return path;
    // Offline is allowed so that paths from unmounted disks still resolve.
    if (auto volume = make(path, true, provider))
        return volume->normalizedPath();
    return path;
}

bool CatalogVolume::operator==(const CatalogVolume& other) const {
    // Either match is enough, so a disk mounted under another name is still recognised by its
    // UUID.
    return _volumeURL == other._volumeURL || _volumeUUID == other._volumeUUID;
}

nlohmann::ordered_json CatalogVolume::toJSON() const {
    nlohmann::ordered_json json;
    json["_volumeURL"] = fileURLText(_volumeURL);
    json["_name"] = _name;
    json["_localizedName"] = _localizedName;
    json["_volumeUUID"] = _volumeUUID;
    json["_isOnline"] = _isOnline;
    json["_originalFileURL"] = fileURLText(_originalFileURL);
    return json;
}

CatalogVolume CatalogVolume::fromJSON(const nlohmann::json& json) {
    // A bad URL raises a JSON type error, so callers catch one exception family for every
    // malformed field.
    auto url = [&](const char* key) {
        const std::string text = json.at(key).get<std::string>();
        auto path = filePathOfURL(text);
        if (!path)
            throw nlohmann::json::type_error::create(302, std::string("not a file URL under ") + key, &json);
        return *path;
    };
    CatalogVolume volume;
    volume._volumeURL = url("_volumeURL");
    volume._name = json.at("_name").get<std::string>();
    volume._localizedName = json.at("_localizedName").get<std::string>();
    volume._volumeUUID = json.at("_volumeUUID").get<std::string>();
    // Restored as stored, without asking a provider whether the volume is mounted now.
    volume._isOnline = json.at("_isOnline").get<bool>();
    volume._originalFileURL = url("_originalFileURL");
    return volume;
}

} // namespace quor
