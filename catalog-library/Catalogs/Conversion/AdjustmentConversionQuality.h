#pragma once

// The writers' grades live with the adjustment model; the conversion driver reads them from here.

#include "catalog-library/Catalogs/Adjustments/AdjustmentConversionQuality.h"
