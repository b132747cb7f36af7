/*
 * Turns the bundle's Markdown notes into one HTML page: loadReleaseNotesPage finds and reads the
 * files, and releaseNotesPage converts the text and places it in the template.
 */
#include "app/src/UI/Beta/ReleaseNotesDocument.h"

#include <cmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace quor {

std::string markdownToHTML(std::string_view markdown) {
    // cmark returns a malloc'd, NUL-terminated string that the caller must free.
    std::unique_ptr<char, decltype(&std::free)> html(
        cmark_markdown_to_html(markdown.data(), markdown.size(), CMARK_OPT_DEFAULT), &std::free);
    return html ? std::string(html.get()) : std::string();
}

std::string releaseNotesPage(std::string_view markdown, const std::optional<std::string>& pageTemplate) {
    const std::string body = markdownToHTML(markdown);
    static constexpr std::string_view mark = "{{content}}";
    if (pageTemplate) {
        // Only the first mark is replaced, and the inserted notes are not searched, so a
        // "{{content}}" in them stays as text. A template without the mark is passed over for the
        // plain page.
        if (const auto at = pageTemplate->find(mark); at != std::string::npos) {
            std::string page = *pageTemplate;
            page.replace(at, mark.size(), body);
            return page;
        }
    }
    return "<html><body>" + body + "</body></html>";
}

namespace {
std::string readWhole(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    // An empty file gives an empty string: inserting nothing sets the fail bit of text only, which
    // is not tested.
    text << stream.rdbuf();
    if (stream.bad())
        throw std::runtime_error("cannot read " + file.string());
    return text.str();
}
} // namespace

std::optional<std::string> loadReleaseNotesPage(const Bundle& bundle) {
    const auto notes = bundle.url("ReleaseNotes", "md");
    if (!notes)
        return std::nullopt;
    std::optional<std::string> pageTemplate;
    if (const auto templateFile = bundle.url("ReleaseNotes", "html"))
        pageTemplate = readWhole(*templateFile);
    return releaseNotesPage(readWhole(*notes), pageTemplate);
}

} // namespace quor
