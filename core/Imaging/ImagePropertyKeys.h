/*
 * Gives the exact texts under which nested property dictionaries store image metadata. A reader
 * takes a plain key for a value of the image itself, or first a key in braces to reach a
 * sub-dictionary and then a key of that group. Several texts occur in more than one group, so a
 * key has its meaning only together with its dictionary. The texts are a storage format: if one is
 * altered, lookups in existing records miss, and through the views of ImageProperties a miss shows
 * as an absent value or a fallback, not as an error.
 */
#pragma once

// The one table of image-property key texts. The property dictionaries of ImageSource use them, and
// so do the catalogs that store image metadata as dictionaries of the same shape: Capture One,
// Aperture and the legacy Photos library key their IPTC dictionaries by exactly these texts
// ("ObjectName", "By-line", "Caption/Abstract", …), so a reader of such a record looks its values up
// here rather than spelling the texts again.
//
// Shapes of the values, as the readers of these dictionaries expect them:
// - integers as integers, rationals as doubles (an exposure time of 1/250 is 0.004);
// - GPS positions as positive decimal degrees, the hemisphere in the matching reference
//   ("N"/"S", "E"/"W"), the altitude positive with AltitudeRef 0 (above) or 1 (below sea level);
// - ISOSpeedRatings, ExifVersion, LensSpecification and the repeatable IPTC data sets as lists;
// - IPTC DateCreated as "yyyyMMdd", TimeCreated as "HHmmss±hhmm";
// - EXIF dates as they are stored, "yyyy:MM:dd HH:mm:ss".

#include <string_view>

namespace quor {

// Keys of the image dictionary itself.
inline constexpr std::string_view kCGImagePropertyFileSize = "FileSize";
// Width and height describe the stored pixels, before the orientation is applied.
// ImageProperties::imageSize() swaps them for the codes 5 to 8: 4000 by 3000 with code 6 is
// displayed as 3000 by 4000, while with code 3 it stays 4000 by 3000.
inline constexpr std::string_view kCGImagePropertyPixelWidth = "PixelWidth";
inline constexpr std::string_view kCGImagePropertyPixelHeight = "PixelHeight";
inline constexpr std::string_view kCGImagePropertyDPIWidth = "DPIWidth";
inline constexpr std::string_view kCGImagePropertyDPIHeight = "DPIHeight";
inline constexpr std::string_view kCGImagePropertyDepth = "Depth";
// The first place ImageProperties::orientation() looks; the values in {TIFF} and {IPTC} count only
// when this one is absent. With 6 here and 1 in {TIFF} the result is 6, so changing the TIFF value
// alone has no effect on it.
inline constexpr std::string_view kCGImagePropertyOrientation = "Orientation";
inline constexpr std::string_view kCGImagePropertyIsFloat = "IsFloat";
inline constexpr std::string_view kCGImagePropertyHasAlpha = "HasAlpha";
inline constexpr std::string_view kCGImagePropertyColorModel = "ColorModel";
inline constexpr std::string_view kCGImagePropertyProfileName = "ProfileName";

// Values of ColorModel.
inline constexpr std::string_view kCGImagePropertyColorModelRGB = "RGB";
// These values are matched as exact text, case included: "GRAY" is not equal to "Gray".
inline constexpr std::string_view kCGImagePropertyColorModelGray = "Gray";
inline constexpr std::string_view kCGImagePropertyColorModelCMYK = "CMYK";
inline constexpr std::string_view kCGImagePropertyColorModelLab = "Lab";

// The sub-dictionaries.
inline constexpr std::string_view kCGImagePropertyTIFFDictionary = "{TIFF}";
// The braces are part of the key, so a lookup of "GIF" does not find "{GIF}". They also keep the
// sub-dictionaries apart from the plain values that share the same map.
inline constexpr std::string_view kCGImagePropertyGIFDictionary = "{GIF}";
inline constexpr std::string_view kCGImagePropertyJFIFDictionary = "{JFIF}";
inline constexpr std::string_view kCGImagePropertyExifDictionary = "{Exif}";
inline constexpr std::string_view kCGImagePropertyPNGDictionary = "{PNG}";
inline constexpr std::string_view kCGImagePropertyIPTCDictionary = "{IPTC}";
inline constexpr std::string_view kCGImagePropertyGPSDictionary = "{GPS}";
inline constexpr std::string_view kCGImagePropertyRawDictionary = "{Raw}";
inline constexpr std::string_view kCGImagePropertyDNGDictionary = "{DNG}";

// {TIFF}
inline constexpr std::string_view kCGImagePropertyTIFFCompression = "Compression";
// Needed to interpret bare grayscale samples: TIFF code 0 makes sample 0 white, code 1 makes it
// black, and 2 means RGB.
inline constexpr std::string_view kCGImagePropertyTIFFPhotometricInterpretation = "PhotometricInterpretation";
inline constexpr std::string_view kCGImagePropertyTIFFDocumentName = "DocumentName";
inline constexpr std::string_view kCGImagePropertyTIFFImageDescription = "ImageDescription";
inline constexpr std::string_view kCGImagePropertyTIFFMake = "Make";
inline constexpr std::string_view kCGImagePropertyTIFFModel = "Model";
// Same text as the key of the image dictionary, so only the dictionary being searched decides
// which of the two orientations is read.
inline constexpr std::string_view kCGImagePropertyTIFFOrientation = "Orientation";
// Pixels per ResolutionUnit, so the number means little alone: 300 with unit 2 (inch) and 118 with
// unit 3 (centimetre) are nearly the same density, as 118 × 2.54 is 299.7. The TIFF view of
// ImageProperties reads the resolutions as integers, so a stored 72.5 comes back absent there.
inline constexpr std::string_view kCGImagePropertyTIFFXResolution = "XResolution";
inline constexpr std::string_view kCGImagePropertyTIFFYResolution = "YResolution";
inline constexpr std::string_view kCGImagePropertyTIFFResolutionUnit = "ResolutionUnit";
inline constexpr std::string_view kCGImagePropertyTIFFSoftware = "Software";
// When the file was last changed, which editing software may update. The moment of capture is
// DateTimeOriginal in {Exif}.
inline constexpr std::string_view kCGImagePropertyTIFFDateTime = "DateTime";
inline constexpr std::string_view kCGImagePropertyTIFFArtist = "Artist";
inline constexpr std::string_view kCGImagePropertyTIFFHostComputer = "HostComputer";
inline constexpr std::string_view kCGImagePropertyTIFFCopyright = "Copyright";

// {Exif}
inline constexpr std::string_view kCGImagePropertyExifExposureTime = "ExposureTime";
inline constexpr std::string_view kCGImagePropertyExifFNumber = "FNumber";
inline constexpr std::string_view kCGImagePropertyExifExposureProgram = "ExposureProgram";
inline constexpr std::string_view kCGImagePropertyExifSpectralSensitivity = "SpectralSensitivity";
// A list even when there is a single speed, so a reader has to take an element; asking for the
// value itself as an integer finds a value of another kind.
inline constexpr std::string_view kCGImagePropertyExifISOSpeedRatings = "ISOSpeedRatings";
inline constexpr std::string_view kCGImagePropertyExifSensitivityType = "SensitivityType";
// The constant's name has "Exif" once, but the text keeps it: "ExifVersion", not "Version". The
// GPS, JFIF and DNG version keys carry their prefix in the same way.
inline constexpr std::string_view kCGImagePropertyExifVersion = "ExifVersion";
inline constexpr std::string_view kCGImagePropertyExifDateTimeOriginal = "DateTimeOriginal";
inline constexpr std::string_view kCGImagePropertyExifDateTimeDigitized = "DateTimeDigitized";
// The Exif dates hold no time zone. Each of the three offsets completes one date: this one the
// DateTime in {TIFF}, the next two DateTimeOriginal and DateTimeDigitized. Without its offset a
// date is only local time at an unknown place.
inline constexpr std::string_view kCGImagePropertyExifOffsetTime = "OffsetTime";
inline constexpr std::string_view kCGImagePropertyExifOffsetTimeOriginal = "OffsetTimeOriginal";
inline constexpr std::string_view kCGImagePropertyExifOffsetTimeDigitized = "OffsetTimeDigitized";
inline constexpr std::string_view kCGImagePropertyExifCompressedBitsPerPixel = "CompressedBitsPerPixel";
// A logarithmic APEX value, not seconds: 1/250 s is stored as about 7.97, since 2 to the power
// 7.97 is about 250. ExposureTime holds the seconds directly.
inline constexpr std::string_view kCGImagePropertyExifShutterSpeedValue = "ShutterSpeedValue";
// Also APEX, twice the base-2 logarithm of the f-number: f/4 gives 4 and f/8 gives 6. It must not
// be shown as an f-number; FNumber holds that. MaxApertureValue uses the same scale.
inline constexpr std::string_view kCGImagePropertyExifApertureValue = "ApertureValue";
inline constexpr std::string_view kCGImagePropertyExifBrightnessValue = "BrightnessValue";
// Signed, in stops. Negative values are ordinary, and 0 means no compensation, which differs from
// a missing key.
inline constexpr std::string_view kCGImagePropertyExifExposureBiasValue = "ExposureBiasValue";
inline constexpr std::string_view kCGImagePropertyExifMaxApertureValue = "MaxApertureValue";
// In metres, with 0 standing for an unknown distance rather than a subject at the lens.
inline constexpr std::string_view kCGImagePropertyExifSubjectDistance = "SubjectDistance";
inline constexpr std::string_view kCGImagePropertyExifMeteringMode = "MeteringMode";
inline constexpr std::string_view kCGImagePropertyExifLightSource = "LightSource";
// A bit field, of which only the lowest bit says that the flash fired. 25 (binary 11001) means
// fired in automatic mode, while 16 and 24 are not zero although it did not fire, so testing for a
// nonzero value gives wrong answers.
inline constexpr std::string_view kCGImagePropertyExifFlash = "Flash";
inline constexpr std::string_view kCGImagePropertyExifFocalLength = "FocalLength";
inline constexpr std::string_view kCGImagePropertyExifUserComment = "UserComment";
// Digits after the decimal point of the matching date's seconds, not a count of milliseconds: "5"
// is 0.5 s and "05" is 0.05 s, so leading zeros matter.
inline constexpr std::string_view kCGImagePropertyExifSubsecTime = "SubsecTime";
inline constexpr std::string_view kCGImagePropertyExifSubsecTimeOriginal = "SubsecTimeOriginal";
inline constexpr std::string_view kCGImagePropertyExifSubsecTimeDigitized = "SubsecTimeDigitized";
inline constexpr std::string_view kCGImagePropertyExifColorSpace = "ColorSpace";
// The size the Exif writer recorded. It can differ from PixelWidth and PixelHeight when a program
// resized the picture but kept the old metadata.
inline constexpr std::string_view kCGImagePropertyExifPixelXDimension = "PixelXDimension";
inline constexpr std::string_view kCGImagePropertyExifPixelYDimension = "PixelYDimension";
// Pixels per FocalPlaneResolutionUnit on the sensor, which allows its size to be worked out: 6000
// pixels at 2500 per centimetre (unit 3) span 2.4 cm.
inline constexpr std::string_view kCGImagePropertyExifFocalPlaneXResolution = "FocalPlaneXResolution";
inline constexpr std::string_view kCGImagePropertyExifFocalPlaneYResolution = "FocalPlaneYResolution";
inline constexpr std::string_view kCGImagePropertyExifFocalPlaneResolutionUnit = "FocalPlaneResolutionUnit";
inline constexpr std::string_view kCGImagePropertyExifExposureIndex = "ExposureIndex";
inline constexpr std::string_view kCGImagePropertyExifSensingMethod = "SensingMethod";
inline constexpr std::string_view kCGImagePropertyExifFileSource = "FileSource";
inline constexpr std::string_view kCGImagePropertyExifSceneType = "SceneType";
inline constexpr std::string_view kCGImagePropertyExifCustomRendered = "CustomRendered";
inline constexpr std::string_view kCGImagePropertyExifExposureMode = "ExposureMode";
inline constexpr std::string_view kCGImagePropertyExifWhiteBalance = "WhiteBalance";
// 0 means that digital zoom was not used, so it must not be applied as a factor: a focal length
// multiplied by it would become 0.
inline constexpr std::string_view kCGImagePropertyExifDigitalZoomRatio = "DigitalZoomRatio";
// The text is shortened to "FocalLenIn35mmFilm"; the longer Exif tag name does not match. The
// value 0 means that the equivalent focal length is unknown.
inline constexpr std::string_view kCGImagePropertyExifFocalLenIn35mmFilm = "FocalLenIn35mmFilm";
inline constexpr std::string_view kCGImagePropertyExifSceneCaptureType = "SceneCaptureType";
inline constexpr std::string_view kCGImagePropertyExifGainControl = "GainControl";
inline constexpr std::string_view kCGImagePropertyExifContrast = "Contrast";
inline constexpr std::string_view kCGImagePropertyExifSaturation = "Saturation";
inline constexpr std::string_view kCGImagePropertyExifSharpness = "Sharpness";
inline constexpr std::string_view kCGImagePropertyExifSubjectDistRange = "SubjectDistRange";
inline constexpr std::string_view kCGImagePropertyExifImageUniqueID = "ImageUniqueID";
inline constexpr std::string_view kCGImagePropertyExifCameraOwnerName = "CameraOwnerName";
inline constexpr std::string_view kCGImagePropertyExifBodySerialNumber = "BodySerialNumber";
// Four numbers in a fixed order: shortest and longest focal length, then the lowest f-number at
// each. A 24-70 mm f/2.8 lens gives 24, 70, 2.8, 2.8.
inline constexpr std::string_view kCGImagePropertyExifLensSpecification = "LensSpecification";
inline constexpr std::string_view kCGImagePropertyExifLensMake = "LensMake";
inline constexpr std::string_view kCGImagePropertyExifLensModel = "LensModel";
inline constexpr std::string_view kCGImagePropertyExifLensSerialNumber = "LensSerialNumber";

// {GPS}
inline constexpr std::string_view kCGImagePropertyGPSVersion = "GPSVersion";
// Carries the sign that the position lacks: Latitude 33.86 with "S" means -33.86. Reading or
// writing one without the other can move a place to the opposite hemisphere.
inline constexpr std::string_view kCGImagePropertyGPSLatitudeRef = "LatitudeRef";
inline constexpr std::string_view kCGImagePropertyGPSLatitude = "Latitude";
inline constexpr std::string_view kCGImagePropertyGPSLongitudeRef = "LongitudeRef";
inline constexpr std::string_view kCGImagePropertyGPSLongitude = "Longitude";
// Read together with Altitude: 12.5 with reference 1 is 12.5 m below sea level, or -12.5.
inline constexpr std::string_view kCGImagePropertyGPSAltitudeRef = "AltitudeRef";
inline constexpr std::string_view kCGImagePropertyGPSAltitude = "Altitude";
// In UTC, unlike the camera's local Exif dates, and without a day; DateStamp supplies that. Around
// midnight the two sources can therefore name different days for one picture.
inline constexpr std::string_view kCGImagePropertyGPSTimeStamp = "TimeStamp";
inline constexpr std::string_view kCGImagePropertyGPSSatellites = "Satellites";
inline constexpr std::string_view kCGImagePropertyGPSStatus = "Status";
inline constexpr std::string_view kCGImagePropertyGPSMeasureMode = "MeasureMode";
inline constexpr std::string_view kCGImagePropertyGPSDOP = "DOP";
// Names the unit of Speed: "K" for km/h, "M" for miles per hour, "N" for knots. 100 with "K" and
// about 54 with "N" are the same speed.
inline constexpr std::string_view kCGImagePropertyGPSSpeedRef = "SpeedRef";
inline constexpr std::string_view kCGImagePropertyGPSSpeed = "Speed";
inline constexpr std::string_view kCGImagePropertyGPSTrackRef = "TrackRef";
inline constexpr std::string_view kCGImagePropertyGPSTrack = "Track";
// The direction the camera pointed, whereas Track is the direction in which the receiver moved.
// Both references tell true north ("T") from magnetic north ("M"), so angles with different
// references cannot be compared directly.
inline constexpr std::string_view kCGImagePropertyGPSImgDirectionRef = "ImgDirectionRef";
inline constexpr std::string_view kCGImagePropertyGPSImgDirection = "ImgDirection";
inline constexpr std::string_view kCGImagePropertyGPSMapDatum = "MapDatum";
inline constexpr std::string_view kCGImagePropertyGPSDestBearingRef = "DestBearingRef";
inline constexpr std::string_view kCGImagePropertyGPSDestBearing = "DestBearing";
inline constexpr std::string_view kCGImagePropertyGPSDateStamp = "DateStamp";
inline constexpr std::string_view kCGImagePropertyGPSHPositioningError = "HPositioningError";

// {IPTC}: the IIM record 2 data sets.
inline constexpr std::string_view kCGImagePropertyIPTCObjectTypeReference = "ObjectTypeReference";
inline constexpr std::string_view kCGImagePropertyIPTCObjectAttributeReference = "ObjectAttributeReference";
inline constexpr std::string_view kCGImagePropertyIPTCObjectName = "ObjectName";
inline constexpr std::string_view kCGImagePropertyIPTCEditStatus = "EditStatus";
// The scale runs downward: 1 is the most urgent and 8 the least.
inline constexpr std::string_view kCGImagePropertyIPTCUrgency = "Urgency";
inline constexpr std::string_view kCGImagePropertyIPTCSubjectReference = "SubjectReference";
inline constexpr std::string_view kCGImagePropertyIPTCCategory = "Category";
inline constexpr std::string_view kCGImagePropertyIPTCSupplementalCategory = "SupplementalCategory";
inline constexpr std::string_view kCGImagePropertyIPTCFixtureIdentifier = "FixtureIdentifier";
// Repeatable, so the value is a list with one keyword per element, not one joined text.
inline constexpr std::string_view kCGImagePropertyIPTCKeywords = "Keywords";
inline constexpr std::string_view kCGImagePropertyIPTCContentLocationCode = "ContentLocationCode";
inline constexpr std::string_view kCGImagePropertyIPTCContentLocationName = "ContentLocationName";
inline constexpr std::string_view kCGImagePropertyIPTCReleaseDate = "ReleaseDate";
inline constexpr std::string_view kCGImagePropertyIPTCReleaseTime = "ReleaseTime";
inline constexpr std::string_view kCGImagePropertyIPTCExpirationDate = "ExpirationDate";
inline constexpr std::string_view kCGImagePropertyIPTCExpirationTime = "ExpirationTime";
inline constexpr std::string_view kCGImagePropertyIPTCSpecialInstructions = "SpecialInstructions";
inline constexpr std::string_view kCGImagePropertyIPTCActionAdvised = "ActionAdvised";
inline constexpr std::string_view kCGImagePropertyIPTCReferenceService = "ReferenceService";
inline constexpr std::string_view kCGImagePropertyIPTCReferenceDate = "ReferenceDate";
inline constexpr std::string_view kCGImagePropertyIPTCReferenceNumber = "ReferenceNumber";
// Day and time are separate values and neither has separators, so a parser for the Exif dates
// cannot read them. A time of "143000+0100" is 14:30 at one hour ahead of UTC.
inline constexpr std::string_view kCGImagePropertyIPTCDateCreated = "DateCreated";
inline constexpr std::string_view kCGImagePropertyIPTCTimeCreated = "TimeCreated";
inline constexpr std::string_view kCGImagePropertyIPTCDigitalCreationDate = "DigitalCreationDate";
inline constexpr std::string_view kCGImagePropertyIPTCDigitalCreationTime = "DigitalCreationTime";
inline constexpr std::string_view kCGImagePropertyIPTCOriginatingProgram = "OriginatingProgram";
inline constexpr std::string_view kCGImagePropertyIPTCProgramVersion = "ProgramVersion";
inline constexpr std::string_view kCGImagePropertyIPTCObjectCycle = "ObjectCycle";
// The hyphen here and the slashes in keys such as "Province/State" belong to the texts, so a key
// cannot be derived from its constant's name.
inline constexpr std::string_view kCGImagePropertyIPTCByline = "By-line";
inline constexpr std::string_view kCGImagePropertyIPTCBylineTitle = "By-lineTitle";
inline constexpr std::string_view kCGImagePropertyIPTCCity = "City";
inline constexpr std::string_view kCGImagePropertyIPTCSubLocation = "SubLocation";
inline constexpr std::string_view kCGImagePropertyIPTCProvinceState = "Province/State";
inline constexpr std::string_view kCGImagePropertyIPTCCountryPrimaryLocationCode =
    "Country/PrimaryLocationCode";
inline constexpr std::string_view kCGImagePropertyIPTCCountryPrimaryLocationName =
    "Country/PrimaryLocationName";
inline constexpr std::string_view kCGImagePropertyIPTCOriginalTransmissionReference =
    "OriginalTransmissionReference";
inline constexpr std::string_view kCGImagePropertyIPTCHeadline = "Headline";
inline constexpr std::string_view kCGImagePropertyIPTCCredit = "Credit";
inline constexpr std::string_view kCGImagePropertyIPTCSource = "Source";
inline constexpr std::string_view kCGImagePropertyIPTCCopyrightNotice = "CopyrightNotice";
inline constexpr std::string_view kCGImagePropertyIPTCContact = "Contact";
inline constexpr std::string_view kCGImagePropertyIPTCCaptionAbstract = "Caption/Abstract";
inline constexpr std::string_view kCGImagePropertyIPTCWriterEditor = "Writer/Editor";
inline constexpr std::string_view kCGImagePropertyIPTCImageType = "ImageType";
// The last source ImageProperties::orientation() tries. The view reads it as an integer, so a
// letter code such as "L" counts as absent and the result falls back to 1.
inline constexpr std::string_view kCGImagePropertyIPTCImageOrientation = "ImageOrientation";
inline constexpr std::string_view kCGImagePropertyIPTCLanguageIdentifier = "LanguageIdentifier";
// The IPTC view reads whole numbers only: 4 is returned, 4.5 is treated as absent.
inline constexpr std::string_view kCGImagePropertyIPTCStarRating = "StarRating";
inline constexpr std::string_view kCGImagePropertyIPTCRightsUsageTerms = "RightsUsageTerms";
inline constexpr std::string_view kCGImagePropertyIPTCScene = "Scene";

// {GIF}
inline constexpr std::string_view kCGImagePropertyGIFLoopCount = "LoopCount";
// Seconds a frame stays visible, in the clamped form. ImageProperties prefers UnclampedDelayTime
// and ignores GIF delays that are not above 0: unclamped 0 with 0.1 here gives 0.1.
inline constexpr std::string_view kCGImagePropertyGIFDelayTime = "DelayTime";
inline constexpr std::string_view kCGImagePropertyGIFImageColorMap = "ImageColorMap";
inline constexpr std::string_view kCGImagePropertyGIFHasGlobalColorMap = "HasGlobalColorMap";
inline constexpr std::string_view kCGImagePropertyGIFUnclampedDelayTime = "UnclampedDelayTime";

// {PNG}, the animated-PNG values included.
inline constexpr std::string_view kCGImagePropertyPNGGamma = "Gamma";
inline constexpr std::string_view kCGImagePropertyPNGInterlaceType = "InterlaceType";
// A density per metre, not per inch: 300 dpi is about 11811, as 300 / 0.0254 shows.
inline constexpr std::string_view kCGImagePropertyPNGXPixelsPerMeter = "XPixelsPerMeter";
inline constexpr std::string_view kCGImagePropertyPNGYPixelsPerMeter = "YPixelsPerMeter";
inline constexpr std::string_view kCGImagePropertyPNGsRGBIntent = "sRGBIntent";
inline constexpr std::string_view kCGImagePropertyPNGAuthor = "Author";
inline constexpr std::string_view kCGImagePropertyPNGCopyright = "Copyright";
inline constexpr std::string_view kCGImagePropertyPNGCreationTime = "CreationTime";
inline constexpr std::string_view kCGImagePropertyPNGDescription = "Description";
inline constexpr std::string_view kCGImagePropertyPNGSoftware = "Software";
inline constexpr std::string_view kCGImagePropertyPNGTitle = "Title";
// The three animation texts equal those of {GIF}, so the dictionary alone tells the formats apart.
// ImageProperties asks the GIF dictionary first and this one second. A missing loop count reads as
// 1, while a stored 0 means endless repetition in both formats.
inline constexpr std::string_view kCGImagePropertyAPNGLoopCount = "LoopCount";
inline constexpr std::string_view kCGImagePropertyAPNGDelayTime = "DelayTime";
inline constexpr std::string_view kCGImagePropertyAPNGUnclampedDelayTime = "UnclampedDelayTime";

// {JFIF}
inline constexpr std::string_view kCGImagePropertyJFIFVersion = "JFIFVersion";
inline constexpr std::string_view kCGImagePropertyJFIFXDensity = "XDensity";
inline constexpr std::string_view kCGImagePropertyJFIFYDensity = "YDensity";
// With 0 the two densities give only the pixel aspect ratio and no physical size; 1 means per inch
// and 2 per centimetre.
inline constexpr std::string_view kCGImagePropertyJFIFDensityUnit = "DensityUnit";
inline constexpr std::string_view kCGImagePropertyJFIFIsProgressive = "IsProgressive";

// {DNG}
inline constexpr std::string_view kCGImagePropertyDNGVersion = "DNGVersion";
inline constexpr std::string_view kCGImagePropertyDNGUniqueCameraModel = "UniqueCameraModel";
// The camera's response to a neutral colour, one number per channel, so white-balance gains are
// the reciprocals: 0.5, 1, 0.625 gives gains of 2, 1 and 1.6.
inline constexpr std::string_view kCGImagePropertyDNGAsShotNeutral = "AsShotNeutral";

} // namespace quor
