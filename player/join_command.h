// pulsereel — `pulsereel join SEG... -o OUT [--json]`: the segment files of one video as one
// MP4, the video's packets copied, the sound made and encoded once over the whole length.
// Also what `pulsereel render --jobs` runs once its workers are done.
#pragma once

#include <string>
#include <vector>

#include "player/song_over_frames.h"

namespace pulsereel {

// Exit 0 with the video at `output`, 1 when the segments do not make one video (each reason
// on stderr), 2 for an output it must not write. `madeAhead`, when it fits the segments'
// video, is its sound (made while they rendered); otherwise the join makes the sound itself.
// `quiet`: no summary of the joined file (its caller reports the video).
int RunJoin(const std::vector<std::string>& segments, const std::string& output, bool json,
            const VideoSound* madeAhead = nullptr, bool quiet = false);

}  // namespace pulsereel
