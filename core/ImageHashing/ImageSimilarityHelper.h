#pragma once

// An in-memory index of image signatures (one perceptual hash of one kind per signature, with the
// caller's identifiers) that answers similarity questions under the Hamming distance: the k
// nearest signatures, optionally restricted by a predicate or a maximum distance, and all
// signatures within a radius.
//
// The signatures live in a dictionary keyed by uuid; queries search a structure built from it on
// demand (the "tree"). That structure is an exact index: the hashes in one contiguous array,
// scanned with XOR and popcount, so every answer is exactly the brute-force one. (A k-d tree over
// the hash taken as a number would neither bound the Hamming distance nor keep the bits above
// 2^53.) An incremental add inserts into an existing structure; every other write drops it and the
// next query rebuilds it from the dictionary.
//
// One concurrent queue per index: writers run as barrier blocks (the adds and resets
// asynchronously, the removals synchronously), readers as ordinary blocks that the caller waits
// for. A read submitted after a write from the same thread sees that write.

#include "core/ImageHashing/ImageHashing.h"
#include "platform/Dispatch/Dispatch.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace quor {

struct ImageSignature {
    std::int64_t imageId = 0;
    std::int64_t hash = 0;
    std::string uuid;
    std::optional<std::int64_t> sourceId;

    bool operator==(const ImageSignature&) const = default;
    // Ordered by uuid alone.
    bool operator<(const ImageSignature& other) const { return uuid < other.uuid; }
    bool operator<=(const ImageSignature& other) const { return uuid <= other.uuid; }
    bool operator>(const ImageSignature& other) const { return uuid > other.uuid; }
    bool operator>=(const ImageSignature& other) const { return uuid >= other.uuid; }

    // "Signature id:1 hash:42 data:<uuid>[ source:7]".
    std::string description() const;
};

// The search structure: exact k-nearest and radius queries by Hamming distance. Answers are ordered
// by distance, then uuid; a radius search includes the points at exactly the radius.
class SignatureTree {
public:
    SignatureTree() = default;
    explicit SignatureTree(std::vector<ImageSignature> signatures);

    void insert(ImageSignature signature);
    std::size_t size() const { return _hashes.size(); }

    // Up to k signatures nearest to `hash` among those the predicate accepts (all without one).
    std::vector<ImageSignature>
    nearestK(std::size_t k, std::int64_t hash,
             const std::function<bool(const ImageSignature&)>& predicate = {}) const;
    // Up to k nearest at a distance strictly below maxDistance.
    std::vector<ImageSignature> nearestK(std::size_t k, std::int64_t hash, int maxDistanceExclusive) const;
    std::vector<ImageSignature> allWithin(double radius, std::int64_t hash) const;

private:
    template <class Accept>
    std::vector<ImageSignature> select(std::size_t k, std::int64_t hash, int limitExclusive,
                                       Accept&& accept) const;

    std::vector<std::int64_t> _hashes;
    std::vector<ImageSignature> _signatures;
};

class ImageSimilarityHelper {
public:
    virtual ~ImageSimilarityHelper() = default;

    virtual ImageHashKind type() const = 0;
    virtual void add(ImageSignature signature, bool insertInTree) = 0;
    virtual void add(std::vector<ImageSignature> signatures) = 0;
    // A signature of the index's kind from the hashes; nothing without an image id or that hash.
    virtual std::optional<ImageSignature> signature(const PradixHashes& hashes,
                                                    std::optional<std::int64_t> imageId,
                                                    std::optional<std::int64_t> sourceId) const;
    virtual void add(std::int64_t imageId, std::int64_t hash, std::string uuid,
                     std::optional<std::int64_t> sourceId) = 0;
    virtual void add(std::int64_t imageId, const RGBAImage& image, std::string uuid,
                     std::optional<std::int64_t> sourceId) = 0;
    virtual void removeAll() = 0;
    virtual void resetTree() = 0;
    virtual std::int64_t remove(std::int64_t sourceId) = 0;
    virtual std::int64_t removeAll(const std::function<bool(const ImageSignature&)>& where) = 0;
    virtual std::int64_t numberOfSignatures() const = 0;
    virtual std::optional<std::vector<ImageSignature>>
    nearestK(std::size_t number, const std::optional<ImageSignature>& to, double radius) = 0;

    // Shared by every index.
    static std::unique_ptr<ImageSimilarityHelper> make(ImageHashKind type);
    static std::unique_ptr<ImageSimilarityHelper> aHashHelper() { return make(ImageHashKind::aHash); }
    static std::unique_ptr<ImageSimilarityHelper> pHashHelper() { return make(ImageHashKind::pHash); }
    static std::unique_ptr<ImageSimilarityHelper> dHashHelper() { return make(ImageHashKind::dHash); }

    std::optional<ImageSignature> signature(const PradixHashes& hashes, const std::string& uuid,
                                            std::optional<std::int64_t> sourceId) const;
    std::optional<ImageSignature> signature(const RGBAImage& image, std::int64_t imageId,
                                            std::optional<std::int64_t> sourceId) const;
    std::optional<ImageSignature> signature(const std::filesystem::path& fileAt, std::int64_t imageId,
                                            std::optional<std::int64_t> sourceId) const;
    // Readable files get image ids 0, 1, 2, … in order; unreadable ones are skipped.
    void add(const std::vector<std::filesystem::path>& imagesAtPaths, std::optional<std::int64_t> sourceId);
    void add(const std::vector<std::optional<RGBAImage>>& images, std::optional<std::int64_t> sourceId);

private:
    std::optional<std::int64_t> pick(const PradixHashes& hashes) const;
};

class ImageSimilarityHelperWithKDTree : public ImageSimilarityHelper {
public:
    explicit ImageSimilarityHelperWithKDTree(ImageHashKind type);
    // Waits for the writes still queued (they refer to the index).
    ~ImageSimilarityHelperWithKDTree() override;

    ImageHashKind type() const override { return _type; }
    std::int64_t count() const;
    std::int64_t insertionCount() const;

    void add(ImageSignature signature, bool insertInTree) override;
    void add(std::vector<ImageSignature> signatures) override;
    void add(std::int64_t imageId, std::int64_t hash, std::string uuid,
             std::optional<std::int64_t> sourceId) override;
    void add(std::int64_t imageId, const RGBAImage& image, std::string uuid,
             std::optional<std::int64_t> sourceId) override;
    using ImageSimilarityHelper::add;
    using ImageSimilarityHelper::signature;
    std::optional<ImageSignature> signature(const std::string& forUUID) const;
    void resetTree() override;
    void removeAll() override;
    std::int64_t remove(std::int64_t sourceId) override;
    std::int64_t removeAll(const std::function<bool(const ImageSignature&)>& where) override;

    std::optional<std::vector<ImageSignature>>
    nearestK(std::size_t number, const std::optional<ImageSignature>& to,
             const std::function<bool(const ImageSignature&)>& where);
    std::optional<std::vector<ImageSignature>>
    nearestK(std::size_t number, const std::optional<ImageSignature>& to, double radius) override;
    std::optional<std::vector<ImageSignature>>
    nearest(std::size_t number, const std::optional<ImageSignature>& to, double radius) {
        return nearestK(number, to, radius);
    }
    std::optional<std::vector<ImageSignature>> allPoints(double within,
                                                         const std::optional<ImageSignature>& of);
    std::optional<std::vector<ImageSignature>> allPoints(const ImageSignature& of) {
        return allPoints(0, of);
    }
    std::int64_t numberOfSignatures() const override { return count(); }
    std::int64_t numberOfInsertions() const { return insertionCount(); }
    bool hasTree() const { return std::atomic_load(&_tree) != nullptr; }

    // "Similarity helper for hash: ImageHashKind(rawValue: 4)" and one line per signature by uuid.
    std::string description() const;

private:
    // Runs only inside a barrier block.
    void unsafeRebuild();
    // Makes sure a tree exists (a barrier block, waited for).
    void buildTreeIfNeeded(const char* operation);
    template <class Search>
    std::optional<std::vector<ImageSignature>> query(const std::optional<ImageSignature>& to,
                                                     const char* operation, Search&& search);

    std::unordered_map<std::string, ImageSignature> _imageHashs;
    std::shared_ptr<SignatureTree> _tree; // read and written with the atomic shared_ptr functions
    std::int64_t _insertionCount = 0;
    DispatchQueue queue;
    ImageHashKind _type;
};

} // namespace quor
