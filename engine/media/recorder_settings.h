// stage — what one MP4 recording is made with.
//
// Plain data, copied into the recorder when it is created.
#pragma once

#include <string>
#include <vector>

namespace stage {

// One entry of an MP4 file's metadata, by libavformat's key ("comment", "title", ...).
struct Mp4Tag {
    std::string key;
    std::string value;
};

// The x264 preset and thread count for a process that may run on `cpus` CPUs (see
// RecorderSettings::preset and encoderThreads), and for this process: the preset by its
// affinity mask (WorkerPool::DefaultThreadCount), the threads by its share of the CPUs
// (WorkerPool::ThreadBudget), so that the workers of a parallel render encode as one process
// would, each with its share of the threads.
std::string X264PresetFor(unsigned cpus);
std::string X264PresetForThisProcess();
std::string X264OptionsFor(unsigned cpus);
std::string X264OptionsForThisProcess();
int X264ThreadsFor(unsigned cpus);
int X264ThreadsForThisProcess();

struct RecorderSettings {
    int width = 0;
    int height = 0;
    int frameRate = 30;
    int sampleRate = 48000;
    int channelCount = 2;          // 1 or 2; 0 records no sound
    int videoBitRate = 5'000'000;  // bits per second
    double keyFrameInterval = 3;   // seconds between key frames (the GOP length)
    int audioBitRate = 0;          // 0: 64 kbit/s per channel

    // The x264 preset, by the CPUs this process may run on (X264PresetFor): veryfast, or
    // ultrafast with CABAC, deblocking and 8x8 transforms (`encoderOptions`) on two CPUs or
    // fewer. Chosen with bench/media/encode_pipeline on a panning, grainy photo-like picture
    // (on all cores of the build machine 417 (ultrafast), 383 (superfast), 182 (veryfast), 85
    // (faster), 66 (fast) and 47 (medium) frames per second) and with bench/export's
    // x264_alone on the whole-run show's own frames: veryfast is the slowest preset that
    // keeps up with the headless renderer with the cores to spare; on two cores the drawing
    // and x264 share them, and x264's CPU time is the export's wall time (recorder_settings.cpp
    // has the figures). The next slower preset (faster) halves the speed.
    std::string preset = X264PresetForThisProcess();
    // x264 options over the preset, in x264-params form ("key=value:key=value"), by the CPUs
    // this process may run on (X264OptionsFor): on two CPUs or fewer CABAC, the deblocking
    // filter and 8x8 transforms, which ultrafast drops; they cost about 3 of the 5–7
    // CPU-seconds ultrafast saves on superfast and take SSIM from 0.981 to 0.988. libx264
    // only warns about an option it does not know: these are the code's own, never the user's.
    std::string encoderOptions = X264OptionsForThisProcess();
    // x264's frame threads: one and a half per CPU this process may run on, as x264 itself
    // would choose, but at most six (X264ThreadsFor); 0 leaves the choice to x264.
    int encoderThreads = X264ThreadsForThisProcess();

    // The file to write, as it is (benches, tests); empty: a pending file (pending_file.h) in
    // `outputFolder`, unseen until the recording is finished.
    std::string outputPath;
    // Where the pending file is made: the folder the video is meant for, so that putting it in
    // place is one rename; empty: the recorder's own folder (Mp4Recorder::DefaultFolder).
    std::string outputFolder;

    // Where to write every frame the encoder is given, as raw YUV 4:2:0 planes one frame
    // after another (what bench/export times libx264 alone on and measures SSIM against);
    // empty: the PULSEREEL_FRAME_DUMP environment variable, when it is set, or nowhere.
    std::string frameDumpPath;

    // Written into the file's metadata; libavformat reads them back by their keys
    // (ReadMp4Metadata).
    std::vector<Mp4Tag> metadata;
};

}  // namespace stage
