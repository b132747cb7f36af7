// Reading and writing the curve, tuple, levels and vignetting texts of a layer, and the values the
// adjustment building derives from them.

#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneLayerTexts.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneError.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneNumberText.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneRecordEntities.h"
#include "core/Utils/Extensions/Numeric.h"

#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>

namespace quor {

namespace {

using capture_one_text::TupleScanner;

// Calls fn on each non-empty piece of text between separators; stops early when fn answers false.
template <class Fn>
bool forEachPiece(std::string_view text, char separator, Fn&& fn) {
    std::size_t start = 0;
    // The bound is inclusive so that an empty text, or one ending in a separator, still goes
    // through one last round, which finds no piece. That round sets start to text.size() + 1 and
    // ends the loop. An empty text therefore answers true without a single call of fn, and callers
    // must check for "no pieces" themselves.
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start && !fn(text.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

// A third coordinate makes the callback answer false, so the array of two is never overrun and the
// piece is refused. parseDouble allows no blanks, so "0.5,0.5" is a point while "0.5, 0.5" is not.
std::optional<CurvePoint> curvePoint(std::string_view piece) {
    std::string_view coordinates[2];
    int count = 0;
    const bool fits = forEachPiece(piece, ',', [&](std::string_view part) {
        if (count == 2)
            return false;
        coordinates[count++] = part;
        return true;
    });
    if (!fits || count != 2)
        return std::nullopt;
    const auto x = capture_one_text::parseDouble(coordinates[0]);
    const auto y = capture_one_text::parseDouble(coordinates[1]);
    if (!x || !y)
        return std::nullopt;
    return CurvePoint{*x, *y, false};
}

std::optional<std::vector<CurvePoint>> readCurve(std::string_view text) {
    std::vector<CurvePoint> points;
    // One more than the count of ";" is an upper bound for the points: "0.000,0.000;1.000,1.000"
    // has one ";" and two points. Empty pieces only make the real number smaller.
    points.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), ';')) + 1);
    // One unreadable piece stops the walk and refuses the whole curve; leaving out just that point
    // would silently give a curve of another shape.
    const bool read = forEachPiece(text, ';', [&](std::string_view piece) {
        const auto point = curvePoint(piece);
        if (point)
            points.push_back(*point);
        return point.has_value();
    });
    // A text that is empty or holds nothing but ";" passes the walk with read true, so the check
    // for no points is what refuses it.
    if (!read || points.empty())
        return std::nullopt;
    return points;
}

// Only a missing column stands for the neutral curve. A column that is present but empty goes to
// _extractCurve as it is, which logs it and gives nothing.
std::optional<std::vector<CurvePoint>> curveOf(const std::optional<std::string>& column) {
    return _extractCurve(column ? std::string_view(*column) : capture_one_layer_text::neutralCurve);
}

// Four numbers and ";" between them; `trailingSeparator` lets one more ";" end the tuple.
template <class Scan>
std::optional<std::array<double, 4>> scanQuad(std::string_view text, Scan scan, bool trailingSeparator) {
    // `scan` picks the precision of the four numbers. The separator is asked for before every
    // number but the first, so three numbers or two ";" in a row fail here.
    TupleScanner scanner(text);
    std::array<double, 4> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0 && !scanner.scanSeparator(';'))
            return std::nullopt;
        const auto value = scan(scanner);
        if (!value)
            return std::nullopt;
        values[i] = *value;
    }
    // The answer is ignored because the closing ";" is optional. At most one is consumed:
    // "1;2;3;4;" passes, while "1;2;3;4;;" leaves a ";" behind and fails at atEnd.
    if (trailingSeparator)
        scanner.scanSeparator(';');
    if (!scanner.atEnd())
        return std::nullopt;
    return values;
}

} // namespace

std::optional<std::vector<CurvePoint>> _extractCurve(std::string_view text) {
    if (auto points = readCurve(text))
        return points;
    const auto error = CaptureOneError::malformedAdjustmentsInDB(
        "Unable to extract TonalCurve because of corrupted data : " + std::string(text));
    QUOR_CATALOG_LOG(LogLevel::error, "_extractCurve(from:)", "{}", *error.payload());
    return std::nullopt;
}

// Both tests look at the input points, not at the entries already written. For (0.5, 0.2), (0.5,
// 0.4), (0.5, 0.6) each later point equals its input neighbour in x, so only "0.500,0.200" is
// written. Points at x = 0 are exempt: (0, 0) and (0, 0.3) both stay.
std::string asCaptureOneString(std::span<const CurvePoint> points) {
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const CurvePoint& point = points[i];
        if (i > 0 && point.x == points[i - 1].x && point.x > 0 && point.y > 0)
            continue;
        // A NaN x compares false with everything, so it gets past the repeat test above and needs
        // its own check here. The limit leaves a little room above 1: an x of 1.004 is still
        // written, as "1.004".
        if (std::isnan(point.x) || point.x > 1.005)
            continue;
        entries.push_back(fmt::format("{:.3f},{:.3f}", point.x, point.y));
    }
    if (entries.size() > 1)
        return fmt::format("{}", fmt::join(entries, ";"));
    QUOR_CATALOG_LOG(LogLevel::severe, "asCaptureOneString()",
                     "The C1 optimization of Curve:{} resulted in 1 point only:{}. Replaced by default.",
                     CurvePoints(std::vector<CurvePoint>(points.begin(), points.end())).description(),
                     fmt::join(entries, ";"));
    return std::string(capture_one_layer_text::neutralCurve);
}

std::optional<std::array<double, 4>> parseDoubleQuad(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    return scanQuad(
        *text, [](TupleScanner& scanner) { return scanner.scanDouble(); }, true);
}

// Each number is rounded to single precision and then widened, so "0.1" comes back as about
// 0.1000000015 and not as the double 0.1. A closing ";" is refused here, unlike in
// parseDoubleQuad.
std::optional<std::array<double, 4>> parseSemicolonQuad(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    return scanQuad(
        *text, [](TupleScanner& scanner) { return scanner.scanFloat(); }, false);
}

// MARK: - The layer's derived values

std::optional<std::vector<CurvePoint>> ZVARIANTLAYER::rgbCurve() const {
    // This getter and the four below differ only in their column. Nothing is cached: each call
    // parses the text again, and a corrupt text is logged again on each call.
    return curveOf(ZGRADATIONCURVE);
}
std::optional<std::vector<CurvePoint>> ZVARIANTLAYER::redCurve() const {
    return curveOf(ZGRADATIONCURVERED);
}
std::optional<std::vector<CurvePoint>> ZVARIANTLAYER::greenCurve() const {
    return curveOf(ZGRADATIONCURVEGREEN);
}
std::optional<std::vector<CurvePoint>> ZVARIANTLAYER::blueCurve() const {
    return curveOf(ZGRADATIONCURVEBLUE);
}
std::optional<std::vector<CurvePoint>> ZVARIANTLAYER::lumaCurve() const {
    return curveOf(ZGRADATIONCURVEY);
}

// Exactly three single-precision numbers, with no closing ";" allowed. A missing column gives
// nothing here, whereas the curve getters fall back to a neutral value.
std::optional<std::array<double, 3>> ZVARIANTLAYER::whiteBalanceXYZ() const {
    if (!ZWHITEBALANCE)
        return std::nullopt;
    TupleScanner scanner(*ZWHITEBALANCE);
    std::array<double, 3> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0 && !scanner.scanSeparator(';'))
            return std::nullopt;
        const auto value = scanner.scanFloat();
        if (!value)
            return std::nullopt;
        values[i] = *value;
    }
    if (!scanner.atEnd())
        return std::nullopt;
    return values;
}

bool ZVARIANTLAYER::hasLevelsAdjustment() const {
    using namespace capture_one_layer_text;
    // The comparison is on the text, not on the numbers. A missing column, or zeros written as
    // "0;0;0;0", does not count as neutral, so the layer is then reported as having levels.
    const auto is = [](const std::optional<std::string>& column, std::string_view neutral) {
        return column && *column == neutral;
    };
    return !(is(ZLEVELSSHADOW, neutralLowQuad) && is(ZLEVELSTARGETSHADOW, neutralLowQuad) &&
             is(ZMIDTONE, neutralLowQuad) && is(ZLEVELSHIGHLIGHT, neutralHighQuad) &&
             is(ZLEVELSTARGETHIGHLIGHT, neutralHighQuad));
}

namespace {

using Quad = std::optional<std::array<double, 4>>;

// M = (S + H) / 2 + m (H - S) / 2 per channel.
Quad midtonePositions(const Quad& m, const Quad& S, const Quad& H) {
    // m places the midtone between S and H: -1 gives S, 0 the middle, 1 gives H. With S = 0.2, H =
    // 0.8 and m = 0.5 the result is 0.5 + 0.5 * 0.6 * 0.5 = 0.65.
    if (!m || !S || !H)
        return std::nullopt;
    std::array<double, 4> M{};
    for (std::size_t k = 0; k < M.size(); ++k)
        M[k] = ((*S)[k] + (*H)[k]) * 0.5 + (*m)[k] * ((*H)[k] - (*S)[k]) * 0.5;
    return M;
}

} // namespace

std::optional<std::array<double, 4>> ZVARIANTLAYER::levelsMidtonePositions() const {
    // This does not ask hasLevelsAdjustment first, so a neutral layer (S = 0, H = 1, m = 0) still
    // answers 0.5 for every channel.
    return midtonePositions(parseDoubleQuad(ZMIDTONE), parseDoubleQuad(ZLEVELSSHADOW),
                            parseDoubleQuad(ZLEVELSHIGHLIGHT));
}

std::optional<LevelsDevelopmentAdjustment> ZVARIANTLAYER::levelsAdjustment() const {
    if (!hasLevelsAdjustment())
        return std::nullopt;
    const auto S = parseDoubleQuad(ZLEVELSSHADOW);
    const auto H = parseDoubleQuad(ZLEVELSHIGHLIGHT);
    const auto TS = parseDoubleQuad(ZLEVELSTARGETSHADOW);
    const auto TH = parseDoubleQuad(ZLEVELSTARGETHIGHLIGHT);
    const auto M = midtonePositions(parseDoubleQuad(ZMIDTONE), S, H);
    // All five quads are needed, and a missing ZMIDTONE shows up as a missing M. A layer can get
    // this far with an absent column, because hasLevelsAdjustment does not take absent for
    // neutral.
    if (!S || !H || !TS || !TH || !M) {
        QUOR_CATALOG_LOG(LogLevel::error, "levelsAdjustment",
                         "Levels were detected in C1 but some of the data was nil");
        return std::nullopt;
    }
    // Builds five pairs of source and target position: shadow, midtone, highlight and the halfway
    // points between them. With s = 0.2, h = 0.8, m = 0.65, ts = 0 and th = 1 they are (0.2, 0),
    // (0.425, 0.25), (0.65, 0.5), (0.725, 0.75), (0.8, 1). The target midtone is the plain middle
    // of the targets, so ZMIDTONE moves the source side only.
    const auto channel = [&](std::size_t k) {
        using Pair = LevelsDevelopmentAdjustment::Pair;
        const double s = (*S)[k], h = (*H)[k], ts = (*TS)[k], th = (*TH)[k], m = (*M)[k];
        const double mT = (ts + th) * 0.5;
        return LevelsDevelopmentAdjustment::Channel(Pair{s, ts}, Pair{(s + m) * 0.5, (ts + mT) * 0.5},
                                                    Pair{m, mT}, Pair{(h + m) * 0.5, (th + mT) * 0.5},
                                                    Pair{h, th});
    };
    LevelsDevelopmentAdjustment levels(CatalogType::CaptureOne);
    // The position inside each quad decides the channel: red, green, blue, then luminance last.
    levels.redChannel = channel(0);
    levels.greenChannel = channel(1);
    levels.blueChannel = channel(2);
    levels.luminanceChannel = channel(3);
    // The result leaves here switched off although levels were found. The flag does not mean "no
    // levels"; an empty result says that.
    levels.isEnabled = false;
    return levels;
}

// The text is an amount followed by exactly three integers, each after a "|"; a missing or an
// extra field refuses all of it. The second integer wins over the third when the type is chosen:
// "0.5|0|1|1" is Circular, "0.5|0|0|1" EllipticOnCrop and "0.5|0|0|0" CircularOnCrop.
std::optional<CreativeVignetting> ZVARIANTLAYER::creativeVignetting() const {
    if (!ZLENSVIGNETTING || ZLENSVIGNETTING->empty())
        return std::nullopt;
    TupleScanner scanner(*ZLENSVIGNETTING);
    const auto amount = scanner.scanFloat();
    if (!amount)
        return std::nullopt;
    std::array<long long, 3> integers{};
    for (auto& integer : integers) {
        if (!scanner.scanSeparator('|'))
            return std::nullopt;
        const auto value = scanner.scanInteger();
        if (!value)
            return std::nullopt;
        integer = *value;
    }
    if (!scanner.atEnd())
        return std::nullopt;
    CreativeVignetting vignetting;
    vignetting.isEnabled = true;
    vignetting.amount = scaled(*amount, 4, 100);
    // The first integer is read but carries nothing the conversion uses.
    vignetting.type = integers[1] == 1   ? VignettingType::Circular
                      : integers[2] == 1 ? VignettingType::EllipticOnCrop
                                         : VignettingType::CircularOnCrop;
    return vignetting;
}

} // namespace quor
