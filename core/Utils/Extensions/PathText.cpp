/*
 * Takes path texts apart and puts them back together. Many functions first bring their input into
 * one shape with fixingSlashes, or split it with pathComponents, so that later steps can rely on
 * single separators. Relative paths and prefix lists are built from components, whereas
 * standardising walks the text with a stack. Slashes are tested in two ways: hasPrefix and
 * hasSuffix go by whole characters, while find, front and back look at bytes. Apart from the
 * volume pattern, which is compiled once, no state is kept.
 */
#include "core/Utils/Extensions/PathText.h"

#include "core/Utils/Extensions/Graphemes.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <unicode/regex.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace quor {

std::string withTrailingSlash(std::string_view path) {
    std::string result(path);
    if (!hasSuffix(path, "/"))
        result += '/';
    return result;
}

std::string withLeadingSlash(std::string_view path) {
    if (hasPrefix(path, "/"))
        return std::string(path);
    std::string result = "/";
    result += path;
    return result;
}

std::string removingTrailingSlashes(std::string_view path) {
    // One character at a time, as long as the last character is "/" (a slash carrying a combining
    // mark is not one).
    while (!path.empty() && hasSuffix(path, "/"))
        path.remove_suffix(1);
    return std::string(path);
}

std::string removingLeadingSlashes(std::string_view path) {
    while (!path.empty() && hasPrefix(path, "/"))
        path.remove_prefix(1);
    return std::string(path);
}

std::vector<std::string> pathComponents(std::string_view path) {
    std::vector<std::string> result;
    if (path.empty())
        return result;
    // The leading separator is recorded here because the loop below skips empty pieces. For
    // "/a//b/" the loop then adds only "a" and "b".
    if (path.front() == '/')
        result.emplace_back("/");
    bool hasNamedComponent = false;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start) {
            result.emplace_back(path.substr(start, end - start));
            hasNamedComponent = true;
        }
        start = end + 1;
    }
    // Without the test for a named component, "/" would give the root twice.
    if (hasNamedComponent && path.back() == '/')
        result.emplace_back("/");
    return result;
}

namespace {

std::string collapsingSlashes(std::string_view path) {
    // Most paths have no double slash: they are copied whole.
    if (path.find("//") == std::string_view::npos)
        return std::string(path);
    std::string result;
    result.reserve(path.size());
    for (char c : path) {
        // Compares with the last character written, so a run of any length shrinks to one slash.
        if (c == '/' && !result.empty() && result.back() == '/')
            continue;
        result += c;
    }
    return result;
}

// Position where the extension of a slash-fixed path begins (after its dot), or npos.
std::size_t startOfPathExtension(std::string_view fixed) {
    // Only a dot in the last component counts: in "a.b/c" the last dot is at 1, before the
    // component's start at 4, so there is no extension.
    const std::size_t slash = fixed.rfind('/');
    const std::size_t componentStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = fixed.rfind('.');
    if (dot == std::string_view::npos || dot < componentStart)
        return std::string_view::npos;
    // These two tests also keep "." and ".." from having an extension.
    if (dot == componentStart || dot + 1 == fixed.size())
        return std::string_view::npos;
    return dot + 1;
}

} // namespace

std::string pathWithComponents(const std::vector<std::string>& components) {
    std::string joined;
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0)
            joined += '/';
        joined += components[i];
    }
    // A first component "/" joined to "a" reads "//a", and collapsing is what makes it "/a". Runs
    // of slashes inside a component shrink as well.
    return collapsingSlashes(joined);
}

std::string fixingSlashes(std::string_view path) {
    std::string result = collapsingSlashes(path);
    // After collapsing, at most one trailing slash is left, so one removal is enough; the size
    // test keeps the root.
    if (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

std::string lastPathComponent(std::string_view path) {
    const std::string fixed = fixingSlashes(path);
    if (fixed == "/")
        return fixed;
    const std::size_t slash = fixed.rfind('/');
    return slash == std::string::npos ? fixed : fixed.substr(slash + 1);
}

std::string deletingLastPathComponent(std::string_view path) {
    const std::string fixed = fixingSlashes(path);
    if (fixed == "/")
        return fixed;
    const std::size_t slash = fixed.rfind('/');
    // No separator means no parent in the text, hence "". A separator at 0 means the parent is the
    // root, which substr(0, 0) would lose.
    if (slash == std::string::npos)
        return "";
    if (slash == 0)
        return "/";
    return fixed.substr(0, slash);
}

std::string appendingPathComponent(std::string_view path, std::string_view component) {
    // Joining to "" would put a "/" in front and make a relative component absolute. pathPrefixes
    // relies on this for its first relative entry.
    if (path.empty())
        return fixingSlashes(component);
    if (component.empty())
        return fixingSlashes(path);
    std::string joined(path);
    joined += '/';
    joined += component;
    return fixingSlashes(joined);
}

std::string concatenatedPath(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path += folder;
    if (!folder.empty() && folder.back() != '/')
        path += '/';
    path += name;
    return path;
}

std::string pathExtension(std::string_view path) {
    // The extension lies in the last component, which fixing the slashes leaves as it is: only the
    // slashes after it go (a path of slashes alone has none).
    std::string_view trimmed = path;
    while (!trimmed.empty() && trimmed.back() == '/')
        trimmed.remove_suffix(1);
    const std::size_t start = startOfPathExtension(trimmed);
    return start == std::string_view::npos ? std::string() : std::string(trimmed.substr(start));
}

std::string deletingPathExtension(std::string_view path) {
    const std::string fixed = fixingSlashes(path);
    if (fixed == "/")
        return fixed;
    const std::size_t start = startOfPathExtension(fixed);
    // start lies after the dot, so start - 1 drops the dot too: "a/b.txt" has start 4 and keeps
    // its first 3 bytes.
    return start == std::string::npos ? fixed : fixed.substr(0, start - 1);
}

std::optional<std::string> appendingPathExtension(std::string_view path, std::string_view extension) {
    if (path.empty() || path == "/" || (!extension.empty() && extension.front() == '/'))
        return std::nullopt;
    std::string result(path);
    // The trailing slashes go first so that the dot joins the last name: "/a/b/" with "txt" gives
    // "/a/b.txt", not "/a/b/.txt".
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    result += '.';
    result += extension;
    return fixingSlashes(result);
}

// Keeps a stack of the names that still count: a name is pushed, ".." takes the last one off, "."
// and empty pieces are passed over. "/a/./b/../c" pushes a and b, drops b, pushes c and gives
// "/a/c". The stack holds views into the argument, so that text must stay alive until the result
// is joined.
std::string standardizingAbsolutePath(std::string_view absolutePath) {
    std::vector<std::string_view> stack;
    std::size_t start = 0;
    while (start <= absolutePath.size()) {
        const std::size_t slash = absolutePath.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? absolutePath.size() : slash;
        const std::string_view component = absolutePath.substr(start, end - start);
        if (component == "..") {
            // Above the root there is nothing to take off, so "/../a" is "/a".
            if (!stack.empty())
                stack.pop_back();
        } else if (!component.empty() && component != ".") {
            stack.push_back(component);
        }
        if (slash == std::string_view::npos)
            break;
        start = end + 1;
    }
    if (stack.empty())
        return "/";
    std::string result;
    for (const auto component : stack) {
        result += '/';
        result += component;
    }
    return result;
}

std::string standardizedPath(std::string_view path) {
    if (!path.empty() && path.front() == '/')
        return standardizingAbsolutePath(path);
    std::error_code error;
    const std::string directory = std::filesystem::current_path(error).string();
    // Built with one reservation and appends: g++ 12 misreads `base += '/'` after a conditional
    // reassignment as an overlapping copy (-Wrestrict).
    std::string joined;
    joined.reserve(directory.size() + path.size() + 2);
    // When the current directory cannot be read, the text is taken from the root instead.
    if (!error)
        joined.append(directory);
    joined.push_back('/');
    joined.append(path);
    return standardizingAbsolutePath(joined);
}

std::string relativePath(std::string_view path, const std::optional<std::string>& base, bool leadingSlash) {
    if (!base || *base == "/")
        return std::string(path);
    // Trailing slashes are taken off the base because pathComponents would report them as a last
    // "/", which could add one ".." too many.
    const std::vector<std::string> baseComponents = pathComponents(removingTrailingSlashes(*base));
    const std::vector<std::string> components = pathComponents(path);
    if (baseComponents.empty() || components.empty())
        return std::string(path);
    const std::size_t shorter = std::min(baseComponents.size(), components.size());
    std::size_t common = 0;
    // Names match by canonical equivalence, so a folder name composed in one path and decomposed
    // in the other still counts as shared.
    while (common < shorter && canonicallyEquivalent(baseComponents[common], components[common]))
        ++common;
    if (common == 0)
        return std::string(path);
    // Base "/a/b" and path "/a/c/d" share "/" and "a", so common is 2: one ".." stands for "b",
    // and "c" and "d" follow, giving "../c/d".
    std::vector<std::string> relative(baseComponents.size() - common, "..");
    relative.insert(relative.end(), components.begin() + static_cast<std::ptrdiff_t>(common),
                    components.end());
    std::string result = pathWithComponents(relative);
    if (leadingSlash && !hasPrefix(result, "/"))
        result.insert(result.begin(), '/');
    // The path's own slash can be lost among the shared components: "/" against the base "/a"
    // leaves only "..", which becomes "../" here.
    if (hasSuffix(path, "/") && !hasSuffix(result, "/"))
        result += '/';
    return result;
}

std::optional<std::vector<std::string>> pathPrefixes(std::string_view path, bool absolute) {
    if (absolute && !hasPrefix(path, "/"))
        return std::nullopt;
    // Both ends are stripped so that no "/" component reaches the loop; a path of slashes alone
    // gives an empty list.
    const std::vector<std::string> components =
        pathComponents(removingTrailingSlashes(removingLeadingSlashes(path)));
    std::vector<std::string> result;
    std::string accumulator = absolute ? "/" : "";
    for (const std::string& component : components) {
        accumulator = appendingPathComponent(accumulator, component);
        result.push_back(accumulator);
    }
    return result;
}

namespace {

const icu::RegexPattern* volumePrefixPattern() {
    // Compiled on first use and then kept. A failed compilation is kept as null, and
    // removingVolumePrefix then returns its input. The groups are the fixed prefix, the volume
    // name up to the next slash, and the rest by whole characters.
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8("(\\/Volumes\\/)([^\\/]*)(\\X*)"), 0, parseError, status));
        if (U_FAILURE(status))
            compiled.reset();
        return compiled;
    }();
    return pattern.get();
}

} // namespace

std::string removingVolumePrefix(std::string_view path) {
    static constexpr std::string_view volumes = "/Volumes/";
    // The prefix is ASCII, so its 9 bytes are also 9 characters. Cutting at a character boundary
    // keeps a slash with a combining mark from passing for a plain one. "/Volumes/" with nothing
    // after it is returned unchanged.
    const auto afterPrefix = offsetAfterCharacters(path, volumes.size());
    if (!afterPrefix || !canonicallyEquivalent(path.substr(0, *afterPrefix), volumes) ||
        *afterPrefix == path.size())
        return std::string(path);
    const icu::RegexPattern* pattern = volumePrefixPattern();
    if (!pattern)
        return std::string(path);
    const std::string standardized = standardizedPath(path);
    UErrorCode status = U_ZERO_ERROR;
    // The matcher keeps a reference to its subject: the subject must outlive it.
    const icu::UnicodeString subject = icu::UnicodeString::fromUTF8(standardized);
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(subject, status));
    if (U_FAILURE(status))
        return std::string(path);
    // Only the third group survives: "/Volumes/Disk/a" becomes "/a", and "/Volumes/Disk" becomes
    // "".
    const icu::UnicodeString replaced = matcher->replaceAll(icu::UnicodeString::fromUTF8("$3"), status);
    if (U_FAILURE(status))
        return std::string(path);
    std::string result;
    replaced.toUTF8String(result);
    // Standardising took the trailing slash off, so it is put back: "/Volumes/Disk/" ends as "/".
    if (hasSuffix(path, "/") && !hasSuffix(result, "/"))
        result += '/';
    return result;
}

std::string unescapingSlashes(std::string_view path) {
    std::string result;
    result.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        // Both characters of the pair are consumed together. A backslash before anything else, or
        // at the very end, is copied as it is.
        if (path[i] == '\\' && i + 1 < path.size() && path[i + 1] == '/') {
            result += '/';
            ++i;
        } else {
            result += path[i];
        }
    }
    return result;
}

} // namespace quor
