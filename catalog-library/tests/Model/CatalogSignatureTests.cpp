/*
 * Tests how a catalog's signature builds its digest, a SHA-1 over lines made from the type,
 * subtype, version, counts, dates and six partial digests. Several cases start from
 * lightroomSignature(), whose values are the ones spelled out in the text behind kDefaultDigest.
 * hash() computes the digest on request and keeps it, and a setter drops it again, so the order of
 * these calls within a test matters. The JSON form, the property dictionary and the bit sets of
 * comparison results are tested as well.
 */
#include "catalog-library/Catalogs/Model/CatalogSignature.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>

using namespace quor;

namespace {

// The digests below were computed outside this program (Python's hashlib) from the texts the
// comments show, so a change to a line's text or order shows here.
constexpr const char* kSha1Of0 = "b6589fc6ab0dc82cf12099d1c2d40ab994e8410c";
// Letter case matters to SHA-1, so the two spellings need separate digests: a missing import date
// hashes "Unknown", while the default adjustment digest hashes "unknown".
constexpr const char* kSha1OfUnknownCapital = "bc7819b34ff87570745fbe461e36a16f80e562ce"; // "Unknown"
constexpr const char* kSha1OfUnknown = "50d8b4a941c26b89482c94ab324b5a274f9ced66";        // "unknown"
constexpr const char* kSha1OfEmpty = "ad87109bfff0765f4dd8cf4943b04d16a4070fea";          // "empty"
constexpr const char* kSha1Of10 = "b1d5781111d84f7b3fe45a0852e59758cd7a87e5";
constexpr const char* kSha1Of12 = "7b52009b64fd0a2a49e6d8a939753077792b0554";
constexpr const char* kSha1Of4 = "1b6453892473a467d07372d45eb05abc2031647a";
constexpr const char* kSha1OfMinus3 = "def03a29bf06dda7befac55709c21a3c23ee102d";

// "type: Catalog/subtype Adobe Lightroom CC Classic/version 1300000/masterCount: 10/versionCount: 12/
// videoCount: 2/albumCount: 4/last import: 2021-03-04T05:06:07.125Z/first photo: Unknown/last photo:
// 2022-01-02T03:04:05.000Z/masterHash: sha1(10)/versionHash: sha1(12)/albumMetaHash: sha1(4)/
// albumContentHash: sha1(4)/importHash: sha1(2021-03-04T05:06:07.125Z)/adjustmentHash: sha1(unknown)"
constexpr const char* kDefaultDigest = "6f2d367dd3607bdf5683e3d819c541ed45c5f416";
// The same first ten lines with the partial digests "M", "V", "AM", "AC", "I", "A".
constexpr const char* kAssignedDigest = "7c7e9d0c41588d65388ea87696f1f70c85e7a542";
// The same first ten lines with "-" for all six partial digests.
constexpr const char* kAbsentDigest = "778e38d5d00cc25e1e41356597513a0ab0a6c4ac";

// The fraction .125 is exact in binary, so cutting to milliseconds gives 125 and not 124.
const Date kLastImport = Date::since1970(1614834367.125); // 2021-03-04T05:06:07.125Z
const Date kEnd = Date::since1970(1641092645.0);          // 2022-01-02T03:04:05.000Z

// The video version count can be varied because it has no line in the digest text; changing
// another count here would break kDefaultDigest.
std::shared_ptr<CatalogSignature> lightroomSignature(std::int64_t videoVersionCount = 3) {
    return std::make_shared<CatalogSignature>(CatalogSignature::SignatureType::Catalog,
                                              "Adobe Lightroom CC Classic", "1300000", 10, 12, 2,
                                              videoVersionCount, 4, kLastImport, std::nullopt, kEnd);
}

} // namespace

TEST(CatalogSignatureTests, DigestMatchesIndependentlyComputedValue) {
    auto signature = lightroomSignature();
    EXPECT_EQ(signature->lastImportDateAsIso8601(), "2021-03-04T05:06:07.125Z");
    EXPECT_EQ(signature->startDateAsIso8601(), "Unknown");
    EXPECT_EQ(signature->endDateAsIso8601(), "2022-01-02T03:04:05.000Z");
    EXPECT_EQ(signature->masterHash(), kSha1Of10);
    EXPECT_EQ(signature->versionHash(), kSha1Of12);
    EXPECT_EQ(signature->albumContentHash(), kSha1Of4);
    EXPECT_EQ(signature->albumMetaHash(), kSha1Of4);
    EXPECT_EQ(signature->adjustmentHash(), kSha1OfUnknown);
    EXPECT_EQ(signature->trashHash(), kSha1OfEmpty);
    // Reading the partial digests above must not compute the full one; only hash() fills the
    // cache.
    EXPECT_FALSE(signature->cachedHash());
    EXPECT_EQ(signature->hash(), kDefaultDigest);
    EXPECT_EQ(signature->cachedHash(), kDefaultDigest);

    signature->setMasterHash("M");
    EXPECT_FALSE(signature->cachedHash()) << "assigning a partial digest discards the cached text";
    signature->setVersionHash("V");
    signature->setAlbumMetaHash("AM");
    signature->setAlbumContentHash("AC");
    signature->setImportHash("I");
    signature->setAdjustmentHash("A");
    EXPECT_EQ(signature->hash(), kAssignedDigest);

    // The previous hash() call left kAssignedDigest cached, so these setters must both store
    // "absent" and drop the cache, or the old digest would come back below. setTrashHash is left
    // out because the trash digest is not part of the text.
    for (auto setter : {&CatalogSignature::setMasterHash, &CatalogSignature::setVersionHash,
                        &CatalogSignature::setAlbumMetaHash, &CatalogSignature::setAlbumContentHash,
                        &CatalogSignature::setImportHash, &CatalogSignature::setAdjustmentHash})
        (signature.get()->*setter)(std::nullopt);
    EXPECT_EQ(signature->hash(), kAbsentDigest);
}

TEST(CatalogSignatureTests, DefaultsWithoutVersionDatesAndWithNegativeCounts) {
    // The master count is 0 and the version count -3, so the default partial digests are the SHA-1
    // of "0" and "-3": the sign is kept in the hashed text. With no import date, the import digest
    // is taken from the word "Unknown".
    CatalogSignature signature(CatalogSignature::SignatureType::Database, "FileSystem", std::nullopt, 0, -3,
                               0, 0, 0, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(signature.type(), "Database");
    EXPECT_EQ(signature.version(), "Unknown");
    EXPECT_EQ(signature.lastImportDateAsIso8601(), "Unknown");
    EXPECT_EQ(signature.importHash(), kSha1OfUnknownCapital);
    EXPECT_EQ(signature.masterHash(), kSha1Of0);
    EXPECT_EQ(signature.versionHash(), kSha1OfMinus3);
    EXPECT_EQ(signature.hash().size(), 40u);
}

TEST(CatalogSignatureTests, FieldsOutsideTheDigestDoNotChangeIt) {
    auto first = lightroomSignature(3);
    auto second = lightroomSignature(99);
    second->setTrashHash("anything");
    EXPECT_EQ(first->hash(), second->hash());

    // Reassigning the value already held still discards the cache, and gives the same text again.
    first->setMasterHash(first->masterHash());
    EXPECT_FALSE(first->cachedHash());
    EXPECT_EQ(first->hash(), kDefaultDigest);
}

TEST(CatalogSignatureTests, MillisecondsAreTruncatedLikeTheDateFormatter) {
    // Rounding 367.9995 seconds to milliseconds would carry into the next second and give
    // 05:06:08.000Z; cutting gives 07.999Z.
    EXPECT_EQ(CatalogSignature::iso8601Text(Date::since1970(1614834367.9995)), "2021-03-04T05:06:07.999Z");
    EXPECT_EQ(CatalogSignature::iso8601Text(Date::since1970(0)), "1970-01-01T00:00:00.000Z");
}

TEST(CatalogSignatureTests, EncodesAndDecodesItsFields) {
    auto signature = lightroomSignature();
    auto coded = signature->encode();
    EXPECT_FALSE(coded.contains("_hash")) << "no digest requested yet";
    EXPECT_EQ(coded["type"], "Catalog");
    EXPECT_EQ(coded["videoVersionCount"], 3);
    // The timestamp is coded as seconds since the reference date, not since 1970 as the dates at
    // the top of the tests are given.
    EXPECT_DOUBLE_EQ(coded["timestamp"].get<double>(),
                     signature->timestamp().timeIntervalSinceReferenceDate());

    // Called for its side effect: once the digest is cached, the next encode() writes "_hash".
    signature->hash();
    coded = signature->encode();
    EXPECT_EQ(coded["_hash"], kDefaultDigest);

    auto decoded = CatalogSignature::decode(coded);
    EXPECT_EQ(decoded->hash(), kDefaultDigest);
    EXPECT_EQ(decoded->subtype(), "Adobe Lightroom CC Classic");
    EXPECT_EQ(decoded->trashHash(), kSha1OfEmpty);

    // A coded digest is trusted as it stands.
    coded["_hash"] = "stored";
    EXPECT_EQ(CatalogSignature::decode(coded)->hash(), "stored");

    // Without "_hash" and partial digests, the six partial lines are written as "-".
    for (const char* key : {"_hash", "masterHash", "versionHash", "albumContentHash", "albumMetaHash",
                            "adjustmentHash", "importHash", "trashHash"})
        coded.erase(key);
    auto bare = CatalogSignature::decode(coded);
    // The master count of 10 is still in the JSON, yet decoding does not derive a default digest
    // from it as the constructor does; an absent partial digest stays absent.
    EXPECT_FALSE(bare->masterHash());
    EXPECT_EQ(bare->hash(), kAbsentDigest);

    coded.erase("version");
    EXPECT_THROW(CatalogSignature::decode(coded), nlohmann::json::exception);
    // Encoded afresh because "coded" has lost its version by now and would throw for that reason
    // alone.
    auto wrongType = signature->encode();
    wrongType["masterCount"] = "ten";
    EXPECT_THROW(CatalogSignature::decode(wrongType), nlohmann::json::exception);
}

TEST(CatalogSignatureTests, PropertyDictionaryCarriesTheDigest) {
    auto signature = lightroomSignature();
    signature->hash();
    const PropertyValue dictionary(signature->propertyDictionary());
    EXPECT_EQ(dictionary["_hash"].stringValue(), kDefaultDigest);
    EXPECT_EQ(dictionary["masterCount"].intValue(), 10);
    EXPECT_TRUE(dictionary["timestamp"].isDate());
}

TEST(CatalogSignatureTests, ComparisonResultPredicates) {
    using P = CatalogComparisonResult::Predicate;
    const std::vector<P> all{P::all, P::mask001C, P::mask00E0, P::mask00C0, P::mask0328, P::mask0E00};
    const CatalogComparisonResult empty;
    for (auto predicate : all)
        EXPECT_TRUE(empty.holds(predicate));

    const CatalogComparisonResult bit8(0x0100);
    EXPECT_FALSE(bit8.holds(P::all));
    // A predicate fails when the result has a bit of its mask set: 0x0100 & 0x0328 is 0x0100, so
    // this one fails, while 0x0100 & 0x0E00 is 0 and that one holds. The empty result has no bits
    // and satisfies all six.
    EXPECT_FALSE(bit8.holds(P::mask0328));
    for (auto predicate : {P::mask001C, P::mask00E0, P::mask00C0, P::mask0E00})
        EXPECT_TRUE(bit8.holds(predicate));

    // The union is 0x0104. unionWith, subtracting and symmetricDifference return new values,
    // whereas remove changes the set in place and leaves 0x0100.
    auto set = CatalogComparisonResult(0x0004).unionWith(bit8);
    EXPECT_TRUE(set.contains(bit8));
    EXPECT_TRUE(bit8.isSubset(set));
    EXPECT_EQ(set.subtracting(bit8), CatalogComparisonResult(0x0004));
    EXPECT_TRUE(set.symmetricDifference(set).isEmpty());
    set.remove(CatalogComparisonResult(0x0004));
    EXPECT_EQ(set, bit8);
}
