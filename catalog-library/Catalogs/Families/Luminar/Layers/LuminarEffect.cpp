/*
 * Reads and writes one effect parameter as a keyed property list. Decoding and encoding both pass
 * through one template, plainFields, which is handed either a field decoder or a field encoder, so
 * the two directions share a single list of keys. The optional data is handled after it, because
 * the type number found among the plain fields decides which of two members holds that data.
 */
#include "catalog-library/Catalogs/Families/Luminar/Layers/LuminarEffect.h"

namespace quor {

namespace {
// An optionalDataType of 1 selects the double array, while 5 and 6 select the string dictionary.
constexpr std::int64_t doubleArrayData = 1;
constexpr std::int64_t legacyDictionaryData = 5;
constexpr std::int64_t dictionaryData = 6;

// Every key of a parameter but "OptionalData", whose reading depends on the type read here.
template <class Coder, class Parameter>
void plainFields(Coder& coder, Parameter& p) {
    coder.optional("GradientColors", p.gradient);
    coder.optional("Hidden", p.hidden);
    coder.optional("Name", p.name);
    coder.optional("OptionalDataType", p.optionalDataType);
    coder.optional("Value", p.value);
    coder.optional("ValueFill", p.valueFill);
    coder.optional("NormalizedValue", p.normalizedValue);
    coder.optional("NonlinearForRaw", p.nonlinearForRaw);
    coder.optional("NumberFormat", p.numberFormat);
    coder.optional("NumberMultiplier", p.numberMultiplier);
    coder.optional("DefaultValueRAW", p.defaultValueRAW);
    coder.optional("DefaultForNonlinearRaw", p.defaultForNonlinearRaw);
    coder.optional("DiscreteValues", p.discreteValues);
    coder.optional("DiscreteValuesMultiplier", p.discreteValuesMultiplier);
    coder.optional("SkipUpdateLowResOnChange", p.skipUpdateLowResOnChange);
    coder.optional("Type", p.type);
    coder.optional("ViewControllerType", p.viewControllerType);
    // The lower-case first letter belongs to the key, unlike the other keys here; altering it
    // changes reading and writing together.
    coder.optional("hiddenCondition", p.hiddenCondition);
    coder.optional("HistorySuffix", p.historySuffix);
    coder.optional("HistoryPrefix", p.historyPrefix);
    coder.optional("VisibleMin", p.visibleMin);
    coder.optional("VisibleMax", p.visibleMax);
}

} // namespace

LuminarEffectParameter LuminarEffectParameter::decode(const PlistKeyedDecoder& decoder) {
    LuminarEffectParameter p;
    plistcoding::FieldDecoder coder{decoder};
    // Has to run first, since it fills p.optionalDataType. If the type is absent, the comparisons
    // below are false and both optional data members stay empty.
    plainFields(coder, p);
    // The one "OptionalData" key is read by the type read above; other types leave it unread.
    if (p.optionalDataType == doubleArrayData)
        p.optionalDataAsDoubleArray = decoder.optional<std::vector<double>>("OptionalData");
    else if (p.optionalDataType == legacyDictionaryData || p.optionalDataType == dictionaryData)
        p.optionalDataAsStringDictionary =
            decoder.optional<std::map<std::string, std::string>>("OptionalData");
    return p;
}

void LuminarEffectParameter::encode(PlistKeyedEncoder& encoder) const {
    plistcoding::FieldEncoder coder{encoder};
    plainFields(coder, *this);
    // Type 5 is read but never written: Luminar's own states written today use 6.
    if (optionalDataType == doubleArrayData)
        encoder.encodeIfPresent("OptionalData", optionalDataAsDoubleArray);
    else if (optionalDataType == dictionaryData)
        encoder.encodeIfPresent("OptionalData", optionalDataAsStringDictionary);
}

} // namespace quor
