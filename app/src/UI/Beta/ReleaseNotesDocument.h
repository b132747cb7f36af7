#pragma once

// The release notes of this edition: a Markdown resource ("ReleaseNotes.md") turned into HTML by cmark
// with its default options, so raw HTML in the text and unsafe link targets ("javascript:",
// "vbscript:", "file:", most "data:") are dropped, and placed in the application's page template
// ("ReleaseNotes.html" with one "{{content}}" mark; a plain page without it).

#include "platform/Bundle/Bundle.h"

#include <optional>
#include <string>
#include <string_view>

namespace quor {

std::string markdownToHTML(std::string_view markdown);

// The HTML page: the template with the rendered notes in place of its mark.
std::string releaseNotesPage(std::string_view markdown, const std::optional<std::string>& pageTemplate);

// The page of the bundle's notes; nothing when the bundle has no "ReleaseNotes.md". Throws
// std::runtime_error when the file exists but cannot be read.
std::optional<std::string> loadReleaseNotesPage(const Bundle& bundle);

} // namespace quor
