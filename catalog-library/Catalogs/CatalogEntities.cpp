/*
 * Supplies the shared behaviour of catalog entities: identity by uuid, file-name fallbacks,
 * quarter turns from stored degrees, and small derived values. Masters and versions reduce their
 * rotation through one common helper, so both treat odd angles alike.
 */
#include "catalog-library/Catalogs/CatalogEntities.h"

#include <algorithm>

namespace quor {

bool sameEntity(const CatalogObject& a, const CatalogObject& b) { return a.uuid() == b.uuid(); }

// Hashes the uuid because CatalogObjectEqual compares uuids: objects that are equal must hash
// alike, or unordered containers would miss them. A null pointer hashes to 0.
std::size_t CatalogObjectHash::operator()(const std::shared_ptr<const CatalogObject>& object) const
{
    return object ? std::hash<std::string>()(object->uuid()) : 0;
}

bool CatalogObjectEqual::operator()(const std::shared_ptr<const CatalogObject>& a,
                                    const std::shared_ptr<const CatalogObject>& b) const
{
    // Two nulls are equal and a null never equals an object; this also keeps the dereferences
    // below valid.
    if (!a || !b)
        return a == b;
    return sameEntity(*a, *b);
}

namespace {
// Only exactly 90, 180 and 270 count as turns. A missing angle, 0, 360, -90 or 45 all give
// noRotation; nothing is normalised or rounded.
Rotation90 quarterTurnOf(std::optional<std::int64_t> degrees)
{
    if (!degrees)
        return Rotation90::noRotation;
    switch (*degrees) {
    case 90: return Rotation90::rotation90;
    case 180: return Rotation90::rotation180;
    case 270: return Rotation90::rotation270;
    default: return Rotation90::noRotation;
    }
}
} // namespace

std::string MasterDefinition::defaultDescription() const
{
    if (auto name = fileName())
        return *name;
    return "Master(uuid:" + uuid();
}

std::optional<std::string> MasterDefinition::preferredFileName() const
{
    if (auto original = originalFileName())
        return original;
    return fileName();
}

Rotation90 MasterDefinition::quarterTurn() const { return quarterTurnOf(rotation()); }

std::optional<double> VersionDefinition::longEdge() const
{
    auto width = pixelWidth();
    auto height = pixelHeight();
    // Both sides are required: 4000 by 3000 gives 4000, but a width alone gives nothing.
    if (!width || !height)
        return std::nullopt;
    return std::max(*width, *height);
}

Rotation90 VersionDefinition::quarterTurn() const { return quarterTurnOf(rotation()); }

bool VersionDefinition::hasPreviewPath() const
{
    return previewPath() || thumbnailPath() || miniThumbnailPath() || pyramidPreviewPath() || fullSizePreviewPath();
}

std::optional<std::string> VideoMasterDefinition::preferredFileName() const
{
    if (auto original = originalFileName())
        return original;
    return fileName();
}

std::string_view markerText(OrganizableRootType type)
{
    switch (type) {
    case OrganizableRootType::unset: return "__UNSET__";
    case OrganizableRootType::albums: return "__ALBUMS__";
    case OrganizableRootType::projects: return "__PROJECTS__";
    }
    // Reached only by a value outside the enumerators, for example one cast from an integer.
    return "__UNSET__";
}

std::vector<std::shared_ptr<Organizable>> Organizable::path(const OrganizablePathResolver* resolver,
                                                            bool includingSelf) const
{
    // Without a resolver the path is empty even when includingSelf is set.
    if (resolver == nullptr)
        return {};
    return resolver->ancestors(uuid(), includingSelf);
}

} // namespace quor
