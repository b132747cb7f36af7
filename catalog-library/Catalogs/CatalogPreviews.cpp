#include "catalog-library/Catalogs/CatalogPreviews.h"

#include <vector>

namespace quor {

namespace preview_quality {

std::optional<PreviewQuality> fromRawValue(std::int64_t rawValue)
{
    // The bounds must match the enumerators' raw values, since the cast below checks nothing.
    if (rawValue < -1 || rawValue > 4)
        return std::nullopt;
    return static_cast<PreviewQuality>(rawValue);
}

std::string_view description(PreviewQuality quality)
{
    switch (quality) {
    case PreviewQuality::unknown: return "unknown";
    case PreviewQuality::miniSize: return "mini";
    case PreviewQuality::smallSize: return "small";
    case PreviewQuality::largeSize: return "large";
    case PreviewQuality::fullSize: return "original";
    case PreviewQuality::embedded: return "embedded";
    }
    return "unknown";
}

} // namespace preview_quality

namespace {

// The table's previews in rank order (the map is keyed by quality, whose order is the rank).
std::vector<const VersionPreview*> ranked(const std::optional<VersionPreviews>& previews)
{
    // The list points into the caller's table, which must outlive it; an absent table gives an
    // empty list.
    std::vector<const VersionPreview*> list;
    if (previews) {
        for (const auto& entry : *previews)
            list.push_back(&entry.second);
    }
    return list;
}
// The pointers would outlive a temporary table.
std::vector<const VersionPreview*> ranked(std::optional<VersionPreviews>&&) = delete;

bool reaches(const VersionPreview& preview, PreviewQuality minimum)
{
    return preview_quality::rawValue(preview.quality) >= preview_quality::rawValue(minimum);
}

} // namespace

std::optional<VersionPreview> HasPreviews::preview(const VersionDefinition& version, PreviewQuality minimumQuality)
{
    if (minimumQuality == PreviewQuality::fullSize)
        return fullSizePreview(version);
    const auto previews = allPreviews(version);
    // Ascending order makes the first match the smallest sufficient one: with small and large
    // stored and small asked for, this gives small, while bestPreview gives large.
    for (const auto* candidate : ranked(previews)) {
        if (reaches(*candidate, minimumQuality))
            return *candidate;
    }
    return std::nullopt;
}

std::optional<VersionPreview> HasPreviews::bestPreview(const VersionDefinition& version, PreviewQuality minimumQuality)
{
    if (minimumQuality == PreviewQuality::fullSize)
        return fullSizePreview(version);
    const auto previews = allPreviews(version);
    const auto list = ranked(previews);
    // If the highest-ranked preview falls short, all lower ones do too, so testing the last is
    // enough.
    if (list.empty() || !reaches(*list.back(), minimumQuality))
        return std::nullopt;
    return *list.back();
}

VersionPreviewMaster HasPreviews::versionPreviewMaster(const VersionDefinition& version, const MasterDefinition& master,
                                                       PreviewQuality minimumQuality, const std::string& suffix,
                                                       bool applySuffixToVersionName)
{
    // A master that cannot synthesize gives an empty result before any preview is looked up.
    const auto* synthesizing = dynamic_cast<const CanSynthesizeMasterForVersionPreview*>(&master);
    if (!synthesizing)
        return {};
    const auto found = bestPreview(version, minimumQuality);
    if (!found)
        return {};
    return synthesizing->synthesize(version, *found, suffix, applySuffixToVersionName);
}

} // namespace quor
