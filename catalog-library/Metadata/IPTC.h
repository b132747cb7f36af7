#pragma once

// The descriptive metadata of one image in six sections (content, the creator's contact, where and
// when the image was made, status, copyright, extension fields). Every reader fills one and every
// writer reads one; the Luminar writer stores it as JSON and the Luminar reader reads that back, so
// the JSON form below is a stored format:
//
//   {"content": {...}, "contact": {...}, "image": {...}, "status": {...}, "copyright": {...},
//    "extended": {...}}
//
// Inside a section the keys are the field names; an absent field has no key (never null); lists are
// arrays of strings; `image.dateCreated` is a number of seconds since 2001-01-01 00:00:00 UTC.

#include "core/Base/Date.h"
#include "core/Base/Error.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

using OptionalText = std::optional<std::string>;
using OptionalTexts = std::optional<std::vector<std::string>>;

struct IPTC {
    struct Content {
        OptionalText headline;
        OptionalText description;
        OptionalTexts subjectCode;
        OptionalTexts descriptionWriter;
        OptionalText category;
        OptionalTexts otherCategories;
        OptionalTexts keywords;
        OptionalTexts faces;
        OptionalTexts events;
        OptionalTexts userfields;
        bool operator==(const Content&) const = default;
    };
    struct Contact {
        OptionalTexts creator;
        OptionalText jobTitle;
        OptionalText address;
        OptionalText city;
        OptionalText stateProvince;
        OptionalText postalCode;
        OptionalText country;
        OptionalText phone;
        OptionalText email;
        OptionalText website;
        // The creators joined with ", "; nothing without a list.
        OptionalText creatorText() const;
        bool operator==(const Contact&) const = default;
    };
    struct Image {
        std::optional<Date> dateCreated;
        OptionalTexts intellectualGenre;
        OptionalTexts iptcScene;
        OptionalText location;
        OptionalText city;
        OptionalText stateProvince;
        OptionalText country;
        OptionalText countryIsoCode;
        bool operator==(const Image&) const = default;
    };
    struct Status {
        OptionalText title;
        OptionalText jobIdentifier;
        OptionalText instructions;
        OptionalTexts creditLine;
        OptionalText source;
        bool operator==(const Status&) const = default;
    };
    struct Copyright {
        OptionalText copyright;
        OptionalText usageTerms;
        OptionalText copyrightInfoUrl;
        bool operator==(const Copyright&) const = default;
    };
    struct ExtendedIPTC {
        OptionalTexts peopleShown;
        OptionalText event;
        bool operator==(const ExtendedIPTC&) const = default;
    };

    Content content;
    Contact contact;
    Image image;
    Status status;
    Copyright copyright;
    ExtendedIPTC extended;

    // Field-by-field equality, for tests and change checks (the stored form has no order of keys).
    bool operator==(const IPTC&) const = default;

    // The JSON form; `pretty` indents it by two blanks (the form the Luminar writer stores).
    std::string toJSON(bool pretty = false) const;
    // Reads the JSON form strictly: each of the six section keys must hold an object; inside a
    // section a missing key or null is an absent field, unknown keys are ignored, and a value of the
    // wrong kind is an error. Throws IPTCDecodingError naming the key path ("image.city",
    // "content.keywords[2]").
    static IPTC fromJSON(std::string_view json);
};

class IPTCDecodingError : public Error {
public:
    enum class Kind { dataCorrupted, keyNotFound, typeMismatch };
    IPTCDecodingError(Kind kind, std::string keyPath, const std::string& detail);

    Kind kind() const { return _kind; }
    // The dotted path of the offending key; empty for the document itself.
    const std::string& keyPath() const { return _keyPath; }

private:
    Kind _kind;
    std::string _keyPath;
};

} // namespace quor
