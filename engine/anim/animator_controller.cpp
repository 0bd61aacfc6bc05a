/*
 * Turns parsed animator content into immutable controllers and hooks that into asset loading. The
 * registered loader reads a document into plain data and passes it to FromData, which builds each
 * curve with MakeCurve and then calls the constructor. Validation sits in the constructor, so
 * controllers made directly in code meet the same checks. It reports failure by throwing
 * std::invalid_argument, which the loader turns into a content problem and a null asset.
 */
#include "engine/anim/animator_controller.h"

#include <mutex>
#include <stdexcept>

#include "engine/anim/animated_property.h"
#include "engine/content/asset_loaders.h"
#include "engine/content/content_data.h"
#include "engine/content/field_codecs.h"

namespace stage {

AnimationCurve AnimatorController::MakeCurve(const std::vector<std::pair<float, float>>& keys,
                                             CurveTangents tangents) {
    if (tangents == CurveTangents::Linear)
        return AnimationCurve::Through(keys, TangentMode::Linear);
    // Smooth: no corners at inner keys, and motion eases out of the first key and into the
    // last one.
    AnimationCurve curve = AnimationCurve::Through(keys, TangentMode::Smooth);
    // Edits a copy of the keys and sets it back whole. With a single key, front and back are the
    // same element, flattened twice; with none, the guard keeps front() and back() off an empty
    // vector.
    std::vector<Keyframe> flat = curve.keys();
    if (!flat.empty()) {
        flat.front().inTangent = flat.front().outTangent = 0;
        flat.back().inTangent = flat.back().outTangent = 0;
    }
    curve.SetKeys(std::move(flat));
    return curve;
}

AnimatorController::AnimatorController(std::string name, std::vector<AnimatorState> states,
                                       std::string defaultState)
    : Asset(std::move(name)), states_(std::move(states)), defaultState_(std::move(defaultState)) {
    // The name parameter was moved into the Asset base, so the messages below must read
    // this->name().
    for (const AnimatorState& state : states_) {
        if (state.name.empty())
            throw std::invalid_argument("animator controller '" + this->name() +
                                        "': a state has no name");
        for (std::size_t i = 0; i < state.curves.size(); ++i) {
            const AnimatorCurve& curve = state.curves[i];
            std::string problem;
            // The writer found is dropped: the lookup only proves that the pair can be animated,
            // and its problem text ends the message.
            if (!FindPropertyWriter(curve.component, curve.property, problem)) {
                throw std::invalid_argument("animator controller '" + this->name() + "': state '" +
                                            state.name + "': curve " + std::to_string(i) + ": " +
                                            problem);
            }
        }
    }
    // With states "Idle" and "Open" and no default given, "Idle" becomes the default. A controller
    // with neither states nor a default is accepted and keeps an empty one.
    if (defaultState_.empty() && !states_.empty()) defaultState_ = states_.front().name;
    if (!defaultState_.empty() && !FindState(defaultState_))
        throw std::invalid_argument("animator controller '" + this->name() +
                                    "': no state is named '" + defaultState_ + "'");
}

std::shared_ptr<AnimatorController> AnimatorController::FromData(
    const AnimatorControllerData& data) {
    std::vector<AnimatorState> states;
    for (const AnimatorStateData& stateData : data.states) {
        AnimatorState state;
        state.name = stateData.name;
        state.speed = stateData.speed;
        state.loop = stateData.loop;
        state.length = stateData.length;
        for (const AnimationCurveData& curveData : stateData.curves) {
            state.curves.push_back({curveData.path, curveData.component, curveData.property,
                                    MakeCurve(curveData.keys, curveData.tangents)});
        }
        states.push_back(std::move(state));
    }
    return std::make_shared<AnimatorController>(data.name, std::move(states), data.defaultState);
}

// Linear search where the first match wins, so a later state with a duplicate name cannot be found
// by name. The pointer refers into states_ and is valid only while the controller lives.
const AnimatorState* AnimatorController::FindState(std::string_view name) const {
    for (const AnimatorState& state : states_)
        if (state.name == name) return &state;
    return nullptr;
}

void RegisterAnimatorContent() {
    static std::once_flag once;
    std::call_once(once, [] {
        FieldCodecs::Global().RegisterAssetRef<AnimatorController>("AnimatorController");
        AssetLoaders::Global().RegisterKind(
            "animator", [](const AssetLoadRequest& request) -> std::shared_ptr<Asset> {
                AnimatorControllerData data =
                    ReadAnimatorControllerData(*request.document, request.context);
                // Stops before construction when reading has already reported problems.
                if (request.context.HasProblems()) return nullptr;
                if (data.name.empty()) data.name = ContentStem(request.path);
                try {
                    return AnimatorController::FromData(data);
                } catch (const std::invalid_argument& e) {
                    request.context.Problem(e.what());
                    return nullptr;
                }
            });
    });
}

namespace {
// Initialising this constant runs the registration at program start; the comma operator then
// yields true.
[[maybe_unused]] const bool registered = (RegisterAnimatorContent(), true);
}  // namespace

}  // namespace stage
