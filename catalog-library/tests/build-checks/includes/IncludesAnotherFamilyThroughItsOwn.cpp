// expect: refused includes catalog-library/Catalogs/Families/Luminar/LuminarFamily.h
// Another family reached through the family's own folder and "..".
#include "catalog-library/Catalogs/Families/FileSystem/../Luminar/LuminarFamily.h"
