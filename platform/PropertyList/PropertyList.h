#pragma once

// Property lists, binary ("bplist00") and XML, read into and written from PropertyValue.
//
// Input comes from other applications' catalogs and is not trusted: the size is checked before
// anything is parsed, nesting deeper than the limit is refused, and the work is linear in the input
// (a binary plist may reference one object from many places; each reference becomes a copy here, so
// the total size of what is produced is bounded too). Every failure throws PropertyListError.
//
// Mapping of plist objects:
// - integers: int64. Binary plists and XML may hold integers up to 2^64-1; values above the int64
//   range become the nearest real rather than wrapping around.
// - dates: seconds since 2001-01-01 UTC, as quor::Date. XML dates carry whole seconds (the format's
//   precision): writing XML drops fractions of a second and refuses dates outside the years 1 to
//   9999; binary keeps the exact value.
// - binary UIDs (the references of keyed archives) become the dictionary {"CF$UID": n}, which is
//   also their XML form; the binary writer writes such a dictionary back as a UID.
// - dictionaries keep the order of their keys, as read and as written.
// - strings are UTF-8. Binary ASCII strings holding bytes above 0x7F are read as Latin-1; unpaired
//   UTF-16 surrogates and malformed UTF-8 in XML become U+FFFD.
// - duplicate dictionary keys: the last one wins.
// - null cannot be stored in a plist: writing a value that holds null throws (binary null objects are
//   read as null, though).
// - XML text is kept as written (no line-end normalisation); only UTF-8 documents are read.
//
// Both formats are parsed by this module itself: libplist 2.2 expands shared binary objects
// exponentially (a 244-byte file does not finish within ten seconds), and its date interface carries
// 32-bit seconds, so it cannot hold dates before 1933 or after 2069. libplist stays the independent
// check in the tests.

#include "core/Base/Bytes.h"
#include "core/Base/Error.h"
#include "platform/PropertyValue/PropertyValue.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace quor {

class PropertyListError : public Error {
public:
    enum class Reason {
        malformed,        // not a property list, or a damaged one
        limitExceeded,    // larger, deeper or expanding further than PropertyListLimits allow
        notRepresentable, // the value cannot be written as a property list (null, a NaN date in XML, …)
        unreadable,       // the file could not be read
    };

    PropertyListError(Reason reason, const std::string& message) : Error(message), _reason(reason) {}
    Reason reason() const { return _reason; }

private:
    Reason _reason;
};

struct PropertyListLimits {
    // The largest input accepted, in bytes.
    std::size_t maxSize = 64 * 1024 * 1024;
    // The deepest nesting of arrays and dictionaries accepted.
    std::size_t maxDepth = 512;
    // What a binary plist produces (values plus their string and data bytes) may be at most this many
    // times its own size, plus 64 KiB, however often it references its shared objects.
    std::size_t maxExpansion = 16;
};

class PropertyList {
public:
    enum class Format { xml, binary };

    // Reads a binary plist (the data starts with "bplist") or an XML one.
    static PropertyValue read(std::span<const std::uint8_t> data, const PropertyListLimits& limits = {});
    static PropertyValue read(std::string_view data, const PropertyListLimits& limits = {});
    // Reads a regular file; a file larger than limits.maxSize is refused before it is read.
    static PropertyValue readFile(const std::filesystem::path& path, const PropertyListLimits& limits = {});

    // The format read() would take the data for.
    static Format formatOf(std::span<const std::uint8_t> data);

    // Writes the value in the given format. Values nested deeper than the default depth limit are
    // refused, so that whatever is written here can be read back.
    static Bytes write(const PropertyValue& value, Format format);
};

} // namespace quor
