// What the shared record types do for the metadata container: the default load, the sorted keywords
// and faces of a record's IPTC value, the dictionary record's load and the plain-folder record's
// container.

#include "catalog-library/Metadata/PhotoMetadataRecords.h"

#include "catalog-library/Metadata/MetaContainer.h"
#include "core/Imaging/ImagePropertyKeys.h"

#include <algorithm>

namespace quor {

// A record type that does not override this takes none of its own values into the container;
// DictionaryMetadataRecord offers loadDictionaryInto for records that do.
void PhotoMetadataRecord::loadInto(MetaContainer& container) const {
    container._loadFromSidecarOrFile();
}

// A list that is given but empty still replaces the field, with an empty list; only an absent one
// leaves the old value. Duplicates stay, and the order is by byte value, so "Zoo" comes before
// "apple".
void putSortedKeywordsAndFaces(IPTC& iptc, const std::optional<Keywords>& keywords,
                               const std::optional<FaceNames>& faces) {
    if (keywords) {
        std::vector<std::string> names;
        for (const auto& keyword : *keywords)
            if (const auto name = keyword.name())
                names.push_back(*name);
        std::sort(names.begin(), names.end());
        iptc.content.keywords = std::move(names);
    }
    if (faces) {
        // The caller's list is const, so a copy is sorted.
        auto names = *faces;
        std::sort(names.begin(), names.end());
        iptc.content.faces = std::move(names);
    }
}

std::optional<std::string> DictionaryMetadataRecord::iptcStringValue(std::string_view key) const {
    if (!iptcStringData)
        return std::nullopt;
    // The map's transparent std::less<> lets the view be looked up without building a std::string.
    const auto found = iptcStringData->find(key);
    if (found == iptcStringData->end())
        return std::nullopt;
    return found->second;
}

std::shared_ptr<MetaContainer>
DictionaryMetadataRecord::containerWithFile(const MetaContainerRequest& request,
                                            MetaContainerSource source) const {
    // shared_from_this needs a shared_ptr that already owns this record; without one it throws
    // std::bad_weak_ptr.
    return std::make_shared<MetaContainer>(
        shared_from_this(),
        MetaContainer::RecordParts{.source = source,
                                   .imagePath = request.masterPath,
                                   .imageProperties = request.entity.metadataMasterIOProperties(),
                                   .keywords = request.keywords,
                                   .faces = request.faces});
}

void DictionaryMetadataRecord::loadDictionaryInto(MetaContainer& container,
                                                  MetaContainerSource source) const {
    container.source = source;
    // These assignments are unconditional: a key the dictionary lacks clears the field, whatever
    // it held before.
    container.title = iptcStringValue(kCGImagePropertyIPTCObjectName);
    container.description = iptcStringValue(kCGImagePropertyIPTCCaptionAbstract);
    container.rights = iptcStringValue(kCGImagePropertyIPTCCopyrightNotice);
    container.usageTerms = iptcStringValue(kCGImagePropertyIPTCRightsUsageTerms);
    container.creator = iptcStringValue(kCGImagePropertyIPTCByline);
    container.rating = starRating;
    container.favorite = std::nullopt;
    // The builder reads the container's own keywords and faces, so those must be in place before
    // the load.
    container.iptc = iptc(container._keywords, container._faces);
    container.exif = exif();
    // This comes last because the file completes what the record has set.
    container._loadFromImageFile();
}

std::shared_ptr<MetaContainer>
FSPhotoMetadataRecord::makeContainer(const MetaContainerRequest& request) const {
    const bool fileSystemEntity =
        request.entityKind == MetadataEntityKind::master || request.entityKind == MetadataEntityKind::version;
    if (!fileSystemEntity || !request.entityPath)
        return nullptr;
    // Only the path is passed on: the container gets neither this record nor the request's
    // keywords and faces, and masterPath is not consulted.
    return std::make_shared<MetaContainer>(*request.entityPath);
}

} // namespace quor
