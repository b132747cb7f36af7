/*
 * Keeps image signatures under their uuids and finds those whose hashes differ from a given one in
 * the fewest bits. The map _imageHashs is the authoritative store, and _tree is a search copy
 * derived from it: a query builds it when it is absent, single additions extend it, and bulk
 * changes drop it. The shared operations compute hashes from images or files and hand the
 * signatures to add. Writes run as barriers on a concurrent queue and searches as plain blocks on
 * it, so a search never overlaps a change. Despite its name the tree is a flat array scanned from
 * end to end.
 */
#include "core/ImageHashing/ImageSimilarityHelper.h"

#include "core/Module/QuorCoreModule.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <fstream>
#include <iterator>

namespace quor {

namespace {

std::optional<Bytes> readWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad())
        return std::nullopt;
    return bytes;
}

// A debug record that names the index operation it comes from.
void logDebug(std::string_view operation, int line, const std::function<std::string()>& message) {
    const auto logger = QuorCoreModule::logger();
    // The message comes as a function so that its text is built only when debug records are
    // wanted.
    if (logger && logger->isEnabledFor(LogLevel::debug))
        logger->log(LogLevel::debug, operation, __FILE__, line, message());
}

int hamming(std::int64_t a, std::int64_t b) {
    return std::popcount(static_cast<std::uint64_t>(a ^ b));
}

// Integer distances strictly below a real radius: d < r  <=>  d < ceil(r).
int exclusiveLimit(double radius) {
    // Written as a negated comparison so that NaN is caught together with zero and negative radii;
    // the limit 0 then admits nothing.
    if (!(radius > 0))
        return 0;
    // 10 gives 10 and admits distances 0 to 9, while 10.5 gives 11 and admits 10 as well. The cap
    // at 65, one above the largest distance, comes before the cast because converting an infinite
    // or huge double to int is undefined.
    return static_cast<int>(std::min(65.0, std::ceil(radius)));
}

// Integer distances up to a real radius: d <= r  <=>  d < floor(r) + 1.
int inclusiveLimit(double radius) {
    // Unlike the exclusive form, radius 0 is valid here: it gives the limit 1, which admits
    // identical hashes only. NaN and negative radii admit nothing.
    if (!(radius >= 0))
        return 0;
    return static_cast<int>(std::min(65.0, std::floor(radius) + 1));
}

} // namespace

std::string ImageSignature::description() const {
    std::string text =
        "Signature id:" + std::to_string(imageId) + " hash:" + std::to_string(hash) + " data:" + uuid;
    if (sourceId)
        text += " source:" + std::to_string(*sourceId);
    return text;
}

// MARK: search structure

SignatureTree::SignatureTree(std::vector<ImageSignature> signatures) : _signatures(std::move(signatures)) {
    // _hashes repeats the hashes of _signatures index by index, so a scan runs over densely packed
    // integers and touches a signature only when its distance qualifies. Both vectors must always
    // grow together.
    _hashes.reserve(_signatures.size());
    for (const ImageSignature& signature : _signatures)
        _hashes.push_back(signature.hash);
}

void SignatureTree::insert(ImageSignature signature) {
    _hashes.push_back(signature.hash);
    _signatures.push_back(std::move(signature));
}

// Returns at most k accepted signatures closer than the limit, ordered by distance and then uuid.
// With k = 2 and distances 9, 4, 6, 4 in scan order, the bound drops from 64 to 9, then 6, then 4,
// and the two entries at 4 remain.
template <class Accept>
std::vector<ImageSignature> SignatureTree::select(std::size_t k, std::int64_t hash, int limitExclusive,
                                                  Accept&& accept) const {
    std::vector<ImageSignature> result;
    if (k == 0 || limitExclusive <= 0)
        return result;
    // One pass: a histogram of the accepted distances gives the k-th best distance so far (the
    // bound); only candidates within the bound are kept, and ties at the bound are settled by uuid
    // at the end, so the answer is exactly the brute-force one.
    std::array<std::size_t, 65> histogram{};
    // Distances run from 0 to 64, which is why the histogram has 65 slots and the limit is capped
    // at 65.
    int bound = std::min(limitExclusive, 65) - 1; // largest distance still wanted
    std::size_t accepted = 0;
    std::vector<std::pair<int, std::size_t>> candidates;
    const std::int64_t* hashes = _hashes.data();
    const std::size_t count = _hashes.size();
    for (std::size_t i = 0; i < count; ++i) {
        const int distance = hamming(hashes[i], hash);
        // An entry exactly at the bound goes on, as its uuid may still win the tie. Testing the
        // distance before accept also spares the caller's predicate for entries that are too far
        // away, so the predicate must not count on seeing every signature.
        if (distance > bound)
            continue;
        if (!accept(_signatures[i]))
            continue;
        candidates.emplace_back(distance, i);
        ++histogram[static_cast<std::size_t>(distance)];
        if (++accepted < k)
            continue;
        // The smallest distance with at least k accepted candidates at or below it.
        std::size_t cumulative = 0;
        // The search for the new bound always succeeds: at least k accepted entries lie at or
        // below the old bound, so the running sum reaches k there at the latest.
        int newBound = 0;
        for (; newBound <= bound; ++newBound) {
            cumulative += histogram[static_cast<std::size_t>(newBound)];
            if (cumulative >= k)
                break;
        }
        // After tightening, the histogram and accepted must describe just the entries within the
        // new bound, so the slots above it are cleared and accepted takes the running sum.
        if (newBound < bound) {
            for (int d = newBound + 1; d <= bound; ++d)
                histogram[static_cast<std::size_t>(d)] = 0;
            bound = newBound;
            accepted = cumulative;
            // Outdated candidates are removed only once the list is longer than 8k + 64 (144 for k
            // = 10), so that not every tightening costs a pass over the list.
            if (candidates.size() > 8 * k + 64)
                std::erase_if(candidates, [bound](const auto& c) { return c.first > bound; });
        }
    }
    // Because of that delay, candidates beyond the final bound may still be present.
    std::erase_if(candidates, [bound](const auto& c) { return c.first > bound; });
    // Ordering ties by uuid makes the answer independent of the order in which signatures entered
    // the vectors.
    std::sort(candidates.begin(), candidates.end(), [this](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return _signatures[a.second].uuid < _signatures[b.second].uuid;
    });
    // Cutting must follow the sort, since several entries may share the last distance and the
    // smaller uuids are to stay.
    if (candidates.size() > k)
        candidates.resize(k);
    result.reserve(candidates.size());
    for (const auto& candidate : candidates)
        result.push_back(_signatures[candidate.second]);
    return result;
}

std::vector<ImageSignature>
SignatureTree::nearestK(std::size_t k, std::int64_t hash,
                        const std::function<bool(const ImageSignature&)>& predicate) const {
    // Calling an empty std::function would throw, so a missing predicate is replaced by one that
    // accepts everything. The limit 65 excludes no distance.
    if (!predicate)
        return select(k, hash, 65, [](const ImageSignature&) { return true; });
    return select(k, hash, 65, predicate);
}

std::vector<ImageSignature> SignatureTree::nearestK(std::size_t k, std::int64_t hash,
                                                    int maxDistanceExclusive) const {
    return select(k, hash, std::min(maxDistanceExclusive, 65), [](const ImageSignature&) { return true; });
}

std::vector<ImageSignature> SignatureTree::allWithin(double radius, std::int64_t hash) const {
    const int limit = inclusiveLimit(radius);
    std::vector<std::size_t> found;
    // Without a k there is no bound to tighten, so each hash is compared with the fixed limit and
    // all matches are kept.
    for (std::size_t i = 0; i < _hashes.size(); ++i)
        if (hamming(_hashes[i], hash) < limit)
            found.push_back(i);
    std::sort(found.begin(), found.end(), [&](std::size_t a, std::size_t b) {
        const int da = hamming(_hashes[a], hash), db = hamming(_hashes[b], hash);
        return da != db ? da < db : _signatures[a].uuid < _signatures[b].uuid;
    });
    std::vector<ImageSignature> result;
    result.reserve(found.size());
    for (std::size_t i : found)
        result.push_back(_signatures[i]);
    return result;
}

// MARK: shared operations

std::unique_ptr<ImageSimilarityHelper> ImageSimilarityHelper::make(ImageHashKind type) {
    return std::make_unique<ImageSimilarityHelperWithKDTree>(type);
}

// The result may be empty even for a valid type, when that particular hash was not computed.
std::optional<std::int64_t> ImageSimilarityHelper::pick(const PradixHashes& hashes) const {
    switch (type()) {
    case ImageHashKind::pHash:
        return hashes.pHash();
    case ImageHashKind::dHash:
        return hashes.dHash();
    case ImageHashKind::aHash:
        return hashes.aHash();
    }
    // Reached only when the type holds a value other than the three named kinds, for instance a
    // combination of them.
    return std::nullopt;
}

std::optional<ImageSignature> ImageSimilarityHelper::signature(const PradixHashes& hashes,
                                                               std::optional<std::int64_t> imageId,
                                                               std::optional<std::int64_t> sourceId) const {
    if (!imageId)
        return std::nullopt;
    const auto hash = pick(hashes);
    if (!hash)
        return std::nullopt;
    // The uuid is new on each call and is the key of the index, so adding the results of two calls
    // for one image stores two entries.
    return ImageSignature{*imageId, *hash, randomUUIDString(), sourceId};
}

std::optional<ImageSignature> ImageSimilarityHelper::signature(const PradixHashes& hashes,
                                                               const std::string& uuid,
                                                               std::optional<std::int64_t> sourceId) const {
    const auto hash = pick(hashes);
    if (!hash)
        return std::nullopt;
    // The caller identifies this signature by its uuid; the image id is filled with 0.
    return ImageSignature{0, *hash, uuid, sourceId};
}

std::optional<ImageSignature> ImageSimilarityHelper::signature(const RGBAImage& image, std::int64_t imageId,
                                                               std::optional<std::int64_t> sourceId) const {
    const auto hash = ImageHashing::shared().hash(image, type());
    if (!hash)
        return std::nullopt;
    return ImageSignature{imageId, *hash, randomUUIDString(), sourceId};
}

std::optional<ImageSignature> ImageSimilarityHelper::signature(const std::filesystem::path& fileAt,
                                                               std::int64_t imageId,
                                                               std::optional<std::int64_t> sourceId) const {
    const auto bytes = readWholeFile(fileAt);
    if (!bytes)
        return std::nullopt;
    const auto hash = ImageHashing::shared().hash(*bytes, type());
    if (!hash)
        return std::nullopt;
    // The uuid is the file name without its directory, so files need different names to stay
    // separate entries in the map.
    return ImageSignature{imageId, *hash, fileAt.filename().string(), sourceId};
}

void ImageSimilarityHelper::add(const std::vector<std::filesystem::path>& imagesAtPaths,
                                std::optional<std::int64_t> sourceId) {
    // Numbers the files that yield a hash, not the positions in the list: if the second of three
    // is unreadable, the others get 0 and 1. Each call starts again at 0.
    std::int64_t counter = 0;
    for (const auto& path : imagesAtPaths) {
        const auto bytes = readWholeFile(path);
        if (!bytes)
            continue;
        // A file that is not an image has no hash and is skipped like an unreadable one.
        const auto hash = ImageHashing::shared().hash(*bytes, type());
        if (!hash)
            continue;
        // Passing true extends an existing tree instead of dropping it for each file.
        add(ImageSignature{counter, *hash, path.filename().string(), sourceId}, true);
        ++counter;
    }
}

void ImageSimilarityHelper::add(const std::vector<std::optional<RGBAImage>>& images,
                                std::optional<std::int64_t> sourceId) {
    std::int64_t counter = 0;
    for (const auto& image : images) {
        if (!image)
            continue;
        // Goes through the PNG encoding of the image; an image that yields no hash takes no number
        // either. The uuid is random, as there is no file name to use.
        const auto hash = ImageHashing::shared().hash(*image, type());
        if (!hash)
            continue;
        add(ImageSignature{counter, *hash, randomUUIDString(), sourceId}, true);
        ++counter;
    }
}

// MARK: the index

ImageSimilarityHelperWithKDTree::ImageSimilarityHelperWithKDTree(ImageHashKind type)
    : queue("io.quor.Core.ImageSimilarityHelperWithKDTree", DispatchQueue::Attributes::concurrent),
      _type(type) {}

ImageSimilarityHelperWithKDTree::~ImageSimilarityHelperWithKDTree() {
    // Queued writes hold a bare this pointer. The empty barrier waits until they have finished,
    // before the members they use are destroyed.
    queue.barrierSync([] {});
}

std::int64_t ImageSimilarityHelperWithKDTree::count() const {
    return queue.sync([this] { return static_cast<std::int64_t>(_imageHashs.size()); });
}

// Counts the signatures appended to the current tree since it was built. Additions made while
// there is no tree are not counted, as the next build takes them from the map.
std::int64_t ImageSimilarityHelperWithKDTree::insertionCount() const {
    return queue.sync([this] { return _insertionCount; });
}

// Only drops the tree; the next query builds it from the map. It takes no lock of its own and must
// run inside a barrier block, as all callers here do. The store is atomic because
// buildTreeIfNeeded also looks at _tree from outside the queue.
void ImageSimilarityHelperWithKDTree::unsafeRebuild() {
    logDebug("__unsafeRebuild()", __LINE__, [] { return std::string("Resetting the KDTree"); });
    std::atomic_store(&_tree, std::shared_ptr<SignatureTree>());
    _insertionCount = 0;
}

void ImageSimilarityHelperWithKDTree::add(ImageSignature signature, bool insertInTree) {
    queue.barrierAsync([this, signature = std::move(signature), insertInTree]() mutable {
        // The map gets a copy, because the signature may still be moved into the tree below. An
        // entry with the same uuid is replaced.
        _imageHashs.insert_or_assign(signature.uuid, signature);
        if (!insertInTree) {
            unsafeRebuild();
            return;
        }
        // With no tree there is nothing to extend: the map already holds the signature, and the
        // next build picks it up.
        if (const auto tree = std::atomic_load(&_tree)) {
            ++_insertionCount;
            tree->insert(std::move(signature));
        }
    });
}

void ImageSimilarityHelperWithKDTree::add(std::vector<ImageSignature> signatures) {
    queue.barrierAsync([this, signatures = std::move(signatures)] {
        // The tree is dropped once for the whole batch, so a single rebuild at the next query
        // replaces one insertion per signature. If a uuid occurs twice in the batch, the later
        // signature stays.
        unsafeRebuild();
        for (const ImageSignature& signature : signatures)
            _imageHashs.insert_or_assign(signature.uuid, signature);
    });
}

void ImageSimilarityHelperWithKDTree::add(std::int64_t imageId, std::int64_t hash, std::string uuid,
                                          std::optional<std::int64_t> sourceId) {
    add(ImageSignature{imageId, hash, std::move(uuid), sourceId}, true);
}

void ImageSimilarityHelperWithKDTree::add(std::int64_t imageId, const RGBAImage& image, std::string uuid,
                                          std::optional<std::int64_t> sourceId) {
    // Hashing happens on the caller's thread, before anything is queued, so the barrier that
    // follows stays short. An image without a hash adds nothing.
    const auto hash = ImageHashing::shared().hash(image, _type);
    if (!hash)
        return;
    add(ImageSignature{imageId, *hash, std::move(uuid), sourceId}, true);
}

// Returns a copy made inside the queue, so later writes do not affect what the caller holds.
std::optional<ImageSignature> ImageSimilarityHelperWithKDTree::signature(const std::string& forUUID) const {
    return queue.sync([&]() -> std::optional<ImageSignature> {
        const auto it = _imageHashs.find(forUUID);
        if (it == _imageHashs.end())
            return std::nullopt;
        return it->second;
    });
}

void ImageSimilarityHelperWithKDTree::resetTree() {
    queue.barrierAsync([this] { unsafeRebuild(); });
}

void ImageSimilarityHelperWithKDTree::removeAll() {
    queue.barrierAsync([this] {
        _imageHashs.clear();
        unsafeRebuild();
    });
}

std::int64_t ImageSimilarityHelperWithKDTree::remove(std::int64_t sourceId) {
    // Signatures without a source never match, because an empty optional is unequal to any number.
    return removeAll([sourceId](const ImageSignature& signature) { return signature.sourceId == sourceId; });
}

std::int64_t
ImageSimilarityHelperWithKDTree::removeAll(const std::function<bool(const ImageSignature&)>& where) {
    // Waits for the barrier, as the count has to be returned; this also keeps the captured
    // reference to where valid while the block runs.
    return queue.barrierSync([&] {
        std::int64_t removed = 0;
        for (auto it = _imageHashs.begin(); it != _imageHashs.end();) {
            if (where(it->second)) {
                // erase invalidates the iterator and returns the next one, so the loop advances by
                // itself only when the entry stays.
                it = _imageHashs.erase(it);
                ++removed;
            } else {
                ++it;
            }
        }
        // The tree has no removal of its own, so it is dropped, even when nothing matched.
        unsafeRebuild();
        return removed;
    });
}

void ImageSimilarityHelperWithKDTree::buildTreeIfNeeded(const char* operation) {
    // This first look avoids a barrier when the tree exists, which would otherwise hold up
    // concurrent searches.
    if (std::atomic_load(&_tree))
        return;
    queue.barrierSync([&] {
        // Another thread may have built the tree while this one waited for the barrier; without
        // the second look the work would be done twice.
        if (std::atomic_load(&_tree))
            return;
        logDebug(operation, __LINE__, [&] {
            return fmt::format("Rebuilding the KDTree from {} data points", _imageHashs.size());
        });
        std::vector<ImageSignature> signatures;
        signatures.reserve(_imageHashs.size());
        for (const auto& [uuid, signature] : _imageHashs)
            signatures.push_back(signature);
        // Published only when complete, so a look from outside the queue finds either no tree or a
        // finished one. The count restarts because everything inserted so far is part of this
        // build.
        std::atomic_store(&_tree, std::make_shared<SignatureTree>(std::move(signatures)));
        _insertionCount = 0;
    });
}

template <class Search>
std::optional<std::vector<ImageSignature>>
ImageSimilarityHelperWithKDTree::query(const std::optional<ImageSignature>& to, const char* operation,
                                       Search&& search) {
    // Without a signature the answer is empty as an optional, which differs from an empty list,
    // meaning that nothing matched.
    if (!to)
        return std::nullopt;
    // The presence test runs on the caller's thread, ahead of writes still queued; when such a
    // write drops the tree before the search runs, the tree is built again and the search retried,
    // so that a query always sees the writes submitted before it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        buildTreeIfNeeded(operation);
        auto result = queue.sync([&]() -> std::optional<std::vector<ImageSignature>> {
            const auto tree = std::atomic_load(&_tree);
            // The tree was dropped between the build and this block; the empty result sends the
            // loop into its next attempt.
            if (!tree)
                return std::nullopt;
            return search(*tree, to->hash);
        });
        // Tests whether a search took place, not whether it found something, so an empty list is
        // returned without a retry.
        if (result)
            return result;
    }
    return std::nullopt; // the tree keeps being reset under us
}

std::optional<std::vector<ImageSignature>>
ImageSimilarityHelperWithKDTree::nearestK(std::size_t number, const std::optional<ImageSignature>& to,
                                          const std::function<bool(const ImageSignature&)>& where) {
    // Only the hash of the given signature is used. If that signature is in the index itself, it
    // comes back at distance 0 unless where rejects it.
    return query(to, "nearestK(number:to:where:)", [&](const SignatureTree& tree, std::int64_t hash) {
        return tree.nearestK(number, hash, where);
    });
}

std::optional<std::vector<ImageSignature>>
ImageSimilarityHelperWithKDTree::nearestK(std::size_t number, const std::optional<ImageSignature>& to,
                                          double radius) {
    return query(to, "nearestK(number:to:radius:)", [&](const SignatureTree& tree, std::int64_t hash) {
        // The radius is exclusive here and inclusive in allPoints: with 10, an entry at distance
        // 10 is missing from this result but present in that one.
        return tree.nearestK(number, hash, exclusiveLimit(radius));
    });
}

std::optional<std::vector<ImageSignature>>
ImageSimilarityHelperWithKDTree::allPoints(double within, const std::optional<ImageSignature>& of) {
    return query(of, "allPoints(within:of:)",
                 [&](const SignatureTree& tree, std::int64_t hash) { return tree.allWithin(within, hash); });
}

std::string ImageSimilarityHelperWithKDTree::description() const {
    // The signatures are copied inside the queue and then sorted and formatted outside it, so
    // writers do not wait for the text to be built.
    std::vector<ImageSignature> signatures = queue.sync([this] {
        std::vector<ImageSignature> all;
        for (const auto& [uuid, signature] : _imageHashs)
            all.push_back(signature);
        return all;
    });
    std::sort(signatures.begin(), signatures.end());
    std::string text = "Similarity helper for hash: ImageHashKind(rawValue: " +
                       std::to_string(static_cast<std::uint16_t>(_type)) + ")";
    for (const ImageSignature& signature : signatures)
        text += "\n" + signature.description();
    return text;
}

} // namespace quor
