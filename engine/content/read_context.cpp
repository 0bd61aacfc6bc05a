/*
 * Gathers the problems found while one JSON source is read, so that they can be reported together
 * and not one at a time. Readers open a scope with At for each step down, and the segments in
 * path_ give Problem and Expected their place. ThrowIfProblems turns the list into one
 * ContentError. Along the way LoadAsset collects the assets used, and NoteObjectReference the
 * references to be resolved once the objects exist.
 */
#include "engine/content/read_context.h"

#include <algorithm>

#include "engine/content/json_number.h"
#include "engine/core/asset.h"

namespace stage {
namespace {

// Beyond this many problems a file is plainly not what the reader expects; the rest would
// only bury the first ones.
constexpr std::size_t kMaxReportedProblems = 50;

std::string Shorten(std::string text, std::size_t limit = 40) {
    if (text.size() > limit) text = text.substr(0, limit) + "...";
    return text;
}

}  // namespace

Json ParseJson(std::string_view text, const std::string& source) {
    try {
        return ParseJsonText<Json>(text);
    } catch (const JsonTextError& e) {
        throw ContentError(source,
                           "not valid JSON" + std::string(e.hasPosition() ? " " : ": ") + e.what());
    }
}

std::string DescribeJson(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return std::string("a bool (") + (value.get<bool>() ? "true" : "false") + ")";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "a number (" + Shorten(value.dump()) + ")";
        case Json::value_t::string:
            return "a text (" + Shorten(value.dump()) + ")";
        case Json::value_t::array:
            return "a list of " + std::to_string(value.size());
        case Json::value_t::object:
            return "an object";
        default:
            return "an unreadable value";
    }
}

ReadContext::ReadContext(std::string source, AssetResolver assets)
    : source_(std::move(source)), assets_(std::move(assets)) {}

ReadContext::PathScope::~PathScope() {
    if (context_) context_->path_.pop_back();
}

// Keep the returned scope in a named variable: its destructor pops the segment, so an unnamed one
// would drop it at once.
ReadContext::PathScope ReadContext::At(std::string_view key) {
    path_.push_back("." + std::string(key));
    return PathScope(*this);
}

ReadContext::PathScope ReadContext::At(std::size_t index) {
    path_.push_back("[" + std::to_string(index) + "]");
    return PathScope(*this);
}

// At("components"), At(2) and At("type") store ".components", "[2]" and ".type", which read as
// components[2].type.
std::string ReadContext::Path() const {
    std::string text;
    for (const std::string& segment : path_) text += segment;
    if (!text.empty() && text.front() == '.') text.erase(0, 1);
    return text;
}

// The count runs on past the limit, but the list stops at 51 entries: 50 problems and one line
// saying there were more.
void ReadContext::ProblemAt(std::string where, std::string message) {
    ++problemCount_;
    if (problems_.size() < kMaxReportedProblems) {
        problems_.push_back({std::move(where), std::move(message)});
    } else if (problems_.size() == kMaxReportedProblems) {
        problems_.push_back({"", "(further problems are not listed)"});
    }
}

void ReadContext::Problem(std::string message) {
    ProblemAt(Path(), std::move(message));
}

void ReadContext::Expected(std::string_view what, const Json& got) {
    Problem("expected " + std::string(what) + ", got " + DescribeJson(got));
}

void ReadContext::ThrowIfProblems() const {
    if (!problems_.empty()) throw ContentError(source_, problems_);
}

// A failed load, thrown or null, becomes a problem at the current path and a null result, so
// reading can go on. An asset used twice is listed once among the dependencies.
std::shared_ptr<Asset> ReadContext::LoadAsset(const std::string& path) {
    if (!assets_) {
        Problem("'" + path + "': assets cannot be loaded here");
        return nullptr;
    }
    try {
        std::shared_ptr<Asset> asset = assets_(path);
        if (!asset) {
            Problem("'" + path + "' did not load");
            return nullptr;
        }
        if (std::find(dependencies_.begin(), dependencies_.end(), asset) == dependencies_.end())
            dependencies_.push_back(asset);
        return asset;
    } catch (const std::exception& e) {
        Problem("'" + path + "' could not be loaded: " + e.what());
        return nullptr;
    }
}

// Keeps the address of `ref`, so it must not move until the reference is resolved. The path is
// stored now because its scopes are closed by then.
void ReadContext::NoteObjectReference(RefBase& ref, const TypeInfo* component, const Json& spec) {
    if (!acceptsObjectReferences_) {
        Problem("a reference to a scene object is only possible inside a scene or a template");
        return;
    }
    pending_.push_back({&ref, component, spec, Path()});
}

}  // namespace stage
