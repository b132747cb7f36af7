// expect: refused includes catalog-library/Catalogs/Families/IView/IViewFamily.h
// Another family included in brackets.
#include <catalog-library/Catalogs/Families/IView/IViewFamily.h>
