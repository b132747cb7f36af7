#pragma once

// Levels: per channel, five fixed points mapping an input tone to an output tone on the 0 to 1
// scale. New levels map every tone to itself and are switched off.

#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <string>

namespace quor {

struct LevelsDevelopmentAdjustment {
    // An input tone (`src`) and the output tone it maps to (`dest`).
    struct Pair {
        double src = 0;
        double dest = 0;
        bool operator==(const Pair&) const = default;
    };

    // The five points are fixed when the channel is made; a channel is replaced as a whole.
    class Channel {
    public:
        // The identity channel: 0, 0.25, 0.5, 0.75 and 1 each map to themselves.
        Channel() = default;
        Channel(Pair low, Pair shadow, Pair mid, Pair highlight, Pair high)
            : _low(low), _shadow(shadow), _mid(mid), _highlight(highlight), _high(high) {}

        Pair low() const { return _low; }
        Pair shadow() const { return _shadow; }
        Pair mid() const { return _mid; }
        Pair highlight() const { return _highlight; }
        Pair high() const { return _high; }

        // Any point differs from the identity channel's, compared exactly.
        bool isIdentity() const { return *this == Channel(); }
        // "0%: 0.000 -> 0.000 - 25%: 0.250 -> 0.250 - 50%: … - 100%: 1.000 -> 1.000".
        std::string description() const;

        bool operator==(const Channel&) const = default;

    private:
        Pair _low{0.0, 0.0};
        Pair _shadow{0.25, 0.25};
        Pair _mid{0.5, 0.5};
        Pair _highlight{0.75, 0.75};
        Pair _high{1.0, 1.0};
    };

    Channel redChannel;
    Channel greenChannel;
    Channel blueChannel;
    Channel luminanceChannel;
    bool isEnabled = false;
    CatalogType model = CatalogType::Unknown;

    LevelsDevelopmentAdjustment() = default;
    explicit LevelsDevelopmentAdjustment(CatalogType model) : model(model) {}

    // One of the twenty points differs from the identity in its source or destination tone, compared
    // exactly. The switch plays no part.
    bool hasActiveAdjustments() const;
    // Five lines: "LevelsAdjustments[On]", then a line per channel (red, green, blue, luminance).
    std::string description() const;

    bool operator==(const LevelsDevelopmentAdjustment&) const = default;
};

} // namespace quor
