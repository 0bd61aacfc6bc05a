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
    // The MP4 index lists every sample, so the count is known without reading the packets.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            return format->streams[i]->nb_frames;
    return 0;
}

}  // namespace stage
