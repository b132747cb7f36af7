#pragma once

// Render plists in the layout Photos writes: "adjustmentData" holding the adjustment document as raw
// DEFLATE, beside the editor's format identifier and version.

#include "catalog-library/Catalogs/Families/Photos/Adjustments/PHAdjustmentContainer.h"
#include "platform/PropertyList/PropertyList.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace quor::testing {

// A document of Photos' own format: `adjustments` is the JSON array's content, `metadata` the
// metadata object's.
inline std::string
photosAdjustmentDocument(const std::string& adjustments,
                         const std::string& metadata = R"("masterWidth":4000,"masterHeight":3000)") {
    return fmt::format(R"({{"versionInfo":{{"buildNumber":"22A380","appVersion":"8.0","schemaRevision":1,)"
                       R"("platform":"OSX"}},"metadata":{{{}}},"formatVersion":1,"adjustments":[{}]}})",
                       metadata, adjustments);
}

// One operation of a document.
inline std::string photosAdjustment(const std::string& identifier, const std::string& settings,
                                    bool enabled = true) {
    return fmt::format(R"({{"formatVersion":1,"enabled":{},"identifier":"{}","settings":{{{}}}}})",
                       enabled ? "true" : "false", identifier, settings);
}

inline void writeRenderPlistData(const std::filesystem::path& path, std::optional<PropertyValue> data,
                                 const std::string& format = "com.apple.photo") {
    std::filesystem::create_directories(path.parent_path());
    PropertyValue::Dictionary root;
    root.emplace("adjustmentFormatIdentifier", PropertyValue(format));
    root.emplace("adjustmentFormatVersion", PropertyValue(std::string("1.5")));
    root.emplace("adjustmentEditorBundleID", PropertyValue(std::string("com.apple.Photos")));
    if (data)
        root.emplace("adjustmentData", std::move(*data));
    const auto bytes = PropertyList::write(PropertyValue(std::move(root)), PropertyList::Format::binary);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A render plist holding the JSON text deflated the way Photos does it.
inline void writeRenderPlist(const std::filesystem::path& path, const std::string& json,
                             const std::string& format = "com.apple.photo") {
    const auto deflated = ph_adjustments::deflateRaw(json);
    writeRenderPlistData(path, PropertyValue(Bytes(deflated.begin(), deflated.end())), format);
}

} // namespace quor::testing
