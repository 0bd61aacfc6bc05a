// SlideShowEvent — the slideshow's multicast event without arguments (see app_event.h):
//
//   auto id = player.OnAnimationStart.Add([this] { ... });
//   player.OnAnimationStart.Remove(id);
#pragma once

#include "src/shared/app_event.h"

using SlideShowEvent = AppEvent<>;
