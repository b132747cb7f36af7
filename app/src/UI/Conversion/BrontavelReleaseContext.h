#pragma once

// The two application names the interface's texts are formatted with: the full display name of this
// edition (menu titles, the browser's welcome) and the name of the application it exports to (the
// on-boarding subtitle, the destination-folder prompt). The display name comes from the main
// bundle's information dictionary ("Info.plist" in the resource folder), the edition's prefix from
// the string table ("Application.Name.start").

#include "platform/PropertyValue/PropertyValue.h"

#include <optional>
#include <string>

namespace quor {

class BrontavelReleaseContext {
public:
    // From a localized information dictionary (none when there is none), the information dictionary
    // and the text of "Application.Name.start".
    BrontavelReleaseContext(const std::optional<PropertyValue>& localizedInfoDictionary,
                            const PropertyValue& infoDictionary, const std::string& applicationNameStart);

    // Computed once, on first use, from the main bundle.
    static const BrontavelReleaseContext& shared();

    std::string exportToName;
    std::string applicationFullName;
};

} // namespace quor
