/*
 * Builds web requests and reads them back through a handle that may be empty. Each factory fills a
 * fresh State and passes it through Start, which shares it with the web service; the accessors
 * then read that same State, so copies of a handle agree. An empty handle answers like a request
 * that has already failed, which lets callers skip a validity check, except in audioClip(), which
 * throws.
 */
#include "engine/web/web_request.h"

#include <stdexcept>

#include "engine/core/engine.h"
#include "engine/web/web_request_service.h"
#include "engine/web/web_request_state.h"

namespace stage {
namespace {

// url() and error() return references, so the text for an empty handle must outlive every call.
const std::string kNoRequest = "no request";

}  // namespace

WebRequest WebRequest::Start(std::shared_ptr<State> state) {
    Engine::Current().Service<WebRequestService>().Start(state);
    return WebRequest(std::move(state));
}

WebRequest WebRequest::Get(std::string url, WebRequestOptions options) {
    auto state = std::make_shared<State>();
    state->url = std::move(url);
    state->options = options;
    return Start(std::move(state));
}

// A path of "a.bin" downloads to "a.bin.part". Both names lie in one folder, so the closing step
// can be a plain rename.
WebRequest WebRequest::GetFile(std::string url, std::string path, WebRequestOptions options) {
    auto state = std::make_shared<State>();
    state->url = std::move(url);
    state->target = WebRequestTarget::File;
    state->filePath = std::move(path);
    state->partPath = state->filePath + ".part";
    state->options = options;
    return Start(std::move(state));
}

WebRequest WebRequest::GetAudioClip(std::string url, WebRequestOptions options) {
    auto state = std::make_shared<State>();
    state->url = std::move(url);
    state->target = WebRequestTarget::AudioClip;
    state->options = options;
    return Start(std::move(state));
}

const std::string& WebRequest::url() const {
    return state_ ? state_->url : kNoRequest;
}

// An empty handle yields an operation that has already failed, so a waiting task is not left
// hanging.
AsyncOperation WebRequest::operation() const {
    if (state_) return state_->operation;
    AsyncOperation none;
    none.Fail(kNoRequest);
    return none;
}

bool WebRequest::isDone() const {
    return !state_ || state_->operation.isDone();
}
float WebRequest::progress() const {
    return state_ ? state_->operation.progress() : 0.0f;
}
std::uint64_t WebRequest::downloadedBytes() const {
    return state_ ? state_->received.load() : 0;
}

WebRequestResult WebRequest::result() const {
    return state_ ? state_->result : WebRequestResult::ConnectionError;
}

long WebRequest::responseCode() const {
    return state_ ? state_->responseCode : 0;
}
const std::string& WebRequest::error() const {
    return state_ ? state_->error : kNoRequest;
}

// The span views the shared body without copying it, so it must not be used after Release or once
// the state is gone.
std::span<const std::uint8_t> WebRequest::data() const {
    // The body belongs to the web thread until the request is done.
    if (!state_ || !state_->operation.isDone()) return {};
    return state_->body;
}

std::string WebRequest::text() const {
    auto bytes = data();
    return std::string(bytes.begin(), bytes.end());
}

// The checks run from the most basic cause to the last, so the message names the real reason: a
// 404 passes the first three and throws with "HTTP error 404".
std::shared_ptr<AudioClip> WebRequest::audioClip() const {
    if (!state_) throw std::runtime_error("no request");
    if (state_->target != WebRequestTarget::AudioClip)
        throw std::runtime_error(state_->url + " was not requested as audio");
    if (!state_->operation.isDone())
        throw std::runtime_error(state_->url + ": the request is not done");
    if (!state_->clip) throw std::runtime_error(state_->url + ": no audio clip: " + state_->error);
    return state_->clip;
}

// The flag is shared by all copies of the handle, so a second Release does nothing. It is set
// before anything else because the transfer callbacks and the posted completion test it.
void WebRequest::Release() {
    if (!state_ || state_->released) return;
    state_->released = true;
    if (state_->operation.isDone()) {
        state_->body.clear();
        state_->body.shrink_to_fit();
        state_->clip.reset();
    } else if (WebRequestService* service = Engine::Exists()
                                                ? Engine::Current().FindService<WebRequestService>()
                                                : nullptr) {
        // The web thread drops the transfer and its body; the request never completes.
        service->Cancel(state_);
    }
}

}  // namespace stage
