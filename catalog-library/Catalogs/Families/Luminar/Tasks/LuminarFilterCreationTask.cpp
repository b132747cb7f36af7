#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarFilterCreationTask.h"

#include "catalog-library/Catalogs/Families/Luminar/LuminarEntities.h"

namespace quor {

LuminarFilterCreationTask::LuminarFilterCreationTask(
    std::shared_ptr<const AlbumDefinition> album, std::shared_ptr<GenericEntityGenerator> entityGenerator,
    bool isTrueAlbum, std::shared_ptr<const LuminarAlbumDefinition> albumGeneratedOnTheFly)
    : album(std::move(album)), entityGenerator(std::move(entityGenerator)), isTrueAlbum(isTrueAlbum),
      albumGeneratedOnTheFly(std::move(albumGeneratedOnTheFly)) {}

std::string LuminarFilterCreationTask::description() const {
    return "Create luminar collection '" + album->name() + "'";
}

std::string LuminarFilterCreationTask::debugDescription() const {
    if (const auto* generated = dynamic_cast<const LuminarAlbumDefinition*>(album.get()))
        return "LuminarFilterCreationTask for entity " + generated->debugDescription();
    return "LuminarFilterCreationTask for entity " + album->name() + " uuid=" + album->uuid();
}

TaskResultPtr LuminarFilterCreationTask::run(Database&, CoordinatorTaskContext&, ConversionCoordinator&) {
    return TaskResult::failure(description(), "Internal error [not built yet]", std::nullopt);
}

void LuminarFilterCreationTask::registerCatalogFunctions(Database&) {}

} // namespace quor
