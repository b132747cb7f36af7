#include "app/src/UI/Conversion/CatalogCreatorTable.h"

#include "catalog-library/Catalogs/Folders/FoldersCatalogCreator.h"

namespace quor {

std::shared_ptr<CatalogCreator> makeCatalogCreator(CatalogType destination, const CatalogCreatorOptions& options) {
    switch (destination) {
    case CatalogType::FileSystem:
        return FoldersCatalogCreator::make(options);
    case CatalogType::Lightroom:
    case CatalogType::NewApplePhotos:
    case CatalogType::CaptureOne:
    case CatalogType::Luminar3:
    case CatalogType::Luminar4:
    case CatalogType::LuminarAI:
        // These writers are not part of this program yet.
        return nullptr;
    default:
        return nullptr;
    }
}

} // namespace quor
