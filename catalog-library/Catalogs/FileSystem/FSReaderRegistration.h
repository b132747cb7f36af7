#pragma once

namespace quor {

// Lets the catalog factory make the plain-folder reader for FileSystem locations (a folder that no
// catalog extension names and that is no Google Photos takeout).
void registerFileSystemReader();

} // namespace quor
