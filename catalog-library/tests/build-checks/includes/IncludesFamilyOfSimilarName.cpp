// expect: refused includes catalog-library/Catalogs/Families/FileSystemExtras/Reader/ExtraReader.h
// A family whose folder name starts with the family's own is another family.
#include "catalog-library/Catalogs/Families/FileSystemExtras/Reader/ExtraReader.h"
