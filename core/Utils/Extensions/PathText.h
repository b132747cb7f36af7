#pragma once

// Operations on path texts, as stored in catalogs: slashes, standardising, components, extensions,
// relative paths, ancestor lists, volume prefixes. They are lexical: no link is followed and, apart
// from resolving a relative text against the current directory when standardising, nothing on disk
// is consulted. The separator is "/".
//
// The component rules are those of the platform the catalogs come from, which catalog code and stored
// data rely on:
// - pathComponents: a leading "/" is a first component "/", a trailing "/" a last component "/",
//   runs of separators give no empty components ("/a//b/" → "/", "a", "b", "/").
// - lastPathComponent / deletingLastPathComponent ignore trailing slashes ("/tmp/" → "tmp", "/").
// - pathExtension: the text after the last "." of the last component; none when the component
//   begins with its only dot (".hidden") or ends with a dot ("photo.").

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

std::string withTrailingSlash(std::string_view path);
std::string withLeadingSlash(std::string_view path);
// Every trailing "/" removed; a text of slashes only becomes "".
std::string removingTrailingSlashes(std::string_view path);
std::string removingLeadingSlashes(std::string_view path);

std::vector<std::string> pathComponents(std::string_view path);
// Components joined by single separators; a first component "/" gives an absolute path, a last
// component "/" or "" a trailing separator.
std::string pathWithComponents(const std::vector<std::string>& components);

// Repeated separators collapsed and the trailing separator removed ("/" stays "/").
std::string fixingSlashes(std::string_view path);
std::string lastPathComponent(std::string_view path);
std::string deletingLastPathComponent(std::string_view path);
// `path` and `component` with exactly one separator between them; "" + c is c.
std::string appendingPathComponent(std::string_view path, std::string_view component);
// `folder` + "/" + `name`, the separator left out where `folder` ends with one, nothing else changed: the
// cheap join of a folder already in shape (non-empty) and one name.
std::string concatenatedPath(std::string_view folder, std::string_view name);
std::string pathExtension(std::string_view path);
std::string deletingPathExtension(std::string_view path);
// "<path>.<extension>"; nothing for an empty path, "/", or an extension beginning with "/".
std::optional<std::string> appendingPathExtension(std::string_view path, std::string_view extension);

// The absolute path of the location the text names, with "." and ".." resolved lexically, runs of
// separators collapsed and no trailing separator; a relative text is taken from the current
// directory.
std::string standardizedPath(std::string_view path);
// Lexical standardising of an absolute path only (no current directory involved).
std::string standardizingAbsolutePath(std::string_view absolutePath);

// `path` relative to `base`: "../" for each component of the base past the shared ones, then the
// rest of the path. Unchanged when the base is absent or "/", or when the first components differ.
// `leadingSlash` asks for a "/" in front; a trailing "/" of the path is kept.
std::string relativePath(std::string_view path, const std::optional<std::string>& base,
                         bool leadingSlash = false);

// The ancestors of a path and the path itself: "/a/b/c" → "/a", "/a/b", "/a/b/c" (absolute) or
// "a", "a/b", "a/b/c". Nothing when an absolute list is asked for a relative path.
std::optional<std::vector<std::string>> pathPrefixes(std::string_view path, bool absolute);

// "/Volumes/<name>/rest" → "/rest" (standardised; a trailing "/" of the input is kept).
std::string removingVolumePrefix(std::string_view path);

// "\/" → "/" (undoes the slash escaping of JSON writers).
std::string unescapingSlashes(std::string_view path);

} // namespace quor
