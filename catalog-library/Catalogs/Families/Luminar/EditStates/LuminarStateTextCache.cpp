/*
 * Renders edit-state texts, reusing a template from the second request for a key onward. The first
 * request only records the key and builds the state whole; the second renders it twice under
 * marker values, cuts the text at the markers and keeps the cut if it reproduces the other
 * rendering. Later requests draw fresh identifiers into a filling that shares the template, and
 * the text is joined only when asked for. Whatever cannot be templated or filled falls back to a
 * full build.
 */
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateTextCache.h"

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateBuilding.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/PlistKeyedCoding.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <fmt/format.h>

#include <algorithm>
#include <random>

namespace quor {

namespace {

using Hole = LuminarStateTextTemplate::Hole;
using HoleKind = LuminarStateTextTemplate::HoleKind;

// The values one rendering is made with: identifiers and a path no state text holds by chance.
struct Markers {
    std::uint32_t seed = 0;
    std::vector<std::string> identifiers;
    std::string path;
    std::string name;

    // Seed 0x1A gives the name "N0000001AQ" and the path "/D0000001AQ/N0000001AQ". Neither holds a
    // character that XML escapes, so both can be searched for verbatim.
    explicit Markers(std::uint32_t seed) : seed(seed) {
        name = fmt::format("N{:08X}Q", seed);
        path = fmt::format("/D{:08X}Q/", seed) + name;
    }
    // The seed fills bytes 0 to 3 and the draw number bytes 12 to 15, lowest byte first, so each
    // draw of a rendering gets its own identifier. Seed 0x01020304 with draw 1 gives
    // 04030201-5100-4C00-8A00-000001000000.
    LuminarUUIDBytes identifier(std::uint32_t draw) const {
        LuminarUUIDBytes bytes{};
        for (std::size_t i = 0; i < 4; ++i) {
            bytes[i] = static_cast<unsigned char>(seed >> (8 * i));
            bytes[12 + i] = static_cast<unsigned char>(draw >> (8 * i));
        }
        bytes[4] = 0x51;
        bytes[6] = 0x4C;
        bytes[8] = 0x8A;
        return bytes;
    }
};

// The text of one rendering under the markers, and how many identifiers it drew.
std::optional<std::string> renderWith(Markers& markers,
                                      const std::function<std::string(const std::string&)>& render) {
    std::uint32_t draws = 0;
    std::string text;
    {
        // The source captures locals by reference, so its block ends before the function returns.
        const luminar_state_building::ScopedUUIDSource source([&] {
            const LuminarUUIDBytes bytes = markers.identifier(draws++);
            unsigned char raw[16];
            std::copy(bytes.begin(), bytes.end(), raw);
            markers.identifiers.push_back(uuidString(raw));
            return bytes;
        });
        try {
            text = render(markers.path);
        } catch (...) {
            return std::nullopt;
        }
    }
    return text;
}

// The XML text of a string's characters, escaped as the state writer escapes them.
void appendEscaped(std::string& out, std::string_view text) {
    // Unescaped stretches are copied whole: for "a&b", "a" and "&amp;" are appended at index 1,
    // start becomes 2, and the last append adds "b".
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '&' && c != '<' && c != '>')
            continue;
        out.append(text.substr(start, i - start));
        out.append(c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;");
        start = i + 1;
    }
    out.append(text.substr(start));
}

// The canonical upper-case text of a UUID's bytes, as uuidString spells it.
std::array<char, 36> uuidText(const LuminarUUIDBytes& bytes) {
    unsigned char raw[16];
    std::copy(bytes.begin(), bytes.end(), raw);
    std::array<char, 36> text;
    writeUUIDText(raw, text.data());
    return text;
}

// One engine per thread, so concurrent callers need no lock.
std::uint32_t randomSeed() {
    thread_local std::mt19937 engine{std::random_device{}()};
    return static_cast<std::uint32_t>(engine());
}

} // namespace

std::optional<LuminarStateTextTemplate>
LuminarStateTextTemplate::make(const std::function<std::string(const std::string&)>& render) {
    const std::uint32_t first = randomSeed();
    Markers a(first);
    // The constant has no zero hex digit, so the two seeds differ in every digit and no marker is
    // shared by both renderings.
    Markers b(first ^ 0x5A5A5A5Au);
    const auto textA = renderWith(a, render);
    const auto textB = renderWith(b, render);
    if (!textA || !textB || a.identifiers.size() != b.identifiers.size())
        return std::nullopt;

    struct Found {
        std::size_t at;
        std::size_t length;
        Hole hole;
    };
    std::vector<Found> found;
    const auto every = [&](std::string_view marker, Hole hole) {
        for (std::size_t at = textA->find(marker); at != std::string::npos;
             at = textA->find(marker, at + marker.size()))
            found.push_back({at, marker.size(), hole});
    };
    for (std::uint32_t draw = 0; draw < a.identifiers.size(); ++draw)
        every(a.identifiers[draw], {HoleKind::identifier, draw});
    every(a.path, {HoleKind::imagePath, 0});
    every(a.name, {HoleKind::imageName, 0});
    // Ordering by position lets the loop below drop nested matches. A 22-character path marker at
    // 100 moves position to 122, so the name found inside it at 112 is skipped.
    std::sort(found.begin(), found.end(), [](const Found& x, const Found& y) {
        return x.at != y.at ? x.at < y.at : x.length > y.length;
    });

    LuminarStateTextTemplate result;
    // Counts draws, not holes: an identifier that never shows in the text must still be drawn, or
    // later ones would shift.
    result._draws = a.identifiers.size();
    std::size_t position = 0;
    for (const Found& hole : found) {
        // The name inside the path is part of the path's hole.
        if (hole.at < position)
            continue;
        result._runs.push_back(textA->substr(position, hole.at - position));
        result._holes.push_back(hole.hole);
        position = hole.at + hole.length;
    }
    // Pushed even when empty, so that there is always one more run than holes, as forEachPiece
    // requires.
    result._runs.push_back(textA->substr(position));

    // The cut holds only when the other rendering is what filling it gives.
    std::size_t next = 0;
    // Catches text that varies with the path or identifiers in some way other than holding them
    // verbatim. The index stays in range because both renderings drew equally many identifiers.
    const auto filled = result.fill([&] { return b.identifiers[next++]; }, b.path);
    if (!filled || *filled != *textB)
        return std::nullopt;
    return result;
}

// Appends to the filling, so its path and name must start empty. The name is taken from the raw
// path and escaped afterwards.
bool LuminarStateTextTemplate::fillPath(Filling& filling, const std::string& imagePath) {
    if (!plistcoding::isWritableXMLText(imagePath))
        return false;
    appendEscaped(filling.path, imagePath);
    appendEscaped(filling.name, luminar_state_building::imageLayerName(imagePath));
    return true;
}

std::optional<std::string> LuminarStateTextTemplate::fill(const std::function<std::string()>& next,
                                                          const std::string& imagePath) const {
    Filling filling;
    filling.identifiers.reserve(_draws);
    bool uuids = true;
    // Keeps drawing after an identifier of the wrong length, so `next` is called _draws times
    // whatever the outcome.
    for (std::size_t draw = 0; draw < _draws; ++draw) {
        const std::string identifier = next();
        std::array<char, 36>& text = filling.identifiers.emplace_back();
        if (identifier.size() == text.size())
            std::copy(identifier.begin(), identifier.end(), text.begin());
        else
            uuids = false;
    }
    if (!uuids || !fillPath(filling, imagePath))
        return std::nullopt;
    return text(filling);
}

std::optional<LuminarStateTextTemplate::Filling>
LuminarStateTextTemplate::draw(const std::string& imagePath) const {
    Filling filling;
    filling.identifiers.reserve(_draws);
    for (std::size_t draw = 0; draw < _draws; ++draw)
        filling.identifiers.push_back(uuidText(luminar_state_building::newUUIDBytes()));
    if (!fillPath(filling, imagePath))
        return std::nullopt;
    return filling;
}

std::string LuminarStateTextTemplate::text(const Filling& filling) const {
    std::size_t size = 0;
    forEachPiece(filling, [&](std::string_view piece) { size += piece.size(); });
    std::string text;
    text.reserve(size);
    forEachPiece(filling, [&](std::string_view piece) { text.append(piece); });
    return text;
}

std::string LuminarRenderedState::stateText() const {
    if (_failure)
        std::rethrow_exception(_failure);
    return _template ? _template->text(_filling) : _text;
}

// Swapping with an empty string gives up the buffer, which clear() need not do. Afterwards
// stateText() gives an empty string, or still throws if rendering had failed, so call this only
// when the text is no longer needed.
void LuminarRenderedState::releaseText() {
    std::string().swap(_text);
    _template.reset();
    _filling = {};
}

LuminarRenderedState LuminarRenderedState::of(const LuminarAIWritableState& state) {
    LuminarRenderedState result;
    result._fileUUID = state._fileUUID;
    result._isCurrent = state._isCurrent;
    result._isOriginal = state._isOriginal;
    result._stateName = state._stateName;
    result._stateData = state._stateData;
    result._resources = state._resources;
    result._cropText = state.cropDescriptionXML();
    result._orientation = state.imageOrientation();
    // Only a failure of the text is put off until it is asked for; one from the crop description
    // or orientation above leaves at once.
    try {
        result._text = state.stateText();
    } catch (...) {
        result._failure = std::current_exception();
    }
    return result;
}

// Sets only the text or its template, the crop text and the orientation; the other row values are
// the caller's. `into` should come in fresh, since an old _failure or _template would take
// precedence over a new _text.
void LuminarStateTextCache::render(const Key& key, const std::shared_ptr<const ImageAdjustmentStack>& holder,
                                   const std::string& imagePath,
                                   const std::function<LuminarAIState(const std::string&)>& build,
                                   LuminarRenderedState& into) {
    std::shared_ptr<Entry> entry;
    {
        const std::lock_guard lock(_mutex);
        const auto found = _entries.find(key);
        if (found != _entries.end()) {
            entry = found->second;
            // The template is made under the lock, so `build` must not call back into this cache.
            // Afterwards the entry has either a template or `refused` set and is not changed
            // again, which lets the code below read it unlocked.
            if (!entry->textTemplate && !entry->refused) {
                // Seen twice: worth a template. The crop and orientation do not depend on the
                // identifiers or the path.
                auto made = LuminarStateTextTemplate::make([&](const std::string& path) {
                    const LuminarAIState state = build(path);
                    entry->cropText = cropTextOrNothing(state.cropDescription);
                    entry->orientation = state.kMPHistoryDictionaryOrientationKey;
                    return state.stringRepresentation();
                });
                if (made)
                    entry->textTemplate = std::make_shared<const LuminarStateTextTemplate>(std::move(*made));
                entry->refused = !entry->textTemplate;
            }
        } else {
            // Dropping everything also releases the stacks held by the entries. Fillings already
            // made keep their template through their own shared pointer, while dropped keys must
            // be seen twice again.
            if (_entries.size() >= maxEntries)
                _entries.clear();
            _entries.emplace(key, std::make_shared<Entry>(Entry{holder, nullptr, std::nullopt, 1, false}));
        }
    }
    // A path that cannot be written is left to the state's own rendering, which fails on it.
    if (entry && entry->textTemplate && plistcoding::isWritableXMLText(imagePath)) {
        // draw() takes identifiers before it looks at the path. Testing the path first keeps the
        // fallback build from drawing a second set.
        if (auto filling = entry->textTemplate->draw(imagePath)) {
            into._template = entry->textTemplate;
            into._filling = std::move(*filling);
            into._cropText = entry->cropText;
            into._orientation = entry->orientation;
            const std::lock_guard lock(_mutex);
            ++_filled;
            return;
        }
    }
    // Runs without the lock, so threads can build at the same time. An exception from `build`
    // reaches the caller; one from the text rendering is stored for stateText() to rethrow.
    const LuminarAIState state = build(imagePath);
    into._cropText = cropTextOrNothing(state.cropDescription);
    into._orientation = state.kMPHistoryDictionaryOrientationKey;
    try {
        into._text = state.stringRepresentation();
    } catch (...) {
        into._failure = std::current_exception();
    }
}

std::uint64_t LuminarStateTextCache::filled() const {
    const std::lock_guard lock(_mutex);
    return _filled;
}

} // namespace quor
