/*
 * Flashes colours on the beat and eases them back to defaultColor in between. OnStart settles the
 * targets: either the first suitable component on this object, or, with
 * shouldChangeParticleMatColor set, the listed images, texts, particle materials and lights. A
 * beat picks a random colour and replaces the running move; while that move holds m_IsBeat,
 * OnUpdate leaves the colours alone.
 */
#include "src/beat/synchronize_color.h"

#include <algorithm>

#include "engine/fx/particle_system_renderer.h"

STAGE_REGISTER(SynchronizeColor) {
    // Only content settings are registered; the component references and _MaterialList are filled
    // in by OnStart.
    type.Field("shouldChangeParticleMatColor", &SynchronizeColor::shouldChangeParticleMatColor)
        .Field("colors", &SynchronizeColor::colors)
        .Field("defaultColor", &SynchronizeColor::defaultColor)
        .Field("_ImageList", &SynchronizeColor::_ImageList)
        .Field("_TextList", &SynchronizeColor::_TextList)
        .Field("_ParticleSystem", &SynchronizeColor::_ParticleSystem)
        .Field("_Lights", &SynchronizeColor::_Lights)
        .Field("_IsAffectedToUserSetting", &SynchronizeColor::_IsAffectedToUserSetting);
}

namespace {

// Colours count as equal when the squared distance of their four components is below 1e-10.
bool SameColor(stage::Color a, stage::Color b) {
    // One component off by 0.001 gives 0.000001 and still differs; off by 0.000005 gives 2.5e-11
    // and counts as equal.
    stage::Color d = a - b;
    return d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a < 1e-10f;
}

// One colour ramp: from `start` toward the target over `timeToBeat`, one step per frame, as
// the float moves do on four components.
struct ColorRamp {
    stage::Color start;
    stage::Color running;
    float elapsed = 0;

    explicit ColorRamp(stage::Color from) : start(from), running(from) {}
    // False once the running colour is the target; otherwise advances and returns true.
    bool Step(stage::Color target, float timeToBeat) {
        if (SameColor(running, target)) return false;
        float t = std::clamp(elapsed / timeToBeat, 0.0f, 1.0f);
        running = start + (target - start) * t;
        // Advanced after use, so the first step yields the start colour unchanged.
        elapsed += stage::Time::deltaTime();
        return true;
    }
};

}  // namespace

stage::Material* SynchronizeColor::OwnMaterialOf(stage::ParticleSystem& system) {
    auto* renderer = system.GetComponent<stage::ParticleSystemRenderer>();
    return renderer ? &renderer->material() : nullptr;
}

void SynchronizeColor::OnStart() {
    // The first match wins, in the order image, text, particle system, light. An object with both
    // an image and a light has only its image driven.
    if (auto* image = GetComponent<stage::Image>()) {
        img = image;
    } else if (auto* text = GetComponent<stage::Text>()) {
        txt = text;
    } else if (auto* system = GetComponent<stage::ParticleSystem>()) {
        particle = system;
        mat = OwnMaterialOf(*system);
    } else if (auto* found = GetComponent<stage::Light>()) {
        light = found;
    }
    if (shouldChangeParticleMatColor) {
        // Collected once, so systems listed later are not picked up. A system without a renderer
        // adds a null entry, which later loops skip.
        for (auto& system : _ParticleSystem)
            if (auto* s = system.Get()) _MaterialList.emplace_back(OwnMaterialOf(*s));
    }
}

stage::Color SynchronizeColor::GetColor() {
    if (colors.empty()) return stage::Color::white();
    // Drawn afresh on each beat, so the same colour can come up twice running.
    num = stage::Random::Range(0, static_cast<int>(colors.size()));
    return colors.at(static_cast<std::size_t>(num));
}

void SynchronizeColor::OnBeat() {
    // Must come before the move starts: a move can finish in its first step and clear m_IsBeat,
    // and raising the flag afterwards would block the easing.
    SoundSyncer::OnBeat();
    ReplaceMove(MoveToColor(GetColor()));
}

stage::Task SynchronizeColor::MoveToColor(stage::Color _target) {
    if (!shouldChangeParticleMatColor) {
        stage::Graphic* graphic = img ? static_cast<stage::Graphic*>(img.Get()) : txt.Get();
        stage::Material* material = particle ? mat.Get() : nullptr;
        if (graphic || material) {
            ColorRamp ramp(graphic ? graphic->color() : material->GetColor(kTintColor));
            while (ramp.Step(_target, timeToBeat)) {
                // Looked up again on every step, because the target may have gone while the task
                // was suspended.
                if (stage::Graphic* g = img ? static_cast<stage::Graphic*>(img.Get()) : txt.Get())
                    g->SetColor(ramp.running);
                else if (stage::Material* m = mat.Get())
                    m->SetColor(kTintColor, ramp.running);
                co_await stage::NextFrame{};
            }
        } else if (stage::Light* l = light.Get()) {
            // A light takes the colour in one step with no ramp. The flag then clears at once, so
            // easing toward rest begins in the same frame.
            l->SetColor(_target);
        }
        m_IsBeat = false;
        co_return;
    }

    for (auto& image : _ImageList)
        if (auto* i = image.Get()) i->SetColor(_target);
    for (auto& text : _TextList)
        if (auto* t = text.Get()) t->SetColor(_target);
    // Materials ramp one after another, each starting when the previous one is done. With
    // timeToBeat 0.025 and 0.01 s frames a ramp writes on four frames, so three materials take
    // about twelve.
    for (std::size_t index = 0; index < _MaterialList.size(); ++index) {
        stage::Material* material = _MaterialList[index].Get();
        if (!material) continue;
        ColorRamp ramp(material->GetColor(kTintColor));
        while (ramp.Step(_target, timeToBeat)) {
            if (stage::Material* m = _MaterialList[index].Get())
                m->SetColor(kTintColor, ramp.running);
            co_await stage::NextFrame{};
        }
    }
    // Reached only after the last material ramp has ended, so listed lights change later than the
    // images and texts.
    for (auto& each : _Lights)
        if (auto* l = each.Get()) l->SetColor(_target);
    m_IsBeat = false;
}

void SynchronizeColor::OnUpdate() {
    // Called first because it may fire a beat; the flag test below then skips easing in that same
    // frame.
    SoundSyncer::OnUpdate();
    if (m_IsBeat) return;
    // One fraction serves every target, so all of them ease at the same pace.
    const float s = RestStep(TotalTimeT);
    if (!shouldChangeParticleMatColor) {
        // Follows the same order of preference as OnStart, so easing acts on the component the
        // beat coloured.
        if (auto* i = img.Get())
            i->SetColor(Eased(i->color(), defaultColor, s));
        else if (auto* t = txt.Get())
            t->SetColor(Eased(t->color(), defaultColor, s));
        else if (auto* m = particle ? mat.Get() : nullptr)
            m->SetColor(kTintColor, Eased(m->GetColor(kTintColor), defaultColor, s));
        else if (auto* l = light.Get())
            l->SetColor(Eased(l->GetColor(), defaultColor, s));
        return;
    }
    for (auto& image : _ImageList)
        if (auto* i = image.Get()) i->SetColor(Eased(i->color(), defaultColor, s));
    for (auto& text : _TextList)
        if (auto* t = text.Get()) t->SetColor(Eased(t->color(), defaultColor, s));
    for (auto& material : _MaterialList)
        if (auto* m = material.Get())
            m->SetColor(kTintColor, Eased(m->GetColor(kTintColor), defaultColor, s));
    for (auto& each : _Lights)
        if (auto* l = each.Get()) l->SetColor(Eased(l->GetColor(), defaultColor, s));
}
