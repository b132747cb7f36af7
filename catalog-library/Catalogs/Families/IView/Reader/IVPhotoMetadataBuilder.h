#pragma once

// The metadata of one iView catalog item from its fields: the plain values (title, caption, rights,
// creator, usage terms, rating, label, the catalog's dates, the sixteen user fields) and the neutral
// EXIF and IPTC values. Builders read the dictionary without changing it and always give a value;
// an absent field, or one of another form than its row asks for, leaves its target absent (or at the
// default the row names). Apart from the system time zone the EXIF capture date is read in, the result
// depends only on the arguments.

#include "catalog-library/Catalogs/Families/IView/Reader/IVFields.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVPhotoMetadata.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSEntities.h"
#include "catalog-library/Metadata/EXIF.h"
#include "catalog-library/Metadata/IPTC.h"

#include <memory>
#include <string>
#include <vector>

namespace quor {

namespace iview_metadata {

// Software, maker, model and lens; focal length and focus distance; sensing method (1-5, 7, 8; no field
// is NotDefined, other numbers absent); colour space ("sRGB" or "AdobeRGB" found in "INFO_ColorSpace",
// else Unknown) and colour model (that text without trailing white space); flash bits; ISO; GPS
// altitude and position (degrees, minutes and seconds, with their hemisphere); the capture date as
// local time; aperture, exposure time, bias; metering mode, exposure program and light source by the
// EXIF numbers. The exposure mode is Auto: no field of the catalog tells it. A number that is not
// finite, and a position with a zero denominator in its degrees or minutes, is absent.
EXIF makeEXIF(const IVFieldDictionary& fields);

// The IPTC sections from the IPTC fields; comma-separated texts become lists (pieces trimmed, empty
// ones dropped, each cut at its first "||"). The user fields are "<name>/<value>" for each of the
// catalog's user-field names whose field has a value (absent without names); names beyond the
// sixteenth add nothing.
IPTC makeIPTC(const IVFieldDictionary& fields, const std::vector<std::string>& userFieldNames);

// The date "INFO_CreationDate" and "INFO_ModificationDate" count: seconds since 1904-01-01 UTC.
Date dateSince1904(std::uint32_t seconds);

} // namespace iview_metadata

// The metadata record of one item. Never fails.
std::shared_ptr<IVPhotoMetadata> makeIVPhotoMetadata(const IVFieldDictionary& fields,
                                                     const std::vector<std::string>& userFieldNames);

// An item's record as the folder-style entities hold it: its master and version (or video and video
// version) share one, and the metadata container is built from the record inside.
class IVFSPhotoMetadata final : public FSPhotoMetadata {
public:
    explicit IVFSPhotoMetadata(std::shared_ptr<const IVPhotoMetadata> record) : _record(std::move(record)) {}

    // Built from the item's fields.
    static std::shared_ptr<const IVFSPhotoMetadata> make(const IVFieldDictionary& fields,
                                                         const std::vector<std::string>& userFieldNames);

    const std::shared_ptr<const IVPhotoMetadata>& record() const { return _record; }

    std::optional<std::string> title() const override { return _record->title; }
    std::optional<std::string> caption() const override { return _record->caption; }
    std::optional<std::string> rights() const override { return _record->rights; }
    std::optional<std::string> creator() const override { return _record->creator; }
    std::optional<std::string> usageTerms() const override { return _record->usageTerms; }
    std::optional<std::int64_t> rating() const override { return _record->rating; }
    std::optional<bool> favorite() const override { return _record->favorite; }
    const std::optional<EXIF>& exif() const override { return _record->exif; }
    const std::optional<IPTC>& iptc() const override { return _record->iptc; }
    std::string description() const override { return _record->description(); }

    std::shared_ptr<MetaContainer> makeContainer(const MetaContainerRequest& request) const override {
        return _record->makeContainer(request);
    }

private:
    std::shared_ptr<const IVPhotoMetadata> _record;
};

// The record inside a folder-style metadata block, when it is an iView one.
const IVPhotoMetadata* ivPhotoMetadataOf(const FSPhotoMetadataRef& metadata);

} // namespace quor
