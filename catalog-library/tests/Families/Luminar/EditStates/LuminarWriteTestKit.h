/*
 * Provides fake mapping models with a chosen behaviour, and short ways to make a develop
 * adjustment and a stack holding it. One FakeModels object implements every model interface, and
 * FakeModelContext hands that same object out from each accessor, so a single log shows the calls
 * across models in order. The scalar requirements pass through run, which logs the name and then
 * acts on the FakeAnswer. A test keeps the context, runs the code, and then reads the log and the
 * last brightness from its models member.
 */
#pragma once

// What the tests of the written Luminar states share: mapping-model contexts that log their calls
// and answer as told, and neutral stacks.

#include "catalog-library/Catalogs/Model/Adjustments/Models/MLModelProtocols.h"
#include "catalog-library/tests/support/StoredAdjustmentStack.h"

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quor::testing {

// How a fake model answers every requirement.
enum class FakeAnswer { identity, plusOne, throwing, nothing, notANumber };

// One object is all five models; every call is logged by name, in order.
class FakeModels final : public WhiteBalanceMLModel,
                         public ExposureMLModel,
                         public DynamicRangeMLModel,
                         public ColorMixMLModel,
                         public ExposureGreyMLModel {
public:
    // In the initialiser the outer name is the member and the inner one the parameter.
    explicit FakeModels(FakeAnswer answer) : answer(answer) {}
    FakeAnswer answer;
    // Mutable because the interface methods are const and still have to add to the log.
    mutable std::vector<std::string> calls;

    // Just the quantity being mapped goes to run; the other arguments are ignored. A temp of 5000
    // gives 5000 under identity and 5001 under plusOne.
    std::optional<double> temperature(double temp, double, double) const override {
        return run("temperature", temp);
    }
    std::optional<double> tint(double, double tint, double) const override { return run("tint", tint); }
    std::optional<double> nRGBTemperature(double t, double, double, double, double) const override {
        return run("nRGBTemperature", t);
    }
    std::optional<double> nRGBTint(double, double t, double, double, double) const override {
        return run("nRGBTint", t);
    }
    // This and the other tri requirements pass 0, so identity answers 0 and plusOne answers 1
    // whatever the arguments are.
    std::optional<double> triX(CameraMake, double, double, double) const override { return run("triX", 0); }
    std::optional<double> triZ(CameraMake, double, double, double) const override { return run("triZ", 0); }
    std::optional<double> triXInc(double, double, double) const override { return run("triXInc", 0); }
    std::optional<double> triZInc(double, double, double) const override { return run("triZInc", 0); }
    std::optional<double> triXCorr(CameraMake, double, double, double) const override {
        return run("triXCorr", 0);
    }
    std::optional<double> triZCorr(CameraMake, double, double, double) const override {
        return run("triZCorr", 0);
    }
    std::optional<double> exposure(double, double, double exposure, double) const override {
        return run("exposure", exposure);
    }
    std::optional<double> contrast(double, double, double, double contrast) const override {
        return run("contrast", contrast);
    }
    std::optional<double> saturation(double, double, double, double s, double) const override {
        return run("saturation", s);
    }
    std::optional<double> vibrance(double, double, double, double, double v) const override {
        return run("vibrance", v);
    }
    std::optional<double> highlights(double, double brightness, double h, double, double,
                                     double) const override {
        // Stored before run, so the brightness is known even when the answer is an exception. The
        // blacks requirement stores it too, and the later call wins.
        lastBrightness = brightness;
        return run("highlights", h);
    }
    std::optional<double> shadows(double, double, double, double s, double, double) const override {
        return run("shadows", s);
    }
    std::optional<double> blacks(double, double brightness, double, double, double b, double) const override {
        lastBrightness = brightness;
        return run("blacks", b);
    }
    std::optional<double> whites(double, double, double, double, double, double w) const override {
        return run("whites", w);
    }
    // Starts at -1, unlike the 100 and 30 the tests expect, so a brightness that was never passed
    // is noticed.
    mutable double lastBrightness = -1;

protected:
    // Repeats the pattern of run because the answer is a whole mix and not one number. The call is
    // logged before the switch, so a failing one is logged as well.
    std::optional<ColorMix> greyMix(const GreyChannels& c, double, double) const override {
        calls.push_back("greyMix");
        switch (answer) {
        case FakeAnswer::throwing:
            throw std::runtime_error("grey mix failed");
        case FakeAnswer::nothing:
            return std::nullopt;
        default:
            break;
        }
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Applied to each channel: 40 stays 40 under identity, becomes 41 under plusOne and NaN
        // under notANumber. Throwing and nothing have already left the function.
        const auto v = [&](double x) {
            return answer == FakeAnswer::notANumber ? nan : (answer == FakeAnswer::plusOne ? x + 1 : x);
        };
        // Orange and purple are not set and keep what ColorMix starts with.
        ColorMix mix;
        mix.redValue = v(c.red);
        mix.yellowValue = v(c.yellow);
        mix.greenValue = v(c.green);
        mix.cyanValue = v(c.cyan);
        mix.blueValue = v(c.blue);
        mix.magentaValue = v(c.magenta);
        return mix;
    }
    std::optional<double> greyExposure(const GreyChannels&, double exposure, double) const override {
        return run("greyExposure", exposure);
    }
    std::optional<double> greyContrast(const GreyChannels&, double, double contrast) const override {
        return run("greyContrast", contrast);
    }

private:
    // The parameter own is what identity gives back. Logging comes first, so the log also holds
    // requirements that then throw or answer nothing.
    std::optional<double> run(const char* name, double own) const {
        calls.push_back(name);
        switch (answer) {
        case FakeAnswer::identity:
            return own;
        case FakeAnswer::plusOne:
            return own + 1;
        case FakeAnswer::throwing:
            throw std::runtime_error(std::string(name) + " failed");
        case FakeAnswer::nothing:
            return std::nullopt;
        case FakeAnswer::notANumber:
            // The optional is filled here, so a caller that checks just for presence would take
            // the NaN as an answer.
            return std::numeric_limits<double>::quiet_NaN();
        }
        // Each enumerator returns or throws above; this line gives the function a result for a
        // value outside them.
        return std::nullopt;
    }
};

// Each context makes its own FakeModels, so every new context starts with an empty log.
class FakeModelContext final : public MLModelContext {
public:
    explicit FakeModelContext(FakeAnswer answer) : models(std::make_shared<FakeModels>(answer)) {}
    // Kept as the concrete type so that tests can read the log, which the const interface pointers
    // below do not offer.
    std::shared_ptr<FakeModels> models;

    std::shared_ptr<const WhiteBalanceMLModel> whiteBalanceMLModel() const override { return models; }
    std::shared_ptr<const ExposureMLModel> exposureMLModel() const override { return models; }
    std::shared_ptr<const DynamicRangeMLModel> dynamicRangeMLModel() const override { return models; }
    std::shared_ptr<const ColorMixMLModel> grayMixMLModel() const override { return models; }
    std::shared_ptr<const ExposureGreyMLModel> exposureGreyMLModel() const override { return models; }
};

// Sets nothing beyond the catalog type; tests add the values they need.
inline PhotoDevelopmentAdjustment luminarDevelop() {
    return PhotoDevelopmentAdjustment(CatalogType::Luminar4);
}

// The adjustment is taken by value, so a test may go on changing its own copy. Passing nullopt
// gives a stack with an image size but no develop adjustment.
inline StoredAdjustmentStack stackWith(std::optional<PhotoDevelopmentAdjustment> develop,
                                       bool isRaw = false) {
    StoredAdjustmentStack stack;
    stack._originalImageSize = {6000, 4000};
    stack._originalImageIsRaw = isRaw;
    stack._developAdjustment = std::move(develop);
    return stack;
}

} // namespace quor::testing
