/*
 * Turns a JSON model description into a regression model that is ready to evaluate, and throws
 * ModelLoadError when a check fails. load checks the file's kind and size, reads it whole and
 * passes the text to parse. parse compares the header and the signature with what the caller
 * expects, then picks a builder by the body's type. The builders check shapes, numbers, indices
 * and node counts before they construct a model. The evaluate methods do no checks of their own
 * and rely on this order.
 */
#include "platform/ModelRuntime/ModelFile.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <sstream>

namespace quor {
namespace {

using json = nlohmann::json;

// Never returns, so the checks below need no else branch: after a failed test, the code that
// follows may assume the condition holds. The model's name leads each message.
[[noreturn]] void fail(const std::string& modelName, const std::string& what) {
    throw ModelLoadError(fmt::format("Model file of {}: {}", modelName, what));
}

// Every key of `object` must be one of `allowed`, so that a misspelt key is not silently ignored.
void checkKeys(const json& object, std::initializer_list<std::string_view> allowed, const std::string& where,
               const std::string& model) {
    for (const auto& item : object.items()) {
        bool known = false;
        for (const auto key : allowed)
            known = known || item.key() == key;
        if (!known)
            fail(model, fmt::format("unknown key \"{}\" in {}", item.key(), where));
    }
}

// The reference points into `object` and lives only as long as it does. The document is a local of
// parse, which outlives the builders' work; the finished models keep copies of the values, not
// JSON.
const json& member(const json& object, const char* key, const std::string& where, const std::string& model) {
    const auto found = object.find(key);
    if (found == object.end())
        fail(model, fmt::format("{} has no \"{}\"", where, key));
    return *found;
}

// Integers are accepted as well as fractions, and both come out as double.
double finiteNumber(const json& value, const std::string& where, const std::string& model) {
    if (!value.is_number())
        fail(model, fmt::format("{} is not a number", where));
    const double number = value.get<double>();
    if (!std::isfinite(number))
        fail(model, fmt::format("{} is not a finite number", where));
    return number;
}

// `limit` is exclusive. With a limit of 3, the value 2 passes and 3 is out of range, while -1 and
// 2.0 are not indices at all: the first is negative, the second is stored as a floating-point
// number.
std::size_t index(const json& value, std::size_t limit, const std::string& where, const std::string& model) {
    // The sign is tested before the unsigned read below, where a negative number would wrap round
    // to a huge one.
    if (!value.is_number_unsigned() && !(value.is_number_integer() && value.get<std::int64_t>() >= 0))
        fail(model, fmt::format("{} is not an index", where));
    const auto number = value.get<std::uint64_t>();
    if (number >= limit)
        fail(model, fmt::format("{} is out of range", where));
    return static_cast<std::size_t>(number);
}

// Adds the weighted inputs to the intercept: intercept 1, weights 2 and 0.5, inputs 3 and 4 give 1
// + 6 + 2 = 9. A NaN input makes the whole answer NaN, as there is no missing-value rule here.
class LinearModel final : public RegressionModel {
public:
    LinearModel(ModelSignature signature, double intercept, std::vector<double> weights)
        : RegressionModel(std::move(signature)), _intercept(intercept), _weights(std::move(weights)) {}

protected:
    double evaluate(std::span<const double> inputs) const override {
        double sum = _intercept;
        for (std::size_t i = 0; i < _weights.size(); ++i)
            sum += _weights[i] * inputs[i];
        return sum;
    }

private:
    double _intercept;
    // In the order of the signature's inputs, one weight for each; linearModel checks the count,
    // which keeps the loop above within `inputs`.
    std::vector<double> _weights;
};

struct TreeNode {
    // A leaf when feature is npos.
    static constexpr std::size_t npos = std::numeric_limits<std::size_t>::max();
    // For a split, an index into the model's inputs. It is below the input count, so it cannot
    // collide with npos.
    std::size_t feature = npos;
    double threshold = 0;
    // Children are positions in the same tree's vector, not pointers, so a tree can be moved or
    // copied freely.
    std::size_t left = 0;
    std::size_t right = 0;
    bool missingGoesLeft = false;
    double value = 0;
};

// Walks each tree from node 0 to one leaf and adds the leaf values to the base: base 0.5 with
// leaves 1.5 and -0.25 gives 1.75.
class TreeEnsembleModel final : public RegressionModel {
public:
    TreeEnsembleModel(ModelSignature signature, double base, std::vector<std::vector<TreeNode>> trees)
        : RegressionModel(std::move(signature)), _base(base), _trees(std::move(trees)) {}

protected:
    double evaluate(std::span<const double> inputs) const override {
        double sum = _base;
        for (const auto& tree : _trees) {
            // Children come after their parents, so the walk moves forward and ends at a leaf.
            std::size_t at = 0;
            while (tree[at].feature != TreeNode::npos) {
                const TreeNode& node = tree[at];
                const double x = inputs[node.feature];
                // NaN stands for a missing input. It needs its own test, because NaN < threshold
                // is false and would send every missing value right. The comparison is strict:
                // with a threshold of 3, an input of 2.9 goes left and 3 goes right.
                const bool goLeft = std::isnan(x) ? node.missingGoesLeft : x < node.threshold;
                at = goLeft ? node.left : node.right;
            }
            sum += tree[at].value;
        }
        return sum;
    }

private:
    double _base;
    std::vector<std::vector<TreeNode>> _trees;
};

// Keeps the order and any duplicates of the JSON list. Exactly `limit` entries are still accepted.
std::vector<std::string> stringList(const json& value, std::size_t limit, const std::string& where,
                                    const std::string& model) {
    if (!value.is_array())
        fail(model, fmt::format("{} is not a list", where));
    if (value.size() > limit)
        fail(model, fmt::format("{} has more than {} entries", where, limit));
    std::vector<std::string> list;
    for (const auto& item : value) {
        if (!item.is_string())
            fail(model, fmt::format("{} holds something that is not a text", where));
        list.push_back(item.get<std::string>());
    }
    return list;
}

std::shared_ptr<const RegressionModel> linearModel(const json& body, ModelSignature signature) {
    // Refers into `signature`, so the move into the model has to stay the last step, after every
    // check that may still name the model in a message.
    const std::string& model = signature.name;
    checkKeys(body, {"type", "intercept", "weights"}, "the linear model", model);
    const double intercept =
        finiteNumber(member(body, "intercept", "the linear model", model), "the intercept", model);
    const json& weightsValue = member(body, "weights", "the linear model", model);
    // Weights are matched to inputs by position alone, so a list of another length is refused
    // rather than padded or cut.
    if (!weightsValue.is_array() || weightsValue.size() != signature.inputs.size())
        fail(model, "the weights are not one number per input");
    std::vector<double> weights;
    for (std::size_t i = 0; i < weightsValue.size(); ++i)
        weights.push_back(finiteNumber(weightsValue[i], fmt::format("weight {}", i), model));
    return std::make_shared<LinearModel>(std::move(signature), intercept, std::move(weights));
}

// Builds one tree and adds its size to `totalNodes`, which the caller shares between all the
// trees. `treeIndex` serves only the messages.
std::vector<TreeNode> tree(const json& value, std::size_t treeIndex, std::size_t inputCount,
                           std::size_t& totalNodes, const ModelFileLimits& limits, const std::string& model) {
    const std::string where = fmt::format("tree {}", treeIndex);
    if (!value.is_object())
        fail(model, fmt::format("{} is not an object", where));
    checkKeys(value, {"nodes"}, where, model);
    const json& nodes = member(value, "nodes", where, model);
    // An empty tree is refused because evaluation reads node 0 without looking at the size.
    if (!nodes.is_array() || nodes.empty())
        fail(model, fmt::format("{} has no nodes", where));
    if (nodes.size() > limits.maxNodesPerTree)
        fail(model, fmt::format("{} has more than {} nodes", where, limits.maxNodesPerTree));
    // Counted and checked before this tree's nodes are allocated. With a total limit of 10, trees
    // of 6 and 5 nodes fail at the second, even if each is within the limit per tree.
    totalNodes += nodes.size();
    if (totalNodes > limits.maxTotalNodes)
        fail(model, fmt::format("the ensemble has more than {} nodes", limits.maxTotalNodes));

    std::vector<TreeNode> result(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const json& node = nodes[i];
        const std::string nodeName = fmt::format("node {} of {}", i, where);
        if (!node.is_object())
            fail(model, fmt::format("{} is not an object", nodeName));
        TreeNode& out = result[i];
        // The key "value" alone decides that a node is a leaf. Its `feature` then keeps the
        // default npos, which stops the walk. A node that has both "value" and "feature" fails in
        // checkKeys.
        if (node.contains("value")) {
            checkKeys(node, {"value"}, nodeName, model);
            out.value = finiteNumber(node["value"], fmt::format("the value of {}", nodeName), model);
            continue;
        }
        checkKeys(node, {"feature", "threshold", "left", "right", "missing"}, nodeName, model);
        out.feature = index(member(node, "feature", nodeName, model), inputCount,
                            fmt::format("the feature of {}", nodeName), model);
        out.threshold = finiteNumber(member(node, "threshold", nodeName, model),
                                     fmt::format("the threshold of {}", nodeName), model);
        out.left = index(member(node, "left", nodeName, model), nodes.size(),
                         fmt::format("the left child of {}", nodeName), model);
        out.right = index(member(node, "right", nodeName, model), nodes.size(),
                          fmt::format("the right child of {}", nodeName), model);
        // This rules out cycles, so a walk takes fewer steps than the tree has nodes. It also
        // forces the last node to be a leaf: in a tree of 3, node 2 would need a child above 2 but
        // below 3.
        if (out.left <= i || out.right <= i)
            fail(model, fmt::format("a child of {} does not come after it", nodeName));
        const json& missing = member(node, "missing", nodeName, model);
        // A value that is not a text equals neither word and ends in the failure below.
        if (missing == "left")
            out.missingGoesLeft = true;
        else if (missing == "right")
            out.missingGoesLeft = false;
        else
            fail(model, fmt::format("the missing side of {} is neither \"left\" nor \"right\"", nodeName));
    }
    return result;
}

std::shared_ptr<const RegressionModel> treeEnsembleModel(const json& body, ModelSignature signature,
                                                         const ModelFileLimits& limits) {
    // As in linearModel, this refers into `signature`, which may be moved only after the last tree
    // is built.
    const std::string& model = signature.name;
    checkKeys(body, {"type", "base", "trees"}, "the tree ensemble", model);
    const double base =
        finiteNumber(member(body, "base", "the tree ensemble", model), "the base value", model);
    const json& treesValue = member(body, "trees", "the tree ensemble", model);
    if (!treesValue.is_array() || treesValue.empty())
        fail(model, "the tree ensemble has no trees");
    if (treesValue.size() > limits.maxTrees)
        fail(model, fmt::format("the tree ensemble has more than {} trees", limits.maxTrees));
    std::vector<std::vector<TreeNode>> trees;
    // Starts at zero for each model and grows with each call to tree.
    std::size_t totalNodes = 0;
    for (std::size_t i = 0; i < treesValue.size(); ++i)
        trees.push_back(tree(treesValue[i], i, signature.inputs.size(), totalNodes, limits, model));
    return std::make_shared<TreeEnsembleModel>(std::move(signature), base, std::move(trees));
}

} // namespace

namespace model_file {

std::shared_ptr<const RegressionModel> parse(std::string_view text, const ModelSignature& expected,
                                             const ModelFileLimits& limits) {
    const std::string& model = expected.name;
    // Checked here too, since parse can be given text that did not come through load.
    if (text.size() > limits.maxFileSize)
        fail(model, fmt::format("the file is larger than {} bytes", limits.maxFileSize));
    // The last argument turns exceptions off: bad syntax gives a discarded value, which becomes
    // the same kind of error as the other failures.
    const json document = json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded())
        fail(model, "the file is not JSON");
    if (!document.is_object())
        fail(model, "the document is not an object");
    checkKeys(document, {"format", "version", "name", "description", "inputs", "output", "model"},
              "the document", model);
    if (member(document, "format", "the document", model) != std::string(formatName))
        fail(model, fmt::format("the format is not \"{}\"", formatName));
    if (member(document, "version", "the document", model) != formatVersion)
        fail(model, fmt::format("the version is not {}", formatVersion));
    // The description is the one optional key of the document. It is checked when present but not
    // kept.
    if (const auto description = document.find("description");
        description != document.end() && !description->is_string())
        fail(model, "the description is not a text");

    ModelSignature signature;
    const json& name = member(document, "name", "the document", model);
    if (!name.is_string())
        fail(model, "the name is not a text");
    signature.name = name.get<std::string>();
    if (signature.name != expected.name)
        fail(model, "the file declares another model name");
    signature.inputs =
        stringList(member(document, "inputs", "the document", model), limits.maxInputs, "the inputs", model);
    // The order counts as well as the names, because models address inputs by position. If a and b
    // are expected, a file listing b, a is refused; otherwise its weights would meet the wrong
    // values.
    if (signature.inputs != expected.inputs)
        fail(model, fmt::format("the inputs are not exactly {}", fmt::join(expected.inputs, ", ")));
    const json& output = member(document, "output", "the document", model);
    if (!output.is_string())
        fail(model, "the output is not a text");
    signature.output = output.get<std::string>();
    if (signature.output != expected.output)
        fail(model, fmt::format("the output is not \"{}\"", expected.output));

    const json& body = member(document, "model", "the document", model);
    if (!body.is_object())
        fail(model, "the model is not an object");
    const json& type = member(body, "type", "the model", model);
    // Each builder checks the body's keys itself, as the allowed set depends on the type.
    if (type == "linear")
        return linearModel(body, std::move(signature));
    if (type == "treeEnsemble")
        return treeEnsembleModel(body, std::move(signature), limits);
    fail(model, "the model type is neither \"linear\" nor \"treeEnsemble\"");
}

std::shared_ptr<const RegressionModel> load(const std::filesystem::path& path, const ModelSignature& expected,
                                            const ModelConfiguration&, const ModelFileLimits& limits) {
    // The calls that take `error` report through it instead of throwing, so a file system failure
    // also reaches the caller as a ModelLoadError.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    // A missing path and a directory both stop here. Links are followed, so a link to a regular
    // file is accepted.
    if (error || !std::filesystem::is_regular_file(status))
        fail(expected.name, fmt::format("{} is not a readable file", path.string()));
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        fail(expected.name, fmt::format("{} cannot be read", path.string()));
    // Tested before the buffer is sized, so an oversized file costs no memory.
    if (size > limits.maxFileSize)
        fail(expected.name, fmt::format("the file is larger than {} bytes", limits.maxFileSize));
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        fail(expected.name, fmt::format("{} cannot be opened", path.string()));
    std::string text;
    text.resize(static_cast<std::size_t>(size));
    stream.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A short read, as when the file shrinks after its size was taken, fails instead of leaving
    // zero bytes at the end of the text. An empty file passes here and is then refused by parse as
    // not JSON.
    if (static_cast<std::size_t>(stream.gcount()) != text.size())
        fail(expected.name, fmt::format("{} cannot be read", path.string()));
    return parse(text, expected, limits);
}

} // namespace model_file

} // namespace quor
