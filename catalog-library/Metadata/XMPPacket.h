#pragma once

// The XMP packet of one image's metadata, and reading IPTC and EXIF values back from XMP.
//
// The packet is an XML declaration, then x:xmpmeta > rdf:RDF > one rdf:Description whose attributes
// (sorted by name) are the simple properties and whose children are the structured ones; tab
// indentation, no xpacket wrapper. The compact form is the same text without line feeds and tabs.
// Text is escaped so that the packet stays well-formed whatever a catalog stored: & < > ' " become
// entities, line feed, tab and carriage return become character references, other C0 control
// characters are dropped, and bytes that are not UTF-8 become U+FFFD.
//
// Dates: every date is a wall clock (EXIF.h), written in UTC whatever this machine's zone, with its
// milliseconds (when there are any) and the designator of its offset where it is known,
// "2019-05-04T15:47:53.120-05:00", without one where it is not, "2019-05-04T15:47:53", and as the
// day alone, "2020-06-01", for a record of days only (EXIF::datePrecision). Reading takes the wall
// clock back in UTC and a designator as the offset; the capture date read is exif:DateTimeOriginal,
// else xmp:CreateDate or exif:DateTimeDigitized, never xmp:ModifyDate. A position of latitude and longitude
// both 0 is no position: none is written, and none is read.

#include "catalog-library/Metadata/EXIF.h"
#include "catalog-library/Metadata/IPTC.h"
#include "catalog-library/Metadata/XMPPacketWriter.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

// An element of the packet's tree: a name, an optional value, attributes (written in name order)
// and children.
struct XMPElement {
    std::string name;
    std::optional<std::string> value;
    std::map<std::string, std::string> attributes;
    std::vector<XMPElement> children;
};

// name > arrayType > one rdf:li per item (with the item attributes); nothing without a list.
std::optional<XMPElement> xmpArrayElement(std::string name, std::string arrayType,
                                          const std::map<std::string, std::string>& itemAttributes,
                                          const std::optional<std::vector<std::string>>& items);
// The same shape with exactly one rdf:li; nothing without a text.
std::optional<XMPElement> xmpSingleValueElement(std::string name, std::string arrayType,
                                                const std::map<std::string, std::string>& itemAttributes,
                                                const std::optional<std::string>& value);

// Appends the escaped text (see above).
void appendXMLEscaped(std::string& out, std::string_view text);

// What the packet is made of: the EXIF record, the IPTC record and the rating of one image, as the
// metadata container hands them over.
struct XMPMetadata {
    std::optional<EXIF> exif;
    std::optional<IPTC> iptc;
    std::optional<std::int64_t> rating;
};

// The packet; `compact` gives the one-line form (for catalog rows) instead of the indented one (for
// sidecars). Never fails.
std::string xmpPacket(const XMPMetadata& metadata, bool compact);

// The packet writer over a metadata value, for the sidecar writers' seam.
class XMPMetadataPacketWriter : public XMPPacketWriter {
public:
    explicit XMPMetadataPacketWriter(XMPMetadata metadata) : _metadata(std::move(metadata)) {}
    std::string xmpPacket(bool compact) const override { return quor::xmpPacket(_metadata, compact); }
    const XMPMetadata& metadata() const { return _metadata; }

private:
    XMPMetadata _metadata;
};

// The IPTC and EXIF values of an XMP packet's first rdf:Description; the empty IPTC value and the
// default EXIF value when the text is no XML or has no description (a missing or unreadable
// tiff:Orientation stays absent, so that the image file can still complete it). Never
// fails; no DTD is loaded and no entity but the predefined ones is expanded.
IPTC iptcFromXMP(std::string_view xmpText);
EXIF exifFromXMP(std::string_view xmpText);
// Both from one parse.
std::pair<IPTC, EXIF> metadataFromXMP(std::string_view xmpText);
// Both from one parse; nothing when the text is no well-formed XML (so that a loader keeps what it
// had).
std::optional<std::pair<IPTC, EXIF>> parsedXMPMetadata(std::string_view xmpText);

} // namespace quor
