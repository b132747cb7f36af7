#pragma once

// What opening a version in Photos needs of a library that holds on this system too: whether Photos
// has the library open (its lock file), and the local identifier Photos shows an asset by. Photos
// itself, and its workspace to point at the asset, do not exist here.

#include <filesystem>
#include <string>

namespace quor::new_apple_photos_opener {

// Whether database/Photos.sqlite.lock exists in the package; false for a path no Photos reader takes.
bool isLibraryOpen(const std::filesystem::path& library);
// "<uuid>/L0/001" of a version identifier, one "-MV" suffix removed first.
std::string anchorIdentifier(const std::string& versionIdentifier);

} // namespace quor::new_apple_photos_opener
