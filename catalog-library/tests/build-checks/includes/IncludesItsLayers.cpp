// expect: accepted
// The layers below the families and the family's own folder; an include left in a comment is none.
#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSCatalogHelper.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "core/Base/Date.h"

// #include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
// The family's own folder reached relatively, a header of the module beside the file and one of the
// libraries below the catalog library.
#include "../../../Catalogs/Families/FileSystem/FileSystemFamily.h"
#include "HeaderBesideTheFile.h"
#include <core/Base/Logger.h>
