#include "app/src/Ports/OpeningFailedAlert.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "core/Localization/Localized.h"

namespace quor {

AlertRequest openingFailedAlert(const std::filesystem::path& path) {
    return openingFailedAlert(path.string());
}

AlertRequest openingFailedAlert(const std::string& where) {
    AlertRequest request;
    request.messageText = localized("ConversionController.Alert.Title.CannotOpen",
                                    "The title of the alert when nothing could "
                                    "open a result of the conversion",
                                    "This could not be opened");
    request.informativeText =
        fillLocalizedFormat(localized("ConversionController.Alert.Message.CannotOpen",
                                      "The message of the alert when nothing could open a result of the "
                                      "conversion. Takes 1 %@ parameter that is the path, shown to be copied",
                                      "No application on this computer opens it (the desktop's opener, "
                                      "xdg-open, may be missing). You will find it here:\n%@"),
                            {where});
    request.style = AlertStyle::informational;
    request.copyableText = where;
    return request;
}

} // namespace quor
