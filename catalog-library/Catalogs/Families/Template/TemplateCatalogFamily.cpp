/*
 * Builds the registry row that joins the template's reader and writer under a catalog type the
 * caller picks, and can put that row into a copy of the built-in ones.
 */
#include "catalog-library/Catalogs/Families/Template/TemplateCatalogFamily.h"

#include "catalog-library/Catalogs/Families/Template/TemplateCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Template/TemplateCatalogHelper.h"

namespace quor {

// `standIn` goes into the row and into the reader maker, so both name the same type. The
// designated initializers must keep the order in which CatalogFamily declares its members.
CatalogFamily templateCatalogFamily(CatalogType standIn) {
    return {
        .type = standIn,
        .description = "Template",
        .shortName = "Template",
        .fileExtension = kTemplateCatalogExtension,
        .appName = "Template",
        .shortCode = "tp",
        .extensions = {kTemplateCatalogExtension},
        .form = CatalogForm::file,
        .factoryExtensions = {kTemplateCatalogExtension},
        .readerError = CatalogText{"CatalogHelperFactory.TemplateError",
                                   "Unable to create the template helper because of an error."},
        .reader = TemplateCatalogHelper::maker(standIn),
        .creator = TemplateCatalogCreator::make,
        .destinations = std::vector<CatalogType>{CatalogType::FileSystem},
    };
}

// A matching row is replaced where it stands, so order and count stay as they were. When no row
// has the type, the built-in rows come back unchanged.
std::vector<CatalogFamily> builtInWithTemplate(CatalogType standIn) {
    auto rows = catalog_families::builtIn();
    for (auto& row : rows) {
        if (row.type == standIn)
            row = templateCatalogFamily(standIn);
    }
    return rows;
}

} // namespace quor
