/*
 * Raises the image's fill on a beat and lets it sink between beats through base-class templates
 * that take a component type and a Read/Write pair.
 */
#include "src/beat/synchronize_image_fill.h"

#include "engine/ui/image.h"

STAGE_REGISTER(SynchronizeImageFill) {
    type.Field("max", &SynchronizeImageFill::max)
        .Field("min", &SynchronizeImageFill::min)
        .Field("_IsAffectedToUserSetting", &SynchronizeImageFill::_IsAffectedToUserSetting);
}

namespace {
float Read(stage::Image& t) {
    return t.fillAmount();
}
void Write(stage::Image& t, float v) {
    t.SetFillAmount(v);
}
}  // namespace

void SynchronizeImageFill::OnBeat() {
    SoundSyncer::OnBeat();
    ReplaceMove(ImageFill(max));
}

void SynchronizeImageFill::OnUpdate() {
    SoundSyncer::OnUpdate();
    // Tested after the base update, so if that update changes m_IsBeat, the easing follows in the
    // same frame.
    if (!m_IsBeat) EaseComponentFloat<stage::Image>(min, TotalTimeT, Read, Write);
}

stage::Task SynchronizeImageFill::ImageFill(float _target) {
    return MoveComponentFloat<stage::Image>(_target, Read, Write);
}
