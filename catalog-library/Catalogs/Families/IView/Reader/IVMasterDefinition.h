#pragma once

// A still image of an iView MediaPro or Phase One MediaPro catalog: the image file the catalog refers
// to. The reader makes one per image item, fills it from the item's fields, then lets it compute the
// colour temperature of a raw file and read the file's size, date, orientation and digest, as its
// configuration says. It answers the master contract like the folder-style readers' masters do.

#include "catalog-library/Catalogs/Families/IView/Reader/IVFields.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSStoredEntities.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

// The orientation index (EXIF orientation minus one) of an "INFO_Orientation" value, two letters in
// its low 16 bits: "H " 1, "HV" 2, "V " 3, "CF" 4, "W " 5, "WF" 6, "CW" 7; none and anything else 0.
int ivFlipCode(std::optional<std::uint32_t> orientation);
// The clockwise degrees of an orientation index: 0 and 1 give 0, 2 and 3 180, 4 and 5 90, 6 and 7 270.
std::int64_t ivFlipDegrees(int flipCode);

class IVMasterDefinition : public FSStoredMaster {
public:
    std::string _uuid;
    std::uint32_t iviewID = 0;
    std::optional<std::string> _signature;
    std::optional<double> _fileWidth;
    std::optional<double> _fileHeight;
    std::optional<std::int64_t> _rotation;
    std::optional<std::string> _colorSpaceName;
    std::optional<std::int32_t> resolution;
    std::optional<std::int32_t> depth;
    std::optional<std::string> urlSource;

    // The file at `url`: raw when its extension is a camera raw extension, its kind from the extension.
    IVMasterDefinition(std::string url, std::uint32_t iviewID, std::string uuid);

    // Size, dimensions, colour space, resolution, depth, source URL, rotation and metadata from the
    // item's fields; when the catalog gives no width or height (or 0), they and the rotation come from
    // the image file itself (absent, and no rotation, when it cannot be read).
    void update(const IVFieldDictionary& fields, const std::vector<std::string>& userFieldNames);

    std::string uuid() const override { return _uuid; }
    std::optional<std::string> signature() const override { return _signature; }
    void setSignature(std::optional<std::string> signature) override { _signature = std::move(signature); }
    std::shared_ptr<FSMasterDefinition> clone() const override;

    std::optional<double> fileWidth() const override { return _fileWidth; }
    std::optional<double> fileHeight() const override { return _fileHeight; }
    std::optional<std::int64_t> rotation() const override { return _rotation; }
    std::optional<std::string> colorSpaceName() const override { return _colorSpaceName; }

    // The file's size (when the catalog gave none), its modification date, its orientation (when the
    // file has one) and its MD5 digest; `deep` changes nothing. Only a regular file is read.
    void readIOProperties(bool deep) override;

    // "IVMasterDefinition [<iView ID>] <file name>".
    std::string description() const override;
};

} // namespace quor
