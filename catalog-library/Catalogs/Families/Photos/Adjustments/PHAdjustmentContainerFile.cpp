// The render plist of an edited photo: the adjustment document, raw-DEFLATE compressed under
// "adjustmentData", beside the identification of the editor that wrote it. The file comes from a
// library we do not control, so the plist reader's bounds, an inflation cap and a nesting cap keep a
// hostile file from costing more than a real one.

#include "catalog-library/Catalogs/Families/Photos/Adjustments/PHAdjustmentContainer.h"

#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "platform/PropertyList/PropertyList.h"

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <system_error>

namespace quor {

namespace {

// The plist of a real edit is a few kilobytes; anything far larger is no render plist.
constexpr std::size_t maximumPlistSize = 32u << 20;

struct RawDocument {
    std::optional<std::string> json;
    std::optional<std::string> foreignFormatIdentifier;
    bool inflated = true;
};

// Steps shared by reading and the diagnostic text: nothing at all when there is no file, no plist
// dictionary or no data; the document's bytes, or the failure to inflate them, otherwise.
std::optional<RawDocument> rawDocument(const std::filesystem::path& plist) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(plist, error))
        return std::nullopt;
    PropertyValue root;
    try {
        PropertyListLimits limits;
        limits.maxSize = maximumPlistSize;
        root = PropertyList::readFile(plist, limits);
    } catch (const Error&) {
        return std::nullopt;
    }
    if (!root.isDictionary())
        return std::nullopt;
    RawDocument document;
    if (const auto* format = root.find("adjustmentFormatIdentifier");
        format && format->isString() &&
        format->stringValue() != PHAdjustmentContainer::photosFormatIdentifier) {
        document.foreignFormatIdentifier = format->stringValue();
        return document;
    }
    const auto* data = root.find("adjustmentData");
    if (!data || !data->isData())
        return std::nullopt;
    document.json = ph_adjustments::inflateRaw(data->dataValue(), ph_adjustments::maximumDocumentSize);
    document.inflated = document.json.has_value();
    return document;
}

} // namespace

std::optional<std::string> ph_adjustments::inflateRaw(std::span<const std::uint8_t> data, std::size_t limit) {
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK)
        return std::nullopt;
    // The output grows as it comes, to one byte past the limit: that byte tells a document that ends
    // at the limit from one that would go on.
    std::string text(std::min<std::size_t>(limit + 1, std::max<std::size_t>(data.size() * 4, 4096)), '\0');
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(std::min<std::size_t>(data.size(), 0xFFFFFFFFu));
    std::size_t produced = 0;
    int result = Z_OK;
    while (true) {
        stream.next_out = reinterpret_cast<Bytef*>(text.data() + produced);
        stream.avail_out = static_cast<uInt>(text.size() - produced);
        result = inflate(&stream, Z_NO_FLUSH);
        produced = text.size() - stream.avail_out;
        if (result != Z_OK || produced > limit)
            break;
        if (stream.avail_out == 0) {
            if (text.size() >= limit + 1)
                break;
            text.resize(std::min<std::size_t>(limit + 1, text.size() * 2));
        } else if (stream.avail_in == 0) {
            break; // cut short
        }
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END || produced > limit)
        return std::nullopt;
    text.resize(produced);
    return text;
}

std::vector<std::uint8_t> ph_adjustments::deflateRaw(std::string_view text) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(text.size())));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(result == Z_STREAM_END ? stream.total_out : 0);
    deflateEnd(&stream);
    return out;
}

bool ph_adjustments::nestsDeeperThan(std::string_view json, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

PHAdjustmentPlistDocument PHAdjustmentContainer::read(const std::filesystem::path& plist) {
    auto raw = rawDocument(plist);
    if (!raw)
        return {};
    if (raw->foreignFormatIdentifier)
        return {std::nullopt, raw->foreignFormatIdentifier};
    if (!raw->inflated)
        throw CatalogError::corrupted("Cannot decode the adjustments plist in Apple Photos");
    try {
        return {decode(*raw->json), std::nullopt};
    } catch (const PHAdjustmentDecodingError& error) {
        throw CatalogError::corrupted(std::string("Failed to decode JSON because of error ") + error.what());
    }
}

std::optional<PHAdjustmentContainer> PHAdjustmentContainer::load(const std::filesystem::path& plist) {
    return read(plist).container;
}

std::optional<std::string> PHAdjustmentContainer::jsonText(const std::filesystem::path& plist) {
    try {
        auto raw = rawDocument(plist);
        if (!raw || !raw->json ||
            ph_adjustments::nestsDeeperThan(*raw->json, ph_adjustments::maximumDocumentDepth))
            return std::nullopt;
        const auto parsed = nlohmann::ordered_json::parse(*raw->json);
        return parsed.dump(2);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace quor
