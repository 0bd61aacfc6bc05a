/*
 * Joins H.264 files into one MP4 without re-encoding, optionally with a sound encoded beforehand.
 * JoinMp4() opens every part and checks it against the first, then has a Joiner write them to a
 * pending file, which is published only once the join has succeeded. Within the Joiner, the
 * constructor writes the header, Run() copies the parts in order, and CopyPart() shifts each
 * part's timestamps to follow the last while FeedSound() keeps the sound slightly ahead. Packets
 * go through FFmpeg's interleaver, so both streams must keep advancing together.
 */
#include "engine/media/mp4_joiner.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "engine/ffmpeg/ffmpeg_support.h"
#include "engine/media/pending_file.h"

namespace stage {
namespace {

// Sound is written this far ahead of the picture being copied, so that the interleaver always
// has both streams' packets and the file alternates between them in short chunks.
constexpr double kSoundLeadSeconds = 0.5;

// An opened input. Moving a Part, as the vector does when it grows, leaves `video` valid, because
// the stream belongs to the heap-allocated context and not to the Part.
struct Part {
    std::string path;
    ffmpeg::InputFormatPtr format;
    AVStream* video = nullptr;  // owned by `format`
};

Part OpenPart(const std::string& path) {
    Part part;
    part.path = path;
    AVFormatContext* opened = nullptr;
    int e = avformat_open_input(&opened, path.c_str(), nullptr, nullptr);
    if (e < 0) throw std::runtime_error(path + ": cannot be opened: " + ffmpeg::ErrorText(e));
    // Ownership passes here, so the throws below close the input. When opening fails, FFmpeg frees
    // the context itself.
    part.format.reset(opened);
    if ((e = avformat_find_stream_info(opened, nullptr)) < 0)
        throw std::runtime_error(path + ": cannot be read: " + ffmpeg::ErrorText(e));
    const int index = av_find_best_stream(opened, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) throw std::runtime_error(path + ": has no video");
    part.video = opened->streams[index];
    if (part.video->codecpar->codec_id != AV_CODEC_ID_H264)
        throw std::runtime_error(path + ": the video is not H.264");
    return part;
}

std::string SizeText(const AVCodecParameters* p) {
    return std::to_string(p->width) + "x" + std::to_string(p->height);
}

// What makes `part`'s video differ from `first`'s, or "" when the packets can follow each
// other in one stream.
std::string Difference(const Part& first, const Part& part) {
    const AVCodecParameters* a = first.video->codecpar;
    const AVCodecParameters* b = part.video->codecpar;
    if (a->width != b->width || a->height != b->height)
        return "its size is " + SizeText(b) + ", not " + SizeText(a);
    if (a->profile != b->profile) return "its H.264 profile differs";
    if (a->format != b->format) return "its pixel format differs";
    // Compared as values, so 30/1 and 60/2 count as equal.
    if (av_cmp_q(first.video->avg_frame_rate, part.video->avg_frame_rate) != 0)
        return "its frame rate differs";
    // The output stream carries a single set-up, copied from the first part, so packets made with
    // another could not be decoded by it. Sizes are compared first, which keeps memcmp within both
    // buffers.
    if (a->extradata_size != b->extradata_size ||
        (a->extradata_size > 0 && std::memcmp(a->extradata, b->extradata, a->extradata_size)))
        return "its encoder set-up (extradata) differs";
    return {};
}

// Writes one output file: construct it, then call Run() once. It keeps references to the parts and
// a pointer to the sound, so both must outlive it; a null sound gives a file with video only.
class Joiner {
  public:
    Joiner(std::vector<Part>& parts, const EncodedSound* sound, const PendingFile& file,
           std::string name)
        : parts_(parts), sound_(sound), name_(std::move(name)) {
        AVFormatContext* format = nullptr;
        int e = avformat_alloc_output_context2(&format, nullptr, "mp4", file.openPath().c_str());
        // Taken over before the error check, so that Fail() cannot leak the context.
        output_.reset(format);
        if (e < 0 || !output_) Fail("cannot set up the MP4 writer", e);
        const Part& first = parts_.front();
        video_ = avformat_new_stream(format, nullptr);
        if (!video_) Fail("cannot add the video stream", 0);
        if ((e = avcodec_parameters_copy(video_->codecpar, first.video->codecpar)) < 0)
            Fail("cannot copy the video's parameters", e);
        // The tag comes from the input's container; zero lets the MP4 writer choose its own.
        video_->codecpar->codec_tag = 0;
        // Only a request: avformat_write_header may replace it. Timestamps are therefore rescaled
        // later to the stream's actual time base, and not to this value.
        video_->time_base = first.video->time_base;
        video_->avg_frame_rate = first.video->avg_frame_rate;
        if (sound_) {
            audio_ = avformat_new_stream(format, nullptr);
            if (!audio_) Fail("cannot add the audio stream", 0);
            audio_->time_base = sound_->timeBase();
            if ((e = avcodec_parameters_copy(audio_->codecpar, sound_->parameters())) < 0)
                Fail("cannot copy the sound's parameters", e);
        }
        packet_.reset(av_packet_alloc());
        // `soundPacket_` was allocated by its member initializer, before this body ran, and is
        // checked here with the other.
        if (!packet_ || !soundPacket_) Fail("cannot allocate a packet", 0);
        if ((e = avio_open(&output_->pb, file.openPath().c_str(), AVIO_FLAG_WRITE)) < 0)
            Fail("cannot create the file", e);
        AVDictionary* options = nullptr;
        av_dict_set(&options, "movflags", "+faststart", 0);
        e = avformat_write_header(format, &options);
        av_dict_free(&options);
        if (e < 0) Fail("cannot write the MP4 header", e);
    }

    Mp4JoinResult Run() {
        Mp4JoinResult result;
        // Where the next part's first frame goes, in the output's video time base.
        std::int64_t offset = 0;
        for (Part& part : parts_) {
            const std::int64_t frames = CopyPart(part, offset);
            result.partFrames.push_back(frames);
            result.videoFrames += frames;
        }
        if (sound_) {
            // An infinite limit lets every remaining packet through, including sound that runs
            // past the last picture.
            FeedSound(std::numeric_limits<double>::infinity());
            result.soundSamples = sound_->samples();
        }
        int e = av_write_trailer(output_.get());  // faststart moves the index to the front here
        if (e < 0) Fail("cannot finish the file", e);
        // Writes are buffered, so a failed one can surface only in the context's error field. It
        // has to be read before avio_closep clears the pointer.
        if (output_->pb->error < 0) Fail("cannot write to the file", output_->pb->error);
        if ((e = avio_closep(&output_->pb)) < 0) Fail("cannot close the file", e);
        return result;
    }

  private:
    [[noreturn]] void Fail(const std::string& what, int error) const {
        throw std::runtime_error(name_ + ": " + what +
                                 (error ? ": " + ffmpeg::ErrorText(error) : std::string()));
    }

    // Copies the part's video packets so that its first frame shows at `offset`, which it
    // then moves past the part's last frame. Returns the part's frame count.
    std::int64_t CopyPart(Part& part, std::int64_t& offset) {
        AVPacket* packet = packet_.get();
        // `shift` is added to every timestamp of the part. In a 1/15360 time base, if the previous
        // part ended at 153600 and this one starts at pts 1024, the shift is 152576 and the first
        // frame lands on 153600.
        std::int64_t frames = 0, shift = 0, firstPts = 0, end = offset;
        for (;;) {
            int e = av_read_frame(part.format.get(), packet);
            if (e == AVERROR_EOF) break;
            if (e < 0)
                throw std::runtime_error(part.path + ": cannot be read: " + ffmpeg::ErrorText(e));
            if (packet->stream_index != part.video->index) {
                av_packet_unref(packet);
                continue;
            }
            av_packet_rescale_ts(packet, part.video->time_base, video_->time_base);
            if (packet->pts == AV_NOPTS_VALUE || packet->dts == AV_NOPTS_VALUE)
                throw std::runtime_error(part.path + ": a video packet has no timestamps");
            // The first packet in decoding order sets the shift. It must be a key frame, since a
            // decoder coming from the previous part cannot otherwise start here.
            if (frames == 0) {
                if (!(packet->flags & AV_PKT_FLAG_KEY))
                    throw std::runtime_error(part.path +
                                             ": the video does not start with a key frame");
                firstPts = packet->pts;
                shift = offset - firstPts;
            } else if (packet->pts < firstPts) {
                // Such a frame would land before `offset`, on top of the previous part's time.
                throw std::runtime_error(part.path + ": a frame shows before the first key frame");
            }
            packet->pts += shift;
            packet->dts += shift;
            // Decoding stamps must rise strictly across the whole file, so `lastDts_` carries over
            // from part to part. With reordered frames, a part of 300 frames of 512 ticks, decoded
            // two frames ahead of display, ends at dts 152064; the next one then starts at 153600
            // - 1024 = 152576, which passes.
            if (packet->dts <= lastDts_)
                throw std::runtime_error(part.path +
                                         ": its frames do not follow the previous part's in "
                                         "decoding order");
            lastDts_ = packet->dts;
            // Packets arrive in decoding order, so the last one read need not be the last one
            // shown; hence the maximum. A missing duration counts as one tick, so the end still
            // lies past the frame.
            end = std::max(end, packet->pts + std::max<std::int64_t>(packet->duration, 1));
            // A picture packet at dts 15360 in 1/15360 is at 1 s, so sound starting before 1.5 s
            // goes in first.
            FeedSound(static_cast<double>(packet->dts) * av_q2d(video_->time_base) +
                      kSoundLeadSeconds);
            packet->stream_index = video_->index;
            // The byte position referred to the input file and means nothing in the output.
            packet->pos = -1;
            ++frames;
            // The packet comes back blank, ready for the next av_read_frame without an unref.
            e = av_interleaved_write_frame(output_.get(), packet);  // takes the packet's data
            if (e < 0) Fail("cannot write to the file", e);
        }
        if (frames == 0) throw std::runtime_error(part.path + ": has no video frames");
        offset = end;
        return frames;
    }

    // Writes the sound's packets that start before `seconds` into the file.
    void FeedSound(double seconds) {
        if (!sound_) return;
        const auto& packets = sound_->packets();
        // The limit in the sound's own ticks: 1.5 s at 1/48000 is 72000, so a packet at 71680 is
        // written and one at 72704 waits for a later call.
        const double ticks = seconds / av_q2d(sound_->timeBase());
        for (; soundFed_ < packets.size(); ++soundFed_) {
            const AVPacket* source = packets[soundFed_].get();
            if (static_cast<double>(source->pts) >= ticks) break;
            // A new reference, because the writer consumes what it is given and the EncodedSound
            // is const and keeps its packets.
            int e = av_packet_ref(soundPacket_.get(), source);
            if (e < 0) Fail("cannot copy a sound packet", e);
            av_packet_rescale_ts(soundPacket_.get(), sound_->timeBase(), audio_->time_base);
            soundPacket_->stream_index = audio_->index;
            e = av_interleaved_write_frame(output_.get(), soundPacket_.get());
            if (e < 0) Fail("cannot write to the file", e);
        }
    }

    std::vector<Part>& parts_;
    const EncodedSound* sound_;
    std::string name_;
    ffmpeg::OutputFormatPtr output_;
    AVStream* video_ = nullptr;  // owned by `output_`
    AVStream* audio_ = nullptr;
    ffmpeg::PacketPtr packet_;
    ffmpeg::PacketPtr soundPacket_{av_packet_alloc()};
    // The lowest value lets the first packet pass even with a negative decoding stamp, which
    // reordered frames produce.
    std::int64_t lastDts_ = std::numeric_limits<std::int64_t>::min();
    std::size_t soundFed_ = 0;  // the sound's packets written so far
};

}  // namespace

// Throws std::invalid_argument for an empty list and std::runtime_error for a part that cannot be
// used. All parts are opened and compared before the output is created, so a mismatch in the last
// one costs no copying.
Mp4JoinResult JoinMp4(const std::vector<std::string>& parts, const EncodedSound* sound,
                      const std::filesystem::path& destination) {
    if (parts.empty()) throw std::invalid_argument("nothing to join");
    if (av_log_get_level() > AV_LOG_WARNING) av_log_set_level(AV_LOG_WARNING);
    std::vector<Part> opened;
    for (const std::string& path : parts) {
        opened.push_back(OpenPart(path));
        const std::string difference = Difference(opened.front(), opened.back());
        if (!difference.empty())
            throw std::runtime_error(path + ": cannot follow " + parts.front() + ": " + difference);
    }
    // Checked before the copy, so an unsuitable destination is refused before the long work
    // starts.
    RequireRegularOrAbsent(destination);
    const std::filesystem::path folder =
        destination.has_parent_path() ? destination.parent_path() : std::filesystem::path(".");
    PendingFile file = PendingFile::Create(folder);
    Mp4JoinResult result;
    {
        // The inner scope destroys the Joiner, and with it the output context, before the file is
        // published. If Run() throws, Publish() is not reached.
        Joiner joiner(opened, sound, file, destination.string());
        result = joiner.Run();
    }
    file.Publish(destination);
    return result;
}

}  // namespace stage
