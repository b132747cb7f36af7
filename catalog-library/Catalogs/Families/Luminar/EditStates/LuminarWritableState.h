#pragma once

// What the Luminar catalog writer receives for one finished state: the text of its file and the
// values of its row.

#include "core/Utils/Extensions/TextOperations.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quor {

// A file copied into the catalog together with a state (a texture, a sky image).
struct LuminarResourceToCopy {
    std::string name;
    std::string originalPath;
    friend bool operator==(const LuminarResourceToCopy&, const LuminarResourceToCopy&) = default;
};

class LuminarWritableState {
public:
    virtual ~LuminarWritableState() = default;

    // The state's file name (without ".state") and the identifier of its row.
    virtual std::string fileUUID() const = 0;
    virtual bool isCurrent() const = 0;
    virtual bool isOriginal() const = 0;
    virtual std::string stateName() const = 0;
    virtual std::optional<std::string> stateData() const = 0;
    virtual std::optional<std::string> cropDescriptionXML() const = 0;
    virtual std::int64_t imageOrientation() const = 0;
    virtual std::optional<std::vector<LuminarResourceToCopy>> resources() const = 0;
    // The XML text of the state file; throws LuminarError::cannotWriteStateHistory.
    virtual std::string stateText() const = 0;

    std::string stateString() const { return stateText(); }
    std::string stateFileContent() const { return stateText(); }
    std::optional<std::string> cropInfoText() const { return cropDescriptionXML(); }
};

using LuminarUUIDBytes = std::array<unsigned char, 16>;

// The upper-case UUID text, after "debugName-" when there is a debug name. The name becomes part of
// a file name, so only its last path component is kept.
std::string luminarFileUUID(const LuminarUUIDBytes& uuid, const std::optional<std::string>& debugName);

} // namespace quor
