// Writes the typed interfaces of the adjustment-mapping models from MappingModels.table:
//   generate-model-interfaces <table> <output folder>
// gives <output folder>/MappingModelInterfaces.h and MappingModelInterfaces.cpp. Each table row
// becomes three thin classes (M, MInput, MOutput) over the bases of MappingModelBases.h, and one
// registry row; each pair gets a traits struct (AA_LR_Models) naming its predicting members by slider.
// The table is checked as it is read: a malformed line stops the build with its line number.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Row {
    std::string name;
    std::string pairSource, pairDestination; // empty for stand-alone models
    std::string slider;
    std::vector<std::string> features;
    std::string outputFeature; // empty: not fixed
    std::string outputProperty;
    bool predict = true;
    bool accessor = true;
    bool values = false;
};

[[noreturn]] void fail(const std::string& table, int line, const std::string& what) {
    std::cerr << table << ":" << line << ": " << what << "\n";
    std::exit(1);
}

std::string property(const std::string& feature) {
    std::string name = feature;
    for (char& c : name)
        if (c == '.' || c == '-')
            c = '_';
    return name;
}

bool isIdentifier(const std::string& text) {
    if (text.empty() || (std::isdigit(static_cast<unsigned char>(text[0]))))
        return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

bool isCode(const std::string& code) {
    return code == "AA" || code == "AP" || code == "CO" || code == "LR" || code == "LU";
}

std::vector<Row> readTable(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        fail(path, 0, "cannot be read");
    std::map<std::string, std::vector<std::string>> sets;
    std::vector<Row> rows;
    std::set<std::string> names;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        std::istringstream words(text);
        std::string kind;
        if (!(words >> kind) || kind[0] == '#')
            continue;
        if (kind == "inputs") {
            std::string set, feature;
            if (!(words >> set))
                fail(path, line, "an input set without a name");
            if (sets.count(set))
                fail(path, line, "input set " + set + " given twice");
            std::vector<std::string> features;
            std::set<std::string> properties;
            while (words >> feature) {
                if (!isIdentifier(property(feature)) || !properties.insert(property(feature)).second)
                    fail(path, line, "feature " + feature + " gives no property name of its own");
                features.push_back(feature);
            }
            if (features.empty())
                fail(path, line, "input set " + set + " has no features");
            sets[set] = features;
        } else if (kind == "model") {
            Row row;
            std::string set, flag;
            if (!(words >> row.name >> set >> row.outputFeature >> row.outputProperty))
                fail(path, line,
                     "a model row needs a name, an input set, an output feature and an output property");
            if (!isIdentifier(row.name) || row.name.size() < 5 ||
                row.name.substr(row.name.size() - 4) != "Turi")
                fail(path, line, "model name " + row.name + " is not an identifier ending in Turi");
            if (!names.insert(row.name).second)
                fail(path, line, "model " + row.name + " given twice");
            if (!sets.count(set))
                fail(path, line, "unknown input set " + set);
            row.features = sets[set];
            if (row.outputFeature == "-")
                row.outputFeature.clear();
            if (!isIdentifier(row.outputProperty))
                fail(path, line, "output property " + row.outputProperty + " is no identifier");
            while (words >> flag) {
                if (flag == "values")
                    row.values = true;
                else if (flag == "nopredict")
                    row.predict = false;
                else if (flag == "noaccessor")
                    row.accessor = false;
                else
                    fail(path, line, "unknown flag " + flag);
            }
            if ((row.predict || row.accessor) && row.outputFeature.empty())
                fail(path, line, "a model with a prediction or an accessor needs its output feature");
            if (row.values && !row.predict)
                fail(path, line, "a prediction from separate values needs the prediction");
            const std::string stem = row.name.substr(0, row.name.size() - 4);
            if (stem.size() > 6 && stem[2] == '_' && stem[5] == '_' && isCode(stem.substr(0, 2)) &&
                isCode(stem.substr(3, 2))) {
                row.pairSource = stem.substr(0, 2);
                row.pairDestination = stem.substr(3, 2);
                if (row.pairSource == row.pairDestination)
                    fail(path, line, "a pair of one application with itself");
                row.slider = stem.substr(6);
            } else {
                row.slider = stem;
            }
            rows.push_back(row);
        } else {
            fail(path, line, "unknown line kind " + kind);
        }
    }
    return rows;
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i ? separator : "") + parts[i];
    return out;
}

std::vector<std::string> mapped(const std::vector<std::string>& features, const std::string& pattern) {
    // `pattern` with each "@" replaced by the property name.
    std::vector<std::string> out;
    for (const auto& feature : features) {
        std::string text;
        for (char c : pattern)
            text += c == '@' ? property(feature) : std::string(1, c);
        out.push_back(text);
    }
    return out;
}

void writeHeader(std::ostream& h, const std::vector<Row>& rows) {
    h << "#pragma once\n\n"
         "// Generated from MappingModels.table by generate-model-interfaces; do not edit.\n\n"
         "#include \"catalog-library/Catalogs/Model/Adjustments/Models/MappingModelBases.h\"\n\n"
         "#include <array>\n#include <cstddef>\n#include <memory>\n#include <string_view>\n#include "
         "<vector>\n\n"
         "namespace quor {\n";
    for (const auto& row : rows) {
        const auto& n = row.name;
        const auto count = std::to_string(row.features.size());
        const auto params = joined(mapped(row.features, "double @"), ", ");
        h << "\n// " << n << "\n";
        h << "class " << n << "Input final : public MappingModelInput {\npublic:\n";
        h << "    static constexpr std::size_t featureCount = " << count << ";\n";
        for (const auto& member : mapped(row.features, "    double @ = 0;"))
            h << member << "\n";
        h << "    " << n << "Input(" << params << ");\n";
        h << "    explicit " << n << "Input(const std::array<double, " << count << ">& values);\n";
        h << "    static const MappingModelRow& row();\n";
        h << "    std::vector<double> values() const override;\n};\n\n";

        h << "class " << n << "Output final : public MappingModelOutput {\npublic:\n";
        h << "    explicit " << n << "Output(std::shared_ptr<const FeatureProvider> provider);\n";
        h << "    static const MappingModelRow& row();\n";
        if (row.accessor)
            h << "    double " << row.outputProperty << "() const { return outputValue(); }\n";
        h << "};\n\n";

        h << "class " << n << " final : public MappingModel {\npublic:\n";
        h << "    using Input = " << n << "Input;\n    using Output = " << n << "Output;\n";
        h << "    static constexpr std::string_view modelName = \"" << n << "\";\n";
        h << "    static constexpr bool hasPrediction = " << (row.predict ? "true" : "false") << ";\n";
        h << "    static constexpr bool hasPerValuePrediction = " << (row.values ? "true" : "false") << ";\n";
        h << "    static const MappingModelRow& row();\n";
        h << "    explicit " << n << "(std::shared_ptr<const RegressionModel> model);\n";
        if (row.predict)
            h << "    Output prediction(const Input& input, const PredictionOptions& options) const;\n";
        if (row.values)
            h << "    Output prediction(" << params << ") const;\n";
        h << "};\n";
    }

    // Traits per pair: the members that predict, by slider.
    std::map<std::string, std::vector<const Row*>> pairs;
    std::vector<std::string> order;
    for (const auto& row : rows) {
        if (row.pairSource.empty() || !row.predict)
            continue;
        const std::string pair = row.pairSource + "_" + row.pairDestination;
        if (!pairs.count(pair))
            order.push_back(pair);
        pairs[pair].push_back(&row);
    }
    // Every slider any pair has, so that each traits struct names them all.
    std::vector<std::string> sliders;
    for (const auto& pair : order)
        for (const Row* row : pairs[pair])
            if (std::find(sliders.begin(), sliders.end(), row->slider) == sliders.end())
                sliders.push_back(row->slider);
    for (const auto& pair : order) {
        const auto& members = pairs[pair];
        h << "\n// The predicting members of " << pair
          << " by slider; NoMappingModel where the pair has none.\n"
          << "struct " << pair << "_Models {\n";
        h << "    static constexpr ModelPair pair{ModelApp::" << members.front()->pairSource
          << ", ModelApp::" << members.front()->pairDestination << "};\n";
        for (const auto& slider : sliders) {
            std::string model = "NoMappingModel";
            for (const Row* row : members)
                if (row->slider == slider)
                    model = row->name;
            h << "    using " << slider << " = " << model << ";\n";
        }
        h << "};\n";
    }
    h << "\n} // namespace quor\n";
}

void writeSource(std::ostream& c, const std::vector<Row>& rows) {
    c << "// Generated from MappingModels.table by generate-model-interfaces; do not edit.\n\n"
         "#include \"catalog-library/Catalogs/Model/Adjustments/Models/MappingModelInterfaces.h\"\n\n"
         "namespace quor {\nnamespace {\n\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        std::vector<std::string> quoted, properties;
        for (const auto& feature : row.features) {
            quoted.push_back("\"" + feature + "\"");
            properties.push_back("\"" + property(feature) + "\"");
        }
        c << "constexpr std::string_view features" << i << "[] = {" << joined(quoted, ", ") << "};\n";
        c << "constexpr std::string_view properties" << i << "[] = {" << joined(properties, ", ") << "};\n";
    }
    c << "\nstd::vector<MappingModelRow> makeRows()\n{\n    std::vector<MappingModelRow> rows;\n    "
         "rows.reserve("
      << rows.size() << ");\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const std::string pair = row.pairSource.empty() ? "std::nullopt"
                                                        : "ModelPair{ModelApp::" + row.pairSource +
                                                              ", ModelApp::" + row.pairDestination + "}";
        c << "    rows.push_back(MappingModelRow{\"" << row.name << "\", " << pair << ", \"" << row.slider
          << "\", features" << i << ", properties" << i << ", \"" << row.outputFeature << "\", \""
          << row.outputProperty << "\", " << (row.predict ? "true" : "false") << ", "
          << (row.accessor ? "true" : "false") << ", " << (row.values ? "true" : "false") << "});\n";
    }
    c << "    return rows;\n}\n\n} // namespace\n\n";
    c << "const std::vector<MappingModelRow>& mapping_models::rows()\n{\n"
         "    static const std::vector<MappingModelRow> rows = makeRows();\n    return rows;\n}\n";

    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        const auto& n = row.name;
        const auto count = std::to_string(row.features.size());
        const std::string rowExpr = "mapping_models::rows()[" + std::to_string(i) + "]";
        c << "\n// " << n << "\n";
        c << "const MappingModelRow& " << n << "Input::row() { return " << rowExpr << "; }\n";
        c << "const MappingModelRow& " << n << "Output::row() { return " << rowExpr << "; }\n";
        c << "const MappingModelRow& " << n << "::row() { return " << rowExpr << "; }\n";
        c << n << "Input::" << n << "Input(" << joined(mapped(row.features, "double @"), ", ")
          << ")\n    : MappingModelInput(row()), " << joined(mapped(row.features, "@(@)"), ", ")
          << "\n{\n}\n";
        std::vector<std::string> fromArray;
        for (std::size_t k = 0; k < row.features.size(); ++k)
            fromArray.push_back(property(row.features[k]) + "(values[" + std::to_string(k) + "])");
        c << n << "Input::" << n << "Input(const std::array<double, " << count
          << ">& values)\n    : MappingModelInput(row()), " << joined(fromArray, ", ") << "\n{\n}\n";
        c << "std::vector<double> " << n << "Input::values() const { return {"
          << joined(mapped(row.features, "@"), ", ") << "}; }\n";
        c << n << "Output::" << n
          << "Output(std::shared_ptr<const FeatureProvider> provider)\n"
             "    : MappingModelOutput(row(), std::move(provider))\n{\n}\n";
        c << n << "::" << n
          << "(std::shared_ptr<const RegressionModel> model) : MappingModel(row(), std::move(model)) {}\n";
        if (row.predict)
            c << n << "::Output " << n
              << "::prediction(const Input& input, const PredictionOptions& options) const\n{\n"
                 "    return Output(predictFeatures(input, options));\n}\n";
        if (row.values)
            c << n << "::Output " << n << "::prediction(" << joined(mapped(row.features, "double @"), ", ")
              << ") const\n{\n    return prediction(Input(" << joined(mapped(row.features, "@"), ", ")
              << "), PredictionOptions{});\n}\n";
    }
    c << "\n} // namespace quor\n";
}

// Writes `text` to `path` only when it differs, so that an unchanged table rebuilds nothing.
void writeIfChanged(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::stringstream old;
        old << in.rdbuf();
        if (old.str() == text)
            return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        std::cerr << path << ": cannot be written\n";
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: generate-model-interfaces <table> <output folder>\n";
        return 2;
    }
    const auto rows = readTable(argv[1]);
    std::ostringstream header, source;
    writeHeader(header, rows);
    writeSource(source, rows);
    const std::string folder = argv[2];
    writeIfChanged(folder + "/MappingModelInterfaces.h", header.str());
    writeIfChanged(folder + "/MappingModelInterfaces.cpp", source.str());
    return 0;
}
