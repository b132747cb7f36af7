#include "catalog-library/Metadata/MetaContainer.h"

#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Metadata/ImagePropertiesMetadata.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "catalog-library/Metadata/VideoMetadata.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Imaging/ImagePropertyKeys.h"
#include "core/Imaging/ImageSource.h"

#include <fstream>
#include <iterator>

namespace quor {

namespace fs = std::filesystem;

namespace {

std::optional<EXIFOrientation> orientationFromCode(std::int64_t code) {
    if (code < 1 || code > 8)
        return std::nullopt;
    return static_cast<EXIFOrientation>(code);
}

const PropertyValue::Dictionary* dictionaryOf(const ImageProperties& properties, std::string_view key) {
    return subDictionary(properties.rawValue, key);
}

std::optional<std::string> textOf(const PropertyValue::Dictionary* dictionary, std::string_view key) {
    if (!dictionary)
        return std::nullopt;
    const auto found = dictionary->find(key);
    if (found == dictionary->end() || !found->second.isString())
        return std::nullopt;
    return found->second.stringValue();
}

std::optional<std::int64_t> integerOf(const PropertyValue::Dictionary* dictionary, std::string_view key) {
    if (!dictionary)
        return std::nullopt;
    const auto found = dictionary->find(key);
    if (found == dictionary->end())
        return std::nullopt;
    return found->second.asInt();
}

std::string lowercasedExtension(const fs::path& url) {
    return file_kind::lowercased(file_kind::pathExtension(url.string()));
}

} // namespace

// MARK: - Construction

void MetaContainer::setImageUrl(const std::optional<std::string>& path) {
    if (path)
        _imageUrl = fs::path(*path);
}

MetaContainer::MetaContainer(const std::string& imagePath) {
    _imageUrl = fs::path(imagePath);
    const std::string_view extension = file_kind::pathExtension(imagePath);
    if (image_type::fromFileExtension(extension) != ImageType::Unknown) {
        source = file_kind::isRawExtension(extension) ? MetaContainerSource::RawFile
                                                      : MetaContainerSource::NonRawFile;
    } else if (video_type::fromFileExtension(extension) != VideoType::Unknown) {
        source = MetaContainerSource::videoFile;
    }
}

MetaContainer::MetaContainer(std::shared_ptr<const PhotoMetadataRecord> record, RecordParts parts)
    : source(parts.source), _record(std::move(record)), _keywords(std::move(parts.keywords)),
      _faces(std::move(parts.faces)), __imageProperties(std::move(parts.imageProperties)) {
    setImageUrl(parts.imagePath);
    _initXMPDataFrom(parts.xmpPath);
}

// MARK: - Image properties, orientation, sidecar

std::optional<ImageProperties> MetaContainer::_imageProperties() {
    if (__imageProperties)
        return __imageProperties;
    if (!_imageUrl)
        return std::nullopt;
    const auto imageSource = ImageSource::make(*_imageUrl);
    if (!imageSource)
        return std::nullopt;
    if (!_typeIdentifier)
        _typeIdentifier = imageSource->typeIdentifier();
    auto properties = imageSource->properties(0);
    if (!properties)
        return std::nullopt;
    __imageProperties = std::move(properties);
    return __imageProperties;
}

std::optional<EXIFOrientation> MetaContainer::orientation() {
    if (const auto properties = _imageProperties())
        return orientationFromCode(properties->orientation());
    if (!exif)
        return std::nullopt;
    return exif->image.orientation;
}

void MetaContainer::_initXMPDataFrom(const std::optional<std::string>& xmpPath) {
    if (!xmpPath)
        return;
    std::error_code error;
    const auto status = fs::status(*xmpPath, error);
    std::optional<Bytes> bytes;
    if (!error && fs::is_regular_file(status)) {
        const auto size = fs::file_size(*xmpPath, error);
        if (!error && size <= maximumSidecarSize) {
            std::ifstream in(*xmpPath, std::ios::binary);
            if (in) {
                Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                if (!in.bad())
                    bytes = std::move(data);
            }
        }
    }
    if (!bytes) {
        QUOR_CATALOG_LOG(LogLevel::error, "_initXMPDataFrom(xmpPath:)", "Cannot load XMP at path {}",
                         *xmpPath);
        return;
    }
    _xmpData = std::move(bytes);
    source = MetaContainerSource::XMP;
}

// MARK: - Dispatch

void MetaContainer::_load() {
    if (_record)
        _record->loadInto(*this);
    else
        _loadFromSidecarOrFile();
}

void MetaContainer::_loadFromSidecarOrFile() {
    if (_xmpData)
        _loadFromXMP();
    else if (_imageUrl)
        _loadFromFile();
}

// MARK: - XMP and file loaders

void MetaContainer::_loadFromXMP() {
    if (!_xmpData)
        return;
    source = MetaContainerSource::XMP;
    const std::string_view text(reinterpret_cast<const char*>(_xmpData->data()), _xmpData->size());
    if (const auto parsed = parsedXMPMetadata(text)) {
        iptc = parsed->first;
        exif = parsed->second;
    }
}

void MetaContainer::fillMissingFields(const ImageProperties& properties, bool completing) {
    const auto* iptcProperties = dictionaryOf(properties, kCGImagePropertyIPTCDictionary);
    const auto* tiff = dictionaryOf(properties, kCGImagePropertyTIFFDictionary);
    const auto* exifProperties = dictionaryOf(properties, kCGImagePropertyExifDictionary);
    if (!title) {
        const auto objectName = textOf(iptcProperties, kCGImagePropertyIPTCObjectName);
        if (objectName && (!completing || !objectName->empty()))
            title = objectName;
    }
    if (!description)
        description = meta_utilities::photoDescription(textOf(tiff, kCGImagePropertyTIFFImageDescription));
    if (!rights)
        rights = textOf(tiff, kCGImagePropertyTIFFCopyright);
    if (!usageTerms)
        usageTerms = textOf(iptcProperties, kCGImagePropertyIPTCRightsUsageTerms);
    if (!rating)
        rating = integerOf(iptcProperties, kCGImagePropertyIPTCStarRating);
    if (!creator) {
        creator = textOf(tiff, kCGImagePropertyTIFFArtist);
        if (!creator && iptc)
            creator = iptc->contact.creatorText();
    }
    if (!exif)
        return;
    if (completing) {
        if (!exif->photo.model || exif->photo.model->empty())
            exif->photo.model = textOf(tiff, kCGImagePropertyTIFFModel);
        if (!exif->photo.make || exif->photo.make->empty())
            exif->photo.make = textOf(tiff, kCGImagePropertyTIFFMake);
    }
    if (!exif->image.pixelWidth)
        exif->image.pixelWidth = integerOf(&properties.rawValue, kCGImagePropertyPixelWidth);
    if (!exif->image.pixelHeight)
        exif->image.pixelHeight = integerOf(&properties.rawValue, kCGImagePropertyPixelHeight);
    if (!exif->image.orientation) {
        auto code = integerOf(&properties.rawValue, kCGImagePropertyOrientation);
        if (!code)
            code = integerOf(tiff, kCGImagePropertyTIFFOrientation);
        if (!code)
            code = integerOf(iptcProperties, kCGImagePropertyIPTCImageOrientation);
        exif->image.orientation = orientationFromCode(code.value_or(1));
    }
    if (completing) {
        const PropertyValue* exifValue = nullptr;
        const PropertyValue* tiffValue = nullptr;
        if (const auto found = properties.rawValue.find(kCGImagePropertyExifDictionary);
            found != properties.rawValue.end())
            exifValue = found->second.isDictionary() ? &found->second : nullptr;
        if (const auto found = properties.rawValue.find(kCGImagePropertyTIFFDictionary);
            found != properties.rawValue.end())
            tiffValue = found->second.isDictionary() ? &found->second : nullptr;
        exif->complete(exifValue, tiffValue);
    }
    (void)exifProperties;
}

void MetaContainer::_loadFromImageFile() {
    if (!_imageUrl && !__imageProperties)
        return;
    const auto properties = _imageProperties();
    if (!properties)
        return;
    fillMissingFields(*properties, true);
}

void MetaContainer::_loadFromFile() {
    if (!_imageUrl)
        return;
    const std::string path = _imageUrl->string(); // the extension is a view into it
    const std::string_view extension = file_kind::pathExtension(path);
    if (image_type::fromFileExtension(extension) != ImageType::Unknown)
        __loadFromImageFile();
    else if (video_type::fromFileExtension(extension) != VideoType::Unknown)
        _loadFromVideoFile();
}

void MetaContainer::__loadFromImageFile() {
    if (!_imageUrl)
        return;
    const auto properties = _imageProperties();
    if (!properties) {
        QUOR_CATALOG_LOG(LogLevel::error, "__loadFromImageFile()",
                         "Cannot build an image property object from image at path {}", _imageUrl->string());
        return;
    }
    source = image_type::rawExtensions().count(lowercasedExtension(*_imageUrl)) != 0
                 ? MetaContainerSource::RawFile
                 : MetaContainerSource::NonRawFile;
    iptc = iptcFromImageProperties(dictionaryOf(*properties, kCGImagePropertyIPTCDictionary),
                                   dictionaryOf(*properties, kCGImagePropertyTIFFDictionary));
    exif = exifFromImageProperties(dictionaryOf(*properties, kCGImagePropertyExifDictionary),
                                   dictionaryOf(*properties, kCGImagePropertyTIFFDictionary),
                                   dictionaryOf(*properties, kCGImagePropertyGPSDictionary));
    // The image's own size (as coded; the orientation says how it is shown) before the EXIF dimension
    // tags, which keep the camera's size after a resize.
    const auto ownSize = [&](std::string_view key) {
        const auto value = integerOf(&properties->rawValue, key);
        return value && *value > 0 ? value : std::nullopt;
    };
    const auto width = ownSize(kCGImagePropertyPixelWidth);
    const auto height = ownSize(kCGImagePropertyPixelHeight);
    if (width && height) {
        exif->image.pixelWidth = width;
        exif->image.pixelHeight = height;
    }
    if (!description)
        description = iptc->content.description;
    fillMissingFields(*properties, false);
}

void MetaContainer::_loadFromVideoFile() {
    if (!_imageUrl)
        return;
    source = MetaContainerSource::videoFile;
    const auto video = videoFileMetadata(*_imageUrl);
    if (video) {
        if (!rights)
            rights = video->copyright;
        if (!title)
            title = video->title;
    }
    EXIF value;
    if (video) {
        value.video.duration = video->duration;
        value.video.pixelWidth = video->pixelWidth;
        value.video.pixelHeight = video->pixelHeight;
        value.video.dataRate = video->dataRate;
        value.video.fps = video->fps;
    }
    exif = value;
}

// MARK: - Writing

XMPMetadata MetaContainer::xmpMetadata() const {
    return XMPMetadata{exif, iptc, rating};
}

std::string MetaContainer::xmpPacket(bool compact) const {
    return quor::xmpPacket(xmpMetadata(), compact);
}

std::string MetaContainer::debugDescription() const {
    return meta_container_source::debugDescription(source);
}

std::optional<XMPElement>
MetaContainer::xmpValueElement(std::string name, std::string container,
                               const std::optional<std::map<std::string, std::string>>& attributes,
                               const std::optional<std::string>& value) {
    return xmpSingleValueElement(std::move(name), std::move(container),
                                 attributes.value_or(std::map<std::string, std::string>{}), value);
}

std::optional<XMPElement>
MetaContainer::xmpListElement(std::string name, std::string container,
                              const std::optional<std::map<std::string, std::string>>& attributes,
                              const std::optional<std::vector<std::string>>& values) {
    return xmpArrayElement(std::move(name), std::move(container),
                           attributes.value_or(std::map<std::string, std::string>{}), values);
}

// MARK: - Factory

std::shared_ptr<MetaContainer> makeMetaContainer(const CatalogObject& catalogEntity, bool includeMasterFile,
                                                 const std::optional<Keywords>& keywords,
                                                 const std::optional<FaceNames>& faces) {
    const auto* carrier = dynamic_cast<const PhotoMetadataEntity*>(&catalogEntity);
    if (!carrier)
        return nullptr;
    const auto metadata = carrier->photoMetadata();
    if (!metadata)
        return nullptr;

    std::optional<std::string> entityPath;
    if (const auto* photo = dynamic_cast<const PhotoDefinition*>(&catalogEntity))
        entityPath = photo->masterPath();
    if (!entityPath)
        entityPath = carrier->metadataFilePath();
    if (!entityPath) {
        if (const auto* video = dynamic_cast<const VideoMasterDefinition*>(&catalogEntity))
            entityPath = video->videoPath();
    }
    const std::optional<std::string> masterPath = includeMasterFile ? entityPath : std::nullopt;

    // The record says how its container is built for this entity.
    auto container = metadata->makeContainer(MetaContainerRequest{
        *carrier, carrier->metadataEntityKind(), std::move(entityPath), masterPath, keywords, faces});
    if (container) {
        container->_load();
        metadata->applyTo(*container);
    }
    return container;
}

std::shared_ptr<const XMPPacketWriter>
DefaultMetaContainerFactory::metaContainer(const CatalogObject& catalogEntity) const {
    return makeMetaContainer(catalogEntity, false);
}

std::shared_ptr<const MetaContainerFactory> defaultMetaContainerFactory() {
    static const auto factory = std::make_shared<const DefaultMetaContainerFactory>();
    return factory;
}

} // namespace quor
