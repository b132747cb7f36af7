/*
 * Gives the row tests in-memory source entities whose answers are plain public fields: a test
 * builds an object, sets the fields its case needs, and the overridden getters hand those values
 * back unchanged. A field left alone reads as absent, so a test states only the facts it is about.
 * Metadata goes through a record object that runs the test's own function on the container, and
 * keywords are looked up by uuid in maps the test fills. The time zone guard stands apart: it
 * changes process-wide state and puts it back when its scope ends.
 */
#pragma once

// Source objects for the Capture One writer's row tests: masters, versions and videos with the file
// facts, flags and metadata records the rows are made of.

#include "catalog-library/Catalogs/Model/KeywordManager.h"
#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/Metadata/PhotoMetadataRecords.h"
#include "catalog-library/tests/support/FakeCatalog.h"

#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor::testing {

// A metadata record that fills the loaded container as the test says.
struct FillingMetadataRecord : PhotoMetadataRecord {
    // The function is kept and run on every applyTo() call, so whatever it captures by reference
    // must outlive the record.
    explicit FillingMetadataRecord(std::function<void(MetaContainer&)> fill) : fill(std::move(fill)) {}
    std::shared_ptr<MetaContainer> makeContainer(const MetaContainerRequest&) const override {
        // The container starts default-made and the request is ignored; the test's values arrive
        // only through applyTo().
        return std::make_shared<MetaContainer>();
    }
    void applyTo(MetaContainer& container) const override { fill(container); }
    std::function<void(MetaContainer&)> fill;
};

// Returns the record as a pointer to const, the type the metadata fields of the source objects
// below hold, so a test can assign the result directly.
inline std::shared_ptr<const PhotoMetadataRecord> metadataRecord(std::function<void(MetaContainer&)> fill) {
    return std::make_shared<FillingMetadataRecord>(std::move(fill));
}

// What a source reader answers of its keywords: the manager, and each photo's or video version's own
// by uuid (none for one not listed).
class AnswersKeywords : public virtual HasKeywords, public virtual HasVideoKeywords {
public:
    std::shared_ptr<KeywordManager> keywordManager() override { return manager; }
    std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition& photo) override {
        const auto found = photoKeywords.find(photo.uuid());
        // A uuid that is not in the map gives nullopt, while one listed with an empty vector gives
        // an empty list. The two answers differ, so list a photo with {} when it should have been
        // read and found without keywords.
        if (found == photoKeywords.end())
            return std::nullopt;
        return found->second;
    }
    std::optional<std::vector<CatalogKeyword>> videoKeywords(const VideoVersionDefinition& video) override {
        const auto found = videoVersionKeywords.find(video.uuid());
        if (found == videoVersionKeywords.end())
            return std::nullopt;
        return found->second;
    }
    // Made together with the object, so keywordManager() is non-null unless a test resets the
    // field. The pointer is shared: keywords a test adds through it are seen by whoever asked for
    // the manager earlier.
    std::shared_ptr<KeywordManager> manager = std::make_shared<KeywordManager>();
    std::map<std::string, std::vector<CatalogKeyword>> photoKeywords;
    std::map<std::string, std::vector<CatalogKeyword>> videoVersionKeywords;
};

struct SourceMaster : FakeMaster, PhotoMetadataEntity {
    SourceMaster(std::string uuid, std::string fileName, std::string format)
        : FakeMaster(std::move(uuid), std::move(fileName)), _format(std::move(format)) {}
    std::string fileFormat() const override { return _format; }
    std::optional<double> fileWidth() const override { return _fileWidth; }
    std::optional<double> fileHeight() const override { return _fileHeight; }
    std::optional<Date> captureDate() const override { return _captureDate; }
    std::optional<CCT> cct() const override { return _cct; }
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return metadata; }

    std::string _format;
    std::optional<double> _fileWidth;
    std::optional<double> _fileHeight;
    std::optional<Date> _captureDate;
    std::optional<CCT> _cct;
    // Null until a test sets it, and photoMetadata() then returns null.
    std::shared_ptr<const PhotoMetadataRecord> metadata;
};

struct SourceVersion : FakeVersion, PhotoMetadataEntity, HasFlags {
    using FakeVersion::FakeVersion;
    std::optional<Date> captureDate() const override { return _captureDate; }
    PhotoStatusFlag flagStatus() const override { return _flag; }
    PhotoColorTag colorTag() const override { return _colorTag; }
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return metadata; }

    std::optional<Date> _captureDate;
    // Without a test's choice a version answers with no flag and an unset colour tag, so neither
    // getter needs an optional.
    PhotoStatusFlag _flag = PhotoStatusFlag::none;
    PhotoColorTag _colorTag = PhotoColorTag::unset;
    std::shared_ptr<const PhotoMetadataRecord> metadata;
};

struct SourceVideo : FakeVideo, PhotoMetadataEntity {
    using FakeVideo::FakeVideo;
    std::optional<Date> captureDate() const override { return _captureDate; }
    std::optional<double> fileWidth() const override { return _fileWidth; }
    std::optional<double> fileHeight() const override { return _fileHeight; }
    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return metadata; }

    std::optional<Date> _captureDate;
    std::optional<double> _fileWidth;
    std::optional<double> _fileHeight;
    std::shared_ptr<const PhotoMetadataRecord> metadata;
};

struct SourceSession final : ImportSessionDefinition {
    SourceSession(std::string uuid, std::optional<Date> date) : _uuid(std::move(uuid)), _date(date) {}
    std::string uuid() const override { return _uuid; }
    std::optional<Date> importDate() const override { return _date; }
    std::string _uuid;
    std::optional<Date> _date;
};

// Sets the process's time zone for one scope.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        // The old value is copied into a string before setenv(), because the pointer getenv()
        // returns may no longer be valid once the environment changes.
        if (const char* old = std::getenv("TZ"))
            _old = old;
        setenv("TZ", zone, 1);
        // The C library's local time functions rely on the zone data tzset() loads, so it follows
        // the change of TZ here and again in the destructor.
        tzset();
    }
    // A TZ that was not set before is removed, not set to an empty string, since the two can mean
    // different zones. Nested guards unwind correctly because they are destroyed in reverse order.
    ~ScopedTimeZone() {
        if (_old)
            setenv("TZ", _old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // A copy would restore the zone a second time, at the end of its own scope.
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> _old;
};

} // namespace quor::testing
