#pragma once

#include <string>

namespace quor {

// Carries the identifier of a traced thing (a master's identifier, say) as an object of its own,
// from which makeSignpostID(log, object) derives a signpost identifier. Identity counts, not the
// text: two wrappers holding the same text give two identifiers.
class SignpostObjectIdWrapper {
public:
    explicit SignpostObjectIdWrapper(std::string objectId) : objectId(std::move(objectId)) {}

    std::string objectId;
};

} // namespace quor
