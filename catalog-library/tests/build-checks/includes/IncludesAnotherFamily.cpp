// expect: refused includes catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h
// A source of the FileSystem family reaching into the Lightroom family.
#include "catalog-library/Catalogs/Families/FileSystem/Reader/Finder/FinderCatalogHelper.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCatalogHelper.h"
