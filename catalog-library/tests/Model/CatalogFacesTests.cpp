/*
 * Checks how face rectangles are turned and how face lookups behave when a master, a version or
 * its faces are missing. A fake reader supplies faces by identifier and throws for chosen ones,
 * while the inherited methods under test find the master, call the reader's overrides and turn the
 * outcome into a list, an exception or a yes or no.
 */
#include "catalog-library/Catalogs/Model/CatalogFaces.h"
#include "catalog-library/tests/support/FakeCatalog.h"

#include <gtest/gtest.h>

#include <map>

using namespace quor;
using namespace quor::testing;

namespace {

// Supplies only the stored rectangle and angle; the inherited orientedRect works out the turned
// rectangle from these two.
struct Face : public DetectedFace {
    Rect _rect;
    std::int64_t _rotation = 0;
    Face(Rect rect, std::int64_t rotation) : _rect(rect), _rotation(rotation) {}
    Rect rect() const override { return _rect; }
    std::int64_t rotation() const override { return _rotation; }
};

// Faces by master and by version identifier; an identifier in `failing` makes the lookup throw.
class FacesReader : public FakeFullReader,
                    public virtual HasFacesInMasters,
                    public virtual HasFacesInVersions {
public:
    // Masters and versions share this map and the failing set, so their identifiers must differ,
    // as M1 and V1 do.
    std::map<std::string, DetectedFaces> faces;
    std::set<std::string> failing;

    DetectedFaces detectedFacesInMaster(const MasterDefinition& master) override {
        return lookup(master.uuid());
    }
    std::vector<std::string> detectedFaceUuidsInMaster(const MasterDefinition& master) override {
        std::vector<std::string> uuids;
        // An identifier in failing throws at the first evaluation of this condition, before any
        // name is made. Two faces for M1 would give M1-face0 and M1-face1.
        for (std::size_t i = 0; i < lookup(master.uuid()).size(); ++i)
            uuids.push_back(master.uuid() + "-face" + std::to_string(i));
        return uuids;
    }
    DetectedFaces detectedFacesInVersion(const VersionDefinition& version) override {
        return lookup(version.uuid());
    }
    std::vector<std::string> detectedFaceUuidsInVersion(const VersionDefinition&) override { return {}; }

private:
    // Failure is checked first, so it wins even over an identifier that has faces. One that is in
    // neither place gives an empty list, not an error.
    DetectedFaces lookup(const std::string& uuid) {
        if (failing.count(uuid) != 0)
            throw CatalogError::cannotAccessDetectedFaces(uuid);
        auto found = faces.find(uuid);
        return found == faces.end() ? DetectedFaces{} : found->second;
    }
};

} // namespace

TEST(CatalogFaces, onlyQuarterTurnsTurnTheFaceRectangle) {
    const Rect rect(0.1, 0.2, 0.3, 0.4);
    struct Case {
        std::int64_t rotation;
        Rect expected;
    };
    // With x 0.1, y 0.2, width 0.3 and height 0.4, a turn by 90 gives x = y = 0.2, y = 1 - 0.1 -
    // 0.3 = 0.6 and swapped sides. Angles are not normalised: 450 and -90 leave the rectangle as
    // it is.
    const Case cases[] = {
        {90, Rect(0.2, 0.6, 0.4, 0.3)},
        {180, Rect(0.6, 0.4, 0.3, 0.4)},
        {270, Rect(0.4, 0.1, 0.4, 0.3)},
        {0, rect},
        {45, rect},
        {-90, rect},
        {450, rect},
    };
    for (const auto& c : cases) {
        const Rect turned = Face(rect, c.rotation).orientedRect();
        // Differences such as 1 - 0.1 - 0.3 are not exact in floating point, hence the tolerance.
        EXPECT_NEAR(turned.x(), c.expected.x(), 1e-12) << c.rotation;
        EXPECT_NEAR(turned.y(), c.expected.y(), 1e-12) << c.rotation;
        EXPECT_NEAR(turned.width(), c.expected.width(), 1e-12) << c.rotation;
        EXPECT_NEAR(turned.height(), c.expected.height(), 1e-12) << c.rotation;
    }
}

TEST(CatalogFaces, lookupsByMasterIdentifierFailForUnknownMastersAndQuestionsNeverFail) {
    auto reader = std::make_shared<FacesReader>();
    reader->_masters = {std::make_shared<FakeMaster>("M1", "a.jpg"),
                        std::make_shared<FakeMaster>("M2", "b.jpg"),
                        std::make_shared<FakeMaster>("M3", "c.jpg")};
    reader->faces["M1"] = {std::make_shared<Face>(Rect(0, 0, 0.5, 0.5), 0)};
    reader->failing = {"M3", "V2"};

    // Held through the base type, the reader has to reveal its face support by a cast at run time.
    std::shared_ptr<CatalogHelper> base = reader;
    auto inMasters = std::dynamic_pointer_cast<HasFacesInMasters>(base);
    ASSERT_TRUE(inMasters);
    EXPECT_TRUE(std::dynamic_pointer_cast<HasFaces>(base));

    EXPECT_EQ(inMasters->detectedFacesInMasterWithId("M1").size(), 1u);
    EXPECT_EQ(inMasters->detectedFaceUuidsInMasterWithId("M1"), std::vector<std::string>{"M1-face0"});
    EXPECT_TRUE(inMasters->hasDetectedFacesInMasterWithId("M1"));
    EXPECT_FALSE(inMasters->hasDetectedFacesInMasterWithId("M2")); // no faces
    EXPECT_FALSE(inMasters->hasDetectedFacesInMasterWithId("M3")); // the lookup fails
    // The same identifier that just answered false throws when the faces themselves are asked for.
    EXPECT_THROW(inMasters->detectedFacesInMasterWithId("M3"), CatalogError);

    try {
        inMasters->detectedFaceUuidsInMasterWithId("nope");
        // Without this line a call that returned normally would pass unnoticed.
        FAIL() << "an unknown master must fail";
    } catch (const CatalogError& error) {
        // The code tells this from a failed face lookup, which reports cannotAccessDetectedFaces.
        EXPECT_EQ(error.code(), CatalogError::Code::cannotAccessMaster);
        EXPECT_EQ(error.payload(), "The master with ID nope was not found in the known list of masters");
    }
    EXPECT_FALSE(inMasters->hasDetectedFacesInMasterWithId("nope"));

    reader->faces["V1"] = {std::make_shared<Face>(Rect(0, 0, 0.1, 0.1), 90)};
    auto inVersions = std::dynamic_pointer_cast<HasFacesInVersions>(base);
    ASSERT_TRUE(inVersions);
    EXPECT_TRUE(inVersions->hasDetectedFacesInVersion(FakeVersion("V1", "M1")));
    EXPECT_FALSE(inVersions->hasDetectedFacesInVersion(FakeVersion("V2", "M1"))); // failure answers false
    // V3 has no entry, and the faces of its master M1 do not count for it.
    EXPECT_FALSE(inVersions->hasDetectedFacesInVersion(FakeVersion("V3", "M1")));
}
