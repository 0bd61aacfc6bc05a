/*
 * Registers the popup's parts by name; the class holds only references and a flag, without
 * behaviour.
 */
#include "src/editor/pop_up_details.h"

STAGE_REGISTER(PopUpDetails) {
    type.Field("popUpPanel", &PopUpDetails::popUpPanel)
        .Field("mainDialog", &PopUpDetails::mainDialog)
        .Field("backGround", &PopUpDetails::backGround)
        .Field("dismissButton", &PopUpDetails::dismissButton)
        .Field("isActive", &PopUpDetails::isActive);
}
