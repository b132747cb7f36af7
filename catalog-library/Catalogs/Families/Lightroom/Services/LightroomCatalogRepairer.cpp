#include "catalog-library/Catalogs/Families/Lightroom/Services/LightroomCatalogRepairer.h"

#include "catalog-library/Catalogs/ReaderBase/Repair/CatalogRepairError.h"
#include "catalog-library/Catalogs/ReaderBase/SQLiteCatalogFiles.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Dates/DateFormats.h"
#include "database/Database.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <cmath>
#include <ctime>
#include <sstream>
#include <system_error>

namespace quor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view updateImageSQL =
    "UPDATE Adobe_images\nSET captureTime = ?, originalCaptureTime = ?\nWHERE id_global = ?";
constexpr std::string_view updateXMPSQL = "UPDATE Adobe_AdditionalMetadata\nSET xmp = ?\nWHERE image = ?";

// "yyyy-MM-dd'T'HH:mm:ss.SSS" in UTC, then "Z".
std::string utcText(Date date) {
    const double seconds = date.timeIntervalSince1970();
    const double whole = std::floor(seconds);
    auto milliseconds = static_cast<int>(std::llround((seconds - whole) * 1000));
    auto time = static_cast<std::time_t>(whole);
    if (milliseconds == 1000) {
        milliseconds = 0;
        ++time;
    }
    std::tm parts{};
    gmtime_r(&time, &parts);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", parts.tm_year + 1900, parts.tm_mon + 1,
                       parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, milliseconds);
}

void setOrRemove(pugi::xml_node element, const char* name, const std::optional<Date>& date) {
    if (!date) {
        element.remove_attribute(name);
        return;
    }
    const std::string text = xmpString(*date);
    pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute)
        attribute = element.append_attribute(name);
    attribute.set_value(text.c_str());
}

} // namespace

// MARK: LightroomCatalogRepairer

std::shared_ptr<const RepairContext> LightroomCatalogRepairer::repairContext() {
    return std::make_shared<const LightroomRepairContext>();
}

std::optional<fs::path> LightroomCatalogRepairer::lockFileUrl() const {
    if (!catalogUrl)
        return std::nullopt;
    return fs::path(catalogUrl->string() + ".lock");
}

bool LightroomCatalogRepairer::init(const std::optional<fs::path>& url) {
    if (url) {
        const fs::path real = sqlite_catalog_files::resolvedPath(*url);
        std::error_code error;
        for (const fs::path& companion :
             {fs::path(url->string() + ".lock"), fs::path(real.string() + ".lock"),
              sqlite_catalog_files::companion(real, sqlite_catalog_files::walSuffix),
              sqlite_catalog_files::companion(real, sqlite_catalog_files::journalSuffix)}) {
            if (fs::exists(fs::symlink_status(companion, error))) {
                QUOR_CATALOG_LOG(
                    LogLevel::severe, "init(catalogUrl:)",
                    "The catalog is in use or has a transaction under way ({} exists): not repaired",
                    companion.string());
                return false;
            }
        }
    }
    return GRDBCatalogRepairer::init(url);
}

// MARK: VersionDateFix

VersionDateFix::VersionDateFix(std::optional<std::string> versionName, std::int64_t versionId,
                               std::string versionUuid, std::optional<Date> versionCaptureDate,
                               std::optional<Date> masterCaptureDate, std::optional<Bytes> versionXMP)
    : versionName(std::move(versionName)), versionId(versionId), versionUuid(std::move(versionUuid)),
      versionCaptureDate(versionCaptureDate), masterCaptureDate(masterCaptureDate),
      versionXMP(std::move(versionXMP)) {}

std::string VersionDateFix::description() const {
    return "VersionDateFix for " + versionUuid + " : version Capture Date = " +
           (versionCaptureDate ? utcText(*versionCaptureDate) : std::string("-"));
}

void VersionDateFix::apply(Database& db, const RepairContext&) {
    if (!masterCaptureDate && !versionCaptureDate)
        throw CatalogRepairError::invalidFixArguments();
    const DateFormatter& formatter = iso8601LocalDateFormatter();
    const Date captureDate = masterCaptureDate ? *masterCaptureDate : *versionCaptureDate;
    DatabaseValue original;
    if (masterCaptureDate && versionCaptureDate &&
        masterCaptureDate->timeIntervalSinceReferenceDate() !=
            versionCaptureDate->timeIntervalSinceReferenceDate())
        original = DatabaseValue(formatter.string(*versionCaptureDate));
    try {
        db.execute(updateImageSQL,
                   {DatabaseValue(formatter.string(captureDate)), original, DatabaseValue(versionUuid)});
    } catch (const std::exception& error) {
        throw CatalogRepairError::fixDidFail(error.what());
    }

    if (!versionXMP)
        return;
    const Bytes text = meta_utilities::xmpData(*versionXMP);
    const bool packed = text != *versionXMP;
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata)) {
        QUOR_CATALOG_LOG(LogLevel::severe, "apply(db:context:)",
                         "The XMP of version {} cannot be parsed: left as it is", versionUuid);
        return;
    }
    pugi::xml_node description = document.document_element().child("rdf:RDF").child("rdf:Description");
    if (!description) {
        QUOR_CATALOG_LOG(LogLevel::severe, "apply(db:context:)",
                         "The XMP of version {} has no rdf:Description: left as it is", versionUuid);
        return;
    }
    const std::optional<Date> created = masterCaptureDate ? masterCaptureDate : versionCaptureDate;
    setOrRemove(description, "xmp:CreateDate", created);
    setOrRemove(description, "exif:DateTimeDigitized", created);
    setOrRemove(description, "exif:DateTimeOriginal", versionCaptureDate);
    setOrRemove(description, "photoshop:DateCreated", versionCaptureDate);
    setOrRemove(description, "xmp:ModifyDate", masterCaptureDate);

    std::ostringstream output;
    document.save(output, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    const std::string rendered = output.str();
    DatabaseValue stored;
    if (packed) {
        auto blob = meta_utilities::lengthPrefixedData(rendered);
        if (!blob)
            throw CatalogRepairError::fixDidFail("the XMP is too large to be packed");
        stored = DatabaseValue(std::move(*blob));
    } else {
        stored = DatabaseValue(rendered);
    }
    try {
        db.execute(updateXMPSQL, {stored, DatabaseValue(versionId)});
    } catch (const std::exception& error) {
        throw CatalogRepairError::fixDidFail(error.what());
    }
}

} // namespace quor
