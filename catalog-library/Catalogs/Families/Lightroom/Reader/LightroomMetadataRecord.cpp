/*
 * Makes the metadata container of a Lightroom image and fills it from several sources.
 * makeContainer gives the container shared ownership of this record and, for a master, the paths
 * to read; loadInto asks the record's virtual getters for values and writes them into the
 * container. Its closing steps only fill gaps, so the order of the steps decides which source
 * wins.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomMetadataRecord.h"

#include "catalog-library/Metadata/MetaContainer.h"
#include "catalog-library/Metadata/XMPPacket.h"

#include <filesystem>
#include <string_view>

namespace quor {

std::shared_ptr<MetaContainer>
LightroomMetadataRecord::makeContainer(const MetaContainerRequest& request) const {
    // shared_from_this() needs this record to be owned by a shared_ptr already; otherwise it
    // throws.
    if (request.entityKind != MetadataEntityKind::master)
        return std::make_shared<MetaContainer>(
            shared_from_this(), MetaContainer::RecordParts{.source = MetaContainerSource::Lightroom});
    std::optional<std::string> xmpPath;
    // "/a/IMG_1.CR2" gives "/a/IMG_1.xmp". An empty path is kept out because it would turn into
    // the bare name ".xmp".
    if (request.masterPath && !request.masterPath->empty())
        xmpPath = std::filesystem::path(*request.masterPath).replace_extension("xmp").string();
    return std::make_shared<MetaContainer>(
        shared_from_this(), MetaContainer::RecordParts{.source = MetaContainerSource::Lightroom,
                                                       .imagePath = request.masterPath,
                                                       .xmpPath = xmpPath});
}

// The catalog's texts and rating first; the IPTC and EXIF values from the catalog's stored XMP, else
// from a sidecar read in (completed from the file), else from the file itself; then what the catalog
// harvested fills what is still absent.
void LightroomMetadataRecord::loadInto(MetaContainer& container) const {
    container.source = MetaContainerSource::Lightroom;
    container.title = std::nullopt;
    container.description = lightroomCaption();
    container.rights = lightroomCopyright();
    container.usageTerms = std::nullopt;
    container.creator = lightroomCreator();
    container.rating = lightroomRating();
    container.favorite = std::nullopt;

    // Kept in a local because xmpText may refer to it and the text view below points into its
    // bytes.
    const auto recordXMP = lightroomXMP();
    const std::optional<Bytes>& xmpText = recordXMP ? recordXMP : container._xmpData;
    if (!xmpText) {
        container._loadFromFile();
    } else {
        const std::string_view text(reinterpret_cast<const char*>(xmpText->data()), xmpText->size());
        if (const auto parsed = parsedXMPMetadata(text)) {
            container.iptc = parsed->first;
            container.exif = parsed->second;
            if (recordXMP && !container.iptc->copyright.copyright)
                container.iptc->copyright.copyright = lightroomCopyright();
            container._loadFromImageFile();
        }
    }
    // Both values must exist before the completion below, which takes them by reference.
    if (!container.iptc)
        container.iptc = IPTC{};
    if (!container.exif)
        container.exif = EXIF{};
    completeIPTC(*container.iptc, container._keywords, container._faces);
    completeEXIF(*container.exif);
    // Runs after completeIPTC so that merged values count too. Title and usage terms were cleared
    // above, so they can only come from here.
    if (!container.creator)
        container.creator = container.iptc->contact.creatorText();
    if (!container.title)
        container.title = container.iptc->status.title;
    if (!container.rights)
        container.rights = container.iptc->copyright.copyright;
    if (!container.usageTerms)
        container.usageTerms = container.iptc->copyright.usageTerms;
}

} // namespace quor
