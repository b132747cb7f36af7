/*
 * Stores file paths as a tree of components and works out which folders count as clusters. Each
 * path is first split by StandardizedPath, then followed from the valueless _root through "/" down
 * to its node; isTerminating tells a stored path from a folder that merely leads to one. The
 * public operations enter the queue once and leave the work to helpers that take no lock
 * themselves, so those helpers need exclusive access. A change drops the cached cluster answers,
 * and the next clusterPath() call that needs them marks the nodes again.
 */
#include "core/Containers/FilePathTrie.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <system_error>

namespace quor {

namespace {

// A path split into standardized components: "/" first, then each segment. The views point into
// the caller's text or into `storage` (when the path was relative and the current directory was
// put in front of it).
class StandardizedPath {
public:
    // Splits the text in one pass: "/a//b/./../c/" gives "/", "a", "c", because empty and "."
    // segments are skipped and ".." takes "b" off again. The caller's text must outlive this
    // object, since the components of an absolute path point into it.
    explicit StandardizedPath(std::string_view path) {
        if (!path.starts_with('/')) {
            std::error_code error;
            const auto currentDirectory = std::filesystem::current_path(error);
            // When the current directory cannot be read, a relative path is resolved against the
            // root. The doubled slash this makes is harmless, as empty segments are skipped.
            _storage = error ? std::string("/") : currentDirectory.string();
            _storage += '/';
            _storage += path;
            // The view is taken only once the text is complete, because the appends above may move
            // the string's buffer.
            path = _storage;
        }
        components.reserve(16);
        components.emplace_back("/");
        std::size_t position = 0;
        while (position < path.size()) {
            const std::size_t slash = path.find('/', position);
            const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
            const std::string_view segment = path.substr(position, end - position);
            // May land one past the end after the last segment, which ends the loop.
            position = end + 1;
            if (segment.empty() || segment == ".")
                continue;
            if (segment == "..") {
                if (components.size() > 1) // ".." at the root stays at the root
                    components.pop_back();
                continue;
            }
            components.push_back(segment);
        }
    }

    // A copy's components would still point into the storage of the object it was copied from.
    StandardizedPath(const StandardizedPath&) = delete;
    StandardizedPath& operator=(const StandardizedPath&) = delete;

    // The standardized path as text: "/" alone, or "/a/b".
    std::string joined() const {
        if (components.size() == 1)
            return "/";
        std::string text;
        for (std::size_t i = 1; i < components.size(); ++i) {
            text += '/';
            text += components[i];
        }
        return text;
    }

    std::vector<std::string_view> components;

private:
    std::string _storage;
};

// Appends one component the way paths are joined: "" + "/" is "/", "/" + "a" is "/a", "/a" + "b" is "/a/b".
void appendComponent(std::string& path, std::string_view component) {
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += component;
}

// The node of a path, which need not be stored; nullptr when the path is not in the trie.
template <class Node>
Node* findNode(Node& root, std::string_view path) {
    const StandardizedPath standardized(path);
    Node* node = &root;
    for (const std::string_view component : standardized.components) {
        const auto found = node->children.find(component);
        if (found == node->children.end())
            return nullptr;
        node = found->second.get();
    }
    // This may be a folder that only leads to stored paths, so callers that mean stored ones also
    // test isTerminating.
    return node;
}

// Climbs the parent links, collecting "b", "a", "/", then joins them in reverse to "/a/b". The
// root has no value and adds nothing.
template <class Node>
std::string pathOf(const Node& node) {
    std::vector<const std::string*> components;
    for (const Node* current = &node; current != nullptr; current = current->parentNode) {
        if (current->value)
            components.push_back(&*current->value);
    }
    std::string path;
    for (auto it = components.rbegin(); it != components.rend(); ++it)
        appendComponent(path, **it);
    return path;
}

// Walks depth first with `base` as the path of the parent, so a stored folder is listed before the
// paths below it.
template <class Node>
void listPaths(const Node& node, const std::string& base, std::vector<std::string>& out) {
    std::string path = base;
    if (node.value)
        appendComponent(path, *node.value);
    if (node.isTerminating)
        out.push_back(path);
    for (const auto& [component, child] : node.children)
        listPaths(*child, path, out);
}

// Marks from the top down, and `emitted` may be null when only the marks are wanted. If /a/x and
// /a/y were inserted but /a was not, /a has two weighted children and is marked, provided
// canBeClusterNode allows it; the walk stops there, so x and y get no mark in this run.
template <class Node>
void markClusters(Node& node, std::vector<std::string>* emitted) {
    if (node._weight != 0) {
        node.isClusterNode = true;
        if (emitted)
            emitted->push_back(pathOf(node));
        // Unweighted children are still searched: with /a and /a/b/c inserted, b is passed through
        // and c becomes a cluster too. With /a and /a/b inserted, b is skipped along with all
        // below it.
        for (const auto& [component, child] : node.children) {
            if (child->_weight == 0)
                markClusters(*child, emitted);
        }
        return;
    }
    if (node.canBeClusterNode) {
        int weightedChildren = 0;
        for (const auto& [component, child] : node.children) {
            // Two are enough to decide, so counting stops there.
            if (child->_weight > 0 && ++weightedChildren == 2)
                break;
        }
        if (weightedChildren >= 2) {
            node.isClusterNode = true;
            if (emitted)
                emitted->push_back(pathOf(node));
            return;
        }
    }
    // Neither rule held here, so the search goes deeper; a lone weighted child then becomes a
    // cluster by itself.
    for (const auto& [component, child] : node.children)
        markClusters(*child, emitted);
}

} // namespace

FilePathTrie::FilePathTrie(bool useClusterCaching)
    : queue("io.quor.Core.Trie", DispatchQueue::Attributes::concurrent, QualityOfService::unspecified),
      _useClusterCaching(useClusterCaching) {}

// A plain read needs no barrier: it may overlap other reads but not the barrier blocks that change
// the count.
std::int64_t FilePathTrie::count() const {
    return queue.sync([this] { return _pathCount; });
}

bool FilePathTrie::isEmpty() const {
    return queue.sync([this] { return _pathCount == 0; });
}

std::vector<std::string> FilePathTrie::paths() const {
    return queue.barrierSync([this] {
        std::vector<std::string> out;
        out.reserve(static_cast<std::size_t>(_pathCount));
        listPaths(_root, std::string(), out);
        return out;
    });
}

// Leaves isClusterNode on the nodes as it is; only the cached answers go and a new marking run
// becomes due.
void FilePathTrie::invalidateClusters() {
    _clusterCache.reset();
    _clusterMarksCurrent = false;
}

// Creates the missing nodes and returns the last one, or null for an empty path. It must run
// inside a barrier block or on a trie no one else can see.
FilePathTrie::Node* FilePathTrie::addNodes(std::string_view path) {
    if (path.empty())
        return nullptr;
    // Needed even for a path already stored, because insert() is about to raise its weight, which
    // can change the clusters.
    invalidateClusters();
    const StandardizedPath standardized(path);
    Node* node = &_root;
    for (const std::string_view component : standardized.components) {
        auto found = node->children.find(component);
        if (found == node->children.end()) {
            // The child keeps a raw pointer to its parent. That stays valid when a map grows,
            // since the nodes are held by unique_ptr and do not move.
            auto child = std::make_unique<Node>(std::string(component), node);
            found = node->children.emplace(std::string(component), std::move(child)).first;
        }
        node = found->second.get();
    }
    // Only a newly stored path counts: inserting "/a" three times gives a count of 1 and a weight
    // of 3.
    if (!node->isTerminating) {
        ++_pathCount;
        node->isTerminating = true;
    }
    return node;
}

void FilePathTrie::insert(std::optional<std::string_view> path) {
    if (!path || path->empty())
        return;
    queue.barrierSync([&] {
        if (Node* node = addNodes(*path))
            node->_weight += 1;
    });
}

void FilePathTrie::insertUnweighted(std::string_view path) {
    queue.barrierSync([&] { addNodes(path); });
}

std::int64_t FilePathTrie::weight(std::string_view path) const {
    if (path.empty())
        return 0;
    return queue.barrierSync([&]() -> std::int64_t {
        const Node* node = findNode(_root, path);
        // A path removed while it had children leaves its node and weight behind, so the
        // isTerminating test is what yields 0 for it.
        return node && node->isTerminating ? node->_weight : 0;
    });
}

bool FilePathTrie::contains(std::string_view path) const {
    if (path.empty())
        return false;
    return queue.barrierSync([&] {
        const Node* node = findNode(_root, path);
        return node != nullptr && node->isTerminating;
    });
}

void FilePathTrie::remove(std::string_view path) {
    if (path.empty())
        return;
    queue.barrierSync([&] {
        Node* node = findNode(_root, path);
        if (!node || !node->isTerminating)
            return;
        invalidateClusters();
        // Paths below still need this node, so it stays as a plain folder.
        if (!node->children.empty()) {
            node->isTerminating = false;
        } else {
            // Prune the node and every ancestor left without children, up to the first stored one.
            while (node->children.empty() && node->parentNode) {
                // Read before the erase, which frees the node that holds this link. With /a and
                // /a/b/c stored, removing the latter erases c, then b, and stops at the stored a.
                Node* parent = node->parentNode;
                parent->children.erase(*node->value); // destroys `node`
                node = parent;
                if (node->isTerminating)
                    break;
            }
        }
        // One stored path is gone, however many nodes were pruned with it.
        --_pathCount;
    });
}

// The prefix is matched by whole components, so "/a/b" does not find "/a/bc". It need not be
// stored itself; a folder on the way to stored paths will do.
std::vector<std::string> FilePathTrie::paths(std::string_view prefix) const {
    return queue.barrierSync([&] {
        std::vector<std::string> out;
        const Node* node = findNode(_root, prefix);
        if (!node)
            return out;
        const std::string standardizedPrefix = StandardizedPath(prefix).joined();
        if (node->isTerminating)
            out.push_back(standardizedPrefix);
        // Starts at the children because listPaths() appends each node's own component, and the
        // prefix text already ends with this node's.
        for (const auto& [component, child] : node->children)
            listPaths(*child, standardizedPrefix, out);
        return out;
    });
}

void FilePathTrie::runClusterComputation(std::vector<std::string>* emitted) {
    markClusters(_root, emitted);
    _clusterMarksCurrent = true;
}

// Returns the folders that meet the rules in this run; a mark left from an earlier state is not
// reported by itself.
std::vector<std::string> FilePathTrie::computeClusterNodes() {
    return queue.barrierSync([this] {
        std::vector<std::string> emitted;
        runClusterComputation(&emitted);
        return emitted;
    });
}

std::optional<std::string> FilePathTrie::clusterPath(std::string_view path) {
    return queue.barrierSync([&]() -> std::optional<std::string> {
        // A cached answer is one hash look-up: the cache only holds paths whose node was found, and
        // every change of the trie empties it, so the node need not be looked for again.
        if (_clusterCache) {
            if (const auto cached = _clusterCache->find(path); cached != _clusterCache->end())
                return cached->second;
        }
        const Node* node = findNode(_root, path);
        if (!node)
            return std::nullopt;
        // Has to come before the climb, which reads the marks.
        if (!_clusterMarksCurrent)
            runClusterComputation(nullptr);
        // The climb starts at the node itself, so a marked folder is its own answer.
        const Node* cluster = node;
        while (cluster && !cluster->isClusterNode)
            cluster = cluster->parentNode;
        if (!cluster)
            return std::nullopt;
        std::string answer = pathOf(*cluster);
        if (_useClusterCaching) {
            if (!_clusterCache)
                _clusterCache.emplace();
            // The key is the text as passed, so "/a" and "/a/" get separate entries with the same
            // answer. Absent answers are not stored and are worked out on each call.
            _clusterCache->insert_or_assign(std::string(path), answer);
        }
        return answer;
    });
}

std::vector<std::string> FilePathTrie::encode() const {
    return paths();
}

// All weights start at 0, so a restored trie yields no clusters until insert() is called on it.
std::shared_ptr<FilePathTrie> FilePathTrie::decode(const std::vector<std::string>& paths) {
    auto trie = std::make_shared<FilePathTrie>(false);
    // Nobody else sees the new trie yet, so its nodes are added without a block on its queue.
    for (const std::string& path : paths)
        trie->addNodes(path);
    return trie;
}

void FilePathTrie::encodeWithCoder(nlohmann::json& coder) const {
    // Other entries of the object stay as they are. A null value turns into an object here, while
    // any other kind of JSON value makes the access throw.
    coder["paths"] = encode();
}

std::shared_ptr<FilePathTrie> FilePathTrie::initWithCoder(const nlohmann::json& coder) {
    if (!coder.is_object())
        return nullptr;
    const auto entry = coder.find("paths");
    if (entry == coder.end() || !entry->is_array())
        return nullptr;
    std::vector<std::string> paths;
    paths.reserve(entry->size());
    for (const auto& path : *entry) {
        // One entry that is not a string rejects the whole archive, so no partly filled trie is
        // returned.
        if (!path.is_string())
            return nullptr;
        paths.push_back(path.get<std::string>());
    }
    return decode(paths);
}

} // namespace quor
