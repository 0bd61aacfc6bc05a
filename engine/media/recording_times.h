// stage — where a recording's time goes: the producers' waits and the encoder thread's work.
//
// Every recorder keeps one, always on (two steady-clock reads per item, one CPU-clock read
// per item on the encoder thread). The main thread's side: the camera input's read-back
// (starting the transfer, collecting the finished frames) and the time it and the sound tap
// spent blocked on a full queue. The encoder thread's side: idle (waiting on an empty queue),
// the RGBA-to-YUV conversion, picture encoding (libx264, and writing its packets), and all of
// its busy wall time and CPU time. The sound thread's side: sound encoding (AAC) and its CPU
// time. x264's own worker threads are
// not in here: their CPU time is the process's less that of the main and encoder threads.
//
// Shared (std::shared_ptr) so that the figures outlive the recorder: the export reads them
// after the recording has gone. Written by the thread each figure names, read from any.
#pragma once

#include "engine/core/time_tally.h"

namespace stage {

struct RecordingTimes {
    // --- the producers' thread (the main thread)
    TimeTally readback;   // the camera input's transfer and collection of frames
    TimeTally frameWait;  // a frame commit blocked on a full queue
    TimeTally soundWait;  // a sound commit blocked on a full queue
    // --- the encoder thread
    TimeTally idle;           // waiting for the next item
    TimeTally conversion;     // RGBA rows to YUV 4:2:0 planes
    TimeTally videoEncoding;  // libx264, and muxing its packets
    TimeTally soundEncoding;  // AAC, and muxing its packets (on the sound thread)
    TimeTally finishing;      // flushing both encoders and writing the index
    TimeTally busy;           // wall time of all the work above
    TimeTally busyCpu;        // the encoder thread's CPU time
    // --- the sound thread (RecorderSoundThread)
    TimeTally soundCpu;  // its CPU time
};

}  // namespace stage
