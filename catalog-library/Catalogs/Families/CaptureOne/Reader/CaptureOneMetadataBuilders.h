#pragma once

// How the reader fills the metadata record of a master (from its MasterPhotoQuery or VideoQuery row
// and the MasterMetaDataQuery row of its own variant) and of a version (from its master's record and
// the variant's own ZVARIANTMETADATA row). Neither reports an error: a missing column, a NULL or a
// value of the wrong kind leaves its key out.

#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneEntities.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneLayerQueries.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOnePhotoMetadata.h"
#include "core/Base/Date.h"
#include "database/Row.h"

#include <memory>
#include <optional>
#include <string_view>

namespace quor::capture_one_metadata {

// The record of one master row and, when the master's variant has one, its IPTC row. Texts come from
// TEXT values and from BLOBs that are valid UTF-8, numbers from INTEGER and REAL values; the two
// compensation columns are fractions ("-1/3"). The capture date is left for the reader to set.
std::shared_ptr<CaptureOnePhotoMetadata> makeMasterMetadata(const Row& imageRow, const Row* iptcRow);

// The record of a version: the master's dictionaries with the layer's rotation as orientation and the
// variant's IPTC columns over the master's (a NULL column removes the master's value), the master's
// capture date and the variant's rating. Nothing when the master's record is no Capture One record.
std::shared_ptr<CaptureOnePhotoMetadata>
makeVersionMetadata(const ZVARIANTLAYERINFO& layerInfo,
                    const std::shared_ptr<const PhotoMetadataRecord>& masterMetadata,
                    std::optional<Date> masterCaptureDate);
// The same from the version's master: its record and its capture date.
std::shared_ptr<CaptureOnePhotoMetadata> makeVersionMetadata(const ZVARIANTLAYERINFO& layerInfo,
                                                             const CaptureOneMasterDefinition& master);

// "numerator/denominator" (empty pieces between "/" dropped, exactly two left): integers divided as
// such, else two whole decimal numbers; nothing for a zero divisor or a quotient that is not finite.
std::optional<double> fractionValue(std::optional<std::string_view> text);

} // namespace quor::capture_one_metadata
