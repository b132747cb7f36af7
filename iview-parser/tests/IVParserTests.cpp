// The catalog parser against catalogs the test writer makes: generated models in both formats, the
// layouts and statuses of the format's edge cases, and the limits that keep a hostile file from
// costing more than its size.

#include "iview-parser/IVParser.h"
#include "iview-parser/tests/support/IvcWriter.h"

#include "core/Base/Logger.h"
#include "core/tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <thread>

namespace quor {

namespace {

using ivc::Report;

// What one parse leaves behind. The reports are moved out of the recorder, so a test can hold them
// after the recorder and the parser are gone.
struct Parsed {
    IVParseResult result;
    std::vector<Report> reports;
};

// Each call builds its own recorder and parser, so no state passes from one catalog to the next.
// The reports are taken after the parse returns. A parse that fails midway still hands back what
// was reported before the failure, and several tests rely on that.
Parsed parseBytes(const Bytes& bytes) {
    ivc::Recorder recorder;
    const IVParser parser(std::make_shared<MemoryByteSource>(bytes), "test.ivc");
    Parsed parsed;
    parsed.result = parser.parseWithDelegate(recorder);
    parsed.reports = std::move(recorder.reports);
    return parsed;
}

// The first difference of two report lists, or the empty text.
std::string difference(const std::vector<Report>& got, const std::vector<Report>& expected) {
    // The loop runs to the longer of the two lists, so a list that merely stops early still counts
    // as different. With two reports got and three expected, index 2 gives "report 2 missing".
    for (std::size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
        // Both length checks come before the comparison, which indexes both lists and would read
        // past the end of the shorter one.
        if (i >= got.size())
            return "report " + std::to_string(i) + " missing: " + expected[i].describe();
        if (i >= expected.size())
            return "report " + std::to_string(i) + " extra: " + got[i].describe();
        if (!(got[i] == expected[i]))
            return "report " + std::to_string(i) + ": " + got[i].describe() + " instead of " +
                   expected[i].describe();
    }
    // Tests compare this empty text with "", so a failure prints the differing report rather than
    // two whole lists.
    return {};
}

// Meant for catalogs whose expected outcome is exact, which the callers check first. All four
// checks are EXPECT, so a wrong status does not hide the report difference. The context names the
// seed, which is what it takes to generate the same model again.
void expectAsWritten(const ivc::Written& written, const std::string& context) {
    const Parsed parsed = parseBytes(written.bytes);
    EXPECT_EQ(parsed.result.openStatus, written.expected.openStatus) << context;
    EXPECT_EQ(parsed.result.readStatus, written.expected.readStatus) << context;
    EXPECT_EQ(parsed.result.fileCount, written.expected.fileCount) << context;
    EXPECT_EQ(difference(parsed.reports, written.expected.reports), "") << context;
}

// Reads four bytes, highest first, so 00 00 00 18 gives 24. The caller must make sure that four
// bytes are there. Each byte is widened before its shift, because a plain byte promotes to a
// signed int and 0x80 or more shifted by 24 would not fit in it.
std::uint32_t u32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Keeps the order of the reports, so at(0) on the outcome is the first report of that name, and
// its size is how often the field was reported.
std::vector<Report> named(const std::vector<Report>& reports, std::string_view name) {
    std::vector<Report> found;
    for (const Report& r : reports)
        if (r.name == name)
            found.push_back(r);
    return found;
}

// MARK: Generated catalogs

TEST(IVParserGeneratedCatalogs, ReportsEqualTheWritersListInBothFormats) {
    // Collected over all seeds and both formats, since a single model need not hold every kind of
    // field.
    std::set<std::string> names;
    for (std::uint64_t seed = 1; seed <= 128; ++seed) {
        for (const std::uint32_t format : {kIVFormat025, kIVFormat030}) {
            // The choices start afresh from the same seed for each format, so neither format's
            // model depends on how many draws the other one used.
            ivc::SeededChoices choices(seed);
            const ivc::Written written = ivc::write(ivc::generate(choices, format, false));
            // Without faults the writer must be able to tell the exact outcome. ASSERT ends the
            // test here, since a comparison with an inexact list would mean nothing.
            ASSERT_TRUE(written.expected.exact);
            expectAsWritten(written,
                            "seed " + std::to_string(seed) + (format == kIVFormat025 ? " 025i" : " 030i"));
            for (const Report& r : written.expected.reports)
                names.insert(r.name);
        }
    }
    // The models reach every kind of field, so the comparison above covers them all.
    const std::vector<std::string> everyKind = {
        "PATH_FileTree",   "PATH_SetTree",   "PATH_KeywordTree",  "UF_Definition",
        "INFO_Label",      "INFO_Rating",    "INFO_ColorProfile", "INFO_Encoding",
        "INFO_ColorSpace", "INFO_URLSource", "IPTC_Keyword",      "<?>",
        "UF_01",           "EXIF_Maker",     "EXIF_CaptureDate",  "EXIF_Aperture",
        "EXIF_Flash",      "GPS_Latitude",   "GPS_LongitudeRef"};
    // Keeps the comparison above from passing on poor models: if the generator stopped making one
    // of these fields, the lists would still agree and nothing else here would show it.
    for (const std::string& name : everyKind)
        EXPECT_TRUE(names.count(name)) << name;
}

TEST(IVParserGeneratedCatalogs, FaultKnobsEndInTheStatusesTheWriterNames) {
    int exact = 0;
    std::set<IVStatus> statuses;
    for (std::uint64_t seed = 1; seed <= 128; ++seed) {
        for (const std::uint32_t format : {kIVFormat025, kIVFormat030}) {
            ivc::SeededChoices choices(seed * 31);
            const ivc::Written written = ivc::write(ivc::generate(choices, format, true));
            // The writer cannot foretell the outcome of some damaged models. Those are passed over
            // here, and the count checked after the loops keeps that from emptying the test.
            if (!written.expected.exact)
                continue;
            ++exact;
            // Open and read statuses share one set. A catalog that fails to open has notOpen as
            // its read status, as the trailer test further down shows, so one such catalog can
            // supply two of the statuses looked for below.
            statuses.insert(written.expected.openStatus);
            statuses.insert(written.expected.readStatus);
            expectAsWritten(written, "seed " + std::to_string(seed * 31));
        }
    }
    // 128 seeds in two formats make 256 catalogs, so at most 55 of them may be passed over as
    // inexact.
    EXPECT_GT(exact, 200);
    for (const IVStatus status : {IVStatus::ok, IVStatus::trailerMismatch, IVStatus::shortRead,
                                  IVStatus::seekFailed, IVStatus::cellLengthMismatch, IVStatus::notOpen})
        EXPECT_TRUE(statuses.count(status)) << static_cast<int>(status);
}

// What a delegate gets, in order: a field it takes (name and value as the recorder keeps them), or the
// tally of fields left out.
struct Delivery {
    // Set for a delivered field, in which case leftOut keeps its defaults. Empty for a tally. Both
    // kinds sit in one list so that their order relative to each other can be checked.
    std::optional<Report> field;
    IVLeftOutFields leftOut;
    bool operator==(const Delivery& other) const {
        return field == other.field && leftOut.uid == other.leftOut.uid &&
               leftOut.reports == other.leftOut.reports && leftOut.textBytes == other.leftOut.textBytes;
    }
};

// Takes the names it was built with and logs every delivery in the order it arrives. It also notes
// which names the parser asks about, which tells the test what can be declined at all.
class Selective final : public IVParserDelegate {
public:
    // The transparent std::less<> lets takes() look up a string_view without building a string
    // from it.
    explicit Selective(std::set<std::string, std::less<>> taken) : _taken(std::move(taken)) {}
    void parsedElement(const IVField& field) override { got.push_back({Report::from(field), {}}); }
    bool takes(std::string_view name) const override {
        // Noted before the answer and whatever the answer is, so the set holds declined names as
        // well as taken ones.
        asked.insert(std::string(name));
        return _taken.count(name) != 0;
    }
    void leftOut(const IVLeftOutFields& fields) override { got.push_back({std::nullopt, fields}); }
    std::vector<Delivery> got;
    // Mutable because takes() is const and still has to record the question.
    mutable std::set<std::string> asked;

private:
    std::set<std::string, std::less<>> _taken;
};

// Every report with the size of the bytes it was read from.
class Sized final : public IVParserDelegate {
public:
    // A tally counts text by its stored bytes, which can differ from the length of the reported
    // UTF-8: "Café" takes four bytes in Mac Roman and five in UTF-8. The size is therefore noted
    // here, while the field is at hand.
    void parsedElement(const IVField& field) override {
        reports.push_back({Report::from(field), field.stored.size()});
    }
    std::vector<std::pair<Report, std::size_t>> reports;
};

TEST(IVParserGeneratedCatalogs, ASelectiveDelegateGetsTheFieldsItTakesAndATallyOfTheRestPerItem) {
    // The empty selection declines every field that can be declined, leaving tallies and the
    // trees' fields. The other two mix taken and declined fields within the same item.
    const std::vector<std::set<std::string, std::less<>>> selections = {
        {},
        {"INFO_FileSize", "INFO_CreationDate", "EXIF_CaptureDate", "IPTC_People", "IPTC_Event",
         "IPTC_Keyword", "UF_01", "UF_02"},
        {"INFO_Label", "INFO_Width", "INFO_ColorSpace", "INFO_URLSource", "IPTC_Caption", "<?>", "EXIF_Maker",
         "EXIF_Aperture", "EXIF_Flash", "GPS_Latitude"},
    };
    std::size_t leftOut = 0;
    for (std::uint64_t seed = 1; seed <= 64; ++seed) {
        for (const bool faults : {false, true}) {
            ivc::SeededChoices choices(seed * 7);
            // Models with faults need no exact expectation here. The yardstick is a whole parse of
            // the same bytes, not the writer's list.
            const ivc::Written written = ivc::write(ivc::generate(choices, kIVFormat025, faults));
            const IVParser parser(std::make_shared<MemoryByteSource>(written.bytes), "test.ivc");
            Sized all;
            // One parser serves this parse and the selective ones after it, so the test also
            // requires that a parse leaves nothing behind that changes the next.
            const IVParseResult whole = parser.parseWithDelegate(all);
            for (const auto& taken : selections) {
                SCOPED_TRACE(::testing::Message() << "seed " << seed * 7 << (faults ? " with faults" : "")
                                                  << ", " << taken.size() << " names taken");
                Selective selective(taken);
                const IVParseResult result = parser.parseWithDelegate(selective);
                // Declining fields must not change how the catalog is judged, so both statuses
                // have to equal those of the whole parse, with faults as well.
                EXPECT_EQ(result.openStatus, whole.openStatus);
                EXPECT_EQ(result.readStatus, whole.readStatus);
                // The checks below expect the parser to have asked for names, which cannot be
                // counted on when the catalog did not open.
                if (whole.openStatus != IVStatus::ok)
                    continue;
                // The cells and blocks name their fields from one list; the trees' fields are not in it.
                EXPECT_TRUE(selective.asked.count("INFO_FileSize") && selective.asked.count("UF_16") &&
                            selective.asked.count("<?>"));
                // The trees' fields reach the delegate without a question. The expected list below
                // therefore keeps them even when the selection does not name them.
                EXPECT_FALSE(selective.asked.count("PATH_SetTree") || selective.asked.count("UF_Definition"));
                // The whole parse's reports, those not taken tallied item by item, each tally handed over
                // before the next field of another item.
                std::vector<Delivery> expected;
                // The tally of the item being gone through, empty while nothing of that item has
                // been left out.
                std::optional<IVLeftOutFields> pending;
                // Does nothing when no tally is pending, so it can be called after the last report
                // without a check. Resetting makes the next declined field start a new tally from
                // zero.
                const auto handOver = [&] {
                    if (pending)
                        expected.push_back({std::nullopt, *pending});
                    pending.reset();
                };
                for (const auto& [report, stored] : all.reports) {
                    // A report counts as left out when its name was asked about and not taken.
                    // Having been asked is part of the condition because a tree's field is
                    // delivered although the selection lacks it.
                    if (selective.asked.count(report.name) && !taken.count(report.name)) {
                        // A tally covers one item, so a declined field of another item closes it
                        // first.
                        if (pending && pending->uid != report.uid)
                            handOver();
                        if (!pending)
                            pending = IVLeftOutFields{report.uid};
                        ++pending->reports[static_cast<std::size_t>(report.type)];
                        // Bytes are added for text alone. Fields of other types are counted by
                        // type and add nothing to textBytes.
                        if (report.type == IVFieldType::text)
                            pending->textBytes += stored;
                        ++leftOut;
                        continue;
                    }
                    // A taken field of the same item does not close the tally. If item 3 has
                    // fields A declined, B taken and C declined, followed by a taken D of item 5,
                    // the deliveries are B, a tally of two for item 3, then D.
                    if (pending && pending->uid != report.uid)
                        handOver();
                    expected.push_back({report, {}});
                }
                // The last item has no field of another item after it, so its tally is handed over
                // here.
                handOver();
                // ASSERT, because the loop below indexes both lists by the expected size.
                ASSERT_EQ(selective.got.size(), expected.size());
                for (std::size_t i = 0; i < expected.size(); ++i)
                    ASSERT_EQ(selective.got[i], expected[i])
                        << "delivery " << i << ": "
                        << (expected[i].field ? expected[i].field->describe() : "a tally");
            }
        }
    }
    // Summed over all seeds and selections. It shows that the tally branch really ran and that the
    // lists did not agree merely because nothing was declined.
    EXPECT_GT(leftOut, 1000u);
}

// MARK: Layouts

ivc::Item smallItem(std::uint32_t uid) {
    // Leaves label and rating at their defaults. Each such item gives one INFO_Width report, which
    // other tests count to tell whether the cells were read.
    ivc::Item item;
    item.uid = uid;
    item.width = 400;
    item.height = 300;
    item.fileSize = 1234;
    return item;
}

TEST(IVParserLayouts, CellsOnlyReportLabelRatingAndInfoFieldsOfEachRecord) {
    ivc::Catalog catalog;
    catalog.items = {smallItem(5), smallItem(6)};
    catalog.items[0].label = 3;
    catalog.items[0].rating = 4;
    catalog.items[1].rating = 0; // neither label nor rating: no report of them
    const ivc::Written written = ivc::write(catalog);
    // The file ends with "025i" and the u32 offset of its only chunk, 24 bytes of cells.
    const Bytes& b = written.bytes;
    // The trailer is the last eight bytes: the format tag, then the offset. The offset is taken
    // from the file itself, so the test does not depend on where the writer places the chunk.
    ASSERT_EQ(std::string(b.end() - 8, b.end() - 4), "025i");
    const std::uint32_t first = u32(b.data() + b.size() - 4);
    EXPECT_EQ(std::string(b.begin() + first, b.begin() + first + 4), "CELL");
    // Two cells in 24 bytes make 12 bytes a cell. The 030i catalog built by hand further down has
    // 16 for its single cell, whose position takes eight bytes.
    EXPECT_EQ(u32(b.data() + first + 4), 24u);

    const Parsed parsed = parseBytes(b);
    EXPECT_EQ(parsed.result.readStatus, IVStatus::ok);
    EXPECT_EQ(difference(parsed.reports, written.expected.reports), "");
    ASSERT_GE(parsed.reports.size(), 3u);
    // The label and rating from the cell come before the fields of the block it points to.
    // Widening the order of these reports would change what a delegate sees first.
    EXPECT_EQ(parsed.reports[0], Report::ofInt32(5, "INFO_Label", 3));
    EXPECT_EQ(parsed.reports[1], Report::ofInt32(5, "INFO_Rating", 4));
    EXPECT_EQ(parsed.reports[2], Report::ofUInt32(5, "INFO_FileSize", 1234));
    EXPECT_TRUE(named(parsed.reports, "INFO_Label").size() == 1 &&
                named(parsed.reports, "INFO_Rating").size() == 1);
    // Both records have a width, so two reports here show that the second item was read although
    // it gave no label or rating.
    EXPECT_EQ(named(parsed.reports, "INFO_Width").size(), 2u);
}

TEST(IVParserLayouts, ACellChunkOneByteLongOrShortEndsBeforeAnyCell) {
    // Two cells take 24 bytes, so the cases stand for 25 and 23, neither of them a whole number of
    // 12-byte cells.
    for (const int delta : {1, -1}) {
        ivc::Catalog catalog;
        catalog.items = {smallItem(5), smallItem(6)};
        catalog.userFields = {"Client"};
        // The user fields go first on purpose: a report made before the bad chunk is what shows
        // that earlier reports are kept.
        catalog.order = {ivc::Chunk::userFields, ivc::Chunk::cells};
        catalog.faults.cellLengthDelta = delta;
        const Parsed parsed = parseBytes(ivc::write(catalog).bytes);
        EXPECT_EQ(parsed.result.readStatus, IVStatus::cellLengthMismatch) << delta;
        // The user field of the chunk before stays reported; no cell is.
        EXPECT_EQ(difference(parsed.reports, {Report::ofText(0, "UF_Definition", "Client")}), "") << delta;
    }
}

TEST(IVParserLayouts, TrailerThatDiffersFromTheHeaderIsNoCatalog) {
    ivc::Catalog catalog;
    catalog.items = {smallItem(5)};
    catalog.faults.trailerMismatch = true;
    const Bytes bytes = ivc::write(catalog).bytes;
    const IVParser parser(std::make_shared<MemoryByteSource>(bytes), "x.ivc");
    const IVCInfo info = parser.getInfo();
    // getInfo has no status to look at in this test; a count of zero is the sign that the catalog
    // did not open, while the format is still given.
    EXPECT_EQ(info.fileCount, 0);
    EXPECT_EQ(info.format, kIVFormat025);
    const Parsed parsed = parseBytes(bytes);
    EXPECT_EQ(parsed.result.openStatus, IVStatus::trailerMismatch);
    EXPECT_EQ(parsed.result.fileCount, 0u);
    // Reading is not attempted after a failed open, so the read status says notOpen and does not
    // repeat the mismatch.
    EXPECT_EQ(parsed.result.readStatus, IVStatus::notOpen);
    EXPECT_TRUE(parsed.reports.empty());
}

TEST(IVParserLayouts, FilePathsJoinTheFolderNamesBelowTheRoot) {
    ivc::Folder photos;
    photos.name = "Photos";
    // The same file name as in the root, so the two reports can be told apart by path and uid
    // alone.
    photos.files = {{1, "a.jpg"}};
    // Named or unnamed, the root adds nothing to a path: its own file is "/a.jpg" in both rounds,
    // not "/<root>/a.jpg".
    for (const std::string rootName : {"<root>", ""}) {
        ivc::Folder root;
        root.name = rootName;
        root.files = {{2, "a.jpg"}};
        root.folders = {photos};
        ivc::Catalog catalog;
        catalog.root = root;
        const Parsed parsed = parseBytes(ivc::write(catalog).bytes);
        EXPECT_EQ(parsed.result.readStatus, IVStatus::ok);
        // A folder's files come before its subfolders.
        EXPECT_EQ(difference(named(parsed.reports, "PATH_FileTree"),
                             {Report::ofText(2, "PATH_FileTree", "/a.jpg"),
                              Report::ofText(1, "PATH_FileTree", "/Photos/a.jpg")}),
                  "")
            << rootName;
    }
}

TEST(IVParserLayouts, NamesStoredAsBytesOrWithAByteOrderMarkAndJapaneseNamesConvertWhole) {
    ivc::Folder eight;
    eight.name = "Scans";
    // Both the folder's name and its file's name are stored as bytes here, yet they must join into
    // one path like any other.
    eight.eightBitName = true;
    eight.files = {{3, "b.tif", true}};
    ivc::Folder both;
    both.name = "Trip";
    // This folder holds its name in both forms, and the path must still contain "Trip" once.
    both.alsoEightBitName = true;
    // Additional bytes in the folder's record. The file below it must come out with its right path
    // and uid, so they may not throw the reader off.
    both.extra = Bytes(7, 0xAB);
    // The eleven Japanese letters take 22 bytes in UTF-16 and 33 in UTF-8. An output limited to
    // the stored length would cut the name short.
    both.files = {{4, "写真の日本語ファイル名.jpg"}};
    ivc::Folder root;
    root.name = "<root>";
    root.folders = {eight, both};
    ivc::Catalog catalog;
    catalog.root = root;
    const Parsed parsed = parseBytes(ivc::write(catalog).bytes);
    EXPECT_EQ(parsed.result.readStatus, IVStatus::ok);
    EXPECT_EQ(
        difference(parsed.reports, {Report::ofText(3, "PATH_FileTree", "/Scans/b.tif"),
                                    Report::ofText(4, "PATH_FileTree", "/Trip/写真の日本語ファイル名.jpg")}),
        "");
}

TEST(IVParserLayouts, AnUnreadableSubfolderLeavesItsLaterSiblingsRead) {
    struct Case {
        std::size_t unreadable;
        IVStatus status; // the node's: that of its last subfolder
    };
    // Folder 1 is followed by a readable folder 2, whose ok becomes the node's status. Folder 2 is
    // the last, so its shortRead stays.
    for (const Case c : {Case{1, IVStatus::ok}, Case{2, IVStatus::shortRead}}) {
        ivc::Folder root;
        root.name = "<root>";
        for (int i = 0; i < 3; ++i) {
            ivc::Folder sub;
            sub.name = "f" + std::to_string(i);
            // The uids are 10, 11 and 12, one file to a folder, so a missing report points at its
            // folder.
            sub.files = {{static_cast<std::uint32_t>(10 + i), "x.jpg"}};
            root.folders.push_back(sub);
        }
        root.folders[c.unreadable].offsetOverride = 0xFFFFFF00u; // past the end of the file
        ivc::Catalog catalog;
        catalog.root = root;
        // A probe: its INFO_Width report appears only if the walk went on past the folder tree to
        // the cells.
        catalog.items = {smallItem(10)};
        const ivc::Written written = ivc::write(catalog);
        const Parsed parsed = parseBytes(written.bytes);
        EXPECT_EQ(parsed.result.readStatus, c.status == IVStatus::ok ? IVStatus::ok : c.status);
        EXPECT_EQ(difference(parsed.reports, written.expected.reports), "");
        // The unreadable folder costs its own file and no other, whichever of the two cases it is.
        EXPECT_EQ(named(parsed.reports, "PATH_FileTree").size(), 2u);
        // A folder tree that fails stops the walk: no cell after it is read.
        EXPECT_EQ(named(parsed.reports, "INFO_Width").size(), c.status == IVStatus::ok ? 1u : 0u);
    }
}

TEST(IVParserLayouts, SetsBeforeTheKeywordsSetAreSetsAndItsChildrenKeywords) {
    ivc::SetTree tree;
    tree.top.push_back({"Trips", {9}, {}});
    // The name that switches the tree to keywords. It does not appear in the paths: Dog is
    // reported as "/Animals/Dog".
    ivc::SetNode keywords{"@KeywordsSet", {}, {}};
    keywords.children.push_back({"Animals", {}, {{"Dog", {7}, {}}}});
    tree.top.push_back(keywords);
    // A sibling of the keywords set, not a child, yet reported as a keyword: the switch holds for
    // the rest of the tree.
    tree.top.push_back({"After", {8}, {}});
    ivc::SetTree second; // keyword mode ends with its tree
    second.top.push_back({"Later", {6}, {}});
    ivc::Catalog catalog;
    catalog.setTrees = {tree, second};
    const Parsed parsed = parseBytes(ivc::write(catalog).bytes);
    EXPECT_EQ(parsed.result.readStatus, IVStatus::ok);
    EXPECT_EQ(difference(parsed.reports, {Report::ofText(9, "PATH_SetTree", "/Trips"),
                                          Report::ofText(7, "PATH_KeywordTree", "/Animals/Dog"),
                                          Report::ofText(8, "PATH_KeywordTree", "/After"),
                                          Report::ofText(6, "PATH_SetTree", "/Later")}),
              "");
}

TEST(IVParserLayouts, FormatThirtyReadsPositionsBeyondFourGibibytes) {
    // A sparse source of 6 GiB: an INFO block at 5 GiB, the chunks at 5.5 GiB, zeros elsewhere.
    class Sparse : public ByteSource {
    public:
        // Content by its absolute position. Whatever no part covers reads as zero, so 6 GiB cost
        // little more than the few parts.
        std::map<std::uint64_t, Bytes> parts;
        std::uint64_t total = 6ull << 30;
        std::uint64_t size() const override { return total; }
        // A read is cut at the end of the source: 1024 bytes asked for at 12 before the end give
        // 12. Taking the smaller of offset and total first keeps the subtraction from wrapping
        // around when the offset lies past the end, and such a read gives 0 bytes.
        std::int64_t readAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) const override {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(count, total - std::min(offset, total)));
            // The zeros go in before the parts, which then overwrite them. The other way round
            // would wipe out the content.
            std::fill(buffer, buffer + n, 0);
            // Checks each byte against the range read, so a read may start or end inside a part,
            // or span several.
            for (const auto& [at, bytes] : parts)
                for (std::size_t i = 0; i < bytes.size(); ++i)
                    if (at + i >= offset && at + i < offset + n)
                        buffer[at + i - offset] = bytes[i];
            return static_cast<std::int64_t>(n);
        }
    };
    const auto put32 = [](Bytes& b, std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(static_cast<std::uint8_t>(v >> s));
    };
    // High half first, which together with put32 gives eight bytes in big-endian order.
    const auto put64 = [&](Bytes& b, std::uint64_t v) {
        put32(b, static_cast<std::uint32_t>(v >> 32));
        put32(b, static_cast<std::uint32_t>(v));
    };
    auto source = std::make_shared<Sparse>();
    Bytes header;
    put32(header, 1);
    header.insert(header.end(), {'0', '3', '0', 'i'});
    source->parts[0] = header;
    // 5 GiB is 0x140000000. Cut to 32 bits it would be 0x40000000, where this source holds zeros,
    // so the width of 77 could not be found there.
    const std::uint64_t blockAt = 5ull << 30;
    Bytes block(1024, 0);
    // The width is a big-endian number of four bytes at 356, so its lowest byte is at 359 and the
    // value reads as 77.
    block[356 + 3] = 77; // INFO_Width
    source->parts[blockAt] = block;
    const std::uint64_t chunksAt = blockAt + (512ull << 20);
    Bytes chunks{'C', 'E', 'L', 'L'};
    // The length of one cell: eight bytes of position, four of uid, and four that begin with the
    // label and rating.
    put32(chunks, 16);
    put64(chunks, blockAt);
    put32(chunks, 42);
    // One byte holds both values, the rating in the upper four bits and the label in the lower
    // four.
    chunks.insert(chunks.end(), {0x21, 0, 0, 0});      // rating 2, label 1
    chunks.insert(chunks.end(), {'0', '3', '0', 'i'}); // the chunks end at the format tag
    source->parts[chunksAt] = chunks;
    Bytes trailer{'0', '3', '0', 'i'};
    put64(trailer, chunksAt);
    // The trailer is twelve bytes long, four of tag and eight of offset, and has to end exactly
    // where the source ends.
    source->parts[source->total - 12] = trailer;

    ivc::Recorder recorder;
    const IVParseResult result = IVParser(source, "big.mpcatalog").parseWithDelegate(recorder);
    EXPECT_EQ(result.openStatus, IVStatus::ok);
    EXPECT_EQ(result.readStatus, IVStatus::ok);
    ASSERT_GE(recorder.reports.size(), 4u);
    EXPECT_EQ(recorder.reports[0], Report::ofInt32(42, "INFO_Label", 1));
    EXPECT_EQ(recorder.reports[1], Report::ofInt32(42, "INFO_Rating", 2));
    // This value can come only from the block at 5 GiB, so it shows that the cell's position was
    // used in full.
    EXPECT_EQ(named(recorder.reports, "INFO_Width").at(0), Report::ofInt32(42, "INFO_Width", 77));
}

// MARK: INFO blocks

TEST(IVParserInfoBlocks, IptcRecordsAtomsAndTextsReportAsTheBlockHoldsThem) {
    ivc::Item item = smallItem(3);
    // The repeated code gives one report per record, in stored order. The unlisted 999 is still
    // reported, under "<?>", while the empty caption is not reported at all.
    item.iptc = {{537, "Café"}, {537, "harbour"}, {999, "odd"}, {632, ""}, {537, "raw bytes", 0x1D}};
    item.atoms = {ivc::Atom::rational(ivc::exifAtomCode(0x1234), 1, 2), // unlisted: skipped by its size
                  ivc::Atom::int16(ivc::exifAtomCode(0x9209), -3),
                  ivc::Atom::textAt12(ivc::textAtomCode("fmt"), "JPEG"), // no field of its own
                  ivc::Atom::rational(ivc::exifAtomCode(0x829D), 28, 10),
                  ivc::Atom::int16(ivc::exifAtomCode(0x8827), 400),
                  ivc::Atom::int16(ivc::exifAtomCode(0x8822), 2)};
    // Atom 4 is the ISO speed. The atoms before it must still be reported, which the flash and
    // aperture checks below confirm.
    item.atoms[4].sizeZero = true; // ends the atoms: neither it nor the program is reported
    // The same empty text has two outcomes: encoding and color space go unreported, the URL is
    // reported as empty.
    item.url = "";
    item.encoding = "";
    item.colorSpace = "";
    item.colorProfile = "Display P3";
    ivc::Catalog catalog;
    catalog.items = {item};
    const ivc::Written written = ivc::write(catalog);
    const Parsed parsed = parseBytes(written.bytes);
    EXPECT_EQ(parsed.result.readStatus, IVStatus::ok);
    EXPECT_EQ(difference(parsed.reports, written.expected.reports), "");
    EXPECT_EQ(
        difference(named(parsed.reports, "IPTC_Keyword"),
                   {Report::ofText(3, "IPTC_Keyword", "Café"), Report::ofText(3, "IPTC_Keyword", "harbour"),
                    Report::ofText(3, "IPTC_Keyword", "raw bytes")}),
        "");
    // The one report is that of record 999. The unlisted atom and the "fmt" atom must not add to
    // it, so unknown atoms are treated differently from unknown IPTC records.
    EXPECT_EQ(named(parsed.reports, "<?>").size(), 1u);
    EXPECT_TRUE(named(parsed.reports, "IPTC_Caption").empty());
    EXPECT_EQ(named(parsed.reports, "EXIF_Flash").at(0), Report::ofInt32(3, "EXIF_Flash", -3));
    // The fraction is reported as stored, 28 over 10, and not reduced to 14 over 5.
    EXPECT_EQ(named(parsed.reports, "EXIF_Aperture").at(0), Report::ofRational(3, "EXIF_Aperture", {28, 10}));
    EXPECT_TRUE(named(parsed.reports, "EXIF_ISOSpeed").empty());
    EXPECT_TRUE(named(parsed.reports, "EXIF_Program").empty());
    EXPECT_TRUE(named(parsed.reports, "INFO_Encoding").empty());
    EXPECT_TRUE(named(parsed.reports, "INFO_ColorSpace").empty());
    EXPECT_EQ(named(parsed.reports, "INFO_ColorProfile").at(0),
              Report::ofText(3, "INFO_ColorProfile", "Display P3"));
    // An empty source URL is reported: its section is not empty (it holds the NUL).
    EXPECT_EQ(named(parsed.reports, "INFO_URLSource").at(0), Report::ofText(3, "INFO_URLSource", ""));
    // Mac Roman 0x8E is é.
    EXPECT_EQ(ivc::macRoman("Café"), (Bytes{'C', 'a', 'f', 0x8E}));
}

TEST(IVParserInfoBlocks, FieldNamesOfEveryListedCode) {
    // The user fields run from 769 to 784, the number being the code less 768: 776 gives UF_08.
    // The neighbours 768 and 785 are listed as unknown to pin both ends of that range. The Exif
    // codes carry 0x6578 in their upper half, and 0x06770005 is a gap between two listed GPS
    // codes.
    const std::vector<std::pair<std::uint32_t, std::string_view>> codes = {{517, "IPTC_Title"},
                                                                           {519, "IPTC_Status"},
                                                                           {524, "IPTC_SubjectReference"},
                                                                           {527, "IPTC_PrimaryCategory"},
                                                                           {532, "IPTC_Category"},
                                                                           {534, "IPTC_Event"},
                                                                           {537, "IPTC_Keyword"},
                                                                           {550, "IPTC_CountryCode"},
                                                                           {552, "IPTC_Instructions"},
                                                                           {567, "IPTC_EventDate"},
                                                                           {592, "IPTC_Creator"},
                                                                           {597, "IPTC_CreatorTitle"},
                                                                           {602, "IPTC_City"},
                                                                           {604, "IPTC_Location"},
                                                                           {607, "IPTC_State"},
                                                                           {613, "IPTC_Country"},
                                                                           {615, "IPTC_Transmission"},
                                                                           {617, "IPTC_Headline"},
                                                                           {622, "IPTC_Credit"},
                                                                           {627, "IPTC_Source"},
                                                                           {628, "IPTC_Copyright"},
                                                                           {630, "IPTC_People"},
                                                                           {632, "IPTC_Caption"},
                                                                           {634, "IPTC_CaptionWriter"},
                                                                           {720, "IPTC_CreatorAddress"},
                                                                           {721, "IPTC_CreatorCity"},
                                                                           {722, "IPTC_CreatorState"},
                                                                           {723, "IPTC_CreatorPostcode"},
                                                                           {724, "IPTC_CreatorCountry"},
                                                                           {725, "IPTC_CreatorPhone"},
                                                                           {726, "IPTC_CreatorEmail"},
                                                                           {727, "IPTC_CreatorURL"},
                                                                           {736, "IPTC_Scene"},
                                                                           {737, "IPTC_IntellectualGenre"},
                                                                           {738, "IPTC_UsageTerms"},
                                                                           {739, "IPTC_URL"},
                                                                           {769, "UF_01"},
                                                                           {776, "UF_08"},
                                                                           {784, "UF_16"},
                                                                           {0x6578829A, "EXIF_ShutterSpeed"},
                                                                           {0x6578829D, "EXIF_Aperture"},
                                                                           {0x65788822, "EXIF_Program"},
                                                                           {0x65788827, "EXIF_ISOSpeed"},
                                                                           {0x65789003, "EXIF_CaptureDate"},
                                                                           {0x65789204, "EXIF_ExposureBias"},
                                                                           {0x65789206, "EXIF_FocusDistance"},
                                                                           {0x65789207, "EXIF_MeteringMode"},
                                                                           {0x65789208, "EXIF_LightSource"},
                                                                           {0x65789209, "EXIF_Flash"},
                                                                           {0x6578920A, "EXIF_FocalLength"},
                                                                           {0x6578A217, "EXIF_SensingMethod"},
                                                                           {0x6578B002, "EXIF_Lens"},
                                                                           {0x6578B003, "EXIF_FocusMode"},
                                                                           {0xA96D616B, "EXIF_Maker"},
                                                                           {0xA96D6F64, "EXIF_Model"},
                                                                           {0xA9737772, "EXIF_Software"},
                                                                           {0x06770001, "GPS_LatitudeRef"},
                                                                           {0x06770002, "GPS_Latitude"},
                                                                           {0x06770003, "GPS_LongitudeRef"},
                                                                           {0x06770004, "GPS_Longitude"},
                                                                           {0x06770006, "GPS_Altitude"},
                                                                           // Not listed.
                                                                           {0, "<?>"},
                                                                           {516, "<?>"},
                                                                           {768, "<?>"},
                                                                           {785, "<?>"},
                                                                           {0xA9666D74, "<?>"},
                                                                           {0x06770005, "<?>"}};
    for (const auto& [code, name] : codes)
        EXPECT_EQ(ivFieldNameForCode(code), name) << code;
}

TEST(IVParserInfoBlocks, RepeatingFieldsAreTheNineListNames) {
    // Tree paths and user field definitions count as repeating as well as the IPTC lists, since
    // one item or catalog can hold several.
    for (const std::string_view name :
         {"IPTC_Keyword", "IPTC_Category", "IPTC_Scene", "IPTC_Event", "IPTC_People", "IPTC_SubjectReference",
          "PATH_KeywordTree", "PATH_SetTree", "UF_Definition"})
        EXPECT_TRUE(IVParser::isRepeatingField(name)) << name;
    // The match is exact: a different case, an added "s" or an empty name does not qualify. A
    // file's path is not a repeating field although the paths of sets and keywords are.
    for (const std::string_view name : {"PATH_FileTree", "IPTC_Caption", "iptc_keyword", "IPTC_Keywords", ""})
        EXPECT_FALSE(IVParser::isRepeatingField(name)) << name;
}

} // namespace
} // namespace quor
