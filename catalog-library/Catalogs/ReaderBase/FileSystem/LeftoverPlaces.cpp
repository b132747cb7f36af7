#include "catalog-library/Catalogs/ReaderBase/FileSystem/LeftoverPlaces.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "core/Base/FileDescriptor.h"
#include "core/Utils/Extensions/SafeComponent.h"

#include <fmt/format.h>

#include <cstdlib>
#include <system_error>

#include <fcntl.h>

namespace quor {

namespace fs = std::filesystem;
namespace unfinished = unfinished_output;

namespace {

// A path of the walk: the folder's text, a separator unless it ends with one, the name.
std::string joined(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// The run a stamp names; none for one a kill cut before it was written whole.
std::string runOf(const unfinished::Marker& stamp) {
    return stamp.runs.empty() ? std::string() : stamp.runs.front().run;
}

// A few names, then how many more: a leftover of thousands of folders is one row all the same.
std::string namedFew(const std::vector<fs::path>& paths) {
    constexpr std::size_t named = 5;
    std::string names;
    for (std::size_t i = 0; i < paths.size() && i < named; ++i)
        names += (i ? ", " : "") + paths[i].string();
    if (paths.size() > named)
        names += fmt::format(" and {} more", paths.size() - named);
    return names;
}

fs::path normalAbsolute(const std::string& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error).lexically_normal();
    if (!absolute.has_filename() && absolute.has_relative_path())
        absolute = absolute.parent_path();
    return error ? fs::path() : absolute;
}

} // namespace

LeftoverPlaces::LeftoverPlaces(const std::string& root) : _root(root) {
    const fs::path along = normalAbsolute(root);
    if (along.empty())
        return;
    readAbove(along);
    // A link on the way leads into what it names: the markers there list the places by that way.
    if (char* resolved = ::realpath(along.c_str(), nullptr)) {
        const fs::path target(resolved);
        std::free(resolved);
        if (!_rootPassedOver && target != along)
            readAbove(target);
    }
}

bool LeftoverPlaces::isMarkerName(std::string_view name) {
    return name == unfinished::markerName;
}

bool LeftoverPlaces::isStampName(std::string_view name) {
    return name == unfinished::stampName;
}

bool LeftoverPlaces::isCopiesListName(std::string_view name) {
    return name == unfinished::copiesListName;
}

std::size_t LeftoverPlaces::listing(const fs::path& listedBy) {
    if (const auto stamped = _stampListings.find(listedBy.string()); stamped != _stampListings.end())
        return stamped->second;
    for (std::size_t index = 0; index < _listings.size(); ++index)
        if (!_listings[index].stamps && _listings[index].listedBy == listedBy)
            return index;
    _listings.push_back({listedBy, {}, false, {}, {}});
    return _listings.size() - 1;
}

std::size_t LeftoverPlaces::stampListing(const std::string& run, const fs::path& stamp) {
    std::size_t index = 0;
    while (index < _listings.size() && !(_listings[index].stamps && _listings[index].run == run))
        ++index;
    if (index == _listings.size())
        _listings.push_back({stamp, {}, true, run, {}});
    // Only stamps that name no run are named each: a run's own are one leftover, however many.
    if (_stampListings.emplace(stamp.string(), index).second && run.empty())
        _listings[index].stampsMet.push_back(stamp);
    return index;
}

void LeftoverPlaces::add(const std::string& folder, const fs::path& relative, bool database,
                         std::size_t listedBy) {
    std::string parent = folder;
    std::string name;
    for (const auto& part : relative) {
        if (!name.empty())
            parent = joined(parent, name);
        name = part.string();
    }
    if (name.empty() || name == "." || name == "..")
        return;
    auto& names = _names[parent];
    names.emplace(name, listedBy);
    // SQLite keeps its journal and its write-ahead files beside a database.
    if (database)
        for (const char* side : {"-wal", "-shm", "-journal"})
            names.emplace(name + side, listedBy);
}

void LeftoverPlaces::met(std::size_t listedBy, const std::string& path) {
    auto& found = _listings[listedBy];
    if (found.met.empty())
        QUOR_CATALOG_LOG(LogLevel::warning, "scan(processFile:processDirectory:)",
                         "Not reading {}: {} lists it as what a conversion that did not finish left", path,
                         found.listedBy.string());
    found.met.push_back(path);
}

void LeftoverPlaces::readAbove(const fs::path& along) {
    for (fs::path folder = along; folder.has_relative_path();) {
        folder = folder.parent_path();
        const FileDescriptor fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!fd.isOpen())
            continue;
        // The root lies in a folder a run made.
        const auto stamp = unfinished::readMarkerAt(fd.get(), folder, unfinished::stampName);
        if (stamp.state == unfinished::MarkerReading::State::marker)
            if (const auto place = unfinished::stampedPlace(stamp.marker, fd.get(), folder)) {
                _rootPassedOver = true;
                _rootListedBy = stampListing(runOf(stamp.marker), place->listedBy);
                return;
            }
        const auto reading = unfinished::readMarkerAt(fd.get(), folder);
        if (reading.state != unfinished::MarkerReading::State::marker)
            continue;
        for (const auto& place : reading.marker.unfinishedPlaces()) {
            const fs::path at = place.path == "." ? folder : (folder / place.path).lexically_normal();
            if (isPathInside(along, at)) {
                _rootPassedOver = true;
                _rootListedBy = listing(unfinished::markerIn(folder));
                return;
            }
            if (isPathInside(at, along))
                add(_root, at.lexically_relative(along), place.kind == unfinished::PlaceKind::database,
                    listing(unfinished::markerIn(folder)));
        }
    }
}

bool LeftoverPlaces::enter(int fd, const std::string& path, bool hasMarker, bool hasStamp, bool hasCopies) {
    if (_rootPassedOver && path == _root) {
        met(_rootListedBy, path);
        return false;
    }
    if (!hasMarker && !hasStamp && !hasCopies)
        return true;
    const fs::path folder(path);
    if (hasStamp) {
        const auto stamp = unfinished::readMarkerAt(fd, folder, unfinished::stampName);
        if (stamp.state == unfinished::MarkerReading::State::marker)
            if (const auto place = unfinished::stampedPlace(stamp.marker, fd, folder)) {
                met(stampListing(runOf(stamp.marker), place->listedBy), path);
                return false;
            }
    }
    if (hasMarker) {
        const auto reading = unfinished::readMarkerAt(fd, folder);
        if (reading.state == unfinished::MarkerReading::State::marker) {
            const std::size_t listedBy = listing(unfinished::markerIn(folder));
            for (const auto& place : reading.marker.unfinishedPlaces()) {
                if (place.path == ".") {
                    met(listedBy, path);
                    return false;
                }
                add(path, place.path, place.kind == unfinished::PlaceKind::database, listedBy);
            }
        }
    }
    // A merge into the user's folder killed halfway: its copies are passed over, the user's own read.
    if (hasCopies) {
        const auto list = unfinished::readMarkerAt(fd, folder, unfinished::copiesListName);
        if (list.state == unfinished::MarkerReading::State::marker)
            if (const auto copies = unfinished::listedCopies(list.marker, fd, folder)) {
                const std::size_t listedBy = listing(copies->place.listedBy);
                for (const auto& name : copies->names)
                    add(path, name, false, listedBy);
            }
    }
    return true;
}

const LeftoverPlaces::Names* LeftoverPlaces::passedOverIn(const std::string& path) const {
    if (_names.empty())
        return nullptr;
    const auto found = _names.find(path);
    return found == _names.end() ? nullptr : &found->second;
}

bool LeftoverPlaces::passesOver(const Names& names, const std::string& path, const std::string& name) {
    const auto found = names.find(name);
    if (found == names.end())
        return false;
    met(found->second, joined(path, name));
    return true;
}

bool LeftoverPlaces::passesOverLinkTarget(const std::string& linkPath, const std::string& target) {
    // Links are few: each is looked along as a catalog reader would look at it.
    const auto place = unfinished::unfinishedPlaceOf(target);
    if (!place)
        return false;
    met(listing(place->listedBy), linkPath);
    return true;
}

std::vector<CatalogReadIssue> LeftoverPlaces::issues() const {
    std::vector<CatalogReadIssue> result;
    for (const auto& found : _listings) {
        if (found.met.empty())
            continue;
        // A stamp that names no run may be a stamp a kill cut, or anyone's file of that name: nothing
        // more is said of it than what it is. Several are each named: they need not be one run's.
        if (found.stamps && found.run.empty() && found.stampsMet.size() > 1)
            result.push_back(
                {fmt::format("{} folders are not read: each holds a file that names no conversion at the "
                             "name of a conversion's stamp ({}); each may be what is left of a conversion a "
                             "kill or a power cut stopped, or a file of that name of someone else's.",
                             found.stampsMet.size(), namedFew(found.stampsMet))});
        else if (found.stamps && found.run.empty())
            result.push_back(
                {fmt::format("'{}' is not read: {} names no conversion; it may be what is left of a "
                             "conversion a kill or a power cut stopped, or a file of that name of "
                             "someone else's.",
                             found.met.front(), found.listedBy.string())});
        else if (found.met.size() == 1)
            result.push_back({fmt::format("'{}' is what a conversion that did not finish left, and is not "
                                          "read: {} lists it.",
                                          found.met.front(), found.listedBy.string())});
        else if (found.stamps)
            result.push_back(
                {fmt::format("{} places that a conversion that did not finish left are not read, "
                             "the first of them '{}': the stamps of the folders it made say so, the first "
                             "of them {}.",
                             found.met.size(), found.met.front(), found.listedBy.string())});
        else
            result.push_back(
                {fmt::format("{} places that a conversion that did not finish left are not read, "
                             "the first of them '{}': {} lists them.",
                             found.met.size(), found.met.front(), found.listedBy.string())});
    }
    return result;
}

} // namespace quor
