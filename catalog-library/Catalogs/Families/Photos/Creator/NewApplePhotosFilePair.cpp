/*
 * Sorts the two files of a photo into a raw slot and a JPEG slot, and picks the file an asset
 * points at. Both overloads of `of` collect an own path and a second path, let ownFileIsRaw judge
 * them by kind, and return nothing as soon as a condition fails. Only the overload for a
 * WrittenPhoto fills in names, fates and copy sources; its result is suited to
 * newApplePhotosAssetFile, which hands on the whole file entry.
 */
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosFilePair.h"

#include "catalog-library/Catalogs/Conversion/PairedFiles.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/ImageType.h"

#include <filesystem>

namespace quor {

namespace {

std::string lastComponent(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Whether the own file is the raw one of a raw file and a JPEG; nothing for two files of other kinds.
std::optional<bool> ownFileIsRaw(const std::string& own, const std::string& other) {
    // One path given twice is a single file, so it makes no pair whatever its kind.
    if (other == own)
        return std::nullopt;
    if (file_kind::isRawFile(own) && file_kind::isJPEGFile(other))
        return true;
    if (file_kind::isJPEGFile(own) && file_kind::isRawFile(other))
        return false;
    return std::nullopt;
}

} // namespace

std::optional<NewApplePhotosFilePair> NewApplePhotosFilePair::of(const MasterDefinition& master) {
    if (!paired_files::isPair(master))
        return std::nullopt;
    const auto own = master.masterPath();
    const auto other = master.pairedFilePath();
    if (!own || !other)
        return std::nullopt;
    const auto showsRaw = ownFileIsRaw(*own, *other);
    if (!showsRaw)
        return std::nullopt;
    // Only the paths are filled from a master. The names stay empty and copySource stays unset, so
    // isCopied() is false for both files even though fate defaults to copied.
    NewApplePhotosFilePair pair;
    pair.showsRaw = *showsRaw;
    (pair.showsRaw ? pair.raw : pair.jpeg).path = *own;
    (pair.showsRaw ? pair.jpeg : pair.raw).path = *other;
    return pair;
}

std::optional<NewApplePhotosFilePair> NewApplePhotosFilePair::of(const WrittenPhoto& photo) {
    if (photo.pairRole() != PairRole::keptAsOne)
        return std::nullopt;
    const auto own = photo.storedPath();
    if (!own)
        return std::nullopt;
    const auto showsRaw = ownFileIsRaw(*own, photo.pairedPath());
    if (!showsRaw)
        return std::nullopt;
    // Without a name of its own, the file is called by the last part of its path: "/a/b.jpg" gives
    // "b.jpg".
    NewApplePhotosAssetFile ownFile{*own, photo.name().value_or(lastComponent(*own)), photo.fate(),
                                    photo.copySource()};
    NewApplePhotosAssetFile otherFile{photo.pairedPath(), photo.pairedName(), photo.pairedFate(),
                                      photo.pairedCopySource()};
    NewApplePhotosFilePair pair;
    pair.showsRaw = *showsRaw;
    // Both lines test the same flag, so each file is moved exactly once; showsRaw must be set
    // before them.
    pair.raw = pair.showsRaw ? std::move(ownFile) : std::move(otherFile);
    pair.jpeg = pair.showsRaw ? std::move(otherFile) : std::move(ownFile);
    return pair;
}

std::optional<NewApplePhotosAssetFile>
newApplePhotosAssetFile(const WrittenPhoto& photo, const std::optional<NewApplePhotosFilePair>& pair) {
    // The JPEG is returned even when showsRaw is true. The photo is not consulted here, so the
    // pair must have been built from that same photo.
    if (pair)
        return pair->jpeg;
    const auto path = photo.storedPath();
    if (!path)
        return std::nullopt;
    return NewApplePhotosAssetFile{*path, photo.name().value_or(lastComponent(*path)), photo.fate(),
                                   photo.copySource()};
}

} // namespace quor
