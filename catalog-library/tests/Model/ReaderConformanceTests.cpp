// The reader conformance kit (tests/support/ReaderConformance.h) against planted readers: a small
// conforming catalog passes every check, and each fault planted in it is reported with what and
// where.

#include "catalog-library/Catalogs/Model/CatalogFaces.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/ReaderConformance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quor::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Two masters with three versions, a video with its version, an album in a folder, a project and a
// keyword; its summary counts what it lists. Its reads keep nothing of a cancelled or failed read,
// unless a case says otherwise.
class PlantedReader : public FakeFullReader, public virtual HasKeywords {
public:
    using HasMasters::masters;

    // What a read of the masters does once it sees the cancellation: answer an empty list, answer
    // the rows read so far, or answer an empty list but store those rows, so that later reads
    // repeat them.
    enum class OnCancel { answerNothing, answerPart, keepPart };

    // Fills the reader with data that agrees with itself, so that a report in a test comes from
    // the fault that test plants. The members declared further down are already initialised when
    // this body runs, which is why the manager and the assignments can be used here.
    PlantedReader() {
        type = CatalogType::Aperture;
        url = "/catalogs/Planted.aplibrary";
        rootFolderPaths = std::vector<std::string>{"/photos"};
        for (const std::string uuid : {"m1", "m2"}) {
            auto master = std::make_shared<FakeMaster>(uuid, uuid + ".jpg");
            // Absolute and inside the root folder set above; a case that makes this path relative
            // gets a report from the path check.
            master->_masterPath = "/photos/" + uuid + ".jpg";
            _masters.push_back(master);
        }
        _versions = {std::make_shared<FakeVersion>("v1", "m1", true),
                     std::make_shared<FakeVersion>("v2", "m1"),
                     std::make_shared<FakeVersion>("v3", "m2", true)};
        auto video = std::make_shared<FakeVideo>("vid1");
        video->_videoPath = "/videos/vid1.mov";
        _videos = {video};
        _videoVersions = {std::make_shared<FakeVideoVersion>("vv1", "vid1", true)};
        auto album = std::make_shared<FakeOrganizable>("A1", "F1", "Trip");
        // The album holds a photo version and a video version, so a check of its members has to
        // look in both lists.
        album->_versionUuids = {"v1", "vv1"};
        _albums = {album};
        _folders = {std::make_shared<FakeOrganizable>("F1", std::nullopt, "Travel")};
        _projects = {std::make_shared<FakeOrganizable>("P1", std::nullopt, "Work")};
        // The referenced flag and the assignment to v1 below belong together: a keyword marked as
        // referenced but given to no version is itself reported as a fault.
        const CatalogKeyword beach(2, "K1", "Beach", std::nullopt, std::nullopt, true, std::nullopt);
        manager->add(beach);
        assigned["v1"] = {beach};
    }

    // Counts are taken from the lists at the time of the call, so a plant that adds a version does
    // not also make the summary wrong.
    CatalogInfo getInfo() override {
        CatalogInfo info(type, url);
        CatalogPhotoCount photos;
        photos.otherMasterCount = static_cast<std::int64_t>(_masters.size());
        photos.versionCount = static_cast<std::int64_t>(_versions.size());
        info.photoCount = photos;
        CatalogVideoCount videos;
        videos.supportedVideoCount = static_cast<std::int64_t>(_videos.size());
        videos.versionCount = static_cast<std::int64_t>(_videoVersions.size());
        info.videoCount = videos;
        info.albumCount = static_cast<std::int64_t>(_albums.size());
        // Applied last, so that a case can falsify or remove a count already computed.
        if (adjustInfo)
            adjustInfo(info);
        return info;
    }

    // Asks the cancellation object before each master, as a reader that reads one row at a time.
    Masters masters(const CancellationRef& cancellation) override {
        // Rows kept from an earlier read win over everything else: a reader that holds some
        // answers them even when it is no longer failing or cancelled. This is how a partial read
        // shows up in a later full one.
        if (kept)
            return *kept;
        Masters read;
        for (const auto& master : _masters) {
            if (cancellation && cancellation->isCancelled()) {
                // An empty part is not kept. If the cancellation is seen before the first master,
                // nothing is stored and the next read is complete; seen before the second, m1
                // alone is stored.
                if (onCancel == OnCancel::keepPart && !read.empty())
                    kept = read;
                return onCancel == OnCancel::answerPart ? read : Masters{};
            }
            read.push_back(master);
            // A failing read does not throw: it stops after the first master and answers that one,
            // so a failed read gives 1 of 2.
            if (failing) {
                if (keepsFailedRead)
                    kept = read;
                return read;
            }
        }
        return read;
    }

    // Gives access to the fake's own fields. An index out of range or a master of another type
    // throws instead of returning something unusable.
    FakeMaster& fakeMaster(std::size_t index) { return dynamic_cast<FakeMaster&>(*_masters.at(index)); }

    std::shared_ptr<KeywordManager> keywordManager() override { return manager; }
    std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition& photo) override {
        const auto found = assigned.find(photo.uuid());
        // A photo without an entry answers nothing at all, which differs from an empty list of
        // keywords.
        if (found == assigned.end())
            return std::nullopt;
        return found->second;
    }

    // Empty unless a case sets it.
    std::function<void(CatalogInfo&)> adjustInfo;
    OnCancel onCancel = OnCancel::answerNothing;
    bool failing = false;
    bool keepsFailedRead = false;
    // Stays empty unless onCancel or keepsFailedRead lets a partial read be stored. Nothing clears
    // it afterwards, so a reader once spoiled stays so, and each check needs a fresh one.
    std::optional<Masters> kept;
    std::shared_ptr<KeywordManager> manager = std::make_shared<KeywordManager>();
    std::map<std::string, std::vector<CatalogKeyword>> assigned;
};

// Shows Anna's face in version v1. Unless `answersPersons`, it leaves the persons at the interface's
// defaults; with `placeless`, its faces do not say where they lie.
class PlantedFacesReader : public PlantedReader, public virtual HasFacesInVersions {
public:
    // Names a person and a rectangle, but neither a version nor a master. That is what makes it
    // the placeless face; the type derived from it adds the version.
    struct Face : virtual DetectedFace {
        Rect rect() const override { return Rect(0.1, 0.1, 0.2, 0.2); }
        std::int64_t rotation() const override { return 0; }
        std::optional<std::string> faceUuid() const override { return "P-ANNA"; }
    };
    struct FaceInVersion : Face, DetectedFaceInVersion {
        std::string versionId() const override { return "v1"; }
    };
    struct Person : FaceDefinition {
        std::string uuid() const override { return "P-ANNA"; }
        std::optional<std::string> name() const override { return "Anna"; }
    };

    // Makes a new object at each call, so faces can be matched only by what they answer, not by
    // their address.
    std::shared_ptr<DetectedFace> region() const {
        if (placeless)
            return std::make_shared<Face>();
        return std::make_shared<FaceInVersion>();
    }

    CatalogInfo getInfo() override {
        auto info = PlantedReader::getInfo();
        // Follows answersPersons, so that the summary does not promise a person whom faces()
        // leaves out.
        info.faceCount = answersPersons ? 1 : 0;
        return info;
    }
    // Calls the interface's own version explicitly when persons are not answered, so the test
    // meets the real default and not an imitation of it.
    Faces faces() override { return answersPersons ? Faces{std::make_shared<Person>()} : HasFaces::faces(); }
    std::shared_ptr<FaceDefinition> face(const std::string& uuid) override {
        return answersPersons && uuid == "P-ANNA" ? std::make_shared<Person>() : HasFaces::face(uuid);
    }
    DetectedFaces detectedFaces(const FaceDefinition& person) override {
        return answersPersons ? DetectedFaces{region()} : HasFaces::detectedFaces(person);
    }
    DetectedFaces detectedFacesInVersion(const VersionDefinition& version) override {
        // Does not depend on answersPersons: version v1 shows Anna either way. With the persons
        // left at their defaults, this is the contradiction the kit has to report.
        return version.uuid() == "v1" ? DetectedFaces{region()} : DetectedFaces{};
    }
    std::vector<std::string> detectedFaceUuidsInVersion(const VersionDefinition& version) override {
        return version.uuid() == "v1" ? std::vector<std::string>{"P-ANNA"} : std::vector<std::string>{};
    }

    bool answersPersons = false;
    bool placeless = false;
};

// A version that leaves its master's identifier at the interface's default.
struct VersionWithoutMaster : VersionDefinition {
    // The master's path is answered although its identifier is not, so the version is not wholly
    // without a trace of its master.
    std::string uuid() const override { return "v4"; }
    std::optional<std::string> masterPath() const override { return "/photos/m2.jpg"; }
    bool isMasterVersion() const override { return false; }
};

// The kit over fresh readers made by `make`, each planted by `plant`; the failure a case injects
// sets the reader failing, and its repair clears it.
std::vector<std::string> conformanceOf(const std::function<std::shared_ptr<PlantedReader>()>& make,
                                       const std::function<void(PlantedReader&)>& plant,
                                       const std::set<std::string>& expectedOffline = {}) {
    // Runs the whole kit for one case and returns its reports, an empty list meaning that nothing
    // was found.
    ReaderConformance kit;
    // Called for each reader the kit wants, and plants the fault anew each time, so rows kept by
    // one reader cannot reach the next. The captures by reference hold because the kit is run
    // before this function returns.
    kit.loadReader = [&]() -> std::shared_ptr<CatalogHelper> {
        auto reader = make();
        // An empty plant leaves the reader as it was made; calling an empty std::function would
        // throw.
        if (plant)
            plant(*reader);
        return reader;
    };
    // Sets only the flag, so the fault stays in the same reader and the repair can undo it. What
    // the reader stored in between remains, which is what a later full read brings to light.
    kit.breakSource = [](CatalogHelper& reader) { dynamic_cast<PlantedReader&>(reader).failing = true; };
    kit.repairSource = [](CatalogHelper& reader) { dynamic_cast<PlantedReader&>(reader).failing = false; };
    kit.expectedOffline = expectedOffline;
    return checkReaderConformance(kit);
}

std::shared_ptr<PlantedReader> planted() {
    return std::make_shared<PlantedReader>();
}

TEST(ReaderConformance, aConformingReaderPassesEveryCheck) {
    EXPECT_THAT(conformanceOf(planted, {}), IsEmpty());
    // A path that is not absolute passes when the family expects its master offline.
    const auto relative = [](PlantedReader& reader) {
        // The same relative path is reported as a fault in the table of the next test. Here m2 is
        // passed as expected offline, and that alone excuses it, since no root folder is given.
        reader.fakeMaster(1)._masterPath = "Photos/m2.jpg";
        reader.rootFolderPaths.reset();
    };
    EXPECT_THAT(conformanceOf(planted, relative, {"m2"}), IsEmpty());
}

TEST(ReaderConformance, reportsEachPlantedFaultWithWhatAndWhere) {
    using Reader = PlantedReader;
    // One fault, the change that plants it, and a part of the report it must lead to.
    struct Case {
        const char* fault;
        std::function<void(Reader&)> plant;
        std::string expected;
    };
    // Each case changes one thing in an otherwise conforming reader. In the loop, A1 already lies
    // in F1, so making A1 the parent of F1 leads from A1 to F1 and back to A1. For the summary,
    // one is added to the two masters, hence "counts 3, the reader lists 2". A part kept after a
    // cancelled or failed read holds m1 only, so the later read lacks m2.
    const Case cases[] = {
        {"an album names a missing version", [](Reader& r) { r._albums[0]->_versionUuids.push_back("gone"); },
         "[members] album A1 'Trip': names gone, which is no version or video version of the reader"},
        {"a version's master is missing",
         [](Reader& r) { r._versions.push_back(std::make_shared<FakeVersion>("v4", "m-gone")); },
         "[masters] version v4: its master m-gone is not among the reader's masters"},
        {"versions(of:) leaves one out", [](Reader& r) { r.mastersWithoutVersionList.insert("m2"); },
         "[answers] versions(of m2): answers nothing, though 1 versions name the master"},
        {"a video version belongs to no video",
         [](Reader& r) { r._videoVersions.push_back(std::make_shared<FakeVideoVersion>("vv2", "vid-gone")); },
         "[masters] video version vv2: belongs to no video the reader lists"},
        {"a folder's parent is missing", [](Reader& r) { r._folders[0]->_parentUuid = "F-gone"; },
         "[members] folder F1 'Travel': its parent F-gone is no album, project or folder of the reader"},
        {"an album and its folder are each other's parent",
         [](Reader& r) { r._folders[0]->_parentUuid = "A1"; },
         "[members] album A1 'Trip': its ancestor A1 leads back to it: its parents form a loop"},
        {"a version is given a keyword the reader does not hold",
         [](Reader& r) {
             // The keyword is given to the version but not added to the manager, so the two
             // answers of the reader disagree.
             r.assigned["v2"] = {
                 CatalogKeyword(9, "K-gone", "Gone", std::nullopt, std::nullopt, true, std::nullopt)};
         },
         "[members] v2: is given keyword K-gone, which is not among the reader's keywords"},
        {"a keyword's parent is missing",
         [](Reader& r) {
             // Keywords name their parent by id, not by UUID as folders do; no keyword 99 exists
             // here.
             r.manager->add(CatalogKeyword(3, "K2", "Child", 99, std::nullopt, false, std::nullopt));
         },
         "[members] keyword K2 'Child': its parent 99 is not among the reader's keywords"},
        {"images refer to a keyword no version is given",
         [](Reader& r) {
             // Marked as referenced but assigned to no version, the reverse of the case with the
             // missing keyword.
             r.manager->add(CatalogKeyword(4, "K3", "Lost", std::nullopt, std::nullopt, true, std::nullopt));
         },
         "[answers] keyword K3 'Lost': images refer to it, but keywords() gives it to none of them"},
        {"the summary counts another number of masters",
         [](Reader& r) { r.adjustInfo = [](CatalogInfo& info) { info.photoCount->otherMasterCount += 1; }; },
         "[summary] masters: counts 3, the reader lists 2"},
        {"the summary has no video count",
         [](Reader& r) { r.adjustInfo = [](CatalogInfo& info) { info.videoCount.reset(); }; },
         "[summary] videoCount: is absent"},
        {"a path that is not absolute, reported nowhere offline",
         [](Reader& r) { r.fakeMaster(1)._masterPath = "Photos/m2.jpg"; },
         "[paths] master m2: its path Photos/m2.jpg is not absolute and lies in no root folder or volume "
         "reported offline"},
        {"a cancelled read answers what it read",
         [](Reader& r) { r.onCancel = Reader::OnCancel::answerPart; },
         "[cancelled] masters (cancelled while reading): answered 1 of 2 after the reader saw the "
         "cancellation"},
        {"a cancelled read is kept", [](Reader& r) { r.onCancel = Reader::OnCancel::keepPart; },
         "[cancelled] masters: a later full read differs: 1 of 2 missing (m2)"},
        {"a failed read is kept", [](Reader& r) { r.keepsFailedRead = true; },
         "[failed] masters: a later full read differs: 1 of 2 missing (m2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Asks that the expected report is among those returned, not that it is the only one,
        // since one fault may break several checks. The trace names the fault when a case fails.
        EXPECT_THAT(conformanceOf(planted, c.plant), Contains(HasSubstr(c.expected)));
    }
}

TEST(ReaderConformance, aQueryLeftAtTheInterfacesDefaultDoesNotAnswer) {
    // The versions show a person, and the reader answers no person at all.
    const auto faces = conformanceOf([] { return std::make_shared<PlantedFacesReader>(); }, {});
    // Compared with the whole text of a report, not a part of it, so a change of wording in the
    // kit has to be made here too.
    EXPECT_THAT(faces,
                Contains("[answers] faces: version v1 shows person P-ANNA, whom faces() does not list"));
    EXPECT_THAT(faces,
                Contains("[answers] face(P-ANNA): version v1 shows the person, face() does not know them"));
    // Answered, the persons conform; a face that does not say where it lies cannot be placed.
    const auto persons = [](bool placeless) {
        // The flag is copied into the inner function, which makes every reader of the run with the
        // same setting.
        return conformanceOf(
            [placeless] {
                auto reader = std::make_shared<PlantedFacesReader>();
                reader->answersPersons = true;
                reader->placeless = placeless;
                return reader;
            },
            {});
    };
    EXPECT_THAT(persons(false), IsEmpty());
    // The person is answered in both runs. Only the kind of face differs, so this report comes
    // from the missing place.
    EXPECT_THAT(persons(true),
                Contains("[answers] detectedFaces(P-ANNA): a face tells neither the version nor "
                         "the master it lies in, so no writer can place it"));

    // A version that never says which master it belongs to.
    struct WithVersionWithoutMaster : PlantedReader {
        using HasVersions::versions;
        // Replaces the reader's versions with a single one. The using-declaration above keeps the
        // inherited overloads visible, which this override would otherwise hide.
        Versions versions(const CancellationRef&) override {
            return {std::make_shared<VersionWithoutMaster>()};
        }
    } reader;
    // The inherited summary still counts the three versions from the constructor, while this
    // reader lists one. Setting the count to 1 keeps the summary in step with it.
    reader.adjustInfo = [](CatalogInfo& info) { info.photoCount->versionCount = 1; };
    // Checks the answers of this one reader directly, without the loading, breaking and repairing
    // that the full kit needs.
    EXPECT_THAT(checkReaderAnswers(reader),
                Contains("[masters] version v4: answers no master uuid (the interface's default)"));
}

// Guards the kit itself: a hook that breaks nothing would make every failed read look complete,
// and the check of failed reads would pass without having tested anything.
TEST(ReaderConformance, aFailureThatChangesNothingProvesNothing) {
    ReaderConformance kit;
    kit.loadReader = [] { return std::make_shared<PlantedReader>(); };
    // Leaves the reader's failing flag unset, so reads answer both masters as before. The kit has
    // to notice that and report it.
    kit.breakSource = [](CatalogHelper&) {};
    kit.repairSource = [](CatalogHelper&) {};
    EXPECT_THAT(
        checkReaderConformance(kit),
        Contains("[failed] breakSource: changed no answer of the reader, so the failed reads prove nothing"));
}

} // namespace
} // namespace quor::testing
