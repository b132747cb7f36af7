#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosFilePair.h"

#include "catalog-library/Catalogs/Conversion/PairedFiles.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "catalog-library/Catalogs/Model/ImageType.h"

#include <filesystem>

namespace quor {

namespace {

std::string lastComponent(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

} // namespace

std::optional<NewApplePhotosFilePair> NewApplePhotosFilePair::of(const MasterDefinition& master) {
    return of(master, master.pairedFilePath());
}

std::optional<NewApplePhotosFilePair>
NewApplePhotosFilePair::of(const MasterDefinition& master, const std::optional<std::string>& secondFile) {
    if (!paired_files::isPair(master))
        return std::nullopt;
    const auto own = master.masterPath();
    const auto& other = secondFile;
    if (!own || !other || *other == *own)
        return std::nullopt;
    NewApplePhotosFilePair pair;
    if (file_kind::isRawFile(*own) && file_kind::isJPEGFile(*other)) {
        pair.showsRaw = true;
        pair.rawPath = *own;
        pair.jpegPath = *other;
    } else if (file_kind::isJPEGFile(*own) && file_kind::isRawFile(*other)) {
        pair.jpegPath = *own;
        pair.rawPath = *other;
    } else {
        return std::nullopt;
    }
    const std::string ownName = master.preferredFileName().value_or(lastComponent(*own));
    const std::string otherName = master.pairedFileName().value_or(lastComponent(*other));
    pair.jpegName = pair.showsRaw ? otherName : ownName;
    pair.rawName = pair.showsRaw ? ownName : otherName;
    return pair;
}

std::optional<NewApplePhotosFilePair::Placed>
NewApplePhotosFilePair::placed(const MasterDefinition& master, const std::string& versionUuid,
                               const GenericEntityGenerator& generator) {
    const auto destination = generator.entity(versionUuid, std::string(destinationCategory));
    if (!destination)
        return std::nullopt;
    auto pair = of(master);
    if (!pair)
        return std::nullopt;
    return Placed{std::move(*pair), destination->data};
}

} // namespace quor
