// Prints the typed property dictionary of each image file named on the command line, one JSON object
// per file keyed by its path, with the values the typed getters read from it:
//   quor-image-properties photo.jpg scan.tif
// A file that opens as no image prints null.

#include "core/Imaging/ImageSource.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace {

// Turns a property value into JSON, calling itself for the elements of arrays and dictionaries so
// that nested values keep their shape. JSON has no type for dates or raw data, so both come out as
// text.
nlohmann::json toJSON(const quor::PropertyValue& value) {
    using Type = quor::PropertyValue::Type;
    switch (value.type()) {
    case Type::null:
        return nullptr;
    case Type::boolean:
        return value.boolValue();
    case Type::integer:
        return value.intValue();
    case Type::real:
        return value.realValue();
    case Type::string:
        return value.stringValue();
    case Type::date:
        return value.dateValue().iso8601();
    case Type::data:
        return value.debugDescription();
    case Type::array: {
        // Made an array explicitly because a default JSON value is null: an empty list prints as
        // [] this way.
        nlohmann::json list = nlohmann::json::array();
        for (const auto& element : value.arrayValue())
            list.push_back(toJSON(element));
        return list;
    }
    case Type::dictionary: {
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [key, element] : value.dictionaryValue())
            object[key] = toJSON(element);
        return object;
    }
    }
    return nullptr;
}

template <class T>
nlohmann::json optional(const std::optional<T>& value) {
    // The conditional needs one type for both branches, so the null is wrapped as well.
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

} // namespace

int main(int argc, char** argv) {
    // Starts as an object so that a run without arguments prints {}. Its keys are kept sorted:
    // files print in path order, and a path given twice appears once.
    nlohmann::json all = nlohmann::json::object();
    for (int i = 1; i < argc; ++i) {
        auto source = quor::ImageSource::make(std::filesystem::path(argv[i]));
        // A source that did not open also becomes nullopt here, so the one test below covers both
        // failures.
        auto properties = source ? source->properties(0) : std::nullopt;
        if (!properties) {
            all[argv[i]] = nullptr;
            continue;
        }
        nlohmann::json entry;
        entry["typeIdentifier"] = optional(source->typeIdentifier());
        entry["count"] = source->count();
        entry["properties"] = toJSON(quor::PropertyValue(properties->rawValue));
        auto size = properties->imageSize();
        // A braced list of pairs that each begin with a string becomes a JSON object. The inner
        // {width, height} begins with a number, so it becomes an array such as [640, 480].
        entry["typed"] = {
            {"pixelWidth", optional(properties->pixelWidth())},
            {"pixelHeight", optional(properties->pixelHeight())},
            {"orientation", properties->orientation()},
            {"imageSize", size ? nlohmann::json{size->width, size->height} : nlohmann::json(nullptr)},
            {"profileName", optional(properties->profileName())},
            {"colorModel", optional(properties->colorModel())},
            {"loopCount", properties->loopCount()},
            {"delayTime", optional(properties->delayTime())},
        };
        all[argv[i]] = entry;
    }
    std::cout << all.dump(2) << '\n';
    return 0;
}
