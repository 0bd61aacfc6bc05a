/*
 * Carries a segment's description into its video file's metadata and back out. Before a render, Of
 * fills in the record, its digest and the frame range, then AttachTo adds the recorder's settings
 * and puts the JSON from ToJson into their metadata list. On reading, ReadSegmentInfo tells a
 * segment's comment from a foreign one and hands it to FromJson, which recomputes the digest and
 * checks the ranges.
 */
#include "player/segment_info.h"

#include <cstdio>

#include "engine/media/mp4_metadata.h"
#include "engine/media/mp4_writer.h"

namespace pulsereel {
namespace {

constexpr const char* kVersionKey = "pulsereelSegment";

// Turns a missing member and nlohmann's conversion errors alike into std::runtime_error. The
// library's exceptions do not derive from it, so they would slip past the catch in ReadSegmentInfo
// that adds the path.
template <class T>
T Member(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end())
        throw std::runtime_error(std::string("the segment info has no ") + key);
    try {
        return found->get<T>();
    } catch (const nlohmann::json::exception&) {
        throw std::runtime_error(std::string("the segment info's ") + key + " has the wrong type");
    }
}

}  // namespace

std::string RecordDigest(const ExportRecord& record) {
    std::uint64_t hash = 14695981039346656037ull;
    // Unsigned, so that bytes from 0x80 up are not sign-extended into the upper bits of the hash.
    for (const unsigned char c : record.ToJson().dump()) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[17];
    // Zero padding keeps the length at 16 digits: a hash of 0x2a becomes 000000000000002a.
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Size, frame rate and encoder settings keep their defaults until AttachTo fills them in.
SegmentInfo SegmentInfo::Of(const ExportRecord& record, int segment, int segments,
                            std::int64_t firstFrame, std::int64_t endFrame,
                            std::int64_t totalFrames) {
    SegmentInfo info;
    info.record = record;
    info.recordDigest = RecordDigest(record);
    info.segment = segment;
    info.segments = segments;
    info.firstFrame = firstFrame;
    info.endFrame = endFrame;
    info.totalFrames = totalFrames;
    return info;
}

nlohmann::ordered_json SegmentInfo::ToJson() const {
    nlohmann::ordered_json json;
    json[kVersionKey] = kVersion;
    json["record"] = record.ToJson();
    json["recordDigest"] = recordDigest;
    json["segment"] = segment;
    json["segments"] = segments;
    json["firstFrame"] = firstFrame;
    json["endFrame"] = endFrame;
    json["totalFrames"] = totalFrames;
    json["frameRate"] = frameRate;
    json["width"] = width;
    json["height"] = height;
    json["video"] = video;
    return json;
}

SegmentInfo SegmentInfo::FromJson(const nlohmann::json& json) {
    if (!json.is_object()) throw std::runtime_error("the segment info is not a JSON object");
    // Comes before the other members, so that a different form is reported as such and not as a
    // missing member.
    if (Member<int>(json, kVersionKey) != kVersion)
        throw std::runtime_error("the segment info is of another version than " +
                                 std::to_string(kVersion));
    SegmentInfo info;
    const auto record = json.find("record");
    if (record == json.end()) throw std::runtime_error("the segment info has no record");
    try {
        info.record = ExportRecord::FromJson(*record);
    } catch (const ExportRecordError& e) {
        throw std::runtime_error(std::string("the segment's record: ") + e.what());
    }
    info.recordDigest = Member<std::string>(json, "recordDigest");
    // The digest is taken over the record as read and serialised again, not over the stored text.
    // ExportRecord must therefore come through FromJson and ToJson unchanged, and a change to its
    // JSON can make files already written fail here.
    if (info.recordDigest != RecordDigest(info.record))
        throw std::runtime_error("the segment's record does not match its digest");
    info.segment = Member<int>(json, "segment");
    info.segments = Member<int>(json, "segments");
    info.firstFrame = Member<std::int64_t>(json, "firstFrame");
    info.endFrame = Member<std::int64_t>(json, "endFrame");
    info.totalFrames = Member<std::int64_t>(json, "totalFrames");
    info.frameRate = Member<int>(json, "frameRate");
    info.width = Member<int>(json, "width");
    info.height = Member<int>(json, "height");
    info.video = Member<std::string>(json, "video");
    if (info.segments < 1 || info.segment < 1 || info.segment > info.segments)
        throw std::runtime_error("the segment info's segment " + std::to_string(info.segment) +
                                 "/" + std::to_string(info.segments) + " is not one of 1 to N");
    // An empty range fails too, so frames() is at least 1 afterwards: 90 to 180 of 210 passes, 180
    // to 180 does not.
    if (info.firstFrame < 0 || info.endFrame <= info.firstFrame || info.endFrame > info.totalFrames)
        throw std::runtime_error("the segment info's frames " + std::to_string(info.firstFrame) +
                                 " to " + std::to_string(info.endFrame) + " are not a range of " +
                                 std::to_string(info.totalFrames));
    if (info.frameRate <= 0)
        throw std::runtime_error("the segment info's frame rate is not positive");
    return info;
}

// Call this when the settings are final, since later changes to them do not reach the info. The
// members are set before ToJson runs because the JSON is built from them.
void SegmentInfo::AttachTo(stage::RecorderSettings& settings) {
    width = settings.width;
    height = settings.height;
    frameRate = settings.frameRate;
    video = stage::Mp4VideoSettings(settings);
    settings.metadata.push_back({kTag, ToJson().dump()});
}

std::optional<SegmentInfo> ReadSegmentInfo(const std::string& path) {
    const auto tags = stage::ReadMp4Metadata(path);
    const auto comment = tags.find(SegmentInfo::kTag);
    if (comment == tags.end()) return std::nullopt;
    const nlohmann::json json = nlohmann::json::parse(comment->second, nullptr, false);
    // Parsing without exceptions yields a discarded value for ordinary comment text. Once the
    // version key is there, the comment counts as a segment's and any fault in it throws instead
    // of giving nullopt.
    if (json.is_discarded() || !json.is_object() || !json.contains(kVersionKey))
        return std::nullopt;
    try {
        return SegmentInfo::FromJson(json);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

}  // namespace pulsereel
