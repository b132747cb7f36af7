/*
 * Turns the parsed fields of one item into its metadata record. makeIVPhotoMetadata copies the
 * plain values, then has makeEXIF and makeIPTC read the same dictionary; IVFSPhotoMetadata::make
 * wraps the result for the folder-style entities, and ivPhotoMetadataOf takes it out again. The
 * helpers in the unnamed namespace answer with an absent value for a missing field, so the
 * builders can assign most results without a test. Some fields are read twice in different forms:
 * IPTC_Creator is one text in the record but a list in the IPTC contact.
 */
#include "catalog-library/Catalogs/Families/IView/Reader/IVPhotoMetadataBuilder.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <atomic>
#include <cmath>

namespace quor {

namespace iview_metadata {

namespace {

// 1904-01-01 lies this many seconds before 1970-01-01.
constexpr double kSecondsFrom1904To1970 = 2'082'844'800;

// Copies the text out of the dictionary. A field that holds an empty text stays present and empty;
// only a null pointer becomes absent.
std::optional<std::string> text(const IVFieldDictionary& fields, std::string_view name) {
    if (const std::string* value = fields.text(name))
        return *value;
    return std::nullopt;
}

// NaN and the infinities count as absent, so whoever reads the EXIF value need only check that it
// is there.
std::optional<double> finite(const IVFieldDictionary& fields, std::string_view name) {
    const auto value = fields.number(name);
    if (value && std::isfinite(*value))
        return value;
    return std::nullopt;
}

// Without a bar, find gives npos and substr keeps the whole text. "Red||12" becomes "Red", and a
// text that begins with the bars becomes empty.
std::string cutAtDoubleBar(const std::string& text) {
    return text.substr(0, text.find("||"));
}

// A comma-separated text as a list: split, empty pieces dropped, each piece trimmed and cut at "||".
std::optional<std::vector<std::string>> textList(const IVFieldDictionary& fields, std::string_view name) {
    const std::string* value = fields.text(name);
    if (!value)
        return std::nullopt;
    // The cut runs after the empty pieces are dropped, so it can itself leave an empty piece in
    // the list: "Ann, Bob||2,,||x" gives "Ann", "Bob" and "".
    auto pieces = meta_utilities::stringArray(std::optional<std::string_view>(*value), ',', true);
    if (pieces)
        for (std::string& piece : *pieces)
            piece = cutAtDoubleBar(piece);
    return pieces;
}

// Copies a field already stored as a list. Unlike textList it neither splits nor cuts at "||";
// makeIPTC does the cutting itself for the categories.
std::optional<std::vector<std::string>> storedList(const IVFieldDictionary& fields, std::string_view name) {
    if (const auto* list = fields.list(name))
        return *list;
    return std::nullopt;
}

// The textual form of a user field's value: a text as it is, a number in decimal.
std::string textualForm(const IVFieldValue& value) {
    // The branch is picked at compile time for each alternative of the variant. The last one takes
    // whatever the others do not name, so a new alternative must either suit std::to_string or get
    // its own branch.
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                std::string joined;
                // The comma depends on the text joined so far, not on the position: {"a", "", "b"}
                // gives "a,,b", but {"", "a"} gives just "a".
                for (const std::string& piece : v)
                    joined += (joined.empty() ? "" : ",") + piece;
                return joined;
            } else if constexpr (std::is_same_v<T, double>) {
                return realText(v);
            } else if constexpr (std::is_same_v<T, IVSixIntegers>) {
                // Writes the three fractions as stored, without dividing, so a zero denominator
                // does no harm here: {51, 1, 30, 1, 0, 0} gives "51/1 30/1 0/0".
                return fmt::format("{}/{} {}/{} {}/{}", v[0], v[1], v[2], v[3], v[4], v[5]);
            } else {
                return std::to_string(v);
            }
        },
        value);
}

// Degrees, minutes and (when its denominator is not 0) seconds of a position; nothing when the degrees
// or minutes have a zero denominator.
std::optional<double> coordinate(const IVSixIntegers& six) {
    if (six[1] == 0 || six[3] == 0)
        return std::nullopt;
    // The casts keep the fractions from being cut to whole numbers. {51, 1, 30, 1, 36, 1} gives 51
    // + 30/60 + 36/3600 = 51.51. The hemisphere is not applied here; makeEXIF passes it to the GPS
    // setters separately.
    double value = static_cast<double>(six[0]) / static_cast<double>(six[1]) +
                   static_cast<double>(six[2]) / static_cast<double>(six[3]) / 60;
    if (six[5] != 0)
        value += static_cast<double>(six[4]) / static_cast<double>(six[5]) / 3600;
    return value;
}

// The EXIF case of a stored number; `otherwise` without a number or for one no case has.
template <class E>
E exifCase(std::optional<std::int32_t> value, E otherwise) {
    return value ? exifFromRawValue<E>(*value).value_or(otherwise) : otherwise;
}

// Unpacks the EXIF Flash bit field: bit 0 fired, bits 1-2 return, bits 3-4 mode, bit 5 function,
// bit 6 red-eye. The value 25 (0x19) gives fired, return 0, mode 3, function present, no red-eye.
EXIF::ExifFlash flashOf(std::int32_t value) {
    EXIF::ExifFlash flash;
    flash.exifFired = (value & 0x01) != 0;
    flash.exifReturn = (value >> 1) & 0x03;
    flash.exifMode = (value >> 3) & 0x03;
    // This bit is inverted: when set, it says that the camera has no flash function.
    flash.exifFunction = (value & 0x20) == 0;
    flash.exifRedEyeMode = (value & 0x40) != 0;
    return flash;
}

// Used by makeEXIF and makeIPTC alike, so the EXIF capture date and the IPTC creation date come
// from the same field.
std::optional<Date> captureDate(const IVFieldDictionary& fields) {
    if (const std::string* value = fields.text("EXIF_CaptureDate"))
        return meta_utilities::exifDate(*value);
    return std::nullopt;
}

} // namespace

Date dateSince1904(std::uint32_t seconds) {
    // The subtraction is done in double, so counts below the offset give negative times before
    // 1970 instead of wrapping round: 0 is 1904-01-01 and 2082844800 is 1970-01-01. The 32-bit
    // count runs out in February 2040.
    return Date::since1970(static_cast<double>(seconds) - kSecondsFrom1904To1970);
}

EXIF makeEXIF(const IVFieldDictionary& fields) {
    EXIF exif;
    auto& photo = exif.photo;
    auto& exposure = exif.exposure;
    photo.software = text(fields, "EXIF_Software");
    photo.make = text(fields, "EXIF_Maker");
    photo.model = text(fields, "EXIF_Model");
    photo.lens = text(fields, "EXIF_Lens");
    photo.focalLength = finite(fields, "EXIF_FocalLength");
    photo.focusDistance = finite(fields, "EXIF_FocusDistance");
    const auto sensing = fields.int32("EXIF_SensingMethod");
    photo.sensingMethod =
        sensing ? exifFromRawValue<EXIFSensingMethod>(*sensing) : EXIFSensingMethod::NotDefined;
    const std::string* space = fields.text("INFO_ColorSpace");
    // Looks for the name anywhere in the text, with case respected, so "sRGB IEC61966-2.1" counts
    // as sRGB. The sRGB test comes first and wins if both names occur.
    photo.colorSpace = !space                                         ? EXIFColorSpace::Unknown
                       : space->find("sRGB") != std::string::npos     ? EXIFColorSpace::sRGB
                       : space->find("AdobeRGB") != std::string::npos ? EXIFColorSpace::AdobeRGB
                                                                      : EXIFColorSpace::Unknown;
    if (const auto flash = fields.int32("EXIF_Flash"))
        exif.flash = flashOf(*flash);
    if (const auto iso = fields.int32("EXIF_ISOSpeed"))
        exposure.ISO = *iso;
    exif.gps.altitude = finite(fields, "GPS_Altitude");
    if (const IVSixIntegers* latitude = fields.sixIntegers("GPS_Latitude")) {
        const auto reference = text(fields, "GPS_LatitudeRef");
        // The view passed on points into `reference`, so that local copy must live until the call
        // returns. The coordinate itself may be absent here, when coordinate meets a zero
        // denominator.
        exif.gps.setLatitude(coordinate(*latitude),
                             reference ? std::optional<std::string_view>(*reference) : std::nullopt);
    }
    if (const IVSixIntegers* longitude = fields.sixIntegers("GPS_Longitude")) {
        const auto reference = text(fields, "GPS_LongitudeRef");
        exif.gps.setLongitude(coordinate(*longitude),
                              reference ? std::optional<std::string_view>(*reference) : std::nullopt);
    }
    exif._captureDate = captureDate(fields);
    exposure.aperture = finite(fields, "EXIF_Aperture");
    exposure.exposureTime = finite(fields, "EXIF_ShutterSpeed");
    exposure.exposureBiasValue = finite(fields, "EXIF_ExposureBias");
    // For these three a number without a matching case falls back to the named default, whereas
    // the sensing method above becomes absent.
    exposure.meteringMode = exifCase(fields.int32("EXIF_MeteringMode"), EXIFMeteringMode::Unknown);
    exposure.exposureProgram = exifCase(fields.int32("EXIF_Program"), EXIFExposureProgram::NotDefined);
    exposure.lightSource = exifCase(fields.int32("EXIF_LightSource"), EXIFLightSource::Unknown);
    exposure.exposureMode = EXIFExposureMode::Auto;
    if (space)
        exposure.colorModel = trimmingTrailingWhitespace(*space);
    return exif;
}

IPTC makeIPTC(const IVFieldDictionary& fields, const std::vector<std::string>& userFieldNames) {
    IPTC iptc;
    auto& content = iptc.content;
    iptc.copyright.copyright = text(fields, "IPTC_Copyright");
    iptc.copyright.usageTerms = text(fields, "IPTC_UsageTerms");
    content.description = text(fields, "IPTC_Caption");
    content.descriptionWriter = textList(fields, "IPTC_CaptionWriter");
    content.headline = text(fields, "IPTC_Headline");
    content.category = text(fields, "IPTC_PrimaryCategory");
    content.otherCategories = storedList(fields, "IPTC_Category");
    // Cuts the copy that storedList returned; the dictionary keeps its full texts.
    if (content.otherCategories)
        for (std::string& category : *content.otherCategories)
            category = cutAtDoubleBar(category);
    content.subjectCode = storedList(fields, "IPTC_SubjectReference");
    content.keywords = storedList(fields, "IPTC_Keyword");
    content.faces = storedList(fields, "IPTC_People");
    content.events = storedList(fields, "IPTC_Event");
    iptc.extended.peopleShown = content.faces;
    // An event list that is present but empty gives a present, empty event text; only a missing
    // list leaves it absent.
    if (content.events) {
        std::string joined;
        for (const std::string& event : *content.events)
            joined += (joined.empty() ? "" : ",") + event;
        iptc.extended.event = joined;
    }
    if (!userFieldNames.empty()) {
        // The list exists as soon as the catalog names any user field, even if none of them holds
        // a value.
        content.userfields.emplace();
        const auto& keys = userFieldKeys();
        for (std::size_t i = 0; i < userFieldNames.size(); ++i) {
            if (i >= keys.size()) {
                // The flag is shared by all calls, and the atomic exchange lets just one caller
                // log, so the warning appears once per process rather than once per item.
                static std::atomic<bool> logged{false};
                if (!logged.exchange(true))
                    QUOR_CATALOG_LOG(
                        LogLevel::warning, "makeIPTC(fields:userFieldNames:)",
                        "the catalog names {} user fields; those beyond the sixteenth hold no value",
                        userFieldNames.size());
                break;
            }
            // Name and key are paired by position, and a field without a value is skipped. With
            // names {"Job", "Mood"} and only the second field set, to "calm", the list is the
            // single entry "Mood/calm".
            if (const IVFieldValue* value = fields.value(keys[i]))
                content.userfields->push_back(userFieldNames[i] + "/" + textualForm(*value));
        }
    }
    auto& image = iptc.image;
    image.dateCreated = captureDate(fields);
    image.intellectualGenre = textList(fields, "IPTC_IntellectualGenre");
    image.iptcScene = storedList(fields, "IPTC_Scene");
    image.location = text(fields, "IPTC_Location");
    image.city = text(fields, "IPTC_City");
    image.stateProvince = text(fields, "IPTC_State");
    image.country = text(fields, "IPTC_Country");
    image.countryIsoCode = text(fields, "IPTC_CountryCode");
    auto& contact = iptc.contact;
    contact.creator = textList(fields, "IPTC_Creator");
    contact.jobTitle = text(fields, "IPTC_CreatorTitle");
    contact.address = text(fields, "IPTC_CreatorAddress");
    contact.city = text(fields, "IPTC_CreatorCity");
    contact.stateProvince = text(fields, "IPTC_CreatorState");
    contact.postalCode = text(fields, "IPTC_CreatorPostcode");
    contact.country = text(fields, "IPTC_CreatorCountry");
    contact.phone = text(fields, "IPTC_CreatorPhone");
    contact.email = text(fields, "IPTC_CreatorEmail");
    contact.website = text(fields, "IPTC_CreatorURL");
    auto& status = iptc.status;
    status.title = text(fields, "IPTC_Status");
    status.instructions = text(fields, "IPTC_Instructions");
    status.creditLine = textList(fields, "IPTC_Credit");
    status.source = text(fields, "IPTC_Source");
    return iptc;
}

} // namespace iview_metadata

std::shared_ptr<IVPhotoMetadata> makeIVPhotoMetadata(const IVFieldDictionary& fields,
                                                     const std::vector<std::string>& userFieldNames) {
    auto metadata = std::make_shared<IVPhotoMetadata>();
    // Stands in for the helper of the same name, which lies inside iview_metadata and is not found
    // by plain name from here.
    const auto text = [&](std::string_view name) -> std::optional<std::string> {
        if (const std::string* value = fields.text(name))
            return *value;
        return std::nullopt;
    };
    metadata->title = text("IPTC_Title");
    metadata->caption = text("IPTC_Caption");
    metadata->rights = text("IPTC_Copyright");
    metadata->creator = text("IPTC_Creator");
    metadata->usageTerms = text("IPTC_UsageTerms");
    // The cell keeps the rating in four bits; only 1 to 5 are ratings.
    if (const auto rating = fields.int32("INFO_Rating"); rating && *rating >= 0 && *rating <= 5)
        metadata->rating = *rating;
    // Kept as the raw number; takeFromIVMaster maps it to a colour through ivLabelColorTag.
    metadata->colorTag = fields.int32("INFO_Label");
    metadata->favorite = std::nullopt;
    if (const auto created = fields.uint32("INFO_CreationDate"))
        metadata->creationDate = iview_metadata::dateSince1904(*created);
    if (const auto modified = fields.uint32("INFO_ModificationDate"))
        metadata->modificationDate = iview_metadata::dateSince1904(*modified);
    metadata->exif = iview_metadata::makeEXIF(fields);
    metadata->iptc = iview_metadata::makeIPTC(fields, userFieldNames);
    // Relies on userFieldKeys() having at least as many entries as `ud`. Only texts are taken: a
    // user field stored as a number stays absent here, though makeIPTC still lists it through
    // textualForm.
    for (std::size_t i = 0; i < metadata->ud.size(); ++i)
        metadata->ud[i] = text(userFieldKeys()[i]);
    return metadata;
}

std::shared_ptr<const IVFSPhotoMetadata>
IVFSPhotoMetadata::make(const IVFieldDictionary& fields, const std::vector<std::string>& userFieldNames) {
    // The record becomes const once wrapped, which lets master and version share it without either
    // changing it for the other.
    return std::make_shared<const IVFSPhotoMetadata>(makeIVPhotoMetadata(fields, userFieldNames));
}

// A null reference or a block of another reader gives null. The returned pointer owns nothing: it
// is valid only while the block keeps its record alive.
const IVPhotoMetadata* ivPhotoMetadataOf(const FSPhotoMetadataRef& metadata) {
    const auto* block = dynamic_cast<const IVFSPhotoMetadata*>(metadata.get());
    return block ? block->record().get() : nullptr;
}

} // namespace quor
