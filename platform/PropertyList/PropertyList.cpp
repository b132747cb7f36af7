/*
 * Chooses between the binary and XML codecs and enforces the size limit before either one parses.
 * Reading from a file first loads it into memory, then joins the same path as in-memory data,
 * where the leading bytes decide the format. Writing takes the format from the caller and applies
 * the default depth limit.
 */
#include "platform/PropertyList/PropertyList.h"

#include "platform/PropertyList/PropertyListCoding.h"

#include <fmt/format.h>

#include <cstring>
#include <fstream>
#include <system_error>

namespace quor {

namespace {

void checkSize(std::size_t size, const PropertyListLimits& limits) {
    // An input of exactly maxSize bytes is accepted.
    if (size > limits.maxSize)
        throw PropertyListError(PropertyListError::Reason::limitExceeded,
                                fmt::format("The property list is larger than {} bytes", limits.maxSize));
}

} // namespace

PropertyList::Format PropertyList::formatOf(std::span<const std::uint8_t> data) {
    // The length is tested first so that memcmp never reads past short data. Empty or shorter
    // input counts as XML, leaving it to that reader to judge.
    return data.size() >= 6 && std::memcmp(data.data(), "bplist", 6) == 0 ? Format::binary : Format::xml;
}

PropertyValue PropertyList::read(std::span<const std::uint8_t> data, const PropertyListLimits& limits) {
    checkSize(data.size(), limits);
    if (formatOf(data) == Format::binary)
        return propertylist::readBinary(data, limits);
    return propertylist::readXML(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                                 limits);
}

PropertyValue PropertyList::read(std::string_view data, const PropertyListLimits& limits) {
    return read(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), limits);
}

PropertyValue PropertyList::readFile(const std::filesystem::path& path, const PropertyListLimits& limits) {
    const auto unreadable = [&](const std::string& why) {
        return PropertyListError(PropertyListError::Reason::unreadable,
                                 fmt::format("The property list {} cannot be read: {}", path.string(), why));
    };
    std::error_code error;
    // Directories and devices are turned away here, before their size is asked for.
    if (!std::filesystem::is_regular_file(path, error))
        throw unreadable(error ? error.message() : "it is not a regular file");
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        throw unreadable(error.message());
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    checkSize(size, limits);

    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        throw unreadable("it cannot be opened");
    // At most the size measured is read, so a file that grows meanwhile cannot pass the limit.
    Bytes data(static_cast<std::size_t>(size));
    stream.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // If the file shrank after it was measured, the buffer is cut to what arrived. Reaching the
    // end early sets failbit, not badbit, so the shorter data goes on to the parser.
    data.resize(static_cast<std::size_t>(stream.gcount()));
    if (stream.bad())
        throw unreadable("reading failed");
    return read(std::span<const std::uint8_t>(data), limits);
}

Bytes PropertyList::write(const PropertyValue& value, Format format) {
    const std::size_t maxDepth = PropertyListLimits{}.maxDepth;
    return format == Format::binary ? propertylist::writeBinary(value, maxDepth)
                                    : propertylist::writeXML(value, maxDepth);
}

} // namespace quor
