/*
 * Checks a searchable index of image hashes against exact answers. The index keeps a dictionary of
 * signatures by uuid and builds a KD tree from it when a query needs one; each test looks at both
 * through query results, counts and log lines. Random data is compared with a brute force scan,
 * while small hand-made sets pin the rules for ties, radius, replacement and removal. The steps
 * inside a test build on each other: an add, a removal or a query changes whether a tree exists
 * for the next assertion, so they can't be reordered freely.
 */
#include "core/ImageHashing/ImageSimilarityHelper.h"

#include "core/Imaging/ImagingLibraries.h"
#include "core/Module/QuorCoreModule.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <fstream>
#include <random>

namespace quor {
namespace {

namespace fs = std::filesystem;

// Leaving out the source gives a signature that belongs to none, which a removal by source id then
// leaves alone.
ImageSignature sig(std::int64_t id, std::int64_t hash, std::string uuid,
                   std::optional<std::int64_t> source = std::nullopt) {
    return ImageSignature{id, hash, std::move(uuid), source};
}

// An absent result and an empty one both come out as an empty list, so tests that must tell them
// apart check the optional itself.
std::vector<std::string> uuids(const std::optional<std::vector<ImageSignature>>& signatures) {
    std::vector<std::string> result;
    if (signatures)
        for (const auto& s : *signatures)
            result.push_back(s.uuid);
    return result;
}

// The exact answer by brute force: the points that pass, ordered by (distance, uuid), the first k.
std::vector<std::string> bruteForce(const std::vector<ImageSignature>& points, std::int64_t hash,
                                    std::size_t k,
                                    const std::function<bool(const ImageSignature&, int)>& accept) {
    std::vector<std::pair<int, std::string>> scored;
    for (const auto& point : points) {
        // XOR leaves a one bit wherever the hashes differ and popcount counts them: 0b1011 against
        // 0 gives 3. The cast is needed because std::popcount takes unsigned types only.
        const int distance = std::popcount(static_cast<std::uint64_t>(point.hash ^ hash));
        if (accept(point, distance))
            scored.emplace_back(distance, point.uuid);
    }
    // Pairs sort by distance and then by uuid, which gives ties one fixed order. The index has to
    // break ties the same way, or the list comparisons below fail.
    std::sort(scored.begin(), scored.end());
    std::vector<std::string> result;
    for (std::size_t i = 0; i < std::min(k, scored.size()); ++i)
        result.push_back(scored[i].second);
    return result;
}

class ImageSimilarity : public ::testing::Test {
protected:
    void SetUp() override {
        // The rebuild and reset lines are part of what is tested, so the destination has to let
        // even the most detailed level through.
        destination->outputLevel = LogLevel::verbose;
        logger = QuorCoreModule::logger();
        logger->addDestination(destination);
    }
    // The logger comes from the module, not from this fixture, so the destination is taken off
    // again by the name it was created with.
    void TearDown() override { logger->removeDestination("similarity-test"); }

    std::vector<std::string> logLines() const { return destination->messages(); }

    std::shared_ptr<Logger> logger;
    std::shared_ptr<MemoryLogDestination> destination =
        std::make_shared<MemoryLogDestination>("similarity-test");
    ImageSimilarityHelperWithKDTree index{ImageHashKind::pHash};
};

TEST_F(ImageSimilarity, ReturnsExactlyTheBruteForceNeighbours) {
    // The fixed seed makes each run use the same points and queries, so a failure can be repeated.
    std::mt19937_64 random(20261217);
    std::vector<ImageSignature> points;
    for (int i = 0; i < 10'000; ++i) {
        // Clusters around a few centres, so that near neighbours and ties exist.
        std::int64_t hash = static_cast<std::int64_t>(random());
        // A third of the points copy an earlier hash with one bit flipped: point 9 lies at
        // distance 1 from point 4.
        if (i % 3 == 0 && i > 0)
            hash = points[static_cast<std::size_t>(i / 2)].hash ^
                   static_cast<std::int64_t>(1ull << (random() % 64));
        // 7919 shares no factor with 10,000, so the products modulo 10,000 never repeat: i = 1
        // gives U07919, i = 2 gives U05838. Unique names matter because the dictionary replaces
        // equal ones, and their scattered order tests ties apart from insertion order. Sources 0
        // to 4 get 2000 points each.
        points.push_back(sig(i, hash, fmt::format("U{:05}", (i * 7919) % 10'000), i % 5));
    }
    index.add(points);
    EXPECT_EQ(index.numberOfSignatures(), 10'000);

    struct Case {
        // Hashes of 64 bits differ by at most 64, so radius 65 leaves k as the only limit. Radius
        // 0.5 and radius 1 both admit just distance 0, since the bound is exclusive, and 20.5
        // admits up to 20.
        std::size_t k;
        double radius;
    } cases[] = {{1, 65}, {5, 65}, {20, 65}, {50, 12}, {10, 0.5}, {10, 20.5}, {100, 1}};
    for (int q = 0; q < 40; ++q) {
        // Odd queries reuse a stored point, which guarantees a hit at distance 0; the highest
        // index is 39 * 97 = 3783. Even ones use a fresh random hash.
        const ImageSignature query = q % 2 ? points[static_cast<std::size_t>(q * 97)]
                                           : sig(-1, static_cast<std::int64_t>(random()), "Q");
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "query " << q << " k " << c.k << " radius " << c.radius);
            EXPECT_EQ(uuids(index.nearestK(c.k, query, c.radius)),
                      bruteForce(points, query.hash, c.k,
                                 [&](const ImageSignature&, int d) { return d < c.radius; }));
        }
        const auto evenSources = [](const ImageSignature& s) { return s.sourceId && *s.sourceId % 2 == 0; };
        // With a filter, k counts the points that pass it, so rejected neighbours must not use up
        // places among the seven.
        EXPECT_EQ(
            uuids(index.nearestK(7, query, evenSources)),
            bruteForce(points, query.hash, 7, [&](const ImageSignature& s, int) { return evenSources(s); }));
        // The brute force limit is the whole set, as allPoints has no k to cut its list.
        EXPECT_EQ(uuids(index.allPoints(6, query)),
                  bruteForce(points, query.hash, points.size(),
                             [](const ImageSignature&, int d) { return d <= 6; }));
    }

    // After the reset rules: incremental adds reach the existing tree, a replaced uuid stays
    // searchable until the next reset, and the reset rebuilds from the dictionary alone.
    std::vector<ImageSignature> treePoints = points;
    // From here two models are kept: treePoints mirrors what the tree holds and points mirrors the
    // dictionary.
    for (int i = 0; i < 200; ++i) {
        const auto added = sig(20'000 + i, static_cast<std::int64_t>(random()), fmt::format("N{:03}", i));
        index.add(added, true);
        treePoints.push_back(added);
        points.push_back(added);
    }
    // The low eight bits are flipped, so the new hash lies at distance 8 from the old one under
    // the same uuid.
    const auto replacement = sig(1, points[10].hash ^ 0xFF, points[10].uuid);
    index.add(replacement, true);
    // The old entry is left in this model on purpose, so one uuid can turn up twice in the
    // expected list.
    treePoints.push_back(replacement);
    points[10] = replacement;
    // 200 new points plus the replacement, which counts as an insertion too.
    EXPECT_EQ(index.numberOfInsertions(), 201);
    for (int q = 0; q < 10; ++q) {
        const auto query = sig(-1, static_cast<std::int64_t>(random()), "Q");
        EXPECT_EQ(uuids(index.nearestK(15, query, 65.0)),
                  bruteForce(treePoints, query.hash, 15, [](const ImageSignature&, int) { return true; }));
    }
    // Source 3 belongs to the points with i % 5 == 3, which is 2000 of them. The 200 later points
    // have no source, and the replaced point had source 0.
    EXPECT_EQ(index.remove(3), 2000);
    std::erase_if(points, [](const ImageSignature& s) { return s.sourceId == 3; });
    EXPECT_FALSE(index.hasTree());
    for (int q = 0; q < 10; ++q) {
        const auto query = sig(-1, static_cast<std::int64_t>(random()), "Q");
        // Compared with points rather than treePoints: the rebuilt tree must have lost the old
        // signature of the replaced uuid.
        EXPECT_EQ(uuids(index.nearestK(15, query, 65.0)),
                  bruteForce(points, query.hash, 15, [](const ImageSignature&, int) { return true; }));
    }
    EXPECT_EQ(index.numberOfInsertions(), 0);
}

TEST_F(ImageSimilarity, QueriesBuildTheTreeOnlyWhenNeeded) {
    // Without a query signature the answer is absent, and this is settled before a tree is built
    // or a line is logged.
    EXPECT_FALSE(index.nearestK(3, std::nullopt, 10.0));
    EXPECT_FALSE(index.allPoints(3, std::nullopt));
    EXPECT_FALSE(index.hasTree());
    EXPECT_TRUE(logLines().empty());

    // An index with no points still answers a real query, with a present but empty list, and
    // builds an empty tree for it.
    const auto empty = index.nearestK(3, sig(0, 0, "Q"), 65.0);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_EQ(logLines()[0], "Rebuilding the KDTree from 0 data points");
    // The log record carries this label for the query, not the plain C++ method name.
    EXPECT_EQ(std::string(destination->records()[0].function), "nearestK(number:to:radius:)");

    // An incremental add without a tree only fills the dictionary; the next query's rebuild counts it.
    index.resetTree();
    index.add(1, 0b1011, "A", std::nullopt);
    EXPECT_EQ(index.numberOfInsertions(), 0);
    EXPECT_EQ(uuids(index.nearestK(5, sig(0, 0b1011, "Q"), 65.0)), std::vector<std::string>{"A"});
    EXPECT_EQ(logLines().back(), "Rebuilding the KDTree from 1 data points");
    // The reset line sits directly before the rebuild line, so the add between them logged
    // nothing.
    EXPECT_EQ(logLines()[logLines().size() - 2], "Resetting the KDTree");

    // Replacing a uuid keeps the old signature in the existing tree until the next reset.
    index.add(sig(2, 0b0000, "A"), true);
    EXPECT_EQ(index.numberOfInsertions(), 1);
    // Both signatures named A are found: the new one at distance 0 and the old 0b1011 at distance
    // 3.
    EXPECT_EQ(uuids(index.nearestK(5, sig(0, 0, "Q"), 65.0)), (std::vector<std::string>{"A", "A"}));
    EXPECT_EQ(index.signature("A")->hash, 0);
    // An add outside the tree drops it.
    index.add(sig(3, 0b1, "B"), false);
    EXPECT_EQ(index.numberOfSignatures(), 2); // waits for the add
    EXPECT_FALSE(index.hasTree());
    // A query right after a write that drops the tree still sees that write (the tree it tested
    // for may be gone when its search runs).
    ASSERT_TRUE(index.nearestK(1, sig(0, 0, "Q"), 65.0));
    index.add(sig(4, 0b1, "C"), true);
    index.add(sig(4, 0b11, "C"), false);
    // A, B and C lie at distances 0, 1 and 2, with C counted once by its newer hash.
    EXPECT_EQ(uuids(index.nearestK(5, sig(0, 0, "Q"), 65.0)), (std::vector<std::string>{"A", "B", "C"}));
    index.removeAll([](const ImageSignature& s) { return s.uuid == "C"; });
    EXPECT_EQ(uuids(index.nearestK(5, sig(0, 0, "Q"), 65.0)), (std::vector<std::string>{"A", "B"}));

    // An empty list still drops the tree and logs the reset.
    const auto before = logLines().size();
    index.add(std::vector<ImageSignature>{});
    EXPECT_EQ(index.numberOfSignatures(), 2);
    EXPECT_FALSE(index.hasTree());
    EXPECT_EQ(logLines().size(), before + 1);
    EXPECT_EQ(logLines().back(), "Resetting the KDTree");
}

TEST_F(ImageSimilarity, RemovalsAndRadiusRules) {
    // Seen from hash 0 the distances are A 0, B 1, C 2, D 3 and E 0. The expected lists below
    // follow from these, with A before E by uuid.
    index.add(std::vector<ImageSignature>{sig(1, 0b0, "A", 1), sig(2, 0b1, "B", 1), sig(3, 0b11, "C"),
                                          sig(4, 0b111, "D", 2), sig(5, 0b0, "E")});
    // The radius is exclusive for nearestK, inclusive for allPoints.
    EXPECT_EQ(uuids(index.nearestK(10, sig(0, 0, "Q"), 2.0)), (std::vector<std::string>{"A", "E", "B"}));
    EXPECT_EQ(uuids(index.nearest(10, sig(0, 0, "Q"), 2.0)), (std::vector<std::string>{"A", "E", "B"}));
    EXPECT_EQ(uuids(index.allPoints(2, sig(0, 0, "Q"))), (std::vector<std::string>{"A", "E", "B", "C"}));
    // Without a distance, just the points with an identical hash are returned.
    EXPECT_EQ(uuids(index.allPoints(sig(0, 0, "Q"))), (std::vector<std::string>{"A", "E"}));

    // Removing an unknown source takes out nothing but still drops the tree.
    EXPECT_EQ(index.remove(9), 0);
    EXPECT_FALSE(index.hasTree());
    EXPECT_EQ(index.remove(1), 2);
    EXPECT_EQ(index.numberOfSignatures(), 3); // C and E have no source and stay
    // C and D have non-zero hashes, which leaves E alone.
    EXPECT_EQ(index.removeAll([](const ImageSignature& s) { return s.hash != 0; }), 2);
    EXPECT_EQ(uuids(index.nearestK(10, sig(0, 0, "Q"), 65.0)), std::vector<std::string>{"E"});
    index.removeAll();
    EXPECT_EQ(index.count(), 0);
}

TEST_F(ImageSimilarity, SignaturesAndTexts) {
    EXPECT_EQ(sig(1, 42, "X").description(), "Signature id:1 hash:42 data:X");
    EXPECT_EQ(sig(1, -42, "X", 7).description(), "Signature id:1 hash:-42 data:X source:7");
    // The uuid decides the order here, although the ids point the other way.
    EXPECT_LT(sig(9, 0, "A"), sig(1, 0, "B"));
    EXPECT_NE(sig(1, 0, "A"), sig(1, 0, "A", 1));
    EXPECT_EQ(sig(1, 0, "A"), sig(1, 0, "A"));

    const auto pIndex = ImageSimilarityHelper::pHashHelper();
    const auto aIndex = ImageSimilarityHelper::aHashHelper();
    EXPECT_EQ(ImageSimilarityHelper::dHashHelper()->type(), ImageHashKind::dHash);
    // The p hash is missing, so the p index can make no signature from this while the a index
    // reads 1.
    const PradixHashes withoutP(1, 2, std::nullopt);
    EXPECT_FALSE(pIndex->signature(withoutP, std::optional<std::int64_t>(5), std::nullopt));
    // An absent image id gives no signature even though the hash is there.
    EXPECT_FALSE(aIndex->signature(withoutP, std::optional<std::int64_t>(), std::nullopt));
    const auto made =
        aIndex->signature(withoutP, std::optional<std::int64_t>(5), std::optional<std::int64_t>(9));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->hash, 1);
    // A uuid is generated when only a numeric id is given: 32 hex digits and 4 hyphens.
    EXPECT_EQ(made->uuid.size(), 36u);
    EXPECT_EQ(aIndex->signature(withoutP, std::string("named"), std::nullopt)->imageId, 0);

    index.add(sig(2, 5, "b"), false);
    index.add(sig(1, 6, "a", 3), false);
    // The listing is sorted by uuid, so a comes first although it was added last.
    EXPECT_EQ(
        index.description(),
        "Similarity helper for hash: ImageHashKind(rawValue: 4)\nSignature id:1 hash:6 data:a source:3\n"
        "Signature id:2 hash:5 data:b");
}

TEST_F(ImageSimilarity, AddsFilesInOrderSkippingUnreadableOnes) {
    imaging::initializeImagingLibraries();
    const fs::path folder = fs::temp_directory_path() / ("quor-similar-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    auto writePNG = [&](const std::string& name, std::uint8_t level) {
        // The buffer needs four bytes a pixel. The first 64 bytes, one row of 16 pixels, get the
        // opposite level so that the picture is not uniform.
        RGBAImage image(16, 16, std::vector<std::uint8_t>(16 * 16 * 4, level));
        for (std::size_t i = 0; i < 64; ++i)
            image.pixels[i] = 255 - level;
        const Bytes bytes = *image.encodedPNG();
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return folder / name;
    };
    const auto first = writePNG("first.png", 10);
    const auto third = writePNG("third.png", 200);
    // The middle file was never written, which makes it the unreadable one.
    index.add(std::vector<fs::path>{first, folder / "second.png", third}, std::optional<std::int64_t>(4));
    const auto a = index.signature("first.png");
    const auto c = index.signature("third.png");
    ASSERT_TRUE(a && c);
    EXPECT_EQ(a->imageId, 0);
    // Ids number the files that could be read, so the third file gets 1 and not 2.
    EXPECT_EQ(c->imageId, 1);
    EXPECT_EQ(c->sourceId, 4);
    EXPECT_EQ(index.signature(third, 8, std::nullopt)->hash, c->hash);

    index.add(std::vector<std::optional<RGBAImage>>{std::nullopt,
                                                    RGBAImage(4, 4, std::vector<std::uint8_t>(64, 9))},
              std::nullopt);
    // The absent picture is skipped and the 4 × 4 one joins the two files.
    EXPECT_EQ(index.numberOfSignatures(), 3);
    fs::remove_all(folder);
}

} // namespace
} // namespace quor
