// What the view of the source answers, read from a reader or not: each answer with and without the
// capability, the preview choice and synthesis, and the order in which the face capabilities are
// tried. The answers are those the query layer over the reader gave before the view existed.

#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogFaces.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/FakeCreators.h"
#include "core/Localization/Localized.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace quor {
namespace {

using namespace quor::testing;

// Increments before answering, so the first id is 1, and currentId() is the last id handed out, or
// 0 before the first. The keyword tree test relies on both.
class Counter : public CatalogEntityGenerator {
public:
    std::int64_t next = 0;
    std::int64_t nextId() override { return ++next; }
    std::int64_t currentId() const override { return next; }
};

struct Session : public ImportSessionDefinition {
    std::string _uuid;
    explicit Session(std::string uuid) : _uuid(std::move(uuid)) {}
    std::string uuid() const override { return _uuid; }
};

// Names v1, one of the versions the fixture puts into the reader.
struct Stack : public StackDefinition {
    std::string uuid() const override { return "stack"; }
    std::vector<std::string> versionUuids() const override { return {"v1"}; }
};

// A master that can stand in for a version's preview. It records the quality of each preview it is
// handed, so a test can see which one was chosen and how often synthesis ran.
struct SynthesizingMaster : public FakeMaster, public CanSynthesizeMasterForVersionPreview {
    // Mutable because synthesize() is const and still has to record its call.
    mutable std::vector<PreviewQuality> handed;
    using FakeMaster::FakeMaster;
    // Reads the preview's path without a check, so the preview must have one; previewOf() sets it
    // each time. The new master's file name is that path plus the suffix, no version comes with
    // it, and the replacement path is a fixed marker that the test recognizes.
    VersionPreviewMaster synthesize(const VersionDefinition&, const VersionPreview& preview,
                                    const std::string& suffix, bool) const override {
        handed.push_back(preview.quality);
        return {std::make_shared<FakeMaster>("from-preview", *preview.path + suffix), nullptr,
                std::string("/replacement")};
    }
};

// Version and quality both go into the path, so a path alone tells which preview was used: v1 in
// large size gives "/previews/v1-large.jpg".
VersionPreview previewOf(const std::string& version, PreviewQuality quality) {
    VersionPreview preview;
    preview.versionUuid = version;
    preview.quality = quality;
    preview.path = "/previews/" + version + "-" + std::string(preview_quality::description(quality)) + ".jpg";
    return preview;
}

// Every capability the view reads besides faces: sessions, stacks, keywords and previews
// (small and large previews of each version, a full-size render only of v1).
class RichReader : public FakeFullReader,
                   public virtual HasImportSessions,
                   public virtual HasStacks,
                   public virtual HasKeywords,
                   public virtual HasPreviews {
public:
    std::shared_ptr<KeywordManager> manager = std::make_shared<KeywordManager>();
    // Counts the calls of both preview queries, which lets a test show that previews were not read
    // at all.
    int previewQueries = 0;

    // Paris names 10, the id of Places, as its parent. Paris is also the one keyword with its flag
    // set, and it brings Places into the keyword tree, while Unused stays out.
    RichReader() {
        manager->add(CatalogKeyword(10, "k-places", std::string("Places"), std::nullopt, std::nullopt, false,
                                    std::nullopt));
        manager->add(CatalogKeyword(11, "k-paris", std::string("Paris"), 10, std::nullopt, true,
                                    CatalogKeywordType::place));
        manager->add(CatalogKeyword(12, "k-unused", std::string("Unused"), std::nullopt, std::nullopt, false,
                                    std::nullopt));
    }
    ImportSessions importSessions() override { return {std::make_shared<Session>("s1")}; }
    // A null session gets an empty list, not an absent one, so the table below expects "0" from
    // this reader and "nothing" from one without sessions. Any other session gets the first
    // master, so `_masters` must be filled before.
    HasMasters::Masters mastersInImportSession(const ImportSessionDefinition* session) override {
        if (!session)
            return {};
        return {_masters.front()};
    }
    Stacks stacks() override { return {std::make_shared<Stack>()}; }
    std::shared_ptr<KeywordManager> keywordManager() override { return manager; }
    // An absent value means that the reader cannot tell, which is not the same as a photo with no
    // keywords. The photo is recognized by its uuid, so a test may pass a master of its own
    // making.
    std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition& photo) override {
        if (photo.uuid() != "m1")
            return std::nullopt;
        // The typed argument looks the keyword up by its numeric id. Dereferencing it relies on
        // the constructor having added Paris.
        return std::vector<CatalogKeyword>{*manager->keyword(std::int64_t(11))};
    }
    std::optional<VersionPreviews> allPreviews(const VersionDefinition& version) override {
        ++previewQueries;
        return VersionPreviews{
            {PreviewQuality::largeSize, previewOf(version.uuid(), PreviewQuality::largeSize)},
            {PreviewQuality::smallSize, previewOf(version.uuid(), PreviewQuality::smallSize)}};
    }
    // Full size is answered apart from allPreviews(), which does not list it, so a choice among
    // the listed previews cannot come upon it by itself.
    std::optional<VersionPreview> fullSizePreview(const VersionDefinition& version) override {
        ++previewQueries;
        if (version.uuid() != "v1")
            return std::nullopt;
        return previewOf(version.uuid(), PreviewQuality::fullSize);
    }
};

// Keeps an absent list apart from an empty one: "nothing" against "0". Most cases of the tables
// turn on that difference.
std::string count(const std::optional<std::size_t>& size) {
    return size ? std::to_string(*size) : "nothing";
}
// Deduction needs a real optional as the argument: passing a plain list does not compile, so a
// query that stopped returning an optional would be noticed.
template <class List>
std::string sizeOf(const std::optional<List>& list) {
    return count(list ? std::optional<std::size_t>(list->size()) : std::nullopt);
}

// Sets up two views to be asked the same questions: one over a reader with the capabilities, one
// over a bare helper. Both share a creator, since the answers under test come from the source.
class SourceCatalogAnswers : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        rich = std::make_shared<RichReader>();
        auto m1 = std::make_shared<FakeMaster>("m1", "a.jpg");
        m1->_masterPath = "/photos/2021/a.jpg";
        auto m2 = std::make_shared<FakeMaster>("m2", "b.jpg");
        m2->_masterPath = "/photos/2022/b.jpg";
        rich->_masters = {m1, m2};
        // The two roots are nested, so "/photos/2021/a.jpg" lies below both and the table expects
        // the deeper one. The second master is in 2022 and must not be counted for the folder
        // "/photos/2021".
        rich->rootFolderPaths = std::vector<std::string>{"/photos", "/photos/2021"};
        rich->_versions = {std::make_shared<FakeVersion>("v1", "m1", true),
                           std::make_shared<FakeVersion>("v2", "m2", true)};
        auto clip = std::make_shared<FakeVideo>("clip");
        clip->_videoPath = "/movies/clip.mov";
        rich->_videos = {clip};
        creator = std::make_shared<FakeFileCreator>();
        withCapabilities = ConversionCoordinator::make(rich, creator);
        without = ConversionCoordinator::make(std::make_shared<FakeCatalogHelper>(), creator);
        // Reading comes last, when masters, versions, videos and root folders are all in place.
        ASSERT_TRUE(readSource(withCapabilities));
        // A reader without masters cannot be read: its view stays empty.
        EXPECT_FALSE(readSource(without));
    }

    std::shared_ptr<RichReader> rich;
    std::shared_ptr<FakeFileCreator> creator;
    std::shared_ptr<ConversionCoordinator> withCapabilities;
    std::shared_ptr<ConversionCoordinator> without;
};

// Each query is put to both views and its answer turned into text, so that one table can hold
// lists, keywords and yes-or-no answers alike.
TEST_F(SourceCatalogAnswers, answerWithTheCapabilityAndFallBackWithoutIt) {
    // These stand in for the reader's own objects and share nothing but their uuids with them.
    const FakeMaster photo("m1");
    const FakeVersion version("v1", "m1", true);
    const Session session("s1");
    struct Case {
        const char* query;
        std::function<std::string(const SourceCatalog&)> ask;
        std::string withoutCapability;
        std::string withCapability;
    };
    // Where both columns say "nothing", the view still had a reader to ask, but that reader has no
    // answer: keywords for m2, an unknown uuid, or a capability such as faces that RichReader
    // lacks as well.
    const std::vector<Case> cases = {
        {"importSessions", [](auto& c) { return sizeOf(c.importSessions()); }, "nothing", "1"},
        {"masters in a session", [&](auto& c) { return sizeOf(c.mastersInImportSession(&session)); },
         "nothing", "1"},
        {"masters without a session", [](auto& c) { return sizeOf(c.mastersInImportSession(nullptr)); },
         "nothing", "0"},
        {"stacks", [](auto& c) { return sizeOf(c.stacks()); }, "nothing", "1"},
        {"keywords of a photo", [&](auto& c) { return sizeOf(c.keywords(photo)); }, "nothing", "1"},
        {"keywords the reader cannot tell", [](auto& c) { return sizeOf(c.keywords(FakeMaster("m2"))); },
         "nothing", "nothing"},
        {"keyword by uuid",
         [](auto& c) {
             auto k = c.keyword("k-paris");
             return k ? *k->name() : "nothing";
         },
         "nothing", "Paris"},
        {"unknown keyword", [](auto& c) { return c.keyword("k-none") ? "found" : "nothing"; }, "nothing",
         "nothing"},
        {"supportsPreviews", [](auto& c) { return c.readerQueries().supportsPreviews() ? "yes" : "no"; },
         "no", "yes"},
        {"supportsFaces", [](auto& c) { return c.readerQueries().supportsFaces() ? "yes" : "no"; }, "no",
         "no"},
        {"faces", [](auto& c) { return sizeOf(c.faces()); }, "nothing", "nothing"},
        {"thumbnail", [&](auto& c) { return c.readerQueries().thumbnail(version) ? "made" : "nothing"; },
         "nothing", "nothing"},
        {"master paths in a folder", [](auto& c) { return sizeOf(c.masterPaths("/photos/2021")); }, "nothing",
         "1"},
        {"master root folder of a path",
         [](auto& c) { return c.masterRootFolder("/photos/2021/a.jpg").value_or("nothing"); }, "nothing",
         "/photos/2021"},
        {"video root folders", [](auto& c) { return sizeOf(c.videoRootFolders()); }, "nothing", "nothing"},
        {"video paths in a folder", [](auto& c) { return sizeOf(c.videoPaths("/movies")); }, "nothing", "1"},
        {"project album", [](auto& c) { return c.projectAlbum("p") ? "found" : "nothing"; }, "nothing",
         "nothing"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.ask(without->source()), c.withoutCapability) << c.query;
        EXPECT_EQ(c.ask(withCapabilities->source()), c.withCapability) << c.query;
    }
}

// Ids come from the generator in depth-first order: the root takes 1, Places 2 and Paris 3, in
// place of the reader's 10 and 11.
TEST_F(SourceCatalogAnswers, keywordTreeIsRenumberedFromTheGeneratorUnderAParentlessRoot) {
    Counter counter;
    auto tree = withCapabilities->source().keywordTree(counter, false);
    ASSERT_TRUE(tree);
    // The required keywords only (Paris and its ancestor), depth first from the root.
    EXPECT_EQ(tree->value()->id(), 1);
    // The root's parent is -1, an id that the counter does not hand out.
    EXPECT_EQ(tree->value()->parent(), -1);
    ASSERT_EQ(tree->children().size(), 1U);
    const auto& places = *tree->children()[0];
    EXPECT_EQ(places.value()->name(), "Places");
    EXPECT_EQ(places.value()->id(), 2);
    EXPECT_EQ(places.value()->parent(), 1);
    // The reader's own id stays available beside the new one, so a node can still be matched with
    // its keyword in the source.
    EXPECT_EQ(places.sourceId(), 10);
    ASSERT_EQ(places.children().size(), 1U);
    EXPECT_EQ(places.children()[0]->value()->id(), 3);
    // The reader gave Paris the type place, but the node in the tree carries no type.
    EXPECT_EQ(places.children()[0]->value()->type(), std::nullopt);

    Counter fresh;
    // Without keywords there is no tree, unless the second argument asks for an artificial root.
    EXPECT_FALSE(without->source().keywordTree(fresh, false));
    auto synthetic = without->source().keywordTree(fresh, true);
    ASSERT_TRUE(synthetic);
    EXPECT_TRUE(synthetic->isSyntheticRoot());
    EXPECT_TRUE(synthetic->children().empty());
    EXPECT_EQ(synthetic->value()->id(), 1);
    // A count of 1 after both calls shows that the first one, which gave no tree, used up no id.
    EXPECT_EQ(fresh.currentId(), 1);
}

TEST_F(SourceCatalogAnswers, previewsAreChosenByRankAndHandedToTheMastersSynthesis) {
    const FakeVersion v1("v1", "m1", true);
    const FakeVersion v2("v2", "m2", true);
    // For a given minimum, `cheapest` is what preview() should choose and `best` what
    // bestPreview() should choose.
    struct Case {
        const FakeVersion* version;
        PreviewQuality minimum;
        std::optional<PreviewQuality> cheapest;
        std::optional<PreviewQuality> best;
    };
    using Q = PreviewQuality;
    // With no minimum, v1 gets small as the cheapest and large as the best, although it has a
    // full-size render: that one is chosen when full size is the minimum. For v2 the same minimum
    // finds nothing, and neither does embedded for v1.
    const Case cases[] = {
        {&v1, Q::unknown, Q::smallSize, Q::largeSize},   {&v1, Q::miniSize, Q::smallSize, Q::largeSize},
        {&v1, Q::largeSize, Q::largeSize, Q::largeSize}, {&v1, Q::fullSize, Q::fullSize, Q::fullSize},
        {&v2, Q::fullSize, std::nullopt, std::nullopt},  {&v1, Q::embedded, std::nullopt, std::nullopt},
    };
    // Reduces a preview to its quality, keeping "none" as an empty value so that both outcomes
    // compare in one line.
    auto quality = [](const std::optional<VersionPreview>& p) {
        return p ? std::optional<Q>(p->quality) : std::nullopt;
    };
    for (const auto& c : cases) {
        const auto label = c.version->uuid() + " " + std::string(preview_quality::description(c.minimum));
        // Asked of the reader directly, since the choice by rank is made there and not in the
        // view.
        EXPECT_EQ(quality(rich->preview(*c.version, c.minimum)), c.cheapest) << label;
        EXPECT_EQ(quality(rich->bestPreview(*c.version, c.minimum)), c.best) << label;
    }

    // A master that cannot stand in for a preview: nothing, and the previews are not read.
    rich->previewQueries = 0;
    // Has the same uuid and file name as the synthesizing master below, so the ability to
    // synthesize is what makes the answers differ.
    FakeMaster plain("m1", "a.jpg");
    const SourceReaderQueries& queries = withCapabilities->source().readerQueries();
    const auto none = queries.previewBasedMaster(v1, plain, Q::unknown, "-p", false);
    EXPECT_FALSE(none.master || none.version || none.path);
    EXPECT_EQ(rich->previewQueries, 0);

    SynthesizingMaster synthesizing("m1", "a.jpg");
    const auto made = queries.previewBasedMaster(v1, synthesizing, Q::unknown, "-p", false);
    ASSERT_TRUE(made.master);
    // The large preview's path "/previews/v1-large.jpg" followed by the suffix "-p" passed in.
    EXPECT_EQ(made.master->fileName(), "/previews/v1-large.jpg-p");
    EXPECT_EQ(made.path, "/replacement");
    EXPECT_EQ(synthesizing.handed, (std::vector<Q>{Q::largeSize})); // the best preview
    // There is no full-size preview of v2, so there is nothing to hand to the master and no master
    // comes back.
    EXPECT_FALSE(queries.previewBasedMaster(v2, synthesizing, Q::fullSize, "", false).master);
    EXPECT_FALSE(
        without->source().readerQueries().previewBasedMaster(v1, synthesizing, Q::unknown, "", false).master);

    // The raw value -1 is a quality of its own, unknown; values outside the known range, such as 5
    // and -2, give no quality instead of being taken for unknown.
    EXPECT_EQ(preview_quality::fromRawValue(-1), Q::unknown);
    EXPECT_EQ(preview_quality::fromRawValue(5), std::nullopt);
    EXPECT_EQ(preview_quality::fromRawValue(-2), std::nullopt);
}

// ----- faces

struct Person : public FaceDefinition {
    std::string _uuid;
    // Absent for a person the user has not named; such a person is still listed among the faces
    // but adds nothing to the names of a version.
    std::optional<std::string> _name;
    Person(std::string uuid, std::optional<std::string> name)
        : _uuid(std::move(uuid)), _name(std::move(name)) {}
    std::string uuid() const override { return _uuid; }
    std::optional<std::string> name() const override { return _name; }
};

struct FaceOf : public DetectedFace {
    // Absent when the face was detected but belongs to no person.
    std::optional<std::string> person;
    explicit FaceOf(std::optional<std::string> person) : person(std::move(person)) {}
    Rect rect() const override { return {}; }
    std::int64_t rotation() const override { return 0; }
    std::optional<std::string> faceUuid() const override { return person; }
};

// Persons Ann, Bob and one without name; the faces of version v1 show Ann, nobody and the unnamed
// person; the faces of master m1 show Bob. Version "bad" and master "m-bad" fail to read.
class FacesBase : public FakeFullReader, public virtual HasFaces {
public:
    // A map is ordered by key, so faces() lists ann, anon and bob in that order on every run.
    std::map<std::string, std::shared_ptr<Person>> persons{
        {"ann", std::make_shared<Person>("ann", "Ann")},
        {"bob", std::make_shared<Person>("bob", "Bob")},
        {"anon", std::make_shared<Person>("anon", std::nullopt)}};
    // Makes faces() throw while the capability itself stays, which separates "supports faces" from
    // "could read them".
    bool facesFail = false;

    FacesBase() { _masters = {std::make_shared<FakeMaster>("m1"), std::make_shared<FakeMaster>("m-bad")}; }
    Faces faces() override {
        if (facesFail)
            throw CatalogError::cannotAccessFaces("broken");
        Faces all;
        for (const auto& [uuid, person] : persons)
            all.push_back(person);
        return all;
    }
    std::shared_ptr<FaceDefinition> face(const std::string& uuid) override {
        const auto found = persons.find(uuid);
        return found == persons.end() ? nullptr : found->second;
    }
    DetectedFaces detectedFaces(const FaceDefinition& face) override {
        return face.uuid() == "bob" ? DetectedFaces{std::make_shared<FaceOf>("bob")} : DetectedFaces{};
    }

protected:
    // Serves versions and masters alike, since their uuids differ. The two bad ids throw with the
    // id as payload, so the error text shows which object was asked for; an unknown id such as
    // "v9" has no faces and is no error.
    static DetectedFaces facesOf(const std::string& id) {
        if (id == "bad" || id == "m-bad")
            throw CatalogError::cannotAccessDetectedFaces(id);
        if (id == "v1")
            return {std::make_shared<FaceOf>("ann"), std::make_shared<FaceOf>(std::nullopt),
                    std::make_shared<FaceOf>("anon")};
        if (id == "m1")
            return {std::make_shared<FaceOf>("bob")};
        return {};
    }
    // Numbers the faces by position: the three of v1 become v1-f0, v1-f1 and v1-f2. The loop
    // condition calls facesOf(), so a bad id throws here as well.
    static std::vector<std::string> uuidsOf(const std::string& id) {
        std::vector<std::string> uuids;
        for (std::size_t i = 0; i < facesOf(id).size(); ++i)
            uuids.push_back(id + "-f" + std::to_string(i));
        return uuids;
    }
};

// Answers by the version's uuid and does not look at its master.
class PerVersionFaces : public FacesBase, public virtual HasFacesInVersions {
public:
    DetectedFaces detectedFacesInVersion(const VersionDefinition& v) override { return facesOf(v.uuid()); }
    std::vector<std::string> detectedFaceUuidsInVersion(const VersionDefinition& v) override {
        return uuidsOf(v.uuid());
    }
};

// Answers by the master's uuid, so the view has to find the version's master first.
class PerMasterFaces : public FacesBase, public virtual HasFacesInMasters {
public:
    DetectedFaces detectedFacesInMaster(const MasterDefinition& m) override { return facesOf(m.uuid()); }
    std::vector<std::string> detectedFaceUuidsInMaster(const MasterDefinition& m) override {
        return uuidsOf(m.uuid());
    }
};

// Repeats the overrides rather than deriving from the two classes above, which would give it two
// separate FacesBase parts. The results differ by uuid, three faces for v1 and one for m1, so they
// tell which capability was used.
class BothFaces : public FacesBase, public virtual HasFacesInVersions, public virtual HasFacesInMasters {
public:
    DetectedFaces detectedFacesInVersion(const VersionDefinition& v) override { return facesOf(v.uuid()); }
    std::vector<std::string> detectedFaceUuidsInVersion(const VersionDefinition& v) override {
        return uuidsOf(v.uuid());
    }
    DetectedFaces detectedFacesInMaster(const MasterDefinition& m) override { return facesOf(m.uuid()); }
    std::vector<std::string> detectedFaceUuidsInMaster(const MasterDefinition& m) override {
        return uuidsOf(m.uuid());
    }
};

// The brackets make an empty list visible as "[]", apart from the "nothing" written for an absent
// one.
std::string join(const std::vector<std::string>& texts) {
    std::string text;
    for (const auto& t : texts)
        text += (text.empty() ? "" : ",") + t;
    return "[" + text + "]";
}

// "has=<0|1> uuids=<list|nothing> names=<list> faces=<count|error code: payload>".
std::string facesOfVersion(ConversionCoordinator& coordinator, const VersionDefinition& version) {
    const SourceReaderQueries& queries = coordinator.source().readerQueries();
    const auto uuids = queries.detectedFaceUuids(version);
    std::string faces;
    // Of the four queries put together here, this is the one whose failure reaches the caller. The
    // others run outside the try, because they turn a failure into no list, no names or "no".
    try {
        faces = std::to_string(queries.detectedFaces(version).size());
    } catch (const CatalogError& error) {
        faces = std::string(CatalogError::descriptionKey(error.code())) + ": " + error.payload().value_or("");
    }
    return "has=" + std::to_string(queries.hasDetectedFaces(version)) +
           " uuids=" + (uuids ? join(*uuids) : "nothing") + " names=" + join(queries.faceNames(version)) +
           " faces=" + faces;
}

// Each reader is asked about the same versions, and all four answers are folded into one line, so
// a row shows at once how they agree, also when reading fails.
TEST(SourceReaderFaceQueries, perVersionFacesAreTriedBeforePerMasterFaces) {
    setLocalizationTable({});
    auto creator = std::make_shared<FakeFileCreator>();
    const auto perVersion = ConversionCoordinator::make(std::make_shared<PerVersionFaces>(), creator);
    const auto perMaster = ConversionCoordinator::make(std::make_shared<PerMasterFaces>(), creator);
    const auto both = ConversionCoordinator::make(std::make_shared<BothFaces>(), creator);
    const auto none = ConversionCoordinator::make(std::make_shared<FakeFullReader>(), creator);

    const FakeVersion v1("v1", "m1");
    // Its master m9 is in no reader's list. A reader with faces per version does not need the
    // master and answers with no faces; one with faces per master fails to find it.
    const FakeVersion ofUnknownMaster("v9", "m9");
    const FakeVersion bad("bad", "m-bad");
    const std::string missingMaster =
        std::string(CatalogError::descriptionKey(CatalogError::Code::cannotAccessMaster)) +
        ": The master with ID m9 was not found in the known list of masters";
    const std::string unreadable =
        std::string(CatalogError::descriptionKey(CatalogError::Code::cannotAccessDetectedFaces));
    const std::string unsupported = unreadable + ": This catalog does not support faces";
    struct Case {
        const char* reader;
        ConversionCoordinator* coordinator;
        const FakeVersion* version;
        std::string expected;
    };
    // For v1 per version, three faces are counted but one name is given, since one face has no
    // person and another's person has no name. Per master, the same version leads to m1 and its
    // single face, Bob. The reader with both gives the per-version answer.
    const Case cases[] = {
        {"per version", perVersion.get(), &v1, "has=1 uuids=[v1-f0,v1-f1,v1-f2] names=[Ann] faces=3"},
        {"per version", perVersion.get(), &ofUnknownMaster, "has=0 uuids=[] names=[] faces=0"},
        {"per version", perVersion.get(), &bad, "has=0 uuids=nothing names=[] faces=" + unreadable + ": bad"},
        {"per master", perMaster.get(), &v1, "has=1 uuids=[m1-f0] names=[Bob] faces=1"},
        {"per master", perMaster.get(), &ofUnknownMaster,
         "has=0 uuids=nothing names=[] faces=" + missingMaster},
        {"per master", perMaster.get(), &bad, "has=0 uuids=nothing names=[] faces=" + unreadable + ": m-bad"},
        {"both", both.get(), &v1, "has=1 uuids=[v1-f0,v1-f1,v1-f2] names=[Ann] faces=3"},
        {"neither", none.get(), &v1, "has=0 uuids=nothing names=[] faces=" + unsupported},
    };
    for (const auto& c : cases)
        EXPECT_EQ(facesOfVersion(*c.coordinator, *c.version), c.expected)
            << c.reader << " " << c.version->uuid();

    // The person queries.
    EXPECT_TRUE(perMaster->source().readerQueries().supportsFaces());
    EXPECT_FALSE(none->source().readerQueries().supportsFaces());
    // Above, the queries were answered straight from the reader; the view's own answers are
    // checked after the source has been read.
    ASSERT_TRUE(readSource(perMaster));
    ASSERT_TRUE(readSource(none));
    EXPECT_TRUE(perMaster->source().supportsFaces());
    EXPECT_FALSE(none->source().supportsFaces());
    EXPECT_EQ(sizeOf(perMaster->source().faces()), "3");
    EXPECT_EQ(sizeOf(perMaster->source().readerQueries().detectedFaces(Person("bob", "Bob"))), "1");
    // Asking for a person's faces without the capability gives no list, while asking for a
    // version's faces throws, as the "neither" case shows.
    EXPECT_EQ(sizeOf(none->source().readerQueries().detectedFaces(Person("bob", "Bob"))), "nothing");
    auto failing = std::make_shared<PerMasterFaces>();
    failing->facesFail = true;
    const auto failingCoordinator = ConversionCoordinator::make(failing, creator);
    // Unreadable persons do not make the reading of the source fail, and the capability is still
    // reported.
    ASSERT_TRUE(readSource(failingCoordinator));
    EXPECT_TRUE(failingCoordinator->source().readerQueries().supportsFaces());
    EXPECT_TRUE(failingCoordinator->source().supportsFaces());
    EXPECT_EQ(sizeOf(failingCoordinator->source().faces()), "nothing"); // a failure gives nothing
}

// A writer skips the per-version query when this answers no: it must answer yes for every reader
// whose per-version query can give faces.
TEST(SourceReaderFaceQueries, facesOfVersionsAreKeptByReadersListingThemPerVersionOrMaster) {
    // "persons only" can list persons but has neither the per-version nor the per-master query, so
    // it answers no.
    const struct {
        const char* reader;
        std::shared_ptr<CatalogHelper> helper;
        bool keeps;
    } cases[] = {
        {"per version", std::make_shared<PerVersionFaces>(), true},
        {"per master", std::make_shared<PerMasterFaces>(), true},
        {"both", std::make_shared<BothFaces>(), true},
        {"persons only", std::make_shared<FacesBase>(), false},
        {"no faces", std::make_shared<FakeFullReader>(), false},
        {"no reader", nullptr, false},
    };
    // The queries are built directly on the reader, without a coordinator, which lets the table
    // include a null one.
    for (const auto& c : cases)
        EXPECT_EQ(SourceReaderQueries(c.helper).keepsFacesOfVersions(), c.keeps) << c.reader;
}

} // namespace
} // namespace quor
