#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quor {

// Hash of a node's component. For text components it is transparent, so a lookup can use a
// string_view into the path being searched without building a string per component.
template <class Component>
struct TrieComponentHash : std::hash<Component> {};

template <>
struct TrieComponentHash<std::string> {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

// One node of a FilePathTrie. It has no behaviour beyond its constructor: the trie reads and
// writes its fields directly. Nodes own their children; `parentNode` is a non-owning back-pointer
// that stays valid because a node never outlives its parent.
template <class Component>
class TrieNode {
public:
    using Children = std::unordered_map<Component, std::unique_ptr<TrieNode>, TrieComponentHash<Component>,
                                        std::equal_to<>>;

    // The root: no value and no parent.
    TrieNode() = default;

    TrieNode(Component value, TrieNode* parentNode) : value(std::move(value)), parentNode(parentNode) {
        if constexpr (std::convertible_to<const Component&, std::string_view>)
            canBeClusterNode = !isVolumesContainer();
    }

    TrieNode(const TrieNode&) = delete;
    TrieNode& operator=(const TrieNode&) = delete;

    std::optional<Component> value;
    TrieNode* parentNode = nullptr;
    Children children;
    bool isTerminating = false;
    bool isClusterNode = false;
    bool canBeClusterNode = true;
    std::int64_t _weight = 0;

private:
    // A folder whose children are separate volumes: the folders of two volumes never share one root
    // folder, however many folders each holds. /Volumes is where catalogs made on a Mac keep other
    // disks; /mnt, /media, /media/<user>, /run/media and /run/media/<user> are where Linux mounts them.
    bool isVolumesContainer() const {
        // The components from this node up to the root's child "/", this node first.
        std::string_view reversed[4];
        int depth = 0;
        for (const TrieNode* node = this; node != nullptr && node->value.has_value();
             node = node->parentNode) {
            if (depth == 4)
                return false;
            reversed[depth++] = std::string_view(*node->value);
        }
        if (depth < 2 || reversed[depth - 1] != "/")
            return false;
        const std::string_view top = reversed[depth - 2];
        switch (depth) {
        case 2: // /<top>
            return top == "Volumes" || top == "mnt" || top == "media";
        case 3: // /media/<user>, /run/media
            return top == "media" || (top == "run" && reversed[0] == "media");
        case 4: // /run/media/<user>
            return top == "run" && reversed[1] == "media";
        }
        return false;
    }
};

} // namespace quor
