// Builds the glyph table of an icon font from the style sheet or icon list that its Debian package
// ships, at build time:
//
//   quor-icon-glyph-table css  <style sheet> <class prefix> <output>
//   quor-icon-glyph-table yaml <icons.yml> <output>
//
// A style sheet gives rules such as `.fa-angle-down:before, .fa-chevron:before { content: "\f107"; }`;
// every selector that starts with the prefix names the glyph. An icon list gives entries with
// `id:` (and optional `aliases:`) and `unicode:`. The table is one line per name, "name<TAB>code
// point in hexadecimal", sorted by name.

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads the whole file byte for byte. A file that can't be opened throws, which main turns into a
// message and exit code 1.
std::string readFile(const std::string& path) {
    std::ifstream input(path, std::ios::binary);
    if (!input) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream contents;
    contents << input.rdbuf();
    return contents.str();
}

// Text made only of white space gives an empty string. The casts matter because isspace is
// undefined for negative char values.
std::string trim(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Accepts one to six digits; six are enough for the highest Unicode code point, 10ffff.
bool isHex(const std::string& text) {
    if (text.empty() || text.size() > 6)
        return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// Keeps tabs, spaces and line breaks out of the table, where they would split a line wrongly. It
// also drops what is left of a compound selector, such as "a .b".
bool isName(const std::string& text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    return true;
}

std::string lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Searches for each "content:" and works outwards from it: back to the brace that opens the rule,
// forward to the quoted value, then back again over the selectors. With the prefix ".fa-", the
// rule ".fa-up:before, .fa-top:before" with the value "\F107" stores f107 under both "up" and
// "top".
void fromStyleSheet(const std::string& css, const std::string& prefix,
                    std::map<std::string, std::string>& table) {
    std::size_t position = 0;
    while ((position = css.find("content:", position)) != std::string::npos) {
        const std::size_t ruleOpen = css.rfind('{', position);
        const std::size_t previousClose = css.rfind('}', position);
        const std::size_t quote = css.find('"', position);
        const std::size_t quoteEnd = quote == std::string::npos ? quote : css.find('"', quote + 1);
        // Steps over the eight characters of "content:" before any continue; otherwise the next
        // search would find the same place forever.
        position += 8;
        // A closing brace after the nearest opening one means this "content:" stands outside that
        // rule.
        if (ruleOpen == std::string::npos || quoteEnd == std::string::npos ||
            (previousClose != std::string::npos && previousClose > ruleOpen)) {
            continue;
        }
        std::string value = css.substr(quote + 1, quoteEnd - quote - 1);
        // Only a single escape counts as a glyph. Plain text fails on the backslash, and two
        // escapes in a row fail in isHex on the second backslash.
        if (value.size() < 2 || value[0] != '\\' || !isHex(value.substr(1))) {
            continue;
        }
        const std::string code = lower(value.substr(1));
        // The selectors run from the end of the previous rule, or from the start of the sheet for
        // the first one.
        const std::size_t selectorsBegin = previousClose == std::string::npos ? 0 : previousClose + 1;
        std::string selectors = css.substr(selectorsBegin, ruleOpen - selectorsBegin);
        // Comments before a rule belong to no selector.
        while (true) {
            const std::size_t open = selectors.find("/*");
            if (open == std::string::npos)
                break;
            const std::size_t close = selectors.find("*/", open);
            // A comment that is never closed takes the rest of the selectors with it.
            selectors.erase(open, close == std::string::npos ? std::string::npos : close + 2 - open);
        }
        std::stringstream list(selectors);
        std::string selector;
        while (std::getline(list, selector, ',')) {
            selector = trim(selector);
            // The last occurrence wins, so ".fa-x .fa-y:before" names "y".
            const std::size_t at = selector.rfind(prefix);
            if (at == std::string::npos)
                continue;
            std::string name = selector.substr(at + prefix.size());
            // Cutting at the first colon handles both ":before" and "::before". A selector with no
            // colon is skipped.
            const std::size_t pseudo = name.find(':');
            if (pseudo == std::string::npos)
                continue;
            name = name.substr(0, pseudo);
            // A name that comes up again takes the code of the later rule.
            if (isName(name))
                table[name] = code;
        }
    }
}

// Reads line by line, ignoring indentation, and gathers one entry at a time. Names wait in a list
// because the code may come after them: id "up", alias "top" and unicode "f107" become two table
// lines once the entry ends.
void fromIconList(const std::string& yaml, std::map<std::string, std::string>& table) {
    std::stringstream lines(yaml);
    std::string line;
    std::vector<std::string> names;
    bool inAliases = false;
    std::string code;
    // Ends an entry. Without a valid code its names are dropped, and the reset keeps them from
    // passing to the next entry.
    auto flush = [&] {
        if (!code.empty())
            for (const auto& name : names)
                table[name] = code;
        names.clear();
        code.clear();
        inAliases = false;
    };
    while (std::getline(lines, line)) {
        const std::string content = trim(line);
        // Tested before the alias branch, which would otherwise see this line as a list item.
        // Comparing rfind from position 0 with 0 is a prefix test.
        if (content.rfind("- name:", 0) == 0) {
            flush();
            continue;
        }
        if (content.rfind("id:", 0) == 0) {
            const std::string id = trim(content.substr(3));
            if (isName(id))
                names.push_back(id);
            inAliases = false;
        } else if (content.rfind("unicode:", 0) == 0) {
            const std::string value = lower(trim(content.substr(8)));
            if (isHex(value))
                code = value;
            inAliases = false;
        } else if (content.rfind("aliases:", 0) == 0) {
            inAliases = true;
        } else if (inAliases && content.rfind("- ", 0) == 0) {
            const std::string alias = trim(content.substr(2));
            if (isName(alias))
                names.push_back(alias);
        } else if (!content.empty() && content.back() == ':') {
            // Another key that opens a list ends the aliases, so its "- " items are not taken for
            // names.
            inAliases = false;
        }
    }
    // No "- name:" line follows the last entry, so it is stored here.
    flush();
}

} // namespace

// Returns 0 on success, 1 when reading or writing fails or no glyph is found, and 2 for wrong
// arguments.
int main(int argc, char** argv) {
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        std::map<std::string, std::string> table;
        std::string output;
        if (args.size() == 4 && args[0] == "css") {
            fromStyleSheet(readFile(args[1]), args[2], table);
            output = args[3];
        } else if (args.size() == 3 && args[0] == "yaml") {
            fromIconList(readFile(args[1]), table);
            output = args[2];
        } else {
            std::cerr << "usage: quor-icon-glyph-table css <style sheet> <prefix> <output>\n"
                         "       quor-icon-glyph-table yaml <icons.yml> <output>\n";
            return 2;
        }
        // Checked before the output is opened, so a run that finds nothing doesn't truncate an
        // existing table.
        if (table.empty()) {
            std::cerr << "no glyphs found\n";
            return 1;
        }
        std::ofstream out(output, std::ios::binary | std::ios::trunc);
        // The map iterates in key order, which is what sorts the lines.
        for (const auto& [name, code] : table)
            out << name << '\t' << code << '\n';
        if (!out) {
            std::cerr << "cannot write " << output << '\n';
            return 1;
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
}
