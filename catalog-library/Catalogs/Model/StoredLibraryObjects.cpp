#include "catalog-library/Catalogs/Model/StoredLibraryObjects.h"

#include "core/Utils/Extensions/SafeComponent.h"

namespace quor {

std::optional<std::string> StoredNamedVolume::fileUrl() const {
    // A name the component rule would change ("a/b", "..", a control character) stays the catalog's
    // data but never becomes a path.
    if (name.empty() || safeComponent(name) != name)
        return std::nullopt;
    return "/Volumes/" + name;
}

} // namespace quor
