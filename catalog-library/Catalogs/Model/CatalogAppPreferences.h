#pragma once

// The preferences file in which an application records the catalog it has open, as the descriptors
// read it: the first regular file of its name in the preference roots (CatalogAppSettings), read as
// a property list within the property lists' limits.

#include "platform/PropertyValue/PropertyValue.h"

#include <string_view>

namespace quor::catalog_app_preferences {

// The preferences of `application` (as the texts name it: "CaptureOne", "Luminar Neo") from its file
// `fileName`. No such file, or one that cannot be read or exceeds the limits: CatalogError
// cannotResolvePath, "The <application> preferences object could not be accessed.". A file that is
// no property list throws its PropertyListError (malformed): each descriptor decides what that means.
PropertyValue read(std::string_view fileName, std::string_view application);

// Logs the failure being handled (call it in a catch clause) at debug level: "Cannot determine the
// current <application> library because of an error: <its description>".
void logCurrentCatalogFailure(std::string_view application);

} // namespace quor::catalog_app_preferences
