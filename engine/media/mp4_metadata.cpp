#include "engine/media/mp4_metadata.h"

#include <stdexcept>

#include "engine/ffmpeg/ffmpeg_support.h"

namespace stage {

namespace {

ffmpeg::InputFormatPtr Open(const std::string& path) {
    AVFormatContext* opened = nullptr;
    const int e = avformat_open_input(&opened, path.c_str(), nullptr, nullptr);
    if (e < 0) throw std::runtime_error(path + ": cannot be opened: " + ffmpeg::ErrorText(e));
    return ffmpeg::InputFormatPtr(opened);
}

}  // namespace

std::map<std::string, std::string> ReadMp4Metadata(const std::string& path) {
    const ffmpeg::InputFormatPtr format = Open(path);
    std::map<std::string, std::string> tags;
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = av_dict_get(format->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
        tags[entry->key] = entry->value;
    return tags;
}

std::int64_t ReadMp4VideoFrames(const std::string& path) {
    const ffmpeg::InputFormatPtr format = Open(path);
    const std::int64_t size = format->pb ? avio_size(format->pb) : -1;
    // The MP4 index lists every sample, so the count is known without reading the packets. An
    // index at the front promises samples that a file cut short after it (a copy that stopped,
    // a full disk) no longer holds: only those whose bytes are all there count.
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        AVStream* stream = format->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        const int entries = avformat_index_get_entries_count(stream);
        if (size < 0 || entries == 0) return stream->nb_frames;
        std::int64_t whole = 0;
        for (int e = 0; e < entries; ++e) {
            const AVIndexEntry* entry = avformat_index_get_entry(stream, e);
            if (entry->pos + entry->size <= size) ++whole;
        }
        return whole;
    }
    return 0;
}

}  // namespace stage
