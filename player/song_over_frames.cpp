#include "player/song_over_frames.h"

#include <memory>

#include "engine/audio/audio_decoder.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/core/stage.h"
#include "src/music/song_playback.h"

namespace pulsereel {

SongSamples SongOverFrames(const ExportRecord& record, std::int64_t frames, int frameRate) {
    const std::shared_ptr<stage::AudioClip> clip = stage::AudioDecoder::DecodeFile(record.song);
    stage::Engine engine(std::make_unique<stage::FixedClock>(1.0 / frameRate));
    SongSamples sound;
    {
        stage::AudioSystem audio(engine, {stage::AudioOutputKind::Offline});
        sound.sampleRate = audio.sampleRate();
        sound.channels = audio.channels();
        const std::int64_t total = frames * sound.sampleRate / frameRate;
        sound.interleaved.reserve(static_cast<std::size_t>(total * sound.channels));

        auto& music = stage::GameObject::Create("Music").AddComponent<stage::AudioSource>();
        music.playOnAwake = false;
        music.loop = true;
        music.clip = clip;
        music.AddTap([&sound](const stage::AudioBlock& block) {
            sound.interleaved.insert(sound.interleaved.end(), block.samples.begin(),
                                     block.samples.end());
        });
        SongPlayback::Play(music, record.songStart);
        music.SetFade(
            SongPlayback::FadeFor(static_cast<double>(frames) / frameRate, record.fadeOut));
        // Frame by frame, as the offline output pulls: the whole samples of the time passed.
        // The frame the music starts in mixes its first block before the first picture is
        // taken: the block ends at the picture's time, and the recorder leaves it out.
        audio.MixFrames(sound.sampleRate / frameRate);
        sound.interleaved.clear();
        for (std::int64_t frame = 1; frame <= frames; ++frame)
            audio.MixFrames(frame * sound.sampleRate / frameRate -
                            (frame - 1) * sound.sampleRate / frameRate);
        engine.scenes().activeScene().DestroyAll();
        // A recording completes sound that stops short of its last frame with silence.
        sound.interleaved.resize(static_cast<std::size_t>(total * sound.channels), 0.0f);
    }
    return sound;
}

VideoSound MakeVideoSound(const ExportRecord& record, std::int64_t frames, int frameRate) {
    const SongSamples samples = SongOverFrames(record, frames, frameRate);
    stage::AacSettings settings;
    settings.sampleRate = samples.sampleRate;
    settings.channelCount = samples.channels;
    return {
        record.song,    record.songStart,
        record.fadeOut, frames,
        frameRate,      stage::EncodedSound::Encode(settings, samples.interleaved, record.song)};
}

}  // namespace pulsereel
