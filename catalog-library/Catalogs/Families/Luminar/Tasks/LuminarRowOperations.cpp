/*
 * Writes the volume, folder and image rows of a Luminar catalog, asking the GenericEntityGenerator
 * first so that a repeated request gives back the earlier entity instead of a second row. A folder
 * is built in a fixed order: the description of its volume, the volume row keyed by mount point,
 * then the path row keyed by volume number and folder key. An image row then links to that path
 * row, and its user attribute and EXIF rows carry the image's number. The generator and the
 * TaskFilings run through these steps as shared state: the first hands out numbers, the second
 * records what the running task has added. A refused row travels up as an empty optional, which
 * getAndInsertFolder turns into a thrown task error.
 */
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarRowOperations.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarEntities.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecords.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "core/Base/Error.h"
#include "core/Utils/Extensions/JsonReformat.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "database/Database.h"
#include "platform/Volumes/VolumeProvider.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <ctime>
#include <limits>
#include <memory>
#include <unordered_map>

namespace quor::luminar_rows {

namespace {

namespace fs = std::filesystem;
using W = LuminarCatalogWriterConstants;
using Json = nlohmann::ordered_json;

// These three texts label log entries and nothing parses them here. They list other parameters
// than the C++ functions take, so a changed signature needs no change in them.
constexpr std::string_view kVolumeOperation =
    "getAndInsertVolume(db:masterFolderURL:volumeInfoJSON:entityGenerator:)";
constexpr std::string_view kPathOperation =
    "getAndInsertPath(db:fullFolderPath:masterVolumeEntity:volumeInfoJSON:entityGenerator:relativePath:)";
constexpr std::string_view kImageOperation =
    "getAndInsertImage(db:master:version:masterVolumeEntity:masterPathEntity:entityGenerator:importSession:)";

// Keeps an absent value apart from an empty one in the log: no name prints as nil, an empty name
// as Optional("").
std::string printed(const std::optional<std::string>& value) {
    return value ? "Optional(\"" + *value + "\")" : "nil";
}

std::string printed(const std::optional<double>& value) {
    return value ? fmt::format("Optional({})", *value) : "nil";
}

// The file-system UUID as 36 upper-case hexadecimal digits in groups of 8, 4, 4, 4 and 12, when the
// text holds exactly 32 hexadecimal digits (with or without hyphens); FAT's and NTFS's shorter serial
// numbers are no UUID.
std::optional<std::string> canonicalUUID(std::string_view text) {
    std::string digits;
    for (const char c : text) {
        // Hyphens are dropped wherever they stand, so the grouping of the input does not matter,
        // only its digits.
        if (c == '-')
            continue;
        // The cast is needed because the character functions are undefined for negative char
        // values, which bytes above 0x7F can be.
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        digits += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // A serial number such as 1A2B-3C4D leaves 8 digits and ends here.
    if (digits.size() != 32)
        return std::nullopt;
    // The cuts at 8, 12, 16 and 20 leave 12 digits for the last group, so the five groups use up
    // all 32.
    return digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" +
           digits.substr(16, 4) + "-" + digits.substr(20);
}

// A number of seconds or pixels truncated toward zero; nothing when it is not finite or does not fit.
std::optional<std::int64_t> truncated(double value) {
    // This has to come before the range test: NaN compares false with both limits and would reach
    // the cast, which is undefined for it.
    if (!std::isfinite(value))
        return std::nullopt;
    // 3.9 becomes 3 and -3.9 becomes -3. Truncating before the range test means the value tested
    // is the very value that is cast.
    const double whole = std::trunc(value);
    // 2^63 is the first double outside the range; -2^63 is inside.
    if (whole >= 9223372036854775808.0 || whole < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

// An absent date, one that does not fit and the instant 1970-01-01T00:00:00 all give 0, so a
// caller cannot tell them apart by the result.
std::int64_t unixSeconds(const std::optional<Date>& date) {
    return date ? truncated(date->timeIntervalSince1970()).value_or(0) : 0;
}

// "yyyy-MM-dd'T'HH:mm:ss.000Z" in UTC; "0" without a dated session. The instant is the one the image
// rows store, whole seconds: a catalog tells its imports apart by that date, so sessions of one
// second (their fractions apart) share one import index rather than two imports of one date.
std::string importSessionReference(const ImportSessionDefinition* session) {
    // No session and a session without a date end in the same reference, "0", so their images
    // share one import index.
    const auto date = session ? session->importDate() : std::nullopt;
    if (!date)
        return "0";
    const double seconds = date->timeIntervalSince1970();
    // Limits the year that gmtime_r has to hold: 1e15 seconds are about 32 million years, well
    // within an int.
    if (!std::isfinite(seconds) || std::abs(seconds) > 1e15)
        return "0";
    // Goes through unixSeconds, as the import date column does, so the reference and the stored
    // date cannot round differently.
    const auto time = static_cast<std::time_t>(unixSeconds(date));
    std::tm utc{};
    // The reentrant form fills the local struct, so conversions on several threads do not
    // overwrite each other's result.
    if (!::gmtime_r(&time, &utc))
        return "0";
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions. 1700000000 seconds give
    // "2023-11-14T22:13:20.000Z".
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.000Z", utc.tm_year + 1900, utc.tm_mon + 1,
                       utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

std::int64_t marker(const VersionDefinition& version) {
    // The pointer form of the cast gives null for a version without flags instead of throwing, and
    // such a version is written like an unflagged one, with 0.
    const auto* flags = dynamic_cast<const HasFlags*>(&version);
    if (!flags)
        return 0;
    switch (flags->flagStatus()) {
    case PhotoStatusFlag::picked:
        return 1;
    case PhotoStatusFlag::rejected:
        return 2;
    default:
        return 0;
    }
}

// Orange and the other tags Luminar has no colour for are written as none.
std::int64_t color(const VersionDefinition& version) {
    const auto* flags = dynamic_cast<const HasFlags*>(&version);
    if (!flags)
        return 0;
    // The numbers are the catalog's own colour values, written out case by case so that they do
    // not depend on the order of PhotoColorTag.
    switch (flags->colorTag()) {
    case PhotoColorTag::red:
        return 1;
    case PhotoColorTag::yellow:
        return 2;
    case PhotoColorTag::green:
        return 3;
    case PhotoColorTag::blue:
        return 4;
    case PhotoColorTag::purple:
        return 5;
    default:
        return 0;
    }
}

// The insert of one row, logged under `operation` with `message` and the error when SQLite refuses it.
bool inserted(Database& db, std::string_view operation, std::string_view message,
              const std::function<void()>& insert) {
    // False means the row was refused and already logged, so callers only have to give up their
    // entity and add no log entry of their own.
    return database_task_frame::tolerated(db, operation, message, insert);
}

// Inserts the row and files it as written, so that the task's filings take it back
// (LuminarMasterCreationTask::takesBackItsRows).
template <class R>
void written(Database& db, TaskFilings& filings, const R& row) {
    // The insert is an argument and so runs before insertedRow is entered. When it throws, nothing
    // is filed, and the filings never hold a row that was not written.
    filings.insertedRow(db, R::databaseTableName, db.insert(row));
}

// A new entity of the category, whose row `write` writes (TaskFilings::filedWhenWritten).
std::optional<GenericEntity> createdWithRow(GenericEntityGenerator& generator, TaskFilings& filings,
                                            const std::string& reference, std::string_view category,
                                            const std::optional<std::string>& data,
                                            const std::function<bool(const GenericEntity&)>& write) {
    // The entity has to exist before its row, because the row stores the number the generator
    // gives it.
    const auto entity = *generator.createEntity(reference, std::string(category), data);
    // The callback's answer decides whether the entity stays: on false the caller gets nothing,
    // and a later lookup of the reference does not find an entity without a row.
    if (!filings.filedWhenWritten(generator, entity, [&] { return write(entity); }))
        return std::nullopt;
    return entity;
}

LuminarExifMetadata exifRow(std::int64_t id, std::int64_t image, const std::optional<EXIF>& exif,
                            const std::optional<IPTC>& iptc, const std::string& fileName,
                            std::int64_t created) {
    LuminarExifMetadata row;
    row._id_int_64 = id;
    row.marked_to_delete_bool = false;
    row._out_id_int_64 = image;
    // Both pointers look into the optional and are null without EXIF data, so the columns below
    // test the group first and then the single value.
    const auto* exposure = exif ? &exif->exposure : nullptr;
    const auto* photo = exif ? &exif->photo : nullptr;
    // Brings integer and floating-point fields alike to the double the columns take, with the
    // fallback for an absent one: ISO 400 gives 400.0, no ISO gives -1.0.
    const auto number = [](const auto& value, double fallback) {
        return value ? static_cast<double>(*value) : fallback;
    };
    row.iso_speed = exposure ? number(exposure->ISO, -1.0) : -1.0;
    row.shutter_speed = exposure ? number(exposure->exposureTime, -1.0) : -1.0;
    row.number = exposure ? number(exposure->aperture, 0.0) : 0.0;
    row.focal_len = photo ? number(photo->focalLength, -1.0) : -1.0;
    row.focal_len35mm = photo ? number(photo->focalLengthIn35mmFilm, -1.0) : -1.0;
    row.ev = exposure ? number(exposure->exposureBiasValue, -1.0) : -1.0;
    row.focal_len_min = photo ? number(photo->minFocalLength, -1.0) : -1.0;
    row.focal_len_max = photo ? number(photo->maxFocalLength, -1.0) : -1.0;
    row.shutter_min = 0.0;
    row.shutter_max = 0.0;
    // Copied from the column filled above, so both always hold the same f-number, and 0.0 when the
    // aperture is unknown.
    row.aperture = row.number;
    row.focus_distance = 0.0;
    row.bits_per_sample = 0;
    row.white_balance =
        exposure && exposure->whiteBalance ? static_cast<std::int64_t>(*exposure->whiteBalance) : 0;
    row.white_balance_index = row.white_balance;
    row.light_source =
        exposure && exposure->lightSource ? static_cast<std::int64_t>(*exposure->lightSource) : 0;
    row.metering_mode =
        exposure && exposure->meteringMode ? static_cast<std::int64_t>(*exposure->meteringMode) : -1;
    // Several creators are joined with a comma and no space: "Ann" and "Ben" give "Ann,Ben".
    // Without any, the text stays empty.
    std::string creators;
    if (iptc && iptc->contact.creator) {
        for (const auto& name : *iptc->contact.creator)
            creators += (creators.empty() ? "" : ",") + name;
    }
    row.camera_maker_wide_ch = creators;
    row.camera_name_wide_ch = photo && photo->make ? *photo->make : "";
    row.camera_model_wide_ch = photo && photo->model ? *photo->model : "";
    row.lens_maker_wide_ch = "";
    row.lens_pretty_name_wide_ch = photo && photo->lens ? *photo->lens : "";
    // Whole Unix seconds for every destination, unlike the creation date in the image row, which
    // may be in ticks.
    row.date_time_int_64 = created;
    // Lower-cased before the lookup, so names ending in "CR2" and "cr2" get the same answer.
    std::string extension = pathExtension(fileName);
    for (auto& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    row.is_raw_bool = image_type::rawExtensions().contains(extension);
    row.analog_balance = "analog_balance: [1.0, 1.0, 1.0, 1.0]";
    row.ad_tone_exposure = 0.0;
    row.ad_tone_contrast = exposure ? number(exposure->contrast, 0.0) : 0.0;
    row.is_full_filled_bool = false;
    row.exiv_version = 2;
    return row;
}

} // namespace

// MARK: Volume description

namespace {

// What the provider (or, for a volume it does not know, the path's form) says of the volume holding
// `path`; false when no volume can be made of it.
bool describeVolume(Json& description, const std::string& path, const VolumeProvider& provider) {
    // The JSON type keeps insertion order, so the order of the assignments in this function is the
    // order of the members in the stored text.
    description[LuminarVolumeInfo::keySensitiveKey] = false;
    if (const auto values = provider.resourceValues(path)) {
        description[LuminarVolumeInfo::mountPointKey] = values->mountPoint.generic_string();
        description[LuminarVolumeInfo::internalKey] = values->volumeIsInternal.value_or(false);
        if (values->volumeUUIDString) {
            // A UUID text that canonicalUUID turns down leaves the member out altogether; no empty
            // or shortened value is written.
            if (auto uuid = canonicalUUID(*values->volumeUUIDString))
                description[LuminarVolumeInfo::volumeUUIDKey] = *uuid;
        }
        description[LuminarVolumeInfo::ejectableKey] = values->volumeIsEjectable.value_or(false);
        if (values->deviceName)
            description[LuminarVolumeInfo::bsdNameKey] = *values->deviceName;
        return true;
    }
    // Reached when the provider has no values for the path. The volume is then derived by
    // CatalogVolume, and the members only the provider can supply stay absent.
    const auto volume = CatalogVolume::make(path, true, provider);
    if (!volume)
        return false;
    // Trailing slashes are removed so that one volume has one spelling, "/Volumes/Card/" becoming
    // "/Volumes/Card". The root would be left empty by this and is written as "/".
    description[LuminarVolumeInfo::mountPointKey] =
        removingTrailingSlashes(volume->volumeURL().generic_string()).empty()
            ? std::string("/")
            : removingTrailingSlashes(volume->volumeURL().generic_string());
    return true;
}

} // namespace

std::optional<Json> volumeInfoJSON(const std::string& path, GenericEntityGenerator& generator,
                                   const VolumeProvider& provider) {
    // Copies the shared description, so the caller may change its own without touching the one
    // other tasks read.
    if (const auto description = volumeDescription(path, generator, provider))
        return *description;
    return std::nullopt;
}

std::shared_ptr<const Json> volumeDescription(const std::string& path, GenericEntityGenerator& generator,
                                              const VolumeProvider& provider) {
    const std::string category(W::volumeJSONCategory);
    // Looks up the exact path text. Two folders of one volume are two entries here, even though
    // their descriptions may be equal.
    if (const auto known = generator.entity(path, category)) {
        // Parsing is a function of the text alone, so the memo serves every generator; it is bounded,
        // since the texts of many volumes may pass through one thread.
        thread_local std::unordered_map<std::string, std::shared_ptr<const Json>> parsed;
        // Keyed by the description's text and not by the path, so folders whose volumes are
        // described alike share one parsed object.
        if (const auto found = parsed.find(known->data); found != parsed.end())
            return found->second;
        std::shared_ptr<const Json> description;
        try {
            description = std::make_shared<const Json>(Json::parse(known->data));
        } catch (const nlohmann::json::exception&) {
            // Text that does not parse counts as a description without members: folder paths then
            // stay unchanged and the volume gets the reference "/?". The result is remembered like
            // any other, so the parse is not tried again.
            description = std::make_shared<const Json>(Json::object());
        }
        // Clearing drops only the memo's own references. Descriptions already handed out live on
        // through their shared pointers.
        if (parsed.size() >= 1024)
            parsed.clear();
        parsed.emplace(known->data, description);
        return description;
    }
    auto description = std::make_shared<Json>(Json::object());
    // A failure registers nothing, so the next call for the same path asks the provider again.
    if (!describeVolume(*description, path, provider))
        return nullptr;
    // Only the text is remembered. The object built here goes to this caller, and the next request
    // for the path parses the text and fills that thread's memo.
    generator.createEntity(path, category, volumeInfoText(*description));
    return description;
}

std::string volumeInfoText(const Json& description) {
    // The remembered entity and the volumes row both take their text from here, so one description
    // has the same text in both places.
    return prettyJSONString(description);
}

// MARK: Folder keys

std::string trimmingOuterSlashes(std::string_view path) {
    // One slash at most goes from each end: "/a/b/" gives "a/b", but "//a" gives "/a". The second
    // emptiness test is needed because "/" is already used up by the first step.
    if (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    if (!path.empty() && path.back() == '/')
        path.remove_suffix(1);
    return std::string(path);
}

std::string pathInVolume(const std::string& fullFolderPath, const Json& volumeInfoJSON) {
    const auto mount = volumeInfoJSON.find(LuminarVolumeInfo::mountPointKey);
    // Without a usable mount point there is nothing to measure against, and the path stays as it
    // is.
    if (mount == volumeInfoJSON.end() || !mount->is_string())
        return fullFolderPath;
    const std::string base = unescapingSlashes(mount->get<std::string>());
    // With the mount point "/Volumes/Card", the folder "/Volumes/Card/2024/May" gives "/2024/May".
    // The root is accepted without the containment test.
    if (base == "/" || isPathInside(fullFolderPath, base))
        return relativePath(fullFolderPath, base, true);
    // Covers a volume mounted elsewhere: "/Volumes/Card/2024" with the mount point "/mnt/card"
    // still gives "/2024", so the key does not depend on where the volume is mounted.
    if (fullFolderPath.starts_with("/Volumes/"))
        return removingVolumePrefix(fullFolderPath);
    return fullFolderPath;
}

std::string folderKey(const std::string& fullFolderPath, const Json& volumeInfoJSON) {
    // The volume part has to go first, since the slash that then leads the rest is the one
    // trimmed: "/2024/May" becomes "2024/May".
    return trimmingOuterSlashes(pathInVolume(fullFolderPath, volumeInfoJSON));
}

// MARK: Volume and path rows

std::optional<GenericEntity> getAndInsertVolume(Database& db, const Json& volumeInfoJSON,
                                                GenericEntityGenerator& generator, TaskFilings& filings) {
    // The mount point alone identifies a volume. Descriptions without one all share the reference
    // "/?" and therefore one volumes row.
    const auto mount = volumeInfoJSON.find(LuminarVolumeInfo::mountPointKey);
    const std::string reference = mount != volumeInfoJSON.end() && mount->is_string()
                                      ? unescapingSlashes(mount->get<std::string>())
                                      : std::string("/?");
    const std::string category(luminar_columns::volumes.name);
    // The first description wins: a later one with the same mount point but other members gets the
    // existing entity, and its text is not written.
    if (auto known = generator.entity(reference, category))
        return known;
    const std::string text = volumeInfoText(volumeInfoJSON);
    return createdWithRow(
        generator, filings, reference, category, std::nullopt, [&](const GenericEntity& entity) {
            return inserted(db, kVolumeOperation,
                            "Failed to write volumes info in LuminarRefFolderCreationTask because of error ",
                            [&] {
                                written(db, filings, LuminarVolume{entity.id_local, entity.uuid, text});
                            });
        });
}

std::optional<GenericEntity> getAndInsertPath(Database& db, const std::string& fullFolderPath,
                                              const GenericEntity& masterVolumeEntity,
                                              const Json& volumeInfoJSON, GenericEntityGenerator& generator,
                                              TaskFilings& filings,
                                              const std::optional<std::string>& relativePath) {
    // The same key serves in the reference and in the row, so the lookup and the stored path
    // cannot disagree.
    const std::string key = folderKey(fullFolderPath, volumeInfoJSON);
    // The same folder text on two volumes is two folders.
    const std::string reference = std::to_string(masterVolumeEntity.id_local) + ":" + key;
    const std::string category(luminar_columns::paths.name);
    // A known folder keeps the data of the call that created it, and a different relativePath
    // passed now has no effect.
    if (auto known = generator.entity(reference, category))
        return known;
    // An absent relative path is stored as empty text, so readers of the entity's data cannot tell
    // the two apart.
    return createdWithRow(
        generator, filings, reference, category, relativePath.value_or(""), [&](const GenericEntity& entity) {
            return inserted(
                db, kPathOperation,
                "Failed to write paths info in LuminarRefFolderCreationTask because of error ", [&] {
                    written(db, filings, LuminarPath{entity.id_local, masterVolumeEntity.id_local, key});
                });
        });
}

FolderRows getAndInsertFolder(Database& db, const std::string& taskName, const std::string& describedPath,
                              const std::string& folderPath, GenericEntityGenerator& generator,
                              TaskFilings& filings, const VolumeProvider& provider,
                              const std::optional<std::string>& relativePath) {
    // Only builds the error. The throw stays at each call, where the failing step can be seen.
    const auto fail = [&](std::string reason) {
        return CatalogCreatorError::failedToRunTask(taskName, std::move(reason));
    };
    // Comes first because the volume's reference and the folder's key are both read from its mount
    // point. describedPath chooses the volume, while folderPath alone decides the key.
    auto description = volumeDescription(describedPath, generator, provider);
    if (!description)
        throw fail("Database error [Failed to create the volume info]");
    const auto volume = getAndInsertVolume(db, *description, generator, filings);
    if (!volume)
        throw fail("Database error [Failed to create the volume]");
    const auto folder =
        getAndInsertPath(db, folderPath, *volume, *description, generator, filings, relativePath);
    if (!folder)
        throw fail("FileSystem error [Failed to create the path]");
    // The description may be moved only here, after the volume and path steps have read it.
    return {std::move(description), *volume, *folder};
}

// MARK: Image rows

std::string imageKey(const MasterDefinition& master, const VersionDefinition& version) {
    // Two versions of one master give two keys and so two image rows; a key made of the master
    // alone would merge them.
    return master.uuid() + "|" + version.uuid();
}

bool isOneComponent(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    // The bytes a name may not hold, looked up once each: every state file's and master's name is
    // checked.
    static constexpr auto kRefused = [] {
        // Built at compile time. Bytes from 0x80 up stay allowed, so names in UTF-8 with accents
        // or other scripts pass.
        std::array<bool, 256> refused{};
        for (std::size_t byte = 0; byte < 0x20; ++byte)
            refused[byte] = true;
        refused['/'] = refused[0x7F] = true;
        return refused;
    }();
    // Without the cast a negative char would turn into a huge index outside the table.
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return kRefused[static_cast<unsigned char>(c)]; });
}

FolderAndName folderAndName(const std::string& path) {
    // Doubled and trailing slashes need the general functions, because a plain cut at the last
    // slash would give an empty name for "/Photos/". The size test keeps "/" itself out of this
    // branch.
    if (path.find("//") != std::string::npos || (path.size() > 1 && path.back() == '/'))
        return {deletingLastPathComponent(path), lastPathComponent(path)};
    if (path == "/")
        return {path, path};
    const std::size_t slash = path.rfind('/');
    // A bare name such as "a.jpg" has an empty folder.
    if (slash == std::string::npos)
        return {std::string(), path};
    // "/Photos/a.jpg" gives "/Photos" and "a.jpg". In "/a.jpg" the slash stands at 0, where the
    // cut would leave an empty folder, so "/" is given instead.
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

std::optional<Date> takenWallClock(const ConversionCoordinator& coordinator, const MasterDefinition& master) {
    return coordinator.written().of(master).time().wallClock;
}

std::int64_t fileSizeOf(const std::optional<std::string>& path) {
    if (!path)
        return 0;
    // One stat answers both questions; every image row asks them.
    struct stat info {};
    // stat follows symbolic links, so a link to a photo gives the size of the photo. A folder
    // gives 0, as an empty file does.
    if (::stat(path->c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
        return 0;
    return static_cast<std::int64_t>(info.st_size);
}

// The steps run in a fixed order: name and size, lookup, import index, image and link rows, then
// the attribute rows. When an attribute row is refused the result is empty although the image and
// link rows are already written; they are filed by then, and undoing them is left to the task's
// filings.
std::optional<GenericEntity>
getAndInsertImage(Database& db, const MasterDefinition& master, const VersionDefinition& version,
                  const std::string& storedFileName, const GenericEntity& masterPathEntity,
                  GenericEntityGenerator& generator, TaskFilings& filings,
                  const ImportSessionDefinition* importSession, LuminarAppVersion destination,
                  const std::optional<Date>& creationDate, bool masterIsLost, bool* withoutSize,
                  std::optional<std::int64_t> measuredFileSize) {
    // Needed for the extension that decides the raw flag. A master without a name is turned away
    // before anything is registered, so this exit leaves nothing to take back.
    const auto fileName = master.preferredFileName();
    if (!fileName) {
        QUOR_CATALOG_LOG(
            LogLevel::error, kImageOperation,
            "Failed to write master because of error fileName: {}, masterPath: {}, Size : {}, {}",
            printed(fileName), printed(master.masterPath()), printed(master.pixelWidth()),
            printed(master.pixelHeight()));
        return std::nullopt;
    }
    // A size that is absent, not finite or does not fit is no size. A photo is never left out for
    // want of one: it is written with the columns' default, 0, which Luminar reads as not measured.
    const auto widthValue = master.resolvedPixelWidth();
    const auto heightValue = master.resolvedPixelHeight();
    std::int64_t width = widthValue ? truncated(*widthValue).value_or(0) : 0;
    std::int64_t height = heightValue ? truncated(*heightValue).value_or(0) : 0;
    // Both sides must be at least 1 after truncation. A width of 4000 without a height is written
    // as 0 by 0, so no row carries half a size.
    const bool sized = width > 0 && height > 0;
    if (!sized) {
        QUOR_CATALOG_LOG(LogLevel::warning, kImageOperation,
                         "Master written without its size: fileName: {}, masterPath: {}, Size : {}, {}",
                         printed(fileName), printed(master.masterPath()), printed(widthValue),
                         printed(heightValue));
        width = 0;
        height = 0;
    }
    const std::string key = imageKey(master, version);
    const std::string imagesCategory(luminar_columns::images.name);
    // A known image returns with nothing written and `withoutSize` untouched, even if the warning
    // about its size was logged just above.
    if (auto known = generator.entity(key, imagesCategory))
        return known;
    // A lost master has no file to measure, and the sources record no file size of a master: 0.
    const std::int64_t fileSize =
        masterIsLost ? 0 : (measuredFileSize ? *measuredFileSize : fileSizeOf(master.masterPath()));
    const std::int64_t creationSeconds = unixSeconds(creationDate);
    // Only this column depends on the destination. The import and modification dates stay in Unix
    // seconds, and the EXIF row gets creationSeconds unconverted.
    const std::int64_t storedCreationDate = destination == LuminarAppVersion::luminar4
                                                ? creationSeconds
                                                : luminar_dates::ticksOfUnixSeconds(creationSeconds);

    const std::string sessionReference = importSessionReference(importSession);
    const std::string sessionCategory(W::importSessionCategory);
    auto session = generator.entity(sessionReference, sessionCategory);
    if (!session) {
        // A number the images of one instant share; it names no row.
        session = *generator.createEntity(sessionReference, sessionCategory);
        // Filed directly, as no row insert decides whether the index is kept. A task that fails
        // later can still have it taken back.
        filings.filed(generator, *session);
    }
    const std::int64_t importDate = importSession ? unixSeconds(importSession->importDate()) : 0;
    // Unlike the other dates, a missing edit date becomes the current time and not 0. It is read
    // once, so the image row and the user attribute row carry the same value.
    const std::int64_t modificationDate = unixSeconds(version.lastEditedDate().value_or(Date::now()));

    // Both inserts share one callback: the link is tried only after the image row went in, and a
    // refusal of either one means the image entity is not kept.
    const auto image =
        createdWithRow(generator, filings, key, imagesCategory, std::nullopt, [&](const GenericEntity& made) {
            // The values are matched by position and many are plain integers, so two swapped ones
            // would still compile and end up in the wrong columns.
            LuminarImages imageRow{
                made.id_local,    0,          version.uuid(),    storedFileName,    width, height, fileSize,
                modificationDate, importDate, session->id_local, storedCreationDate};
            return inserted(db, kImageOperation,
                            "Failed to write paths info in LuminarMasterCreationTask because of error ",
                            [&] { written(db, filings, imageRow); }) &&
                   inserted(
                       db, kImageOperation,
                       "Failed to write images info in LuminarMasterCreationTask because of error ", [&] {
                           written(db, filings, LuminarPathsImages{masterPathEntity.id_local, made.id_local});
                       });
        });
    if (!image)
        return std::nullopt;

    // The image is new here (a known one returned above), and nothing looks its attribute rows up
    // again: their numbers alone are handed out, counted as entities are, so a task that fails leaves
    // no identity behind and the next rows get the numbers they would have had.
    std::int64_t rating = 0;
    // The rating is read from the version, while the EXIF values further down come from the
    // master. A negative rating is raised to 0, so -1 is stored as 0 and 4 stays 4.
    if (const auto container = makeMetaContainer(version, false); container && container->rating)
        rating = std::max<std::int64_t>(*container->rating, 0);
    // Filled by position as well. The last value is 1 for a lost master, which is how the catalog
    // tells it from a photo whose size was merely not measured.
    const LuminarImageUserAttributes userRow{
        generator.nextLocalId(std::string(luminar_columns::image_user_attributes.name)),
        0,
        image->id_local,
        0,
        marker(version),
        color(version),
        rating,
        modificationDate,
        0,
        std::string(),
        0,
        masterIsLost ? 1 : 0};
    if (!inserted(db, kImageOperation,
                  "Failed to write Image User Attributes info in LuminarMasterCreationTask because of error ",
                  [&] { written(db, filings, userRow); }))
        return std::nullopt;

    std::optional<EXIF> exif;
    std::optional<IPTC> iptc;
    // Without a container both optionals stay empty, and exifRow still makes a full row out of its
    // fallback values, so an image without metadata gets its EXIF row too.
    if (const auto container = makeMetaContainer(master, true)) {
        exif = container->exif;
        iptc = container->iptc;
    }
    const auto exifId = generator.nextLocalId(std::string(luminar_columns::image_exiv_attributes.name));
    const auto exifRowValues = exifRow(exifId, image->id_local, exif, iptc, *fileName, creationSeconds);
    if (!inserted(db, kImageOperation,
                  "Failed to write EXIF attributes info in LuminarMasterCreationTask because of error ",
                  [&] { written(db, filings, exifRowValues); }))
        return std::nullopt;
    // Set last, so it reports only an image whose rows were all written. It is never set to false
    // here, so the caller has to initialise it.
    if (withoutSize && !sized)
        *withoutSize = true;
    return image;
}

} // namespace quor::luminar_rows
