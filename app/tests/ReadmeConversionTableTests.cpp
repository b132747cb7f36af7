// The README's table of what the application converts is the registry's and the conversion driver's:
// one row per kind the application takes as a source, naming the destinations it offers for it, and a
// second table naming the pairs it refuses. A family that gains or loses a pair fails here until the
// README says so.

#include "app/src/UI/Conversion/BrontavelCatalogTypeIOHelper.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;

// The checkout's root: the test data folder is catalog-library/tests/data.
fs::path checkoutRoot() {
    return fs::path(QUOR_TEST_DATA_DIR).parent_path().parent_path().parent_path();
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The cells of a table row "| a | b |".
std::vector<std::string> cells(const std::string& line) {
    std::vector<std::string> result;
    std::stringstream row(line.substr(1, line.rfind('|') - 1));
    std::string cell;
    while (std::getline(row, cell, '|'))
        result.push_back(trimmed(cell));
    return result;
}

// The body rows of the first table after the heading `heading`.
std::vector<std::vector<std::string>> tableAfter(const std::string& readme, const std::string& heading) {
    std::vector<std::vector<std::string>> rows;
    std::stringstream lines(readme);
    std::string line;
    bool inSection = false;
    int tableLine = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("#", 0) == 0) {
            if (inSection && tableLine > 0)
                break;
            inSection = trimmed(line) == heading;
            continue;
        }
        if (!inSection)
            continue;
        if (line.rfind("|", 0) != 0) {
            if (tableLine > 0)
                break;
            continue;
        }
        if (++tableLine > 2) // past the header and its rule
            rows.push_back(cells(line));
    }
    return rows;
}

// The name the README gives a kind in backticks: its row's short name, else its description.
std::string kindName(CatalogType type) {
    const auto& row = catalog_families::of(type);
    return row.shortName ? std::string(*row.shortName)
                         : std::string(catalog_type::untranslatedDescription(type));
}

// The kind a name in backticks stands for; none for other code in backticks (an extension).
std::optional<CatalogType> kindNamed(const std::string& name) {
    for (CatalogType type : catalog_type::allCases())
        if (type != CatalogType::Unknown && kindName(type) == name)
            return type;
    return std::nullopt;
}

std::set<CatalogType> kindsIn(const std::string& cell) {
    std::set<CatalogType> kinds;
    std::size_t at = 0;
    while ((at = cell.find('`', at)) != std::string::npos) {
        const auto end = cell.find('`', at + 1);
        if (end == std::string::npos)
            break;
        if (const auto kind = kindNamed(cell.substr(at + 1, end - at - 1)))
            kinds.insert(*kind);
        at = end + 1;
    }
    return kinds;
}

std::string names(const std::set<CatalogType>& kinds) {
    std::string text;
    for (CatalogType kind : kinds)
        text += (text.empty() ? "`" : ", `") + kindName(kind) + "`";
    return text;
}

struct Offer {
    std::map<CatalogType, std::set<CatalogType>> converted;
    std::map<CatalogType, std::set<CatalogType>> refused;
};

// What the application offers: its source kinds, each with the offered destinations the driver takes
// for it and those it refuses.
Offer applicationOffer() {
    BrontavelCatalogTypeIOHelper sources;
    BrontavelCatalogTypeIOHelper destinations;
    registerAllowedCatalogTypes(sources, destinations);
    Offer offer;
    for (CatalogType source : sources.allowedFileFormat())
        for (CatalogType destination : destinations.allowedFileFormat()) {
            if (source == destination)
                continue;
            (isSupportedConversion(source, destination) ? offer.converted : offer.refused)[source].insert(
                destination);
        }
    return offer;
}

TEST(ReadmeConversionTable, TheReadmesTablesAreWhatTheRegistryAndTheDriverOffer) {
    std::ifstream file(checkoutRoot() / "README.md");
    ASSERT_TRUE(file) << (checkoutRoot() / "README.md");
    const std::string readme((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const Offer offer = applicationOffer();

    const auto converts = tableAfter(readme, "## What it converts");
    std::map<CatalogType, std::set<CatalogType>> listed;
    for (const auto& row : converts) {
        ASSERT_GE(row.size(), 2u);
        const auto sources = kindsIn(row[0]);
        ASSERT_EQ(sources.size(), 1u) << "not one kind named in \"" << row[0] << "\"";
        const CatalogType source = *sources.begin();
        EXPECT_FALSE(listed.count(source)) << row[0] << " is listed twice";
        listed[source] = kindsIn(row[1]);
    }
    std::string expected;
    for (const auto& [source, destinations] : offer.converted)
        expected += "| `" + kindName(source) + "` | " + names(destinations) + " |\n";
    std::string found;
    for (const auto& [source, destinations] : listed)
        found += "| `" + kindName(source) + "` | " + names(destinations) + " |\n";
    EXPECT_EQ(found, expected)
        << "the sources and destinations the README lists differ from the application's";

    // Every refused pair has its line and reason; no line names a pair that converts.
    std::set<std::pair<CatalogType, CatalogType>> refusedListed;
    for (const auto& row : tableAfter(readme, "### Pairs it refuses")) {
        ASSERT_GE(row.size(), 3u);
        EXPECT_FALSE(row[2].empty()) << row[0] << " → " << row[1] << " gives no reason";
        for (CatalogType source : kindsIn(row[0]))
            for (CatalogType destination : kindsIn(row[1]))
                refusedListed.insert({source, destination});
    }
    std::set<std::pair<CatalogType, CatalogType>> refused;
    for (const auto& [source, destinations] : offer.refused)
        for (CatalogType destination : destinations)
            refused.insert({source, destination});
    for (const auto& pair : refused)
        EXPECT_TRUE(refusedListed.count(pair))
            << kindName(pair.first) << " → " << kindName(pair.second) << " is refused but not listed";
    for (const auto& pair : refusedListed)
        EXPECT_TRUE(refused.count(pair))
            << kindName(pair.first) << " → " << kindName(pair.second) << " is listed as refused but is not";
}

// The part of `text` from its first `from` (its start when empty) up to the next `to` after it, its
// line breaks and runs of spaces as single spaces; empty when either is missing.
std::string between(const std::string& lines, const std::string& from, const std::string& to) {
    std::string text;
    for (char c : lines) {
        const char space = (c == '\n' || c == '\t') ? ' ' : c;
        if (space != ' ' || text.empty() || text.back() != ' ')
            text += space;
    }
    const auto start = from.empty() ? 0 : text.find(from);
    if (start == std::string::npos)
        return {};
    const auto end = text.find(to, start);
    return end == std::string::npos ? std::string() : text.substr(start, end - start);
}

std::string fileText(const fs::path& path) {
    std::ifstream file(path);
    EXPECT_TRUE(file) << path;
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The three texts that tell a newcomer what the application reads (the tour's first page, the release
// notes, the README's first paragraph) name every kind it opens, and no plain folder: a folder tree is
// only written, and a folder that is no takeout or session is refused.
TEST(ReadmeConversionTable, TheTextsThatListTheSourcesNameWhatTheApplicationOpens) {
    using T = CatalogType;
    // What the texts call each source kind.
    const std::map<CatalogType, std::string> named = {
        {T::Aperture, "Aperture"},
        {T::MigratedAperture, "Aperture"},
        {T::Lightroom, "Lightroom Classic"},
        {T::NewApplePhotos, "Apple Photos"},
        {T::CaptureOne, "Capture One"},
        {T::CaptureOneSession, "session"},
        {T::Luminar4, "Luminar 4"},
        {T::LuminarAI, "AI"},
        {T::LuminarNeo, "Neo"},
        {T::GooglePhotos, "Google Photos"},
        {T::iViewMedia, "iView MediaPro"},
        {T::MediaPro, "Media Pro"},
    };
    std::set<CatalogType> sources;
    for (const auto& [source, destinations] : applicationOffer().converted)
        sources.insert(source);
    std::set<CatalogType> inTable;
    for (const auto& [kind, name] : named)
        inTable.insert(kind);
    ASSERT_EQ(names(inTable), names(sources)) << "a source kind the texts' names below do not cover";
    EXPECT_FALSE(sources.count(T::FileSystem));

    const std::pair<const char*, std::string> texts[] = {
        {"the tour", between(localized("OnBoarding.Screen1.Text"), "", ", and writes")},
        {"the release notes",
         between(fileText(checkoutRoot() / "app" / "Resources" / "ReleaseNotes.md"), "- Finds", ". ")},
        {"the README", between(fileText(checkoutRoot() / "README.md"), "It reads a catalog", " into one")},
    };
    for (const auto& [where, text] : texts) {
        SCOPED_TRACE(where);
        ASSERT_FALSE(text.empty()) << "its list of sources is not found";
        for (const auto& [kind, name] : named)
            EXPECT_NE(text.find(name), std::string::npos) << name << " is not named: " << text;
        EXPECT_EQ(text.find("folder"), std::string::npos) << text;
    }
}

} // namespace
} // namespace quor
