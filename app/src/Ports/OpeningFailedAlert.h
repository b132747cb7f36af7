#pragma once

// The alert shown when nothing on this computer opens an item the user asked to open or show (the
// desktop has no opener, or no application for the item): it names the path, which can be selected
// and copied, and says which of the two is missing.

#include "app/src/Ports/AlertPresenter.h"

#include <filesystem>
#include <string>

namespace quor {

// The desktop's opener, which files, folders and web links are handed to.
inline constexpr const char* desktopOpenerProgram = "xdg-open";

// Whether the desktop's opener can be started: an executable file of its name in a folder of PATH.
bool desktopOpenerInstalled();

AlertRequest openingFailedAlert(const std::filesystem::path& path);
// The same for a web address or any other text that names the item.
AlertRequest openingFailedAlert(const std::string& where);

} // namespace quor
