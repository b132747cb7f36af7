// Path and name texts as stored in catalogs. The input is split at its first NUL into a path and a
// base (or a suffix). Checks the promises the writers rely on: a safe component is one harmless
// path component, and the path operations end and keep their shape.
#include "core/Utils/Extensions/Graphemes.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view path = input.substr(0, nul);
    const std::string base(nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1));

    const std::string component = quor::safeComponent(input);
    if (component.empty() || component == "." || component == ".." ||
        component.size() > quor::maximumComponentBytes || component.find('/') != std::string::npos ||
        component.find('\0') != std::string::npos)
        std::abort();
    if (!quor::isPathInside(quor::appendingSafeComponent("/base", input), "/base"))
        std::abort();

    const std::string relative = quor::relativePath(path, base, true);
    // Characters are user-perceived ones: "/" followed by a combining mark is no slash.
    if (quor::hasSuffix(path, "/") && !quor::hasSuffix(relative, "/"))
        std::abort();
    if (const auto prefixes = quor::pathPrefixes(path, true)) {
        for (const std::string& prefix : *prefixes)
            if (!prefix.starts_with('/'))
                std::abort();
    } else if (quor::hasPrefix(path, "/")) {
        std::abort();
    }
    (void)quor::pathPrefixes(path, false);
    (void)quor::removingVolumePrefix(path);
    if (quor::standardizedPath(path).front() != '/')
        std::abort();
    (void)quor::unescapingSlashes(path);
    (void)quor::removingPrefix(path, base);
    (void)quor::removingSuffix(path, base);
    (void)quor::trimmingTrailingWhitespace(path);
    (void)quor::appendingToFileName(path, base);
    (void)quor::hasSpecialCharacters(path);
    if (quor::graphemeBoundaries(path).back() != path.size())
        std::abort();
    return 0;
}
