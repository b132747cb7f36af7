/*
 * Searches PATH for the desktop's opener and builds the alert for an item that nothing could open.
 * Both overloads of openingFailedAlert end in the string one, which runs the search on each call
 * and picks one of two messages by its result. Nothing is cached, so an opener installed meanwhile
 * counts in the next alert.
 */
#include "app/src/Ports/OpeningFailedAlert.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "core/Localization/Localized.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <sys/stat.h>

namespace quor {

bool desktopOpenerInstalled() {
    // The folders the opener is started from, as posix_spawnp looks them up (an empty entry is the
    // working folder; no PATH, the system's default one).
    const char* variable = std::getenv("PATH");
    const std::string_view folders =
        variable ? std::string_view(variable) : std::string_view("/bin:/usr/bin");
    std::size_t start = 0;
    // The test is <= so that an empty last entry counts: "/usr/bin:" gives "/usr/bin", then ""
    // with start at 9, equal to the size.
    while (start <= folders.size()) {
        // Without the min, the npos of the last entry plus 1 would wrap to 0 and restart the walk.
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder(folders.substr(start, end - start));
        const std::string program = (folder.empty() ? std::string(".") : folder) + "/" + desktopOpenerProgram;
        struct stat status {};
        // A folder can pass the X_OK test too, so the regular-file check keeps a folder of that
        // name from counting.
        if (::stat(program.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            ::access(program.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// A string literal converts to both parameter types, so a call with one is ambiguous: pass a path
// or a std::string.
AlertRequest openingFailedAlert(const std::filesystem::path& path) {
    return openingFailedAlert(path.string());
}

// The second message spells out the opener's name, so a change to desktopOpenerProgram needs one
// in that text too.
AlertRequest openingFailedAlert(const std::string& where) {
    AlertRequest request;
    request.messageText = localized("ConversionController.Alert.Title.CannotOpen",
                                    "The title of the alert when nothing could "
                                    "open a result of the conversion",
                                    "This could not be opened");
    // The opener being there, what is missing is an application for the item: the opener is named
    // only when it is the one missing.
    request.informativeText =
        desktopOpenerInstalled()
            ? fillLocalizedFormat(
                  localized("ConversionController.Alert.Message.CannotOpen",
                            "The message of the alert when nothing could open a result of the "
                            "conversion. Takes 1 %@ parameter that is the path, shown to be copied",
                            "No application on this computer is set to open it. You will find it here:\n%@"),
                  {where})
            : fillLocalizedFormat(
                  localized("ConversionController.Alert.Message.CannotOpen.NoOpener",
                            "The message of the alert when nothing could open a result of the conversion "
                            "because the desktop's opener is not installed. Takes 1 %@ parameter that is "
                            "the path, shown to be copied",
                            "Nothing on this computer could open it: the desktop's opener, xdg-open, is not "
                            "installed. You will find it here:\n%@"),
                  {where});
    request.style = AlertStyle::informational;
    request.copyableText = where;
    return request;
}

} // namespace quor
