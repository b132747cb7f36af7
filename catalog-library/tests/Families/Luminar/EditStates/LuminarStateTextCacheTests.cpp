/*
 * Checks that state texts served from a cache equal the texts of states built afresh. The first
 * test sends a list of paths through writableStates and then renderedStates, flattens each state
 * with written and compares the two lists. The second hands small render functions to
 * LuminarStateTextTemplate::make, checks which are kept, and compares fill with a direct call of
 * the same function. Both comparisons need a new test::countedUUIDs source for each side, so that
 * a difference in the number or order of identifiers drawn shows up as different text.
 */
#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarStateTextCache.h"
#include "catalog-library/tests/support/LuminarStateBuilder.h"

#include "catalog-library/Catalogs/Families/Luminar/EditStates/LuminarAILayerStateFactory.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarVersionKit.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarWriteTestKit.h"
#include "core/Base/Error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

using namespace quor;
using namespace quor::testing;
using Factory = LuminarAILayerStateFactory;
using luminar_state_building::newUUIDText;

namespace {

// A std::exception from stateText becomes a text of its own, so a path that cannot be written has
// to fail with the same description on both sides instead of ending the test.
std::string textOrFailure(const LuminarWritableState& state) {
    try {
        return state.stateText();
    } catch (const std::exception&) {
        // std::current_exception gives the exception being handled, so it has to be asked for
        // inside the handler.
        return "failed: " + describe(std::current_exception());
    }
}

// Everything the history task writes of a state.
std::vector<std::string> written(const LuminarWritableState& state) {
    // An absent optional is written as "-", which keeps it distinct from a present but empty text.
    return {state.fileUUID(),
            state.stateName(),
            state.isCurrent() ? "current" : "",
            state.isOriginal() ? "original" : "",
            state.stateData().value_or("-"),
            state.cropDescriptionXML().value_or("-"),
            std::to_string(state.imageOrientation()),
            textOrFailure(state)};
}

PhotoDevelopmentAdjustment activeDevelop() {
    PhotoDevelopmentAdjustment d = luminarDevelop();
    d.light.exposure = 0.5;
    d.color.saturation = 12;
    return d;
}

} // namespace

// Versions sharing one stack (and some one geometry) get from the cache what building their states
// gives, drawing the same identifiers: the first of each state is built, the later ones are filled.
TEST(LuminarStateTextCache, renderedStatesAreTheBuiltStates) {
    // The crop goes on the shared stack, the rotation and raw flag on each version of the case,
    // and the alternate size on every second version.
    struct Case {
        const char* what;
        bool crop;
        std::int64_t rotation;
        bool raw;
        bool alternateSizes;
    };
    const Case cases[] = {
        {"develop", false, 0, false, false},
        {"develop with a crop", true, 0, false, false},
        {"turned raw", false, 90, true, false},
        {"two master sizes", false, 0, false, true},
    };
    // The same text in many paths, one the writer must escape, one it cannot write at all.
    const std::vector<std::string> paths{"/p/IMG_1.JPG",    "/p/IMG_2.JPG",    "/Volumes/A & B/<x>.JPG",
                                         "/p/Été 2021.jpg", "IMG_noslash.JPG", "/p/IMG_\xff.JPG",
                                         "/p/IMG_3.JPG"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The versions of a case hold this same pointer, so a cache can recognise their
        // adjustments as shared. The next case starts with another stack.
        auto stack = std::make_shared<StoredAdjustmentStack>();
        stack->_originalImageSize = {6000, 4000};
        stack->_developAdjustment = activeDevelop();
        if (c.crop) {
            CropAdjustment crop(CatalogType::Luminar4);
            crop.isEnabled = true;
            crop.originalSize = {6000, 4000};
            crop.newSize = {3000, 2000};
            stack->_cropAdjustment = crop;
        }
        std::vector<std::shared_ptr<GeometryVersion>> versions;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            auto version = std::make_shared<GeometryVersion>();
            version->_adjustments = stack;
            version->_masterRotation = c.rotation;
            version->_hasRawMaster = c.raw;
            // Versions 1, 3 and 5 become 4000 x 4000 while the others stay 6000 x 4000, so two
            // geometries alternate under one stack and neither may be answered with the other's
            // text.
            if (c.alternateSizes && i % 2 == 1)
                version->_masterFileWidth = 4000;
            versions.push_back(version);
        }
        std::vector<std::vector<std::string>> built;
        {
            // The block ends this source before the next one is made. If one source served both
            // runs, the second would go on where the first stopped and the identifiers would
            // differ.
            const auto uuids = test::countedUUIDs();
            for (std::size_t i = 0; i < paths.size(); ++i)
                for (const auto& state :
                     Factory::writableStates(paths[i], *versions[i], nullptr, std::nullopt))
                    built.push_back(written(state));
        }
        std::vector<std::vector<std::string>> rendered;
        // One cache serves the whole list of paths, and it is declared outside the block because
        // its count is read afterwards.
        LuminarStateTextCache cache;
        {
            const auto uuids = test::countedUUIDs();
            for (std::size_t i = 0; i < paths.size(); ++i)
                for (const auto& state :
                     Factory::renderedStates(paths[i], *versions[i], nullptr, std::nullopt, cache))
                    rendered.push_back(written(state));
        }
        EXPECT_EQ(rendered, built);
        // Without this check a cache that built every state anew would pass the comparison above.
        EXPECT_GT(cache.filled(), 0u);
    }
}

// A template is kept only when the second rendering is what filling the first gives.
TEST(LuminarStateTextCache, templatesRefuseTextsTheyCannotReproduce) {
    using Render = std::function<std::string(const std::string&)>;
    // Lives outside the render function so that it keeps counting from one rendering to the next.
    int calls = 0;
    // When there is no slash, rfind gives npos and npos + 1 wraps to 0, so "plain" stays "plain";
    // "/q/r/s.tif" gives "s.tif".
    const auto name = [](const std::string& path) { return path.substr(path.rfind('/') + 1); };
    struct Case {
        const char* what;
        Render render;
        bool kept;
    };
    const Case cases[] = {
        {"identifiers, path and name",
         [&](const std::string& path) {
             // Drawn but not written: the text holds the second and third identifiers. A template
             // that drew just the two it needs would be one identifier behind the direct
             // rendering.
             const std::string unused = newUUIDText();
             return "<a>" + newUUIDText() + "</a><b>" + path + "</b><c>" + name(path) + "</c>" +
                    newUUIDText();
         },
         true},
        {"a path spelt otherwise",
         [&](const std::string& path) {
             std::string lower = path;
             std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
             return "<b>" + lower + "</b>";
         },
         false},
        {"an identifier spelt otherwise",
         [&](const std::string&) {
             std::string id = newUUIDText();
             id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
             return "<a>" + id + "</a>";
         },
         false},
        {"draws that vary",
         [&](const std::string&) {
             // Odd calls draw one identifier and even calls two, so two renderings in a row cannot
             // agree.
             std::string text = newUUIDText();
             if (++calls % 2 == 0)
                 text += newUUIDText();
             return text;
         },
         false},
        {"a failing rendering", [&](const std::string&) -> std::string { throw Error("no"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto made = LuminarStateTextTemplate::make(c.render);
        EXPECT_EQ(made.has_value(), c.kept);
        // A refused case has no template to fill, and made must not be dereferenced when empty.
        if (!made)
            continue;
        for (const std::string path : {"/p/IMG.JPG", "/q/r/s.tif", "plain"}) {
            std::string expected;
            {
                // This source ends with the block, so fill below starts from the same first
                // identifier as the direct rendering did.
                const auto uuids = test::countedUUIDs();
                expected = c.render(path);
            }
            const auto uuids = test::countedUUIDs();
            EXPECT_EQ(made->fill(newUUIDText, path), expected) << path;
        }
    }
}
