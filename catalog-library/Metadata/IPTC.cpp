#include "catalog-library/Metadata/IPTC.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace quor {

using OrderedJSON = nlohmann::ordered_json;
using JSON = nlohmann::json;

namespace {

const char* kindText(IPTCDecodingError::Kind kind) {
    switch (kind) {
    case IPTCDecodingError::Kind::dataCorrupted:
        return "data corrupted";
    case IPTCDecodingError::Kind::keyNotFound:
        return "key not found";
    case IPTCDecodingError::Kind::typeMismatch:
        return "type mismatch";
    }
    return "";
}

// MARK: Encoding

class SectionWriter {
public:
    void text(const char* key, const OptionalText& value) {
        if (value)
            _object[key] = *value;
    }
    void texts(const char* key, const OptionalTexts& value) {
        if (value)
            _object[key] = *value;
    }
    void date(const char* key, const std::optional<Date>& value) {
        if (value)
            _object[key] = value->timeIntervalSinceReferenceDate();
    }
    OrderedJSON take() { return std::move(_object); }

private:
    OrderedJSON _object = OrderedJSON::object();
};

// MARK: Decoding

class SectionReader {
public:
    SectionReader(const JSON& document, const char* sectionKey) : _section(sectionKey) {
        const auto entry = document.find(sectionKey);
        if (entry == document.end() || entry->is_null())
            throw IPTCDecodingError(IPTCDecodingError::Kind::keyNotFound, sectionKey,
                                    "the section is missing");
        if (!entry->is_object())
            throw IPTCDecodingError(IPTCDecodingError::Kind::typeMismatch, sectionKey, "expected an object");
        _object = &*entry;
    }

    OptionalText text(const char* key) const {
        const JSON* value = find(key);
        if (!value)
            return std::nullopt;
        if (!value->is_string())
            throw mismatch(key, "expected a string");
        return value->get<std::string>();
    }

    OptionalTexts texts(const char* key) const {
        const JSON* value = find(key);
        if (!value)
            return std::nullopt;
        if (!value->is_array())
            throw mismatch(key, "expected an array of strings");
        std::vector<std::string> result;
        result.reserve(value->size());
        std::size_t index = 0;
        for (const auto& item : *value) {
            if (!item.is_string())
                throw IPTCDecodingError(IPTCDecodingError::Kind::typeMismatch,
                                        fmt::format("{}.{}[{}]", _section, key, index), "expected a string");
            result.push_back(item.get<std::string>());
            ++index;
        }
        return result;
    }

    std::optional<Date> date(const char* key) const {
        const JSON* value = find(key);
        if (!value)
            return std::nullopt;
        if (!value->is_number())
            throw mismatch(key, "expected a number of seconds");
        return Date::sinceReferenceDate(value->get<double>());
    }

private:
    const JSON* find(const char* key) const {
        const auto entry = _object->find(key);
        if (entry == _object->end() || entry->is_null())
            return nullptr;
        return &*entry;
    }
    IPTCDecodingError mismatch(const char* key, const char* detail) const {
        return IPTCDecodingError(IPTCDecodingError::Kind::typeMismatch, fmt::format("{}.{}", _section, key),
                                 detail);
    }

    const char* _section;
    const JSON* _object = nullptr;
};

} // namespace

IPTCDecodingError::IPTCDecodingError(Kind kind, std::string keyPath, const std::string& detail)
    : Error(fmt::format("IPTC decoding failed ({}) at \"{}\": {}", kindText(kind), keyPath, detail)),
      _kind(kind), _keyPath(std::move(keyPath)) {}

OptionalText IPTC::Contact::creatorText() const {
    if (!creator)
        return std::nullopt;
    std::string text;
    for (std::size_t index = 0; index < creator->size(); ++index) {
        if (index)
            text += ", ";
        text += (*creator)[index];
    }
    return text;
}

std::string IPTC::toJSON(bool pretty) const {
    OrderedJSON document = OrderedJSON::object();
    {
        SectionWriter w;
        w.text("headline", content.headline);
        w.text("description", content.description);
        w.texts("subjectCode", content.subjectCode);
        w.texts("descriptionWriter", content.descriptionWriter);
        w.text("category", content.category);
        w.texts("otherCategories", content.otherCategories);
        w.texts("keywords", content.keywords);
        w.texts("faces", content.faces);
        w.texts("events", content.events);
        w.texts("userfields", content.userfields);
        document["content"] = w.take();
    }
    {
        SectionWriter w;
        w.texts("creator", contact.creator);
        w.text("jobTitle", contact.jobTitle);
        w.text("address", contact.address);
        w.text("city", contact.city);
        w.text("stateProvince", contact.stateProvince);
        w.text("postalCode", contact.postalCode);
        w.text("country", contact.country);
        w.text("phone", contact.phone);
        w.text("email", contact.email);
        w.text("website", contact.website);
        document["contact"] = w.take();
    }
    {
        SectionWriter w;
        w.date("dateCreated", image.dateCreated);
        w.texts("intellectualGenre", image.intellectualGenre);
        w.texts("iptcScene", image.iptcScene);
        w.text("location", image.location);
        w.text("city", image.city);
        w.text("stateProvince", image.stateProvince);
        w.text("country", image.country);
        w.text("countryIsoCode", image.countryIsoCode);
        document["image"] = w.take();
    }
    {
        SectionWriter w;
        w.text("title", status.title);
        w.text("jobIdentifier", status.jobIdentifier);
        w.text("instructions", status.instructions);
        w.texts("creditLine", status.creditLine);
        w.text("source", status.source);
        document["status"] = w.take();
    }
    {
        SectionWriter w;
        w.text("copyright", copyright.copyright);
        w.text("usageTerms", copyright.usageTerms);
        w.text("copyrightInfoUrl", copyright.copyrightInfoUrl);
        document["copyright"] = w.take();
    }
    {
        SectionWriter w;
        w.texts("peopleShown", extended.peopleShown);
        w.text("event", extended.event);
        document["extended"] = w.take();
    }
    // Catalog text that is not valid UTF-8 is stored with replacement characters rather than lost.
    return document.dump(pretty ? 2 : -1, ' ', false, OrderedJSON::error_handler_t::replace);
}

IPTC IPTC::fromJSON(std::string_view json) {
    const JSON document = JSON::parse(json.begin(), json.end(), nullptr, false);
    if (document.is_discarded())
        throw IPTCDecodingError(IPTCDecodingError::Kind::dataCorrupted, "", "the text is not valid JSON");
    if (!document.is_object())
        throw IPTCDecodingError(IPTCDecodingError::Kind::typeMismatch, "", "expected an object");
    IPTC iptc;
    {
        const SectionReader r(document, "content");
        iptc.content.headline = r.text("headline");
        iptc.content.description = r.text("description");
        iptc.content.subjectCode = r.texts("subjectCode");
        iptc.content.descriptionWriter = r.texts("descriptionWriter");
        iptc.content.category = r.text("category");
        iptc.content.otherCategories = r.texts("otherCategories");
        iptc.content.keywords = r.texts("keywords");
        iptc.content.faces = r.texts("faces");
        iptc.content.events = r.texts("events");
        iptc.content.userfields = r.texts("userfields");
    }
    {
        const SectionReader r(document, "contact");
        iptc.contact.creator = r.texts("creator");
        iptc.contact.jobTitle = r.text("jobTitle");
        iptc.contact.address = r.text("address");
        iptc.contact.city = r.text("city");
        iptc.contact.stateProvince = r.text("stateProvince");
        iptc.contact.postalCode = r.text("postalCode");
        iptc.contact.country = r.text("country");
        iptc.contact.phone = r.text("phone");
        iptc.contact.email = r.text("email");
        iptc.contact.website = r.text("website");
    }
    {
        const SectionReader r(document, "image");
        iptc.image.dateCreated = r.date("dateCreated");
        iptc.image.intellectualGenre = r.texts("intellectualGenre");
        iptc.image.iptcScene = r.texts("iptcScene");
        iptc.image.location = r.text("location");
        iptc.image.city = r.text("city");
        iptc.image.stateProvince = r.text("stateProvince");
        iptc.image.country = r.text("country");
        iptc.image.countryIsoCode = r.text("countryIsoCode");
    }
    {
        const SectionReader r(document, "status");
        iptc.status.title = r.text("title");
        iptc.status.jobIdentifier = r.text("jobIdentifier");
        iptc.status.instructions = r.text("instructions");
        iptc.status.creditLine = r.texts("creditLine");
        iptc.status.source = r.text("source");
    }
    {
        const SectionReader r(document, "copyright");
        iptc.copyright.copyright = r.text("copyright");
        iptc.copyright.usageTerms = r.text("usageTerms");
        iptc.copyright.copyrightInfoUrl = r.text("copyrightInfoUrl");
    }
    {
        const SectionReader r(document, "extended");
        iptc.extended.peopleShown = r.texts("peopleShown");
        iptc.extended.event = r.text("event");
    }
    return iptc;
}

} // namespace quor
