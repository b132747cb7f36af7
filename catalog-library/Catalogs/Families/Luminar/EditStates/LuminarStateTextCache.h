#pragma once

// The texts of Luminar AI edit states, rendered once per distinct state and filled in afterwards.
//
// A state's text depends on its adjustments and on two things that change from version to version:
// the identifiers it draws while it is built (one per layer and two more) and the image's path (the
// main layer's name and texture). When many versions carry the same adjustments (one stack shared by
// them, or the same unedited geometry), building the layer tree and encoding it again for each one
// costs most of the history's time. A template holds the text of one such state cut where the
// identifiers and the path stand; filling it draws the same identifiers, in the same order, as
// building the state would, so the written bytes do not change.
//
// A template is made only for a state seen a second time (a state met once is built as before), by
// rendering it twice with different marker identifiers and paths and keeping it only when the first
// rendering, filled with the second's values, gives the second's text byte for byte.

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStates.h"
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarWritableState.h"

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class ImageAdjustmentStack;

// One state's text cut into fixed runs and holes: between run i and run i + 1 stands hole i.
class LuminarStateTextTemplate {
public:
    enum class HoleKind : std::uint8_t { identifier, imagePath, imageName };
    struct Hole {
        HoleKind kind;
        // The draw whose identifier stands here (identifier holes only).
        std::uint32_t draw = 0;
    };
    // What one state puts into the holes: the texts of its identifiers, in draw order, and its image
    // path and name, escaped as the state writer escapes them.
    struct Filling {
        std::vector<std::array<char, 36>> identifiers;
        std::string path;
        std::string name;
    };

    // The template of the text `render` gives for an image path, or nothing when the text does not
    // cut cleanly (or rendering fails). `render` must build the state from its first identifier draw
    // on; it is called twice, under marker identifiers, and draws no real identifier.
    static std::optional<LuminarStateTextTemplate>
    make(const std::function<std::string(const std::string& imagePath)>& render);

    // How many identifiers the state draws.
    std::size_t draws() const { return _draws; }
    // The text for `imagePath` with the identifiers `next` gives, drawn in order; nothing when the
    // path cannot be written as XML text (or an identifier is not a UUID's text).
    std::optional<std::string> fill(const std::function<std::string()>& next,
                                    const std::string& imagePath) const;
    // The filling of a state for `imagePath`, its identifiers drawn as building the state draws them
    // (luminar_state_building::newUUIDBytes); nothing when the path cannot be written as XML text.
    std::optional<Filling> draw(const std::string& imagePath) const;

    // The filled text's pieces in order (runs and hole values, some of them empty), where they lie:
    // a state file is written from them with no copy of the whole.
    template <class Piece>
    void forEachPiece(const Filling& filling, Piece&& piece) const {
        for (std::size_t i = 0; i < _holes.size(); ++i) {
            piece(std::string_view(_runs[i]));
            piece(holeText(_holes[i], filling));
        }
        piece(std::string_view(_runs.back()));
    }
    std::size_t pieceCount() const { return _runs.size() + _holes.size(); }
    // The filled text as one string.
    std::string text(const Filling& filling) const;

private:
    static std::string_view holeText(const Hole& hole, const Filling& filling) {
        switch (hole.kind) {
        case HoleKind::identifier:
            return {filling.identifiers[hole.draw].data(), filling.identifiers[hole.draw].size()};
        case HoleKind::imagePath:
            return filling.path;
        case HoleKind::imageName:
            return filling.name;
        }
        return {};
    }
    // The path's and name's holes of a filling, escaped; nothing when the path cannot be written.
    static bool fillPath(Filling& filling, const std::string& imagePath);

    std::vector<std::string> _runs;
    std::vector<Hole> _holes;
    std::size_t _draws = 0;
};

// A state's text with the values of its row, rendered once; a text that failed to render fails again
// where it is asked for. A state filled from a template keeps the template and its filling instead of
// the text: its file is written from the template's runs and the filled values where they lie.
class LuminarRenderedState final : public LuminarWritableState {
public:
    LuminarUUIDBytes _fileUUID{};
    bool _isCurrent = false;
    bool _isOriginal = false;
    std::string _stateName;
    std::optional<std::string> _stateData;
    std::optional<std::vector<LuminarResourceToCopy>> _resources;
    std::optional<std::string> _cropText;
    std::int64_t _orientation = 1;
    std::string _text;
    std::shared_ptr<const LuminarStateTextTemplate> _template;
    LuminarStateTextTemplate::Filling _filling;
    std::exception_ptr _failure;

    std::string fileUUID() const override { return luminarFileUUID(_fileUUID, std::nullopt); }
    bool isCurrent() const override { return _isCurrent; }
    bool isOriginal() const override { return _isOriginal; }
    std::string stateName() const override { return _stateName; }
    std::optional<std::string> stateData() const override { return _stateData; }
    std::optional<std::string> cropDescriptionXML() const override { return _cropText; }
    std::int64_t imageOrientation() const override { return _orientation; }
    std::optional<std::vector<LuminarResourceToCopy>> resources() const override { return _resources; }
    std::string stateText() const override;

    // The text's pieces in order, where they lie (the rendered text whole, or the template's runs and
    // the filled values); throws what rendering threw.
    template <class Piece>
    void forEachPiece(Piece&& piece) const {
        if (_failure)
            std::rethrow_exception(_failure);
        if (_template)
            _template->forEachPiece(_filling, piece);
        else
            piece(std::string_view(_text));
    }
    std::size_t pieceCount() const { return _template ? _template->pieceCount() : 1; }
    // Lets go of the text once its file is written: the row needs the other values only.
    void releaseText();

    // The rendered form of a built state (its text rendered now).
    static LuminarRenderedState of(const LuminarAIWritableState& state);
};

// The templates of one run's states. Safe to share between threads.
class LuminarStateTextCache {
public:
    // What identifies a state's text apart from its identifiers and image path: the adjustment stack
    // it is built from (kept alive while the key is remembered, so that its address names it), or the
    // geometry of an unedited image; the state's kind and the model context.
    struct Key {
        enum class Kind : std::uint8_t { unedited, imported };
        Kind kind = Kind::unedited;
        const void* stack = nullptr;
        const void* models = nullptr;
        double width = 0;
        double height = 0;
        bool raw = false;
        std::int64_t originalRotation = 0;
        std::int64_t combinedRotation = 0;
        friend auto operator<=>(const Key&, const Key&) = default;
    };

    // The text, crop text and orientation of the state `build` makes for `imagePath`, drawing its
    // identifiers as building it would. `build` must draw every identifier of the state (its own
    // first); `holder` keeps the key's stack alive.
    void render(const Key& key, const std::shared_ptr<const ImageAdjustmentStack>& holder,
                const std::string& imagePath, const std::function<LuminarAIState(const std::string&)>& build,
                LuminarRenderedState& into);

    // How many states were filled from a template (for tests and benchmarks).
    std::uint64_t filled() const;

private:
    struct Entry {
        std::shared_ptr<const ImageAdjustmentStack> holder;
        std::shared_ptr<const LuminarStateTextTemplate> textTemplate;
        std::optional<std::string> cropText;
        std::int64_t orientation = 1;
        bool refused = false;
    };
    // A run of many distinct stacks would otherwise keep every one of them alive.
    static constexpr std::size_t maxEntries = 4096;

    mutable std::mutex _mutex;
    std::map<Key, std::shared_ptr<Entry>> _entries;
    std::uint64_t _filled = 0;
};

} // namespace quor
