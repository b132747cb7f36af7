// expect: refused includes catalog-library/Catalogs/Families/Lightroom/LightroomFamily.h
// Another family reached by a path relative to the including file.
#include "../../../Catalogs/Families/Lightroom/LightroomFamily.h"
