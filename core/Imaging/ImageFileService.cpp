/*
 * Opens image files or bytes and serves their properties, pixels and thumbnails on demand. open()
 * runs probe(), which settles the kind, size and page count by a direct JPEG header read, libvips
 * or LibRaw, and the resulting Header steers every later branch of FileImageSource. Metadata comes
 * from Exiv2, with libheif and a byte search filling gaps for HEIF and GIF. Results are cached
 * behind a mutex that is not held during the work. IncrementalImageSource wraps the same
 * machinery, making a new inner source at each update. initializeImagingLibraries() has to run
 * before probing, and both entry routes see to that.
 */
#include "core/Imaging/ImageFileService.h"

#include "core/Imaging/ColorProfiles.h"
#include "core/Imaging/ImageInput.h"
#include "core/Imaging/ImageMetadataReading.h"
#include "core/Imaging/ImagePropertyKeys.h"
#include "core/Imaging/ImagingLibraries.h"
#include "core/Imaging/JpegHeader.h"
#include "core/Imaging/RawAndHeifDecoding.h"
#include "core/Imaging/VipsSupport.h"
#include "core/Module/QuorCoreModule.h"
#include "platform/NotificationCenter/NotificationCenter.h"

#include <exiv2/exiv2.hpp>
#include <vips/vips.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

namespace quor::imaging {

namespace {

namespace fs = std::filesystem;
using Dictionary = PropertyValue::Dictionary;

// ---- Exiv2

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
std::unique_ptr<Exiv2::Image> openMetadata(const Input& input) {
    // The false turns off Exiv2's use of curl, so the path is not fetched over the network.
    // release() moves the pointer over whether the Exiv2 in use returns auto_ptr or unique_ptr.
    if (input.isFile())
        return std::unique_ptr<Exiv2::Image>(Exiv2::ImageFactory::open(input.path.string(), false).release());
    // Exiv2 reads this memory in place without copying it, so the input's bytes have to outlive
    // the returned image.
    return std::unique_ptr<Exiv2::Image>(
        Exiv2::ImageFactory::open(input.bytes->data(), static_cast<long>(input.bytes->size())).release());
}
#pragma GCC diagnostic pop

// ---- What one look at a file tells.

enum class Kind { jpeg, png, gif, tiff, heif, webp, raw, other };

// Filled by probe() and not changed afterwards. raw is set exactly when kind is raw, which is why
// later code dereferences it unchecked. A JPEG whose header had to be read by libvips has kind
// jpeg but an empty jpeg field, so the two are tested separately.
struct Header {
    Kind kind = Kind::other;
    std::string typeIdentifier;
    int pages = 1;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::optional<RawInfo> raw;
    // JPEG headers are read directly; libvips reads the others.
    std::optional<JpegHeader> jpeg;
};

// libvips names its loaders by class: "VipsForeignLoadJpegSource", "VipsForeignLoadPngSource", …
Kind kindOfLoader(std::string_view loader) {
    // Works on a lower-cased copy, so "VipsForeignLoadJpegSource" matches "jpeg". Kind::raw does
    // not come from here; probe() assigns it after asking LibRaw.
    std::string name(loader);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto has = [&](std::string_view part) { return name.find(part) != std::string::npos; };
    if (has("jpeg"))
        return Kind::jpeg;
    if (has("png"))
        return Kind::png;
    if (has("gif"))
        return Kind::gif;
    if (has("tiff"))
        return Kind::tiff;
    if (has("heif"))
        return Kind::heif;
    if (has("webp"))
        return Kind::webp;
    return Kind::other;
}

// av1 matters for HEIF alone, where the container is the same and the codec decides between AVIF
// and HEIC.
std::string typeIdentifierOf(Kind kind, bool av1) {
    switch (kind) {
    case Kind::jpeg:
        return "public.jpeg";
    case Kind::png:
        return "public.png";
    case Kind::gif:
        return "com.compuserve.gif";
    case Kind::tiff:
        return "public.tiff";
    case Kind::heif:
        return av1 ? "public.avif" : "public.heic";
    case Kind::webp:
        return "org.webmproject.webp";
    case Kind::raw:
        return "public.camera-raw-image";
    case Kind::other:
        return "public.image";
    }
    return "public.image";
}

// The header of the image at `page`, pixels not read; null when libvips has no loader for it.
ImagePtr loadHeader(const Input& input, int page, const char** loaderName = nullptr) {
    SourcePtr source = vipsSource(input);
    if (!source)
        return nullptr;
    // Asking for the loader first yields its name for kindOfLoader and ends early when there is
    // none. With a null result libvips leaves a message in its error buffer, which the caller
    // reads or clears.
    const char* loader = vips_foreign_find_load_source(source.get());
    if (loaderName)
        *loaderName = loader;
    if (!loader)
        return nullptr;
    // "page" is passed just for later pages because not every loader has that argument; the JPEG
    // loader, for one, would reject it. Opening is lazy: pixels are decoded when something asks
    // for them.
    VipsImage* image =
        page > 0 ? vips_image_new_from_source(source.get(), "", "access", VIPS_ACCESS_SEQUENTIAL, "page",
                                              page, nullptr)
                 : vips_image_new_from_source(source.get(), "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    return ImagePtr(image);
}

// Files in a TIFF container whose pictures are raw sensor data (DNG and most camera raw formats)
// open as raw; so do the files libvips has no loader for at all, when LibRaw takes them. A plain
// TIFF's header is read once more by LibRaw, which refuses it.
std::optional<Header> probe(const Input& input, std::string& failure) {
    // The segments before a JPEG's frame header (EXIF with maker notes and thumbnail, ICC profile)
    // rarely pass 128 KB; when they do, libvips reads the header instead.
    {
        const Bytes start = head(input, 128 * 1024);
        // The start-of-image marker FF D8 followed by the FF of the next marker. If readJpegHeader
        // gives nothing, the file goes on to libvips below.
        if (start.size() >= 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF)
            if (auto jpeg = readJpegHeader(start)) {
                Header header;
                header.kind = Kind::jpeg;
                header.typeIdentifier = typeIdentifierOf(Kind::jpeg, false);
                header.width = jpeg->width;
                header.height = jpeg->height;
                header.jpeg = std::move(jpeg);
                return header;
            }
    }
    const char* loader = nullptr;
    ImagePtr image = loadHeader(input, 0, &loader);
    Header header;
    if (image) {
        // loader is not null here: loadHeader returns no image unless it found one.
        header.kind = kindOfLoader(loader);
        header.width = vips_image_get_width(image.get());
        header.height = vips_image_get_height(image.get());
        int pages = 1;
        // The page count stays 1 when the field is missing, unreadable or not positive, so count()
        // is at least 1.
        if (vips_image_get_typeof(image.get(), VIPS_META_N_PAGES) &&
            vips_image_get_int(image.get(), VIPS_META_N_PAGES, &pages) == 0 && pages > 0)
            header.pages = pages;
        const char* compression = nullptr;
        const bool av1 = header.kind == Kind::heif &&
                         vips_image_get_typeof(image.get(), "heif-compression") &&
                         vips_image_get_string(image.get(), "heif-compression", &compression) == 0 &&
                         compression && std::string_view(compression) == "av1";
        header.typeIdentifier = typeIdentifierOf(header.kind, av1);
        // LibRaw refuses TIFFs that hold no sensor data, so what it takes is a raw file (a NEF or an
        // ARW opens in libvips as the small preview of its first directory).
        if (header.kind == Kind::tiff) {
            // Replaces what libvips said, including the page count: its pages are the TIFF's
            // directories, while a raw file is offered as one picture.
            if (auto raw = rawInfo(input)) {
                header.kind = Kind::raw;
                header.typeIdentifier = raw->isDNG ? "com.adobe.raw-image" : "public.camera-raw-image";
                header.raw = raw;
                header.width = raw->width;
                header.height = raw->height;
                header.pages = 1;
            }
        }
        return header;
    }
    // The libvips error buffer is shared and keeps growing, so its text is copied and then
    // cleared; otherwise it would turn up in a later, unrelated failure. The caller should look at
    // failure just when no header comes back, as LibRaw may still succeed below.
    failure = vips_error_buffer();
    vips_error_clear();
    if (auto raw = rawInfo(input)) {
        header.kind = Kind::raw;
        header.typeIdentifier = raw->isDNG ? "com.adobe.raw-image" : "public.camera-raw-image";
        header.raw = raw;
        header.width = raw->width;
        header.height = raw->height;
        return header;
    }
    if (failure.empty())
        failure = "no decoder knows this content";
    return std::nullopt;
}

// libvips ends its messages with a newline, which would break up the log line.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Replaces an existing entry, so the last value written for a key wins.
void put(Dictionary& dictionary, std::string_view key, PropertyValue value) {
    dictionary.insert_or_assign(std::string(key), std::move(value));
}

// Leaves out empty dictionaries, so a reader that finds the key can expect at least one entry.
void putDictionary(Dictionary& dictionary, std::string_view key, Dictionary value) {
    if (!value.empty())
        put(dictionary, key, PropertyValue(std::move(value)));
}

std::optional<std::int64_t> vipsInt(VipsImage* image, const char* name) {
    int value = 0;
    // The type is asked first because vips_image_get_int on a missing field puts a message into
    // the libvips error buffer.
    if (vips_image_get_typeof(image, name) && vips_image_get_int(image, name, &value) == 0)
        return value;
    return std::nullopt;
}

Bytes vipsBlob(VipsImage* image, const char* name) {
    const void* data = nullptr;
    std::size_t length = 0;
    // Copied, as the pointer belongs to the image and goes away with it.
    if (vips_image_get_typeof(image, name) && vips_image_get_blob(image, name, &data, &length) == 0 && data)
        return Bytes(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + length);
    return {};
}

// The pixel description libvips gives of a header.
void addPixelFormat(VipsImage* image, Dictionary& properties) {
    const VipsBandFormat format = vips_image_get_format(image);
    // Formats not named here, double and the complex ones, count as 64 bits.
    const int depth = format == VIPS_FORMAT_UCHAR || format == VIPS_FORMAT_CHAR     ? 8
                      : format == VIPS_FORMAT_USHORT || format == VIPS_FORMAT_SHORT ? 16
                      : format == VIPS_FORMAT_FLOAT || format == VIPS_FORMAT_UINT || format == VIPS_FORMAT_INT
                          ? 32
                          : 64;
    put(properties, kCGImagePropertyDepth, static_cast<std::int64_t>(depth));
    if (format == VIPS_FORMAT_FLOAT || format == VIPS_FORMAT_DOUBLE)
        put(properties, kCGImagePropertyIsFloat, true);
    put(properties, kCGImagePropertyHasAlpha, static_cast<bool>(vips_image_hasalpha(image)));
    std::string_view model = kCGImagePropertyColorModelRGB;
    switch (vips_image_get_interpretation(image)) {
    case VIPS_INTERPRETATION_B_W:
    case VIPS_INTERPRETATION_GREY16:
        model = kCGImagePropertyColorModelGray;
        break;
    case VIPS_INTERPRETATION_CMYK:
        model = kCGImagePropertyColorModelCMYK;
        break;
    case VIPS_INTERPRETATION_LAB:
    case VIPS_INTERPRETATION_LABQ:
    case VIPS_INTERPRETATION_LABS:
        model = kCGImagePropertyColorModelLab;
        break;
    default:
        // For the remaining interpretations the band count decides: one band is grey, two are grey
        // with alpha, more are taken as RGB.
        if (vips_image_get_bands(image) <= 2)
            model = kCGImagePropertyColorModelGray;
        break;
    }
    put(properties, kCGImagePropertyColorModel, model);
    if (auto name = profileDescription(vipsBlob(image, VIPS_META_ICC_NAME)))
        put(properties, kCGImagePropertyProfileName, *name);
}

// The JFIF segment right after the start of a JPEG: version, densities and their unit.
Dictionary jfifDictionary(const Input& input, VipsImage* image) {
    Dictionary jfif;
    // Needed when libvips and not readJpegHeader read the JPEG. Offsets: 0 start of image, 2 the
    // APP0 marker, 4 its length, 6 "JFIF" with its zero byte (hence 5 bytes compared), 11 and 12
    // the version, 13 the density unit, 14 and 16 the densities.
    const Bytes bytes = head(input, 20);
    if (bytes.size() >= 18 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF && bytes[3] == 0xE0 &&
        std::memcmp(bytes.data() + 6, "JFIF", 5) == 0) {
        // The minor byte is split into two digits: bytes 1 and 2, version 1.02, become 1, 0, 2.
        put(jfif, kCGImagePropertyJFIFVersion,
            PropertyValue::Array{static_cast<std::int64_t>(bytes[11]),
                                 static_cast<std::int64_t>(bytes[12] / 10),
                                 static_cast<std::int64_t>(bytes[12] % 10)});
        put(jfif, kCGImagePropertyJFIFDensityUnit, static_cast<std::int64_t>(bytes[13]));
        // Densities are big-endian: bytes 01 2C make 300.
        put(jfif, kCGImagePropertyJFIFXDensity, static_cast<std::int64_t>((bytes[14] << 8) | bytes[15]));
        put(jfif, kCGImagePropertyJFIFYDensity, static_cast<std::int64_t>((bytes[16] << 8) | bytes[17]));
    }
    // Independent of the segment above, so a JPEG without JFIF can still get a dictionary with
    // this one entry.
    if (auto progressive = vipsInt(image, "jpeg-multiscan"))
        put(jfif, kCGImagePropertyJFIFIsProgressive, *progressive != 0);
    return jfif;
}

Dictionary pngDictionary(VipsImage* image) {
    Dictionary png;
    if (auto interlaced = vipsInt(image, "interlaced"))
        put(png, kCGImagePropertyPNGInterlaceType, *interlaced);
    // Text chunks: libvips keeps them as "png-comment-<n>-<keyword>".
    gchar** fields = vips_image_get_fields(image);
    for (gchar** field = fields; field && *field; ++field) {
        const std::string_view name(*field);
        if (name.substr(0, 12) != "png-comment-")
            continue;
        // "png-comment-" is 12 characters long, so the search starts at the number. In
        // "png-comment-0-Title" the next dash is at 13 and the keyword is "Title".
        const std::size_t dash = name.find('-', 12);
        if (dash == std::string_view::npos)
            continue;
        const std::string_view keyword = name.substr(dash + 1);
        for (std::string_view key :
             {kCGImagePropertyPNGTitle, kCGImagePropertyPNGAuthor, kCGImagePropertyPNGDescription,
              kCGImagePropertyPNGCopyright, kCGImagePropertyPNGSoftware, kCGImagePropertyPNGCreationTime}) {
            const char* value = nullptr;
            // The keyword must equal a key exactly; other text chunks are left out. When two
            // chunks share a keyword, the later field wins.
            if (keyword == key && vips_image_get_string(image, *field, &value) == 0 && value)
                put(png, key, trimmed(value));
        }
    }
    // name and keyword are views into these strings, so the list is freed after the loop.
    g_strfreev(fields);
    return png;
}

Dictionary gifDictionary(const Input& input, VipsImage* image, std::size_t index, bool container) {
    Dictionary gif;
    // The same dictionary key serves two levels: the container gets the loop count and colour map
    // flag, a single frame gets its delays.
    if (container) {
        if (auto loop = vipsInt(image, "loop"))
            put(gif, kCGImagePropertyGIFLoopCount, *loop);
        const Bytes bytes = head(input, 13);
        // Byte 10 follows the 6-byte signature and the two 16-bit screen sizes; its top bit says
        // that a global colour table is present. A shorter input gets no entry.
        if (bytes.size() == 13)
            put(gif, kCGImagePropertyGIFHasGlobalColorMap, (bytes[10] & 0x80) != 0);
        return gif;
    }
    int* delays = nullptr;
    int count = 0;
    // delay holds one entry per frame in milliseconds, and the array stays the property of the
    // image. An index beyond it leaves the dictionary empty.
    if (vips_image_get_typeof(image, "delay") &&
        vips_image_get_array_int(image, "delay", &delays, &count) == 0 && static_cast<int>(index) < count) {
        const double seconds = delays[index] / 1000.0;
        put(gif, kCGImagePropertyGIFUnclampedDelayTime, seconds);
        // Players show frames of 10 ms or less for 100 ms; the clamped delay says what is seen.
        put(gif, kCGImagePropertyGIFDelayTime, seconds <= 0.01 ? 0.1 : seconds);
    }
    return gif;
}

void addJpegHeader(const JpegHeader& jpeg, Dictionary& properties) {
    put(properties, kCGImagePropertyPixelWidth, static_cast<std::int64_t>(jpeg.width));
    put(properties, kCGImagePropertyPixelHeight, static_cast<std::int64_t>(jpeg.height));
    put(properties, kCGImagePropertyDepth, static_cast<std::int64_t>(jpeg.precision));
    put(properties, kCGImagePropertyHasAlpha, false);
    // One component is grey and four are CMYK; other counts, normally three, are reported as RGB.
    put(properties, kCGImagePropertyColorModel,
        jpeg.components == 1   ? kCGImagePropertyColorModelGray
        : jpeg.components == 4 ? kCGImagePropertyColorModelCMYK
                               : kCGImagePropertyColorModelRGB);
    if (auto name = profileDescription(jpeg.iccProfile))
        put(properties, kCGImagePropertyProfileName, *name);
    Dictionary jfif;
    if (jpeg.jfif) {
        put(jfif, kCGImagePropertyJFIFVersion,
            PropertyValue::Array{static_cast<std::int64_t>(jpeg.jfif->major),
                                 static_cast<std::int64_t>(jpeg.jfif->minor / 10),
                                 static_cast<std::int64_t>(jpeg.jfif->minor % 10)});
        put(jfif, kCGImagePropertyJFIFDensityUnit, static_cast<std::int64_t>(jpeg.jfif->densityUnit));
        put(jfif, kCGImagePropertyJFIFXDensity, static_cast<std::int64_t>(jpeg.jfif->xDensity));
        put(jfif, kCGImagePropertyJFIFYDensity, static_cast<std::int64_t>(jpeg.jfif->yDensity));
    }
    // Written for each JPEG, so the JFIF dictionary exists even when the file has no JFIF segment.
    put(jfif, kCGImagePropertyJFIFIsProgressive, jpeg.progressive);
    putDictionary(properties, kCGImagePropertyJFIFDictionary, std::move(jfif));
}

// read becomes true after all parsing has succeeded. If Exiv2 throws, the dictionaries stay as
// constructed, which lets readProperties look at the orientation without testing read first.
struct Metadata {
    MetadataDictionaries dictionaries;
    bool read = false;
};

// The XMP packet of a GIF, which sits in an application extension Exiv2 does not read. Only the
// first megabytes are searched: writers put it right after the header.
std::optional<std::string> gifXMPPacket(const Input& input) {
    const Bytes bytes = head(input, 8 * 1024 * 1024);
    // The application identifier "XMP Data" and its authentication code "XMP" stand side by side.
    // The packet follows as plain bytes, not cut into the usual GIF sub-blocks, so it can be taken
    // out in one piece.
    static constexpr std::string_view marker = "XMP DataXMP";
    static constexpr std::string_view end = "<?xpacket end=";
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const std::size_t start = text.find(marker);
    if (start == std::string_view::npos)
        return std::nullopt;
    const std::size_t packetEnd = text.find(end, start);
    if (packetEnd == std::string_view::npos)
        return std::nullopt;
    const std::size_t close = text.find("?>", packetEnd);
    if (close == std::string_view::npos)
        return std::nullopt;
    // From just after the marker up to and including the closing "?>". With the marker at 100 and
    // "?>" at 500, that is 391 characters from 111, ending before 502.
    return std::string(text.substr(start + marker.size(), close + 2 - start - marker.size()));
}

// Whether a JPEG's first segments hold an XMP packet (its APP1 names the XMP namespace).
bool mayHoldXMP(const Input& input, Kind kind) {
    if (kind != Kind::jpeg)
        return true;
    static constexpr std::string_view xmpNamespace = "http://ns.adobe.com/xap/1.0/";
    const Bytes start = head(input, 128 * 1024);
    const std::string_view text(reinterpret_cast<const char*>(start.data()), start.size());
    // A prefix that fills the whole 128 KB may be followed by more segments, so the answer is then
    // yes. A wrong yes merely costs a wait for the lock; a wrong no would run the XMP toolkit
    // without it.
    return text.find(xmpNamespace) != std::string_view::npos || start.size() == 128 * 1024;
}

void readMetadataOf(Exiv2::Image& image, const Input& input, Kind kind) {
    // Exiv2's XMP toolkit keeps global state and must not run in two threads at once. Taking the
    // lock when a packet may be present lets JPEGs without XMP be read in parallel. It is held
    // until readMetadata() returns.
    std::unique_lock<std::recursive_mutex> xmp(xmpToolkitLock(), std::defer_lock);
    if (mayHoldXMP(input, kind))
        xmp.lock();
    image.readMetadata();
}

Metadata readMetadata(const Input& input, Kind kind) {
    Metadata metadata;
    try {
        auto image = openMetadata(input);
        if (!image)
            return metadata;
        readMetadataOf(*image, input, kind);
        if (kind == Kind::heif && (image->exifData().empty() || image->xmpData().empty())) {
            // Exiv2 finds a HEIF file's items only when they sit where it expects; libheif follows
            // the item locations as written, so what Exiv2 missed is taken from there.
            const HeifMetadata items = heifMetadata(input);
            // Copies, so that whichever part Exiv2 did find is kept and the missing one alone is
            // filled in.
            Exiv2::ExifData exif = image->exifData();
            Exiv2::XmpData xmp = image->xmpData();
            if (exif.empty() && items.exifTIFF)
                Exiv2::ExifParser::decode(exif, items.exifTIFF->data(),
                                          static_cast<std::uint32_t>(items.exifTIFF->size()));
            if (xmp.empty() && items.xmpPacket) {
                // The lock from readMetadataOf has been released by now, and decoding a packet
                // uses the toolkit again.
                std::lock_guard lock(xmpToolkitLock());
                Exiv2::XmpParser::decode(xmp, *items.xmpPacket);
            }
            metadata.dictionaries = metadataDictionaries(exif, image->iptcData(), xmp);
        } else if (kind == Kind::gif && image->xmpData().empty()) {
            Exiv2::XmpData xmp;
            if (auto packet = gifXMPPacket(input)) {
                std::lock_guard lock(xmpToolkitLock());
                Exiv2::XmpParser::decode(xmp, *packet);
            }
            metadata.dictionaries = metadataDictionaries(image->exifData(), image->iptcData(), xmp);
        } else {
            metadata.dictionaries =
                metadataDictionaries(image->exifData(), image->iptcData(), image->xmpData());
        }
        // Last on purpose: an exception anywhere above skips it.
        metadata.read = true;
    } catch (const std::exception&) {
        // A file Exiv2 cannot parse has no metadata to offer; its pixels may still be fine.
    }
    return metadata;
}

// ---- The source.

class FileImageSource : public ImageSource {
public:
    FileImageSource(Input input, Header header) : _input(std::move(input)), _header(std::move(header)) {}

    std::size_t count() const override { return static_cast<std::size_t>(_header.pages); }
    std::optional<std::string> typeIdentifier() const override { return _header.typeIdentifier; }

    std::optional<ImageProperties> containerProperties() const override {
        Dictionary properties;
        // A negative size means it could not be told, and the entry is then left out.
        if (auto size = inputSize(_input); size >= 0)
            put(properties, kCGImagePropertyFileSize, size);
        if (_header.kind == Kind::gif) {
            if (ImagePtr image = loadHeader(_input, 0))
                putDictionary(properties, kCGImagePropertyGIFDictionary,
                              gifDictionary(_input, image.get(), 0, true));
        }
        return ImageProperties(std::move(properties));
    }

    std::optional<ImageProperties> properties(std::size_t index) const override {
        if (index >= count())
            return std::nullopt;
        {
            std::lock_guard lock(_mutex);
            if (auto found = _properties.find(index); found != _properties.end())
                return found->second;
        }
        // Read without the lock, so a slow file does not hold up other threads. Two threads may
        // read the same index at once; emplace then keeps the first result. An empty result is
        // cached too, so a header that failed is not read again.
        auto read = readProperties(index);
        std::lock_guard lock(_mutex);
        _properties.emplace(index, read);
        return read;
    }

    std::optional<CGImage> cgImage(std::size_t index,
                                   const std::optional<ImageOptions>& options) const override {
        if (index >= count())
            return std::nullopt;
        {
            std::lock_guard lock(_mutex);
            // A cached image is returned whatever the options say; shouldCache below decides just
            // about storing.
            if (auto found = _images.find(index); found != _images.end())
                return found->second;
        }
        auto image = decode(index);
        if (!image) {
            QUOR_LOG_ERROR(QuorCoreModule::logger(), "cannot decode image {} of {}", index, _input.name());
            return std::nullopt;
        }
        if (!options || options->shouldCache) {
            // Only successes reach this point, so a failed decode is tried again at the next call.
            std::lock_guard lock(_mutex);
            _images.insert_or_assign(index, *image);
        }
        return image;
    }

    std::optional<CGImage> thumbnail(std::size_t index,
                                     const std::optional<ImageOptions>& options) const override {
        if (index >= count())
            return std::nullopt;
        const ImageOptions given = options.value_or(ImageOptions{});
        std::optional<double> maximum = given.thumbnailMaxPixelSize;
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // along with sizes below 1 or above a million.
        if (maximum && !(*maximum >= 1 && *maximum <= 1e6))
            return std::nullopt;
        // Three cases: "always" skips the stored thumbnail; otherwise a stored one is preferred;
        // without one the picture is scaled down only if "if absent" is set.
        if (!given.createThumbnailFromImageAlways) {
            if (auto stored = embeddedThumbnail(index, maximum, given.createThumbnailWithTransform))
                return stored;
            if (!given.createThumbnailFromImageIfAbsent)
                return std::nullopt;
        }
        return thumbnailFromImage(index, maximum, given.createThumbnailWithTransform);
    }

    // Uses the cached properties of the first image and falls back to 1, upright, when they cannot
    // be read.
    std::int64_t orientation() const {
        auto read = properties(0);
        return read ? read->orientation() : 1;
    }

private:
    std::optional<ImageProperties> readProperties(std::size_t index) const {
        Dictionary properties;
        if (auto size = inputSize(_input); size >= 0)
            put(properties, kCGImagePropertyFileSize, size);
        // The file's metadata is attributed to the first image; later pages or frames get pixel
        // properties without EXIF, IPTC or orientation.
        Metadata metadata = index == 0 ? readMetadata(_input, _header.kind) : Metadata{};
        if (_header.kind == Kind::raw) {
            put(properties, kCGImagePropertyPixelWidth, static_cast<std::int64_t>(_header.raw->width));
            put(properties, kCGImagePropertyPixelHeight, static_cast<std::int64_t>(_header.raw->height));
            put(properties, kCGImagePropertyDepth, static_cast<std::int64_t>(16));
            put(properties, kCGImagePropertyColorModel, kCGImagePropertyColorModelRGB);
            put(properties, kCGImagePropertyHasAlpha, false);
            // An orientation in the metadata wins; LibRaw's flip, converted to EXIF numbering,
            // stands in when there is none.
            const std::int64_t orientation =
                metadata.dictionaries.orientation.value_or(exifOrientationOfLibRawFlip(_header.raw->flip));
            put(properties, kCGImagePropertyOrientation, orientation);
        } else if (_header.jpeg) {
            // No libvips call on this path: everything was read during probe().
            addJpegHeader(*_header.jpeg, properties);
            if (metadata.dictionaries.orientation)
                put(properties, kCGImagePropertyOrientation, *metadata.dictionaries.orientation);
        } else {
            // Remaining kinds, and JPEGs whose header did not fit the probe's prefix, are reopened
            // at the requested page.
            ImagePtr image = loadHeader(_input, static_cast<int>(index));
            if (!image) {
                vips_error_clear();
                QUOR_LOG_ERROR(QuorCoreModule::logger(), "cannot read the header of image {} of {}", index,
                               _input.name());
                return std::nullopt;
            }
            std::int64_t width = vips_image_get_width(image.get());
            std::int64_t height = vips_image_get_height(image.get());
            if (_header.kind == Kind::heif) {
                // The size as coded, like every other kind: the orientation says how it is shown.
                if (auto coded = heifCodedSize(_input)) {
                    // Replaces the size from libvips just when libheif reports one; otherwise that
                    // size stands.
                    width = coded->first;
                    height = coded->second;
                }
            }
            put(properties, kCGImagePropertyPixelWidth, width);
            put(properties, kCGImagePropertyPixelHeight, height);
            addPixelFormat(image.get(), properties);
            if (metadata.dictionaries.orientation)
                put(properties, kCGImagePropertyOrientation, *metadata.dictionaries.orientation);
            switch (_header.kind) {
            case Kind::jpeg:
                putDictionary(properties, kCGImagePropertyJFIFDictionary,
                              jfifDictionary(_input, image.get()));
                break;
            case Kind::png:
                putDictionary(properties, kCGImagePropertyPNGDictionary, pngDictionary(image.get()));
                break;
            case Kind::gif:
                putDictionary(properties, kCGImagePropertyGIFDictionary,
                              gifDictionary(_input, image.get(), index, false));
                break;
            default:
                break;
            }
        }
        if (metadata.read) {
            MetadataDictionaries& found = metadata.dictionaries;
            // The dictionaries are moved out here, so anything needed from them, such as the
            // orientation, has to be taken before this point.
            putDictionary(properties, kCGImagePropertyTIFFDictionary, std::move(found.tiff));
            putDictionary(properties, kCGImagePropertyExifDictionary, std::move(found.exif));
            putDictionary(properties, kCGImagePropertyGPSDictionary, std::move(found.gps));
            putDictionary(properties, kCGImagePropertyIPTCDictionary, std::move(found.iptc));
            putDictionary(properties, kCGImagePropertyDNGDictionary, std::move(found.dng));
        }
        return ImageProperties(std::move(properties));
    }

    std::optional<CGImage> decode(std::size_t index) const {
        // Raw files leave before the size check below; that check covers the other kinds.
        if (_header.kind == Kind::raw)
            return rawDecode(_input, false);
        // The product is formed in 64 bits from the header's size, so an oversized picture is
        // refused before any pixel is decoded.
        if (_header.width * _header.height > maximumDecodedPixels)
            return std::nullopt;
        // HEIF pixels as coded, like every other kind: turning them is the caller's choice.
        if (_header.kind == Kind::heif)
            return index == 0 ? heifPrimary(_input, false) : std::nullopt;
        SourcePtr source = vipsSource(_input);
        if (!source)
            return std::nullopt;
        VipsImage* image = nullptr;
        if (index > 0) {
            // fail_on makes a cut-off file an error, where libvips would otherwise fill in the
            // missing part and carry on.
            image =
                vips_image_new_from_source(source.get(), "", "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                           VIPS_FAIL_ON_TRUNCATED, "page", static_cast<int>(index), nullptr);
        } else {
            image = vips_image_new_from_source(source.get(), "", "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                               VIPS_FAIL_ON_TRUNCATED, nullptr);
        }
        // Takes ownership before the checks, so each return below releases the image; the plain
        // pointer stays usable until then.
        ImagePtr loaded(image);
        if (!loaded) {
            vips_error_clear();
            return std::nullopt;
        }
        // Checked again because _header has the size of the first page, and a later page of a TIFF
        // can be larger.
        if (static_cast<std::int64_t>(vips_image_get_width(image)) * vips_image_get_height(image) >
            maximumDecodedPixels)
            return std::nullopt;
        return materialize(image);
    }

    std::optional<CGImage> embeddedThumbnail(std::size_t index, std::optional<double> maximum,
                                             bool transform) const {
        // Stored thumbnails are looked up for the first image alone; other indexes go to the
        // scaled route if the options allow it.
        if (index != 0)
            return std::nullopt;
        std::optional<CGImage> stored;
        try {
            if (_header.kind == Kind::raw) {
                stored = rawThumbnail(_input);
            } else if (_header.kind == Kind::heif) {
                stored = heifThumbnail(_input, false);
            } else {
                stored = exiv2Preview();
            }
        } catch (const std::exception&) {
            stored.reset();
        }
        if (!stored)
            return std::nullopt;
        return finishThumbnail(*stored, maximum, transform);
    }

    // The largest preview Exiv2 finds in the file (the EXIF thumbnail of a JPEG, the previews of
    // TIFF-based files).
    std::optional<CGImage> exiv2Preview() const {
        auto image = openMetadata(_input);
        if (!image)
            return std::nullopt;
        // The previews are found through the parsed metadata, so it has to be read before the
        // PreviewManager is made.
        readMetadataOf(*image, _input, _header.kind);
        Exiv2::PreviewManager previews(*image);
        Exiv2::PreviewPropertiesList list = previews.getPreviewProperties();
        if (list.empty())
            return std::nullopt;
        // Areas are compared in 64 bits, as two 32-bit sides can overflow their product. Of
        // equally large previews the first is taken.
        const auto largest = std::max_element(list.begin(), list.end(), [](const auto& a, const auto& b) {
            return static_cast<std::uint64_t>(a.width_) * a.height_ <
                   static_cast<std::uint64_t>(b.width_) * b.height_;
        });
        Exiv2::PreviewImage preview = previews.getPreviewImage(*largest);
        // libvips reads from the preview's memory without copying it. preview is declared before
        // owned and so outlives it, and materialize() runs while both exist.
        VipsImage* decoded = vips_image_new_from_buffer(preview.pData(), preview.size(), "", nullptr);
        if (!decoded) {
            vips_error_clear();
            return std::nullopt;
        }
        ImagePtr owned(decoded);
        if (static_cast<std::int64_t>(vips_image_get_width(decoded)) * vips_image_get_height(decoded) >
            maximumDecodedPixels)
            return std::nullopt;
        return materialize(decoded);
    }

    // Scaled down to the maximum (never up) and, with `transform`, turned upright.
    std::optional<CGImage> finishThumbnail(const CGImage& image, std::optional<double> maximum,
                                           bool transform) const {
        std::optional<CGImage> result = image;
        // A picture that already fits is passed on unscaled, and without a maximum nothing is
        // scaled.
        if (maximum && image.maxDimension() > *maximum) {
            VipsImage* scaled = nullptr;
            // The edge is given for width and height alike, so the longer side meets it: 4000 x
            // 3000 with a maximum of 1000 becomes 1000 x 750. no_rotate keeps libvips from turning
            // the picture, which would otherwise be turned twice.
            const int edge = static_cast<int>(*maximum);
            if (vips_thumbnail_image(image.vipsImage(), &scaled, edge, "height", edge, "size", VIPS_SIZE_DOWN,
                                     "no_rotate", TRUE, nullptr) != 0) {
                vips_error_clear();
                return std::nullopt;
            }
            ImagePtr owned(scaled);
            result = materialize(scaled);
        }
        // Turning after scaling means fewer pixels to move, and swapping the sides cannot break
        // the limit, as it is the same for both.
        if (result && transform)
            result = oriented(*result, orientation());
        return result;
    }

    std::optional<CGImage> thumbnailFromImage(std::size_t index, std::optional<double> maximum,
                                              bool transform) const {
        if (_header.kind == Kind::raw) {
            // The second argument is true without a maximum, or when twice the maximum is below
            // the longer side. For 6000 pixels, a maximum of 1000 gives 2000 < 6000, so true; 4000
            // gives 8000, so false.
            auto developed = rawDecode(
                _input, !maximum || *maximum * 2 < std::max(_header.raw->width, _header.raw->height));
            if (!developed)
                return std::nullopt;
            return finishThumbnail(*developed, maximum, transform);
        }
        if (_header.width * _header.height > maximumDecodedPixels)
            return std::nullopt;
        if (_header.kind == Kind::heif) {
            // As coded, then turned by the orientation the properties report, as for a JPEG.
            auto picture = index == 0 ? heifPrimary(_input, false) : std::nullopt;
            if (!picture)
                return std::nullopt;
            return finishThumbnail(*picture, maximum, transform);
        }
        SourcePtr source = vipsSource(_input);
        if (!source)
            return std::nullopt;
        // Without a maximum the longer side itself is the limit, which together with
        // VIPS_SIZE_DOWN leaves the size as it is.
        const int edge =
            static_cast<int>(maximum.value_or(static_cast<double>(std::max(_header.width, _header.height))));
        // vips_thumbnail_source has no page argument of its own; loader options go through this
        // string, "page=2" for index 2.
        const std::string loaderOptions = index > 0 ? fmt::format("page={}", index) : std::string();
        VipsImage* thumbnail = nullptr;
        // Here libvips both scales and, when a transform is wanted, turns the picture by its own
        // reading of the orientation, so the result does not go through finishThumbnail. Letting
        // it open the source also allows loaders to decode at reduced size.
        if (vips_thumbnail_source(source.get(), &thumbnail, edge, "height", edge, "size", VIPS_SIZE_DOWN,
                                  "no_rotate", transform ? FALSE : TRUE, "option_string",
                                  loaderOptions.c_str(), "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr) != 0) {
            vips_error_clear();
            QUOR_LOG_ERROR(QuorCoreModule::logger(), "cannot make a thumbnail of {}", _input.name());
            return std::nullopt;
        }
        ImagePtr owned(thumbnail);
        return materialize(thumbnail);
    }

    Input _input;
    Header _header;
    // Mutable, as are the caches, because const methods fill them.
    mutable std::mutex _mutex;
    mutable std::map<std::size_t, std::optional<ImageProperties>> _properties;
    mutable std::map<std::size_t, CGImage> _images;
};

// Turns exceptions and failed probes alike into a null result and one log line. input is moved
// from on the success path alone, so the message can still name it.
std::shared_ptr<ImageSource> open(Input input) {
    initializeImagingLibraries();
    std::string failure;
    try {
        auto header = probe(input, failure);
        if (header)
            return std::make_shared<FileImageSource>(std::move(input), std::move(*header));
    } catch (const std::exception& error) {
        failure = error.what();
    }
    QUOR_LOG_ERROR(QuorCoreModule::logger(), "cannot open {} as an image: {}", input.name(),
                   trimmed(failure));
    return nullptr;
}

// ---- The incremental source: the bytes so far, and a source on them once their header reads.

class IncrementalImageSource : public ImageSource {
public:
    Status status() const override {
        std::lock_guard lock(_mutex);
        return _status;
    }
    std::size_t count() const override {
        auto inner = current();
        return inner ? inner->count() : 0;
    }
    std::optional<std::string> typeIdentifier() const override {
        auto inner = current();
        return inner ? inner->typeIdentifier() : std::nullopt;
    }
    std::optional<ImageProperties> containerProperties() const override {
        auto inner = current();
        return inner ? inner->containerProperties() : std::nullopt;
    }
    std::optional<ImageProperties> properties(std::size_t index) const override {
        auto inner = current();
        return inner ? inner->properties(index) : std::nullopt;
    }
    std::optional<CGImage> cgImage(std::size_t index,
                                   const std::optional<ImageOptions>& options) const override {
        auto inner = current();
        return inner ? inner->cgImage(index, options) : std::nullopt;
    }
    std::optional<CGImage> thumbnail(std::size_t index,
                                     const std::optional<ImageOptions>& options) const override {
        auto inner = current();
        return inner ? inner->thumbnail(index, options) : std::nullopt;
    }

    // data is everything received so far, not just the new part: each call copies it, probes from
    // the start and replaces the previous source, even by none.
    void update(const Bytes& data, bool isFinal) override {
        initializeImagingLibraries();
        auto bytes = std::make_shared<const Bytes>(data);
        std::shared_ptr<ImageSource> inner;
        std::string failure;
        Status status = Status::readingHeader;
        if (!bytes->empty()) {
            try {
                if (auto header = probe(Input{{}, bytes}, failure))
                    inner = std::make_shared<FileImageSource>(Input{{}, bytes}, std::move(*header));
            } catch (const std::exception&) {
                inner.reset();
            }
        }
        if (inner) {
            // A readable header is enough for complete on the final call; whether the pixels
            // decode shows when they are asked for.
            status = isFinal ? Status::complete : Status::incomplete;
        } else if (isFinal) {
            // No header although all bytes are there: the three outcomes are no bytes at all, a
            // format libvips recognises but cannot read, and one it does not know.
            SourcePtr source = bytes->empty() ? nullptr : vipsSource(Input{{}, bytes});
            const bool known = source && vips_foreign_find_load_source(source.get()) != nullptr;
            // The search for a loader leaves a message when it finds none; it is not wanted here.
            vips_error_clear();
            status = bytes->empty() ? Status::unexpectedEOF
                     : known        ? Status::invalidData
                                    : Status::unknownType;
        }
        {
            // The cache of decoded images goes with the source made of the older bytes.
            std::lock_guard lock(_mutex);
            _inner = std::move(inner);
            _status = status;
        }
        // Posted after the lock is released, since the mutex is not recursive and an observer that
        // calls status() or count() from the notification would otherwise block on it. The
        // finalized notice follows the updated one.
        NotificationCenter::defaultCenter().post(std::string(dataUpdatedNotification), this);
        if (isFinal)
            NotificationCenter::defaultCenter().post(std::string(dataFinalizedNotification), this);
    }

private:
    // Hands out a shared pointer, so a call in progress keeps its source alive while update()
    // swaps in another.
    std::shared_ptr<ImageSource> current() const {
        std::lock_guard lock(_mutex);
        return _inner;
    }

    mutable std::mutex _mutex;
    std::shared_ptr<ImageSource> _inner;
    Status _status = Status::readingHeader;
};

} // namespace

std::shared_ptr<ImageSource> openImageFile(const fs::path& path,
                                           const std::optional<ImageSource::CreateOptions>&) {
    // Only a regular file is read: opening a FIFO waits for a writer that may never come (a catalog
    // naming one, or one put at a master's path), and a device or a folder holds no image.
    std::error_code error;
    // status() follows symbolic links, so a link to a regular file is accepted. If the status
    // cannot be read, the path goes on to open(), which logs its own failure.
    if (const auto status = fs::status(path, error); !error && !fs::is_regular_file(status)) {
        QUOR_LOG_ERROR(QuorCoreModule::logger(), "cannot open {} as an image: not a regular file",
                       path.string());
        return nullptr;
    }
    return open(Input{path, nullptr});
}

std::shared_ptr<ImageSource> openImageData(const Bytes& data,
                                           const std::optional<ImageSource::CreateOptions>&) {
    // The bytes are copied into a shared buffer, so the caller may change or free its own
    // afterwards while the source goes on reading.
    return open(Input{{}, std::make_shared<const Bytes>(data)});
}

std::shared_ptr<ImageSource> makeIncrementalImageSource(const std::optional<ImageSource::CreateOptions>&) {
    return std::make_shared<IncrementalImageSource>();
}

// Opens a source for this one question and drops it again; callers that need more than one answer
// do better to keep a source, which caches. An index beyond the count gives nothing.
std::optional<ImageProperties> readImageProperties(const Bytes& data, std::size_t index) {
    auto source = openImageData(data, std::nullopt);
    return source ? source->properties(index) : std::nullopt;
}

} // namespace quor::imaging
