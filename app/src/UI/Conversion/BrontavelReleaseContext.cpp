/*
 * Works out the application's full display name and the shorter name kept in exportToName. The
 * constructor takes the first display name it finds, trying the localized dictionary before the
 * plain one, and cuts the given start out of it: "Brontavel for Foo" with the start "Brontavel for
 * " gives "Foo". shared() builds one context on first use and keeps it, so the wording localized()
 * returns at that moment holds for the rest of the process.
 */
#include "app/src/UI/Conversion/BrontavelReleaseContext.h"

#include "core/Localization/Localized.h"
#include "platform/Bundle/Bundle.h"
#include "platform/PropertyList/PropertyList.h"

namespace quor {

namespace {

std::optional<std::string> displayName(const PropertyValue& dictionary) {
    if (!dictionary.isDictionary())
        return std::nullopt;
    if (const PropertyValue* value = dictionary.find("CFBundleDisplayName"))
        return value->asString();
    return std::nullopt;
}

// The bundle's "Info.plist", or an empty dictionary when it is missing or unreadable.
PropertyValue readInfoDictionary(const Bundle& bundle) {
    const auto url = bundle.url("Info", "plist");
    if (!url)
        return PropertyValue();
    // A read error ends here instead of leaving shared() as an exception.
    try {
        return PropertyList::readFile(*url);
    } catch (const std::exception&) {
        return PropertyValue();
    }
}

} // namespace

BrontavelReleaseContext::BrontavelReleaseContext(const std::optional<PropertyValue>& localizedInfoDictionary,
                                                 const PropertyValue& infoDictionary,
                                                 const std::string& applicationNameStart)
    : exportToName("Brontavel"), applicationFullName("Brontavel") {
    std::optional<std::string> name;
    if (localizedInfoDictionary)
        name = displayName(*localizedInfoDictionary);
    if (!name)
        name = displayName(infoDictionary);
    // Without a name only exportToName is emptied; applicationFullName keeps the "Brontavel" of
    // the initializer.
    if (!name) {
        exportToName.clear();
        return;
    }
    std::string stripped = *name;
    // An empty start would match at the same place forever and erase nothing.
    if (!applicationNameStart.empty()) {
        for (auto at = stripped.find(applicationNameStart); at != std::string::npos;
             at = stripped.find(applicationNameStart, at))
            stripped.erase(at, applicationNameStart.size());
    }
    exportToName = std::move(stripped);
    applicationFullName = *name;
}

const BrontavelReleaseContext& BrontavelReleaseContext::shared() {
    static const BrontavelReleaseContext context(
        std::nullopt, readInfoDictionary(Bundle::main()),
        localized("Application.Name.start",
                  "The start of the application's display name, before the name of the "
                  "application this edition exports to",
                  "Brontavel for "));
    return context;
}

} // namespace quor
