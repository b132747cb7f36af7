#pragma once

// One value of a metadata dictionary a record may lack: the readers keep their EXIF and IPTC
// dictionaries optional or shared, and a missing dictionary answers as a missing key does.

#include <optional>
#include <string_view>
#include <type_traits>

namespace quor::metadata_dictionaries {

// The value under `key` in the dictionary `dictionary` holds or points to (an optional, a shared
// pointer); nothing without the dictionary or the key. The dictionary looks texts up as they are
// (an ordering of std::less<>).
template <class Holder>
auto valueAt(const Holder& dictionary, std::string_view key)
    -> std::optional<typename std::remove_cvref_t<decltype(*dictionary)>::mapped_type> {
    if (!dictionary)
        return std::nullopt;
    const auto found = dictionary->find(key);
    if (found == dictionary->end())
        return std::nullopt;
    return found->second;
}

} // namespace quor::metadata_dictionaries
