/*
 * Fills a still image's record in stages. The constructor judges the file's kind by its extension
 * alone; update() takes the catalog's fields and turns to the image file only when a dimension is
 * missing; readIOProperties() reads the file's attributes, orientation and digest. Both later
 * stages write the rotation, so an orientation readIOProperties() finds replaces the one update()
 * set before it. Letter codes and EXIF values end in the same table of degrees.
 */
#include "catalog-library/Catalogs/Families/IView/Reader/IVMasterDefinition.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/IView/Reader/IVPhotoMetadataBuilder.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "core/Imaging/ImageSource.h"
#include "iview-parser/IVParser.h"
#include "platform/PathMapping/FileLookup.h"

#include <filesystem>

namespace quor {

namespace {

// A catalog names files by path: only a regular file is opened (a device or a pipe under that name
// could block or change as it is read).
bool isRegularFile(const std::string& path) {
    return FileLookup::current().isRegularFile(path);
}

// Degrees of an EXIF orientation: 3 and 4 turn by 180, 5 and 6 by 90, 7 and 8 by 270.
std::optional<std::int64_t> degreesOfOrientation(std::int64_t orientation) {
    switch (orientation) {
    case 1:
    case 2:
        return 0;
    case 3:
    case 4:
        return 180;
    case 5:
    case 6:
        return 90;
    case 7:
    case 8:
        return 270;
    // The fallback is left to the caller: ivFlipDegrees() and update() take 0, while
    // readIOProperties() keeps the rotation already there.
    default:
        return std::nullopt;
    }
}

} // namespace

int ivFlipCode(std::optional<std::uint32_t> orientation) {
    // The two letters of each index from 1 on: "H ", "HV", "V ", "CF", "W ", "WF", "CW".
    static constexpr std::uint32_t letters[] = {0x4820, 0x4856, 0x5620, 0x4346, 0x5720, 0x5746, 0x4357};
    // The whole value has to match: 0x5720 stands at index 4 and gives 5, which ivFlipDegrees()
    // turns into EXIF orientation 6 and so 90 degrees. No value or no match gives 0, which means
    // no turn.
    if (orientation)
        for (int index = 0; index < 7; ++index)
            if (letters[index] == *orientation)
                return index + 1;
    return 0;
}

std::int64_t ivFlipDegrees(int flipCode) {
    // An index is an EXIF orientation minus one.
    return degreesOfOrientation(static_cast<std::int64_t>(flipCode) + 1).value_or(0);
}

IVMasterDefinition::IVMasterDefinition(std::string url, std::uint32_t id, std::string uuid)
    : FSStoredMaster(std::move(url), ImageType::Unknown), _uuid(std::move(uuid)), iviewID(id) {
    // The extension is taken from _url because url has already been moved into the base class;
    // lowercasing it makes the lookups independent of the case used in the path.
    const std::string extension = file_kind::lowercased(file_kind::pathExtension(_url));
    _isTrulyRaw = image_type::rawExtensions().count(extension) > 0;
    _fileFormat = image_type::fromFileExtension(extension);
}

void IVMasterDefinition::update(const IVFieldDictionary& fields,
                                const std::vector<std::string>& userFieldNames) {
    _fileSize = fields.uint32("INFO_FileSize").value_or(0);
    // Only a signed 32-bit value counts; a missing field or one of another form becomes 0 and
    // leads to the image file below.
    _fileWidth = static_cast<double>(fields.int32("INFO_Width").value_or(0));
    _fileHeight = static_cast<double>(fields.int32("INFO_Height").value_or(0));
    _colorSpaceName =
        fields.text("INFO_ColorSpace") ? std::optional(*fields.text("INFO_ColorSpace")) : std::nullopt;
    resolution = fields.int32("INFO_Resolution");
    depth = fields.int32("INFO_Depth");
    urlSource = fields.text("INFO_URLSource") ? std::optional(*fields.text("INFO_URLSource")) : std::nullopt;
    _rotation = ivFlipDegrees(ivFlipCode(fields.uint32("INFO_Orientation")));
    _fsMetadata = IVFSPhotoMetadata::make(fields, userFieldNames);
    // One zero is enough to go on: with 4000 by 0 both dimensions and the rotation are replaced,
    // so that all three come from the same source. The metadata built above stays either way.
    if (*_fileWidth != 0 && *_fileHeight != 0)
        return;

    std::optional<ImageProperties> properties;
    if (isRegularFile(_url))
        if (const auto source = ImageSource::make(std::filesystem::path(_url)))
            properties = source->properties(0);
    if (!properties) {
        // Unknown dimensions end as absent, not as the 0 set above, and the catalog's rotation is
        // dropped with them.
        _fileWidth.reset();
        _fileHeight.reset();
        _rotation = 0;
        return;
    }
    _fileWidth = properties->pixelWidth();
    _fileHeight = properties->pixelHeight();
    _rotation = degreesOfOrientation(properties->orientation()).value_or(0);
}

std::shared_ptr<FSMasterDefinition> IVMasterDefinition::clone() const {
    return std::make_shared<IVMasterDefinition>(*this);
}

void IVMasterDefinition::readIOProperties(bool /*deep*/) {
    const bool regular = isRegularFile(_url);
    std::optional<EXIFOrientation> orientation;
    if (regular) {
        MetaContainer container(_url);
        container._load();
        orientation = container.orientation();
    }
    const auto attributes = meta_utilities::getFileAttributes(_url);
    if (!_fileSize)
        _fileSize = attributes ? std::optional(attributes->size) : std::nullopt;
    _lastEditedDate = attributes ? std::optional(attributes->modificationDate) : std::nullopt;
    if (orientation)
        if (const auto degrees = degreesOfOrientation(static_cast<std::int64_t>(*orientation)))
            _rotation = degrees;
    try {
        // The throw sends such a path through the same logging as a failed digest, before anything
        // is hashed.
        if (!regular)
            throw Error("not a regular file: " + _url);
        std::string hex;
        for (const std::uint8_t byte : meta_utilities::md5Digest(_url))
            hex += fmt::format("{:02x}", byte);
        // Stored only when the hex text is whole, two digits a byte (0x0a gives "0a"), so a
        // failure leaves the earlier signature in place.
        _signature = hex;
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::alert, "readIOProperties(deep:)",
                         "Could not compute MD5 hash for master at {}", _url);
        QUOR_CATALOG_LOG(LogLevel::alert, "readIOProperties(deep:)", "{}", error.what());
    }
}

std::string IVMasterDefinition::description() const {
    return "IVMasterDefinition [" + std::to_string(iviewID) + "] " + fs_rules::lastComponent(_url);
}

} // namespace quor
