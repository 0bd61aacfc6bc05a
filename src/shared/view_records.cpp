/*
 * Publishes the fields of both view records to the engine's type registry; each string repeats its
 * member's name exactly, including the capitals in the second record.
 */
#include "src/shared/view_records.h"

STAGE_REGISTER(ThemeButtons) {
    type.Field("mainButton", &ThemeButtons::mainButton)
        .Field("icon", &ThemeButtons::icon)
        .Field("themeName", &ThemeButtons::themeName)
        .Field("borderImage", &ThemeButtons::borderImage);
}

STAGE_REGISTER(CategorizedParticleButton) {
    type.Field("Button", &CategorizedParticleButton::Button)
        .Field("SelectedMark", &CategorizedParticleButton::SelectedMark)
        .Field("Name", &CategorizedParticleButton::Name);
}
