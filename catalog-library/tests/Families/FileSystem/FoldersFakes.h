#pragma once

// Fakes of the folder export's tests: masters and videos that know their capture date, project and
// reference state (a master also turns a preview of its versions into a master of its own), a reader
// holding previews and counts, and a metadata-container factory whose XMP packet names the entity it
// was built from.

#include "catalog-library/Catalogs/Conversion/Export/FoldersAdjustmentQuality.h"
#include "catalog-library/Catalogs/Model/CaptureDateFacts.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "catalog-library/Metadata/XMPPacketWriter.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/StoredAdjustmentStack.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace quor::testing {

struct FolderMaster : public FakeMaster, public CanSynthesizeMasterForVersionPreview {
    std::optional<Date> _captureDate;
    std::optional<std::string> _projectName;
    bool _fileIsReference = false;
    std::function<void()> onFileName; // runs each time the file name is asked (to cancel mid-walk)

    FolderMaster(std::string uuid, const std::filesystem::path& file)
        : FakeMaster(std::move(uuid), file.filename().string()) {
        _masterPath = file.string();
    }
    std::optional<std::string> fileName() const override {
        if (onFileName)
            onFileName();
        return FakeMaster::fileName();
    }
    std::optional<Date> captureDate() const override { return _captureDate; }
    std::optional<std::string> projectName() const override { return _projectName; }
    bool fileIsReference() const override { return _fileIsReference; }
    // The preview file stands in as a master named after it.
    VersionPreviewMaster synthesize(const VersionDefinition& version, const VersionPreview& preview,
                                    const std::string&, bool) const override {
        if (!preview.path)
            return {};
        return {std::make_shared<FolderMaster>("preview-" + version.uuid(), *preview.path), nullptr,
                std::nullopt};
    }
};

struct FolderVideo : public FakeVideo {
    std::optional<Date> _captureDate;
    std::optional<std::string> _projectName;

    FolderVideo(std::string uuid, const std::filesystem::path& file) : FakeVideo(std::move(uuid)) {
        _videoPath = file.string();
    }
    std::optional<Date> captureDate() const override { return _captureDate; }
    std::optional<std::string> projectName() const override { return _projectName; }
};

// What an entity says of its capture date.
struct Dated {
    Dated(std::optional<Date> date = std::nullopt, std::optional<std::int32_t> zone = std::nullopt,
          capture_dates::DateSource source = capture_dates::DateSource::library,
          capture_dates::DatePrecision precision = capture_dates::DatePrecision::seconds,
          std::optional<std::string> damaged = std::nullopt)
        : date(date), zone(zone), source(source), precision(precision), damaged(std::move(damaged)) {}
    std::optional<Date> date;
    std::optional<std::int32_t> zone;
    capture_dates::DateSource source;
    capture_dates::DatePrecision precision;
    std::optional<std::string> damaged;
    // A moment kept without its zone; a zone value no zone of the world has.
    bool zoneUnknown = false;
    std::optional<std::string> unusedZone;
};

// A folder's master that says of its capture date what `dated` holds, and of its second file `paired`.
struct DatedFolderMaster : public FolderMaster {
    Dated dated;
    std::optional<std::string> paired;
    using FolderMaster::FolderMaster;
    std::optional<Date> captureDate() const override { return dated.date; }
    std::optional<Date> captureInstant() const override {
        return dated.date && dated.zone ? dated.date->addingTimeInterval(-*dated.zone) : dated.date;
    }
    std::optional<std::int32_t> captureZoneOffset() const override { return dated.zone; }
    capture_dates::DateSource captureDateSource() const override { return dated.source; }
    capture_dates::DatePrecision captureDatePrecision() const override { return dated.precision; }
    std::optional<std::string> damagedCaptureDate() const override { return dated.damaged; }
    bool captureZoneUnknown() const override { return dated.zoneUnknown; }
    std::optional<std::string> unusedCaptureZone() const override { return dated.unusedZone; }
    std::optional<std::string> pairedFilePath() const override { return paired; }
};

// A short recipe for a graded stack: an enabled red-eye correction with a spot count, and develop
// settings whose light group is switched on and changes the image (an exposure) or not.
struct AdjustmentGradingFacts {
    struct Counted {
        bool isEnabled = false;
        std::int64_t count = 0;
    };
    struct Activity {
        bool isEnabled = false;
        bool hasActiveAdjustments = false;
    };
    struct Develop {
        Activity light;
    };
    std::optional<Counted> redEyeAdjustment;
    std::optional<Develop> developAdjustment;
};

// A real stack made from the recipe.
struct GradedStack : public StoredAdjustmentStack {
    explicit GradedStack(const AdjustmentGradingFacts& facts = {}) {
        if (facts.redEyeAdjustment) {
            _redEyeAdjustment = RedEyeDevelopmentAdjustment(CatalogType::Lightroom);
            _redEyeAdjustment->isEnabled = facts.redEyeAdjustment->isEnabled;
            _redEyeAdjustment->spotCount = facts.redEyeAdjustment->count;
        }
        if (facts.developAdjustment) {
            _developAdjustment = PhotoDevelopmentAdjustment(CatalogType::Lightroom);
            _developAdjustment->light.isEnabled = facts.developAdjustment->light.isEnabled;
            if (facts.developAdjustment->light.hasActiveAdjustments)
                _developAdjustment->light.exposure = 0.5;
        }
    }
};

// A full reader with a summary, full-size previews of its versions (a file per version uuid) and
// failing previews for chosen versions.
class FolderReader : public FakeFullReader, public virtual HasPreviews {
public:
    CatalogInfo info;
    std::map<std::string, std::filesystem::path> previewFiles;      // version uuid → preview file
    std::map<std::string, std::filesystem::path> smallPreviewFiles; // version uuid → a smaller one beside it
    std::set<std::string> brokenPreviews;
    std::vector<PreviewQuality> askedQualities;

    FolderReader() {
        info.photoCount = CatalogPhotoCount{};
        info.videoCount = CatalogVideoCount{};
    }
    CatalogInfo getInfo() override { return info; }
    std::optional<VersionPreview> fullSizePreview(const VersionDefinition& version) override {
        const auto found = previewFiles.find(version.uuid());
        if (found == previewFiles.end())
            return std::nullopt;
        VersionPreview preview;
        preview.versionUuid = version.uuid();
        preview.quality = PreviewQuality::fullSize;
        preview.path = found->second.string();
        return preview;
    }
    std::optional<VersionPreviews> allPreviews(const VersionDefinition& version) override {
        auto preview = fullSizePreview(version);
        if (!preview)
            return std::nullopt;
        VersionPreviews all{{PreviewQuality::fullSize, *preview}};
        if (const auto small = smallPreviewFiles.find(version.uuid()); small != smallPreviewFiles.end()) {
            VersionPreview smaller = *preview;
            smaller.quality = PreviewQuality::smallSize;
            smaller.path = small->second.string();
            all.emplace(PreviewQuality::smallSize, smaller);
        }
        return all;
    }
    VersionPreviewMaster versionPreviewMaster(const VersionDefinition& version,
                                              const MasterDefinition& master, PreviewQuality minimumQuality,
                                              const std::string& suffix,
                                              bool applySuffixToVersionName) override {
        askedQualities.push_back(minimumQuality);
        if (brokenPreviews.count(version.uuid()))
            throw Error("broken preview");
        return HasPreviews::versionPreviewMaster(version, master, minimumQuality, suffix,
                                                 applySuffixToVersionName);
    }
};

// Packets read "<xmp entity='UUID'/>".
class FakeMetaContainerFactory : public MetaContainerFactory {
public:
    std::set<std::string> withoutMetadata;

    struct Container : XMPPacketWriter {
        std::string uuid;
        std::string xmpPacket(bool) const override { return "<xmp entity='" + uuid + "'/>"; }
    };
    std::shared_ptr<const XMPPacketWriter> metaContainer(const CatalogObject& entity) const override {
        if (withoutMetadata.count(entity.uuid()))
            return nullptr;
        auto container = std::make_shared<Container>();
        container->uuid = entity.uuid();
        return container;
    }
};

} // namespace quor::testing
