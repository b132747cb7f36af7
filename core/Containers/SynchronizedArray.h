#pragma once

#include "platform/Dispatch/Dispatch.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace quor {

// An ordered list that many threads may read and change at once. Reads run synchronously and may
// overlap each other; changes are queued as exclusive blocks and return at once, in the order they
// were made, so a thread that appends and then reads sees its own appends.
//
// Closures given to reads (predicates, transforms, actions) run inside the read block and must not
// call back into the same array. Completions of removals run later on the main queue.
//
// A change whose index is outside the array when its block runs (insert beyond the end, remove or
// replace at or past the end) is dropped; the caller cannot learn of it, since its call has
// returned, and a removal's completion is then not called.
template <class Element>
class SynchronizedArray {
public:
    SynchronizedArray() : SynchronizedArray(std::vector<Element>{}) {}
    explicit SynchronizedArray(std::vector<Element> elements)
        : queue("io.quor.Core.SynchronizedArray", DispatchQueue::Attributes::concurrent,
                QualityOfService::unspecified),
          _storage(std::make_shared<Storage>(std::move(elements))) {}

    SynchronizedArray(const SynchronizedArray&) = delete;
    SynchronizedArray& operator=(const SynchronizedArray&) = delete;

    // Reads.

    std::vector<Element> elements() const {
        return read([](const std::vector<Element>& array) { return array; });
    }

    std::optional<Element> first() const {
        return read([](const std::vector<Element>& array) -> std::optional<Element> {
            if (array.empty())
                return std::nullopt;
            return array.front();
        });
    }

    std::optional<Element> last() const {
        return read([](const std::vector<Element>& array) -> std::optional<Element> {
            if (array.empty())
                return std::nullopt;
            return array.back();
        });
    }

    std::int64_t count() const {
        return read(
            [](const std::vector<Element>& array) { return static_cast<std::int64_t>(array.size()); });
    }

    bool isEmpty() const {
        return read([](const std::vector<Element>& array) { return array.empty(); });
    }

    // The elements as text, e.g. [1, 2, 3] or ["a", "b"].
    std::string description() const {
        return read([](const std::vector<Element>& array) { return fmt::format("{}", array); });
    }

    template <class Predicate>
    std::optional<Element> first(Predicate&& predicate) const {
        return read([&](const std::vector<Element>& array) -> std::optional<Element> {
            const auto found = std::find_if(array.begin(), array.end(), predicate);
            if (found == array.end())
                return std::nullopt;
            return *found;
        });
    }

    template <class Predicate>
    std::optional<Element> last(Predicate&& predicate) const {
        return read([&](const std::vector<Element>& array) -> std::optional<Element> {
            const auto found = std::find_if(array.rbegin(), array.rend(), predicate);
            if (found == array.rend())
                return std::nullopt;
            return *found;
        });
    }

    template <class Predicate>
    std::optional<std::int64_t> firstIndex(Predicate&& predicate) const {
        return read([&](const std::vector<Element>& array) -> std::optional<std::int64_t> {
            const auto found = std::find_if(array.begin(), array.end(), predicate);
            if (found == array.end())
                return std::nullopt;
            return static_cast<std::int64_t>(found - array.begin());
        });
    }

    // The matching elements, in order, in a new array with its own queue.
    template <class Predicate>
    std::shared_ptr<SynchronizedArray> filter(Predicate&& predicate) const {
        return std::make_shared<SynchronizedArray>(read([&](const std::vector<Element>& array) {
            std::vector<Element> matches;
            std::copy_if(array.begin(), array.end(), std::back_inserter(matches), predicate);
            return matches;
        }));
    }

    // The elements sorted by `areInIncreasingOrder`, in a new array with its own queue.
    template <class Compare>
    std::shared_ptr<SynchronizedArray> sorted(Compare&& areInIncreasingOrder) const {
        return std::make_shared<SynchronizedArray>(read([&](const std::vector<Element>& array) {
            std::vector<Element> copy = array;
            std::stable_sort(copy.begin(), copy.end(), areInIncreasingOrder);
            return copy;
        }));
    }

    template <class Transform>
    auto map(Transform&& transform) const {
        using Result = std::decay_t<std::invoke_result_t<Transform&, const Element&>>;
        return read([&](const std::vector<Element>& array) {
            std::vector<Result> results;
            results.reserve(array.size());
            for (const Element& element : array)
                results.push_back(transform(element));
            return results;
        });
    }

    // `transform` gives a std::optional; the present results are kept, in order.
    template <class Transform>
    auto compactMap(Transform&& transform) const {
        using Result = typename std::decay_t<std::invoke_result_t<Transform&, const Element&>>::value_type;
        return read([&](const std::vector<Element>& array) {
            std::vector<Result> results;
            for (const Element& element : array) {
                if (auto result = transform(element))
                    results.push_back(std::move(*result));
            }
            return results;
        });
    }

    // Folds from the first element to the last: combine(combine(initial, e0), e1) …
    template <class Result, class Combine>
    Result reduce(Result initialResult, Combine&& nextPartialResult) const {
        return read([&](const std::vector<Element>& array) {
            Result result = std::move(initialResult);
            for (const Element& element : array)
                result = nextPartialResult(std::move(result), element);
            return result;
        });
    }

    // `updateAccumulatingResult(result&, element)` is called for every element, in order.
    template <class Result, class Update>
    Result reduceInto(Result initialResult, Update&& updateAccumulatingResult) const {
        return read([&](const std::vector<Element>& array) {
            Result result = std::move(initialResult);
            for (const Element& element : array)
                updateAccumulatingResult(result, element);
            return result;
        });
    }

    template <class Action>
    void forEach(Action&& action) const {
        read([&](const std::vector<Element>& array) {
            for (const Element& element : array)
                action(element);
        });
    }

    template <class Predicate>
    requires std::predicate<Predicate&, const Element&>
    bool contains(Predicate&& predicate) const {
        return read([&](const std::vector<Element>& array) {
            return std::any_of(array.begin(), array.end(), predicate);
        });
    }

    bool contains(const Element& element) const requires std::equality_comparable<Element> {
        return read([&](const std::vector<Element>& array) {
            return std::find(array.begin(), array.end(), element) != array.end();
        });
    }

    template <class Predicate>
    bool allSatisfy(Predicate&& predicate) const {
        return read([&](const std::vector<Element>& array) {
            return std::all_of(array.begin(), array.end(), predicate);
        });
    }

    // The element at `index`, absent when the index is below 0 or not below the count.
    std::optional<Element> operator[](std::int64_t index) const {
        return read([&](const std::vector<Element>& array) -> std::optional<Element> {
            if (index < 0 || index >= static_cast<std::int64_t>(array.size()))
                return std::nullopt;
            return array[static_cast<std::size_t>(index)];
        });
    }

    // Changes: queued, the call returns before the change is made.

    void append(Element element) {
        change([element = std::move(element)](std::vector<Element>& array) mutable {
            array.push_back(std::move(element));
        });
    }

    void append(std::vector<Element> elements) {
        change([elements = std::move(elements)](std::vector<Element>& array) mutable {
            array.insert(array.end(), std::make_move_iterator(elements.begin()),
                         std::make_move_iterator(elements.end()));
        });
    }

    // Inserts before `index`; 0 up to the count are valid when the block runs.
    void insert(Element element, std::int64_t index) {
        change([element = std::move(element), index](std::vector<Element>& array) mutable {
            if (index < 0 || index > static_cast<std::int64_t>(array.size()))
                return;
            array.insert(array.begin() + index, std::move(element));
        });
    }

    // Replaces the element at `index`; an absent element changes nothing and queues nothing.
    void set(std::int64_t index, std::optional<Element> element) {
        if (!element)
            return;
        change([element = std::move(*element), index](std::vector<Element>& array) mutable {
            if (index < 0 || index >= static_cast<std::int64_t>(array.size()))
                return;
            array[static_cast<std::size_t>(index)] = std::move(element);
        });
    }

    // Removes the element at `index`; the completion then gets it on the main queue.
    void remove(std::int64_t index, std::function<void(Element)> completion = {}) {
        change([index, completion = std::move(completion)](std::vector<Element>& array) mutable {
            if (index < 0 || index >= static_cast<std::int64_t>(array.size()))
                return;
            Element removed = std::move(array[static_cast<std::size_t>(index)]);
            array.erase(array.begin() + index);
            if (completion)
                DispatchQueue::main().async(
                    [completion = std::move(completion), removed = std::move(removed)]() mutable {
                        completion(std::move(removed));
                    });
        });
    }

    // Removes every matching element; the completion gets the removed ones, in order, on the main
    // queue (an empty list when none matched).
    template <class Predicate>
    void removeWhere(Predicate predicate, std::function<void(std::vector<Element>)> completion = {}) {
        change([predicate = std::move(predicate),
                completion = std::move(completion)](std::vector<Element>& array) mutable {
            std::vector<Element> removed;
            const auto kept = std::stable_partition(
                array.begin(), array.end(), [&](const Element& element) { return !predicate(element); });
            removed.assign(std::make_move_iterator(kept), std::make_move_iterator(array.end()));
            array.erase(kept, array.end());
            if (completion)
                DispatchQueue::main().async(
                    [completion = std::move(completion), removed = std::move(removed)]() mutable {
                        completion(std::move(removed));
                    });
        });
    }

    // Empties the array (releasing its storage); the completion gets the elements that were
    // present when the block ran, on the main queue.
    void removeAll(std::function<void(std::vector<Element>)> completion = {}) {
        change([completion = std::move(completion)](std::vector<Element>& array) mutable {
            std::vector<Element> taken;
            taken.swap(array);
            if (completion)
                DispatchQueue::main().async(
                    [completion = std::move(completion), taken = std::move(taken)]() mutable {
                        completion(std::move(taken));
                    });
        });
    }

    // Removes and returns the last element, synchronously; absent when empty.
    std::optional<Element> popLast() {
        return queue.barrierSync([this]() -> std::optional<Element> {
            std::vector<Element>& array = _storage->array;
            if (array.empty())
                return std::nullopt;
            std::optional<Element> element(std::move(array.back()));
            array.pop_back();
            return element;
        });
    }

    SynchronizedArray& operator+=(Element element) {
        append(std::move(element));
        return *this;
    }

    SynchronizedArray& operator+=(std::vector<Element> elements) {
        append(std::move(elements));
        return *this;
    }

private:
    // The elements live apart from the object so that changes still queued when the array is
    // destroyed have something to work on.
    struct Storage {
        explicit Storage(std::vector<Element> elements) : array(std::move(elements)) {}
        std::vector<Element> array;
    };

    template <class Body>
    auto read(Body&& body) const {
        const Storage& storage = *_storage;
        return queue.sync([&] { return body(storage.array); });
    }

    template <class Body>
    void change(Body body) {
        queue.barrierAsync([storage = _storage, body = std::move(body)]() mutable { body(storage->array); });
    }

    DispatchQueue queue;
    std::shared_ptr<Storage> _storage;
};

} // namespace quor
