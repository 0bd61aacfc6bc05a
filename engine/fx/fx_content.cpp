/*
 * Teaches the global FieldCodecs to read particle effect content from JSON: curves, gradients,
 * their min/max variants, enums and the particle modules. The curve and gradient readers accept
 * several spellings of a value and tell them apart by JSON shape before they read any of it.
 * Nested values mostly go back through the codecs by way of ReadAs, so one reader can use another
 * by type alone. Bad input is reported to the ReadContext under the path of the offending value.
 * Registration runs once, normally from the static initialiser at the end.
 */
#include "engine/fx/fx_content.h"

#include <mutex>
#include <optional>
#include <typeindex>

#include "engine/content/field_codecs.h"
#include "engine/core/curve.h"
#include "engine/fx/gradient.h"
#include "engine/fx/min_max_curve.h"
#include "engine/fx/particle_modules.h"

namespace stage {

namespace {

// These texts go into the Expected messages when a value has none of the accepted shapes. The
// readers below decide what is really accepted, so a form added to or removed from a reader has to
// be changed here as well.
constexpr const char* kCurveForms =
    "a curve: a list of [time, value] or [time, value, inTangent, outTangent] keys, or "
    "{\"keys\": [...], \"tangents\": \"smooth\" | \"linear\"}";
constexpr const char* kMinMaxCurveForms =
    "a number, a curve, {\"curve\": curve, \"multiplier\": number}, {\"min\": number, \"max\": "
    "number} "
    "or {\"min\": curve, \"max\": curve, \"multiplier\": number}";
constexpr const char* kGradientForms =
    "a gradient: {\"colors\": [[time, colour], ...], \"alphas\": [[time, alpha], ...], \"mode\": "
    "\"Blend\" | "
    "\"Fixed\"}";
constexpr const char* kMinMaxGradientForms =
    "a colour, a gradient, {\"min\": colour, \"max\": colour}, {\"min\": gradient, \"max\": "
    "gradient} or "
    "{\"random\": gradient}";

// Reads `value` with whatever codec is registered for T. Success is judged by the problem count:
// if it was 2 before the read and is 3 after, the read failed. The caller must then stop, because
// the problem has already been reported.
template <class T>
bool ReadAs(const Json& value, T& out, ReadContext& context) {
    std::size_t before = context.problemCount();
    // The codec gets only a type index and an untyped pointer, so the index must name exactly the
    // type that `out` points to.
    FieldCodecs::Global().Read(std::type_index(typeid(T)), value, &out, context);
    return context.problemCount() == before;
}

// Reports every key of `value` that is not among `known`; true when there was none.
bool OnlyKeys(const Json& value, std::initializer_list<const char*> known, const std::string& what,
              ReadContext& context) {
    // The loop goes on after an unknown key, so one pass reports all misspelt members and not just
    // the first.
    bool ok = true;
    for (auto& [key, item] : value.items()) {
        bool found = false;
        for (const char* name : known) found = found || key == name;
        if (found) continue;
        std::string names;
        for (const char* name : known) names += (names.empty() ? "" : ", ") + std::string(name);
        // Not read again, but needed: while this scope object lives, the context's path includes
        // the key, so the problem is reported at that member.
        auto at = context.At(key);
        context.Problem(what + " has no member '" + key + "' (known: " + names + ")");
        ok = false;
    }
    return ok;
}

// Tests the shape only, so that a malformed curve still reaches ReadCurve and gets its precise
// message. [[0, 1], [1, 0]] and anything with "keys" count; an empty list does not.
bool LooksLikeCurve(const Json& value) {
    return (value.is_array() && !value.empty() && value.front().is_array()) ||
           (value.is_object() && value.contains("keys"));
}

// One of the three members is enough. {"mode": "Fixed"} is thus taken for a gradient, and
// ReadGradient can say that the colours or alphas are lacking.
bool LooksLikeGradient(const Json& value) {
    return value.is_object() &&
           (value.contains("colors") || value.contains("alphas") || value.contains("mode"));
}

// Accepts a bare list of keys or an object around one. `curve` is not touched until all keys have
// been read, so an early return leaves it as the caller passed it.
void ReadCurve(const Json& value, AnimationCurve& curve, ReadContext& context) {
    const Json* keys = &value;
    TangentMode mode = TangentMode::Linear;
    // Optional because only the object form adds "keys" to the path, and because the scope must
    // outlive the if block below to cover the loop over the keys.
    std::optional<ReadContext::PathScope> atKeys;
    if (value.is_object()) {
        if (!OnlyKeys(value, {"keys", "tangents"}, "a curve", context)) return;
        if (value.contains("tangents")) {
            auto at = context.At("tangents");
            const Json& tangents = value["tangents"];
            if (tangents == "smooth") {
                mode = TangentMode::Smooth;
            } else if (tangents != "linear") {
                context.Expected("\"smooth\" or \"linear\"", tangents);
                return;
            }
        }
        if (!value.contains("keys")) {
            context.Problem("a curve needs \"keys\"");
            return;
        }
        keys = &value["keys"];
        atKeys.emplace(context.At("keys"));
    }
    if (!keys->is_array() || keys->empty()) {
        context.Expected(kCurveForms, *keys);
        return;
    }
    std::vector<Keyframe> frames;
    // Runs parallel to `frames`: true where the key gave its own tangents, which must not be
    // overwritten later.
    std::vector<bool> ownTangents;
    for (std::size_t i = 0; i < keys->size(); ++i) {
        auto at = context.At(i);
        const Json& key = (*keys)[i];
        // Three numbers are refused: with a single tangent it would be unclear whether it is the
        // incoming or the outgoing one.
        if (!key.is_array() || (key.size() != 2 && key.size() != 4)) {
            context.Expected("a key: [time, value] or [time, value, inTangent, outTangent]", key);
            return;
        }
        // Starts as zeros so that a two-number key has defined tangents until SetTangents replaces
        // them.
        float numbers[4] = {0, 0, 0, 0};
        for (std::size_t n = 0; n < key.size(); ++n) {
            auto item = context.At(n);
            if (!ReadAs(key[n], numbers[n], context)) return;
        }
        // Equal times are allowed, so [[0, 0], [1, 0], [1, 5]] passes, while a key at 0.5 after
        // one at 1 is refused.
        if (!frames.empty() && numbers[0] < frames.back().time) {
            context.Problem("key times must not decrease (" + std::to_string(numbers[0]) +
                            " comes after " + std::to_string(frames.back().time) + ")");
            return;
        }
        frames.push_back({numbers[0], numbers[1], numbers[2], numbers[3]});
        ownTangents.push_back(key.size() == 4);
    }
    // SetTangents finds a key by its index, so all keys must be in the curve first. With keys of
    // two, four and two numbers, indices 0 and 2 get tangents computed by `mode` and index 1 keeps
    // those it was given.
    curve.SetKeys(std::move(frames));
    for (std::size_t i = 0; i < ownTangents.size(); ++i)
        if (!ownTangents[i]) curve.SetTangents(i, mode);
}

// Tries the short forms first, a plain number and then a bare curve, and after them the object
// with named members. The curve test has to come before the OnlyKeys check, which would refuse the
// "keys" member of a curve object.
void ReadMinMaxCurve(const Json& value, MinMaxCurve& out, ReadContext& context) {
    if (value.is_number()) {
        float constant = 0;
        if (!ReadAs(value, constant, context)) return;
        out = MinMaxCurve(constant);
        return;
    }
    if (LooksLikeCurve(value)) {
        AnimationCurve curve;
        ReadCurve(value, curve, context);
        out = MinMaxCurve::OfCurve(std::move(curve));
        return;
    }
    if (!value.is_object()) {
        context.Expected(kMinMaxCurveForms, value);
        return;
    }
    if (!OnlyKeys(value, {"curve", "min", "max", "multiplier"}, "a MinMaxCurve", context)) return;
    // Stays 1 when not given, which leaves the curves at their own height. It is read before the
    // form is known, since both curve forms use it.
    float multiplier = 1;
    if (value.contains("multiplier")) {
        auto at = context.At("multiplier");
        if (!ReadAs(value["multiplier"], multiplier, context)) return;
    }
    const bool between = value.contains("min") || value.contains("max");
    // True when both forms are present or neither is: {"curve": ..., "min": 0} mixes two forms and
    // {"multiplier": 2} names none. Past this line exactly one of the two applies.
    if (value.contains("curve") == between) {
        context.Expected(kMinMaxCurveForms, value);
        return;
    }
    if (value.contains("curve")) {
        auto at = context.At("curve");
        AnimationCurve curve;
        ReadCurve(value["curve"], curve, context);
        out = MinMaxCurve::OfCurve(std::move(curve), multiplier);
        return;
    }
    // `between` needed only one of the two members, so a lone "min" or "max" gets this far and is
    // refused here.
    if (!value.contains("min") || !value.contains("max")) {
        context.Problem("a value between two needs both \"min\" and \"max\"");
        return;
    }
    const Json& low = value["min"];
    const Json& high = value["max"];
    if (low.is_number() && high.is_number()) {
        // Refused rather than ignored, so that {"min": 1, "max": 3, "multiplier": 2} does not
        // quietly yield 1 to 3 when the writer expected 2 to 6.
        if (value.contains("multiplier")) {
            context.Problem("\"multiplier\" scales curves; two constants take none");
            return;
        }
        float lowValue = 0, highValue = 0;
        {
            // The braces end this scope before the one for "max" opens; otherwise a problem in
            // "max" would be reported as lying inside "min".
            auto at = context.At("min");
            if (!ReadAs(low, lowValue, context)) return;
        }
        auto at = context.At("max");
        if (!ReadAs(high, highValue, context)) return;
        out = MinMaxCurve::Between(lowValue, highValue);
        return;
    }
    // The multiplier applies to the pair as a whole; there is no separate one for each curve.
    if (LooksLikeCurve(low) && LooksLikeCurve(high)) {
        AnimationCurve lowCurve, highCurve;
        {
            auto at = context.At("min");
            ReadCurve(low, lowCurve, context);
        }
        {
            auto at = context.At("max");
            ReadCurve(high, highCurve, context);
        }
        out = MinMaxCurve::BetweenCurves(std::move(lowCurve), std::move(highCurve), multiplier);
        return;
    }
    // Reached by mixed pairs such as {"min": 1, "max": [[0, 1], [1, 2]]}, and by members that are
    // neither a number nor shaped like a curve.
    context.Problem("\"min\" and \"max\" must both be numbers or both be curves");
}

// [[time, item], ...] into `keys`, each pair made into a key by `make`.
template <class Key, class Item>
bool ReadKeys(const Json& value, std::vector<Key>& keys, const char* itemName, ReadContext& context,
              Key (*make)(float time, const Item& item)) {
    // An empty list is accepted and adds no keys; whether that is enough is left to the caller. On
    // failure the keys read so far stay in `keys`, so the caller must drop the vector.
    if (!value.is_array()) {
        context.Expected(std::string("a list of [time, ") + itemName + "] keys", value);
        return false;
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
        auto at = context.At(i);
        const Json& key = value[i];
        if (!key.is_array() || key.size() != 2) {
            context.Expected(std::string("a key: [time, ") + itemName + "]", key);
            return false;
        }
        float time = 0;
        Item item{};
        {
            // The typed zero makes clear that a list index is meant; a bare 0 is also a null
            // pointer constant and could match an overload that takes text.
            auto atTime = context.At(std::size_t{0});
            if (!ReadAs(key[0], time, context)) return false;
        }
        auto atItem = context.At(std::size_t{1});
        if (!ReadAs(key[1], item, context)) return false;
        // Keys are passed on in the order written; times are not compared here as they are in
        // ReadCurve.
        keys.push_back(make(time, item));
    }
    return true;
}

// Collects colour and alpha keys in local lists and assigns `out` once, at the end, so a gradient
// that fails to read leaves the old value in place.
void ReadGradient(const Json& value, Gradient& out, ReadContext& context) {
    if (!value.is_object()) {
        context.Expected(kGradientForms, value);
        return;
    }
    if (!OnlyKeys(value, {"colors", "alphas", "mode"}, "a gradient", context)) return;
    std::vector<GradientColorKey> colors;
    std::vector<GradientAlphaKey> alphas;
    GradientMode mode = GradientMode::Blend;
    if (value.contains("mode")) {
        auto at = context.At("mode");
        if (!ReadAs(value["mode"], mode, context)) return;
    }
    if (value.contains("colors")) {
        auto at = context.At("colors");
        // Key and Item are spelled out because the lambda can turn into a function pointer only
        // when the pointer's type is already known; it cannot be deduced from a lambda.
        if (!ReadKeys<GradientColorKey, Color>(value["colors"], colors, "colour", context,
                                               [](float time, const Color& c) {
                                                   // The key struct takes the colour first and the time
                                                   // second, the reverse of the JSON pair.
                                                   return GradientColorKey{c, time};
                                               }))
            return;
    }
    if (value.contains("alphas")) {
        auto at = context.At("alphas");
        if (!ReadKeys<GradientAlphaKey, float>(value["alphas"], alphas, "alpha", context,
                                               [](float time, const float& a) {
                                                   return GradientAlphaKey{a, time};
                                               }))
            return;
    } else {
        // Without alpha keys the colours carry their own, which is how a short gradient
        // ("#FFFFFF00" to "#FFFFFF") is most naturally written.
        for (const GradientColorKey& key : colors) alphas.push_back({key.color.a, key.time});
    }
    // Either list alone will do. {"colors": []} ends here, since with no colour keys there are no
    // alphas to take from them either.
    if (colors.empty() && alphas.empty()) {
        context.Problem("a gradient needs \"colors\" or \"alphas\"");
        return;
    }
    out = Gradient(std::move(colors), std::move(alphas), mode);
}

// The tests run from the most specific shape to the least: gradient, "random", a min/max pair, and
// a plain colour last. The colour branch takes any remaining object, so a new object form has to
// be tested before it.
void ReadMinMaxGradient(const Json& value, MinMaxGradient& out, ReadContext& context) {
    if (LooksLikeGradient(value)) {
        Gradient gradient;
        if (!ReadAs(value, gradient, context)) return;
        out = MinMaxGradient::OfGradient(std::move(gradient));
        return;
    }
    if (value.is_object() && value.contains("random")) {
        if (!OnlyKeys(value, {"random"}, "a MinMaxGradient", context)) return;
        auto at = context.At("random");
        Gradient palette;
        if (!ReadAs(value["random"], palette, context)) return;
        out = MinMaxGradient::RandomFrom(std::move(palette));
        return;
    }
    if (value.is_object() && (value.contains("min") || value.contains("max"))) {
        if (!OnlyKeys(value, {"min", "max"}, "a MinMaxGradient", context)) return;
        if (!value.contains("min") || !value.contains("max")) {
            context.Problem("a random pick between two needs both \"min\" and \"max\"");
            return;
        }
        const Json& first = value["min"];
        const Json& second = value["max"];
        // Differs only when exactly one side is a gradient, such as a colour string for "min" and
        // {"colors": ...} for "max". Afterwards testing `first` alone settles the kind of both.
        if (LooksLikeGradient(first) != LooksLikeGradient(second)) {
            context.Problem("\"min\" and \"max\" must both be colours or both be gradients");
            return;
        }
        // Built apart from `out`, so that a good "min" followed by a bad "max" does not leave half
        // a value behind.
        MinMaxGradient result;
        if (LooksLikeGradient(first)) {
            result.mode = GradientPickMode::TwoGradients;
            {
                auto at = context.At("min");
                if (!ReadAs(first, result.gradientMin, context)) return;
            }
            auto at = context.At("max");
            // The "max" side goes into the plain `gradient` member, and only "min" has a member of
            // its own; the colour pair below is stored the same way.
            if (!ReadAs(second, result.gradient, context)) return;
        } else {
            result.mode = GradientPickMode::TwoColors;
            {
                auto at = context.At("min");
                if (!ReadAs(first, result.colorMin, context)) return;
            }
            auto at = context.At("max");
            if (!ReadAs(second, result.color, context)) return;
        }
        out = std::move(result);
        return;
    }
    // Text, lists and objects go to the Color codec, which reports what is wrong with them.
    // Numbers, booleans and null cannot be told to be a failed attempt at any one form, so they
    // get the full list of forms.
    if (value.is_string() || value.is_array() || value.is_object()) {
        Color color;
        if (ReadAs(value, color, context)) out = MinMaxGradient(color);
        return;
    }
    context.Expected(kMinMaxGradientForms, value);
}

// The strings are the spellings content uses, so changing one breaks content already written,
// while an enumerator can be renamed in C++ freely. ReadGradient relies on the GradientMode entry
// when it reads "mode" through ReadAs.
void RegisterEnums(FieldCodecs& codecs) {
    codecs.RegisterEnum<SimulationSpace>(
        "simulation space", {{"Local", SimulationSpace::Local}, {"World", SimulationSpace::World}});
    codecs.RegisterEnum<ShapeType>("emitter shape", {{"Point", ShapeType::Point},
                                                     {"Circle", ShapeType::Circle},
                                                     {"Edge", ShapeType::Edge},
                                                     {"Box", ShapeType::Box},
                                                     {"Cone", ShapeType::Cone}});
    codecs.RegisterEnum<SheetAnimation>(
        "sheet animation",
        {{"WholeSheet", SheetAnimation::WholeSheet}, {"SingleRow", SheetAnimation::SingleRow}});
    codecs.RegisterEnum<GradientMode>(
        "gradient mode", {{"Blend", GradientMode::Blend}, {"Fixed", GradientMode::Fixed}});
}

// Binds JSON member names to struct members, one record for each struct. The strings belong to the
// content format and happen to match the C++ names; if a member is renamed, its string should
// stay. A member added to a module cannot be set through its record until it is listed here.
void RegisterModules(FieldCodecs& codecs) {
    codecs.RegisterRecord<MainModule>("main module")
        .Field("duration", &MainModule::duration)
        .Field("loop", &MainModule::loop)
        .Field("prewarm", &MainModule::prewarm)
        .Field("startDelay", &MainModule::startDelay)
        .Field("startLifetime", &MainModule::startLifetime)
        .Field("startSpeed", &MainModule::startSpeed)
        .Field("startSize", &MainModule::startSize)
        .Field("startRotation", &MainModule::startRotation)
        .Field("startColor", &MainModule::startColor)
        .Field("gravityModifier", &MainModule::gravityModifier)
        .Field("simulationSpace", &MainModule::simulationSpace)
        .Field("simulationSpeed", &MainModule::simulationSpeed)
        .Field("maxParticles", &MainModule::maxParticles)
        .Field("playOnAwake", &MainModule::playOnAwake);
    // A burst is not a module but has a record of its own, so it can be read as a value by its
    // type.
    codecs.RegisterRecord<Burst>("burst")
        .Field("time", &Burst::time)
        .Field("count", &Burst::count)
        .Field("cycles", &Burst::cycles)
        .Field("repeatInterval", &Burst::repeatInterval)
        .Field("probability", &Burst::probability);
    codecs.RegisterRecord<EmissionModule>("emission module")
        .Field("enabled", &EmissionModule::enabled)
        .Field("rateOverTime", &EmissionModule::rateOverTime)
        .Field("bursts", &EmissionModule::bursts);
    codecs.RegisterRecord<ShapeModule>("shape module")
        .Field("enabled", &ShapeModule::enabled)
        .Field("shapeType", &ShapeModule::shapeType)
        .Field("radius", &ShapeModule::radius)
        .Field("radiusThickness", &ShapeModule::radiusThickness)
        .Field("angle", &ShapeModule::angle)
        .Field("arc", &ShapeModule::arc)
        .Field("boxSize", &ShapeModule::boxSize)
        .Field("position", &ShapeModule::position)
        .Field("rotation", &ShapeModule::rotation)
        .Field("randomDirectionAmount", &ShapeModule::randomDirectionAmount);
    codecs.RegisterRecord<VelocityOverLifetimeModule>("velocity over lifetime module")
        .Field("enabled", &VelocityOverLifetimeModule::enabled)
        .Field("x", &VelocityOverLifetimeModule::x)
        .Field("y", &VelocityOverLifetimeModule::y)
        .Field("z", &VelocityOverLifetimeModule::z)
        .Field("space", &VelocityOverLifetimeModule::space);
    codecs.RegisterRecord<ColorOverLifetimeModule>("colour over lifetime module")
        .Field("enabled", &ColorOverLifetimeModule::enabled)
        .Field("color", &ColorOverLifetimeModule::color);
    codecs.RegisterRecord<SizeOverLifetimeModule>("size over lifetime module")
        .Field("enabled", &SizeOverLifetimeModule::enabled)
        .Field("separateAxes", &SizeOverLifetimeModule::separateAxes)
        .Field("size", &SizeOverLifetimeModule::size)
        .Field("x", &SizeOverLifetimeModule::x)
        .Field("y", &SizeOverLifetimeModule::y)
        .Field("z", &SizeOverLifetimeModule::z)
        .Field("xMultiplier", &SizeOverLifetimeModule::xMultiplier)
        .Field("yMultiplier", &SizeOverLifetimeModule::yMultiplier)
        .Field("zMultiplier", &SizeOverLifetimeModule::zMultiplier);
    codecs.RegisterRecord<RotationOverLifetimeModule>("rotation over lifetime module")
        .Field("enabled", &RotationOverLifetimeModule::enabled)
        .Field("angularVelocity", &RotationOverLifetimeModule::angularVelocity);
    codecs.RegisterRecord<NoiseModule>("noise module")
        .Field("enabled", &NoiseModule::enabled)
        .Field("separateAxes", &NoiseModule::separateAxes)
        .Field("strength", &NoiseModule::strength)
        .Field("strengthX", &NoiseModule::strengthX)
        .Field("strengthY", &NoiseModule::strengthY)
        .Field("strengthZ", &NoiseModule::strengthZ)
        .Field("frequency", &NoiseModule::frequency)
        .Field("scrollSpeed", &NoiseModule::scrollSpeed)
        .Field("octaveCount", &NoiseModule::octaveCount)
        .Field("octaveMultiplier", &NoiseModule::octaveMultiplier);
    codecs.RegisterRecord<TextureSheetAnimationModule>("texture sheet animation module")
        .Field("enabled", &TextureSheetAnimationModule::enabled)
        .Field("numTilesX", &TextureSheetAnimationModule::numTilesX)
        .Field("numTilesY", &TextureSheetAnimationModule::numTilesY)
        .Field("animation", &TextureSheetAnimationModule::animation)
        .Field("rowIndex", &TextureSheetAnimationModule::rowIndex)
        .Field("randomRow", &TextureSheetAnimationModule::randomRow)
        .Field("frameOverTime", &TextureSheetAnimationModule::frameOverTime)
        .Field("startFrame", &TextureSheetAnimationModule::startFrame)
        .Field("cycleCount", &TextureSheetAnimationModule::cycleCount);
}

}  // namespace

// Can be called many times and from several threads: call_once lets the first call register and
// makes the others wait until it is done. Code that reads effects during its own static
// initialisation can call this first and need not depend on the order in which source files are
// initialised.
void RegisterFxContent() {
    static std::once_flag once;
    std::call_once(once, [] {
        FieldCodecs& codecs = FieldCodecs::Global();
        // The readers look up nested types only when they read, so ReadMinMaxGradient can depend
        // on the Gradient codec whichever of the two is registered first.
        codecs.Register<AnimationCurve>("curve", ReadCurve);
        codecs.Register<MinMaxCurve>("MinMaxCurve", ReadMinMaxCurve);
        codecs.Register<Gradient>("gradient", ReadGradient);
        codecs.Register<MinMaxGradient>("MinMaxGradient", ReadMinMaxGradient);
        RegisterEnums(codecs);
        RegisterModules(codecs);
    });
}

namespace {
// The comma expression runs the registration for its effect and yields true just to have a value
// to store. Nothing reads the constant, hence maybe_unused. In a static library the linker may
// leave out an object file that nothing refers to, and this initialiser with it; an explicit call
// to RegisterFxContent prevents that.
[[maybe_unused]] const bool registered = (RegisterFxContent(), true);
}  // namespace

}  // namespace stage
