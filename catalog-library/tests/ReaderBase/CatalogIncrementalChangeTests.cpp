/*
 * Checks how an incremental change turns a reader's answers about what was added, modified or
 * deleted into definite identifier sets. A fake reader hands out prepared answers, counts each
 * question and throws on request, so the tests can see both what the change concludes and how
 * often it asks. Answers are fetched on first use and then kept, an absent or failed one included.
 * An answer that names no definite set is settled against the entities present in the reader and,
 * where one is given, a snapshot of the earlier state. The derived results, such as the masters of
 * changed albums and the text description, build on the same kept answers.
 */
#include "catalog-library/Catalogs/ReaderBase/CatalogIncrementalChange.h"

#include "catalog-library/tests/support/FakeCatalog.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using namespace quor;
using namespace quor::testing;

namespace {

// A reader that answers the change questions with set answers, counts how often each is asked, and
// fails those named in `failing`.
class FakeChangeReader : public FakeFullReader, public virtual CatalogHelperChangeComparable {
public:
    // All of these start absent, so a test sets just the answers it cares about and the other
    // questions give nullopt.
    std::optional<IdentifierSet> added, modifiedVersionMasters, deletedVersionIds;
    std::optional<ChangedEntities> deleted, albumsAdded, albumsModified, albumsDeleted;
    bool structure = false;
    std::set<std::string> failing;
    // Keyed by the question names passed to ask(), which are also the names `failing` must use. A
    // question that was never put has no entry at all.
    std::map<std::string, int> asked;
    // version → master, for mastersForVersions.
    std::map<std::string, std::string> masterOfVersion;

    CatalogChangeDetectionCapability changeDetectionCapabilities() override {
        return CatalogChangeDetectionCapability(191);
    }
    FingerprintRef fingerPrint() override { return nullptr; }
    void loadForChangeDetection() override {}
    bool needsSync(Date, const FingerprintRef&) override { return true; }
    std::optional<IdentifierSet> addedMasters(Date, const FingerprintRef&) override {
        return ask("added", added);
    }
    std::optional<ChangedEntities> deletedMasters(Date, const FingerprintRef&) override {
        return ask("deleted", deleted);
    }
    std::optional<IdentifierSet> mastersWithModifiedVersions(Date, const FingerprintRef&) override {
        return ask("modifiedVersions", modifiedVersionMasters);
    }
    std::optional<IdentifierSet> deletedVersions(Date) override {
        return ask("deletedVersions", deletedVersionIds);
    }
    std::optional<ChangedEntities> addedAlbums(Date, const FingerprintRef&) override {
        return ask("addedAlbums", albumsAdded);
    }
    std::optional<ChangedEntities> modifiedAlbums(Date, const FingerprintRef&) override {
        return ask("modifiedAlbums", albumsModified);
    }
    std::optional<ChangedEntities> deletedAlbums(Date, const FingerprintRef&) override {
        return ask("deletedAlbums", albumsDeleted);
    }
    bool hasModifiedStructure(Date, const FingerprintRef&) override { return ask("structure", structure); }
    // Goes round ask(), so a lookup is neither counted in `asked` nor able to fail. A version
    // without a known master is skipped, and the result is then a smaller or empty set, not an
    // absent one.
    std::optional<IdentifierSet> mastersForVersions(const IdentifierSet& versionIds) override {
        IdentifierSet masters;
        for (const auto& v : versionIds)
            if (masterOfVersion.contains(v))
                masters.insert(masterOfVersion[v]);
        return masters;
    }

    void setMasters(const std::vector<std::string>& ids) {
        for (const auto& id : ids)
            _masters.push_back(std::make_shared<FakeMaster>(id));
    }
    void setAlbums(const std::vector<std::string>& ids) {
        for (const auto& id : ids)
            _albums.push_back(std::make_shared<FakeOrganizable>(id, std::nullopt, id));
    }

private:
    // Counts before it throws, so a failing question still shows up in `asked`. The failure test
    // needs this to prove that a question that threw is not put a second time.
    template <class T>
    T ask(const std::string& question, const T& answer) {
        ++asked[question];
        if (failing.contains(question))
            throw std::runtime_error("history unreadable");
        return answer;
    }
};

// The earlier state of the catalog. Albums and masters can be set separately, and versions are
// always unknown.
struct Snapshot : CatalogEntitiesSnapshot {
    std::optional<IdentifierSet> albums, masters;
    std::optional<IdentifierSet> albumIds() const override { return albums; }
    std::optional<IdentifierSet> masterIds() const override { return masters; }
    std::optional<IdentifierSet> versionIds() const override { return std::nullopt; }
};

using Ids = std::optional<IdentifierSet>;

} // namespace

// Every cell of the settling table: each member, each kind of answer, with and without a snapshot.
TEST(CatalogIncrementalChange, SettlesEachKindOfAnswerAsTheTableSays) {
    using E = ChangedEntities;
    // Selects which answer is set on the reader and which method of the change is called for it in
    // the switch below.
    enum Member { deletedMasters, addedAlbums, modifiedAlbums, deletedAlbums };
    // One row of the table. Deletions are settled against the earlier entities: with masters {b,
    // m} present and {a, b, d} earlier, an unknown answer gives {a, d}, the earlier ones that are
    // gone. Additions and modifications are settled against the present ones: with albums {b, c}
    // present, "some in a,b" gives {b}, since a does not exist now.
    struct Case {
        Member member;
        // An exact answer is passed on unchecked, so "z" counts as an added album though the
        // reader has no such album. A notIn answer means everything but the listed ones: for
        // deletions the earlier {a, b, d} without a gives {b, d}, and b stays in although it is
        // still present.
        E answer;
        // Matters where the earlier state is needed: deletions given as notIn or unknown, and
        // additions given as unknown. Unknown modifications stay unsettled even with a snapshot,
        // because comparing identifiers cannot show that an album's content changed.
        bool withSnapshot;
        // nullopt means the answer cannot be settled, which differs from an empty set, meaning
        // that nothing changed.
        Ids expected;
    };
    // Present masters {b, m}, earlier masters {a, b, d}; present albums {b, c}, earlier albums {a, b, d}.
    const std::vector<Case> cases{
        {deletedMasters, E::some({"a", "b", "c"}), false, IdentifierSet{"a", "c"}},
        {deletedMasters, E::exact({"q"}), false, IdentifierSet{"q"}},
        {deletedMasters, E::notIn({"a"}), true, IdentifierSet{"b", "d"}},
        {deletedMasters, E::notIn({"a"}), false, std::nullopt},
        {deletedMasters, E::someUnknown(), true, IdentifierSet{"a", "d"}},
        {deletedMasters, E::someUnknown(), false, std::nullopt},
        {addedAlbums, E::some({"a", "b"}), false, IdentifierSet{"b"}},
        {addedAlbums, E::exact({"z"}), false, IdentifierSet{"z"}},
        {addedAlbums, E::notIn({"b"}), false, IdentifierSet{"c"}},
        {addedAlbums, E::someUnknown(), false, std::nullopt},
        {addedAlbums, E::someUnknown(), true, IdentifierSet{"c"}},
        {modifiedAlbums, E::some({"a", "c"}), false, IdentifierSet{"c"}},
        {modifiedAlbums, E::exact({"a"}), false, IdentifierSet{"a"}},
        {modifiedAlbums, E::notIn({"c"}), false, IdentifierSet{"b"}},
        {modifiedAlbums, E::someUnknown(), true, std::nullopt},
        {deletedAlbums, E::some({"a", "b"}), false, IdentifierSet{"a"}},
        {deletedAlbums, E::exact({"a"}), false, IdentifierSet{"a"}},
        {deletedAlbums, E::notIn({"a"}), true, IdentifierSet{"b", "d"}},
        {deletedAlbums, E::notIn({"a"}), false, std::nullopt},
        {deletedAlbums, E::someUnknown(), true, IdentifierSet{"a", "d"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        // Each row needs its own reader and change, because a change keeps its first answer and
        // would carry it into the next row.
        auto reader = std::make_shared<FakeChangeReader>();
        reader->setMasters({"b", "m"});
        reader->setAlbums({"b", "c"});
        // Always filled, but handed to the change only for rows that ask for it. The other rows
        // therefore show what happens with no earlier state at all.
        auto snapshot = std::make_shared<Snapshot>();
        snapshot->masters = IdentifierSet{"a", "b", "d"};
        snapshot->albums = IdentifierSet{"a", "b", "d"};
        CatalogIncrementalChange change(reader, Date::sinceReferenceDate(0), nullptr,
                                        c.withSnapshot ? snapshot : nullptr);
        Ids actual;
        switch (c.member) {
        case deletedMasters:
            // The answer is set after the change was constructed, so the row passes only if the
            // reader is asked on first access and not in the constructor. The other branches rely
            // on this too.
            reader->deleted = c.answer;
            actual = change.deletedMasters();
            break;
        case addedAlbums:
            reader->albumsAdded = c.answer;
            actual = change.addedAlbums();
            break;
        case modifiedAlbums:
            reader->albumsModified = c.answer;
            actual = change.modifiedAlbums();
            break;
        case deletedAlbums:
            reader->albumsDeleted = c.answer;
            actual = change.deletedAlbums();
            break;
        }
        // The rows share one assertion, so the index and the answer's description are what
        // identify a failing row.
        EXPECT_EQ(actual, c.expected) << "case " << i << ": " << c.answer.description();
    }
}

// Keeping an answer must not depend on its having a value: most questions here are answered with
// nullopt, and those must not be asked again either.
TEST(CatalogIncrementalChange, AsksEachQuestionOnceAndKeepsAbsentAnswers) {
    auto reader = std::make_shared<FakeChangeReader>();
    reader->setAlbums({"x", "y"});
    reader->added = IdentifierSet{"m1"};
    reader->albumsAdded = ChangedEntities::exact({"x"});
    CatalogIncrementalChange change(reader, Date::sinceReferenceDate(0));
    // The first round puts the questions and the second must be served from what was kept.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(change.addedMasters(), (IdentifierSet{"m1"}));
        EXPECT_FALSE(change.deletedMasters());
        EXPECT_FALSE(change.deletedVersions());
        EXPECT_FALSE(change.mastersWithModifiedVersions());
        EXPECT_EQ(change.addedAlbums(), (IdentifierSet{"x"}));
        EXPECT_FALSE(change.modifiedAlbums());
        EXPECT_FALSE(change.deletedAlbums());
        EXPECT_FALSE(change.hasModifiedStructure());
        // Both calls need answers already fetched above, so they must add nothing to the counts.
        change.mastersInAddedAlbums();
        change.description();
    }
    for (const auto& [question, count] : reader->asked)
        EXPECT_EQ(count, 1) << question;
    // Seven questions about entities plus the one about structure. Without this check the loop
    // above would also pass if some question had never been asked.
    EXPECT_EQ(reader->asked.size(), 8u);

    // An assigned member is never asked.
    auto fresh = std::make_shared<FakeChangeReader>();
    CatalogIncrementalChange assigned(fresh, Date::sinceReferenceDate(0));
    assigned.setAddedMasters(IdentifierSet{"given"});
    EXPECT_EQ(assigned.addedMasters(), (IdentifierSet{"given"}));
    // Uses contains() because operator[] would itself create the entry.
    EXPECT_FALSE(fresh->asked.contains("added"));
}

// The two fallbacks differ: an entity question that fails becomes "not known", while a failed
// structure question is taken as a modified structure, so a change is not missed.
TEST(CatalogIncrementalChange, AFailingQuestionIsLoggedOnceAndGivesAbsentOrTrueForTheStructure) {
    auto capture = catalogLogCapture();
    // Records already in the capture would otherwise be counted among the errors below.
    capture->clear();
    auto reader = std::make_shared<FakeChangeReader>();
    reader->name = "Wedding";
    reader->type = CatalogType::Lightroom;
    reader->failing = {"deleted", "structure"};
    CatalogIncrementalChange change(reader, Date::sinceReferenceDate(0));
    EXPECT_FALSE(change.deletedMasters());
    // The repeated call must neither ask again nor log again, which the count of one and the total
    // of two errors confirm.
    EXPECT_FALSE(change.deletedMasters());
    EXPECT_TRUE(change.hasModifiedStructure());
    EXPECT_EQ(reader->asked["deleted"], 1);
    std::vector<std::string> errors;
    for (const auto& record : capture->records())
        if (record.level == LogLevel::error)
            errors.push_back(record.message);
    // Has to be an ASSERT, since the lines below index into the vector.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(
        errors[0],
        "Failed to compute deleted masters for Wedding [Lightroom] because of error: history unreadable");
    EXPECT_EQ(errors[1], "Failed to compute structure modification for Wedding [Lightroom] because of error: "
                         "history unreadable");
}

TEST(CatalogIncrementalChange, MastersOfChangedAlbumsAndTheDescription) {
    auto reader = std::make_shared<FakeChangeReader>();
    reader->setAlbums({"x"});
    // Album x leads to masters in two steps: its versions v1 and v2, then the reader's lookup to
    // m1 and m2. Version v9 is in no album, so m9 must not appear in the results.
    reader->_albums[0]->_versionUuids = {"v1", "v2"};
    reader->masterOfVersion = {{"v1", "m1"}, {"v2", "m2"}, {"v9", "m9"}};
    reader->albumsAdded = ChangedEntities::exact({"x", "y"}); // y is not found
    reader->albumsModified = ChangedEntities::exact({"x"});
    reader->added = IdentifierSet{"a", "b"};
    CatalogIncrementalChange change(reader, Date::since1970(1614834367.089));
    // The constructor takes the start of the measured interval and setDate its end. The two values
    // are 32.911 seconds apart, which the description shows as 05:06:07.089 to 05:06:40.000.
    change.setDate(Date::since1970(1614834400));
    EXPECT_EQ(change.mastersInAddedAlbums(), (IdentifierSet{"m1", "m2"}));
    EXPECT_EQ(change.mastersInModifiedAlbums(), (IdentifierSet{"m1", "m2"}));
    // Absent answers print as "none", masters as a plain comma-separated list and albums as quoted
    // names in brackets. Album y is listed although the reader does not have it, because the
    // description shows the settled answer and does not look the albums up.
    EXPECT_EQ(change.description(),
              "CatalogIncrementalChange\n"
              "------------------------\n"
              "Measuring change between 2021-03-04T05:06:07.089Z and 2021-03-04T05:06:40.000Z\n"
              "Has modified structure: false\n"
              "Added masters: a,b\n"
              "Deleted masters: none\n"
              "Masters with modified versions: none\n"
              "Added albums: [\"x\", \"y\"]\n"
              "Modified albums: [\"x\"]\n"
              "Deleted albums: none");

    // Without albums there is nothing to look up.
    auto mastersOnly = std::make_shared<FakeChangeReader>();
    CatalogIncrementalChange none(mastersOnly, Date::sinceReferenceDate(0));
    // Added albums are absent here, so the result is absent as well and not an empty set.
    EXPECT_FALSE(none.mastersInAddedAlbums());
}
