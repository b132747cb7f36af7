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
#include <vector>

namespace quor::capture_one_metadata {

// Where the columns a master's record reads lie in the rows of one image statement and one IPTC
// statement: found on the first row of each and kept for the later rows. A read of many masters
// spent more time finding some sixty columns by name on every row than reading their values.
class MasterMetadataColumns {
public:
    // The positions in this statement's rows (-1 for a column the row lacks), found on first use.
    const std::vector<int>& image(const Row& imageRow);
    const std::vector<int>& iptc(const Row& iptcRow);

private:
    std::vector<int> _image;
    std::vector<int> _iptc;
};

// The record of one master row and, when the master's variant has one, its IPTC row. Texts come from
// TEXT values and from BLOBs that are valid UTF-8, numbers from INTEGER and REAL values; the two
// compensation columns are fractions ("-1/3"). The capture date is left for the reader to set.
std::shared_ptr<CaptureOnePhotoMetadata> makeMasterMetadata(const Row& imageRow, const Row* iptcRow);
// The same for one of many rows of the same statements, whose columns `columns` keeps.
std::shared_ptr<CaptureOnePhotoMetadata> makeMasterMetadata(MasterMetadataColumns& columns,
                                                            const Row& imageRow, const Row* iptcRow);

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
