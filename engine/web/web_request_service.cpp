/*
 * Runs web requests on one thread that owns every libcurl handle. Start and Cancel only queue a
 * shared state under the mutex and wake the loop in Run, which gives each request a Transfer, lets
 * libcurl feed OnBody and OnProgress, and collects the transfers that ended. For those the order
 * is fixed: SettleFile decides the fate of the part file, Finish turns the outcome into a result,
 * then the handle goes. Finish posts to the engine's inbox, and the result is set and the
 * operation ended there; audio takes a further decoding step first.
 */
#include "engine/web/web_request_service.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/audio/audio_clip.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/log_excerpt.h"

namespace stage {
namespace {

// A body kept in memory may not grow past this; big files are for GetFile.
constexpr std::size_t kMemoryBodyLimit = 512u << 20;

// The function-local static runs curl_global_init once however many services are made, and the
// constructor calls this before its thread exists.
void InitialiseCurlOnce() {
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

}  // namespace

// Held by unique_ptr, so its address stays the same while `active` grows or shrinks; libcurl keeps
// raw pointers to it and to errorText.
struct WebRequestService::Transfer {
    std::shared_ptr<WebRequest::State> state;
    // Stays null when the part file could not be created; Finish then asks for no status.
    CURL* easy = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    bool settled = false;  // the part file of a download is renamed or deleted
};

namespace {

// Called by libcurl inside curl_multi_perform. Returning fewer bytes than were offered makes
// libcurl end the transfer with a write error, and writeError keeps the real reason for Finish.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& state = *static_cast<WebRequest::State*>(user);
    const std::size_t bytes = size * count;
    if (state.released) return 0;  // abandons the transfer
    if (state.target == WebRequestTarget::File) {
        if (std::fwrite(data, 1, bytes, state.file) != bytes) {
            state.writeError = "cannot write " + state.partPath + ": " + std::strerror(errno);
            return 0;
        }
    } else {
        // Checked before the insert, so the body never passes 536,870,912 bytes: with 536,870,900
        // held, 12 more fit and 13 are refused.
        if (state.body.size() + bytes > kMemoryBodyLimit) {
            state.writeError = "the body is larger than the " +
                               std::to_string(kMemoryBodyLimit >> 20) +
                               " MB a request may hold in memory";
            return 0;
        }
        state.body.insert(state.body.end(), data, data + bytes);
    }
    state.received += bytes;
    return bytes;
}

// A nonzero return aborts the transfer. libcurl also calls this while no data flows, so a release
// is noticed on a stalled connection too. With 1000 of 4000 bytes it sets 0.25.
int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto& state = *static_cast<WebRequest::State*>(user);
    if (state.released) return 1;
    // 1 is for "done", which only the main thread says.
    if (total > 0)
        state.operation.SetProgress(
            std::min(0.999f, static_cast<float>(now) / static_cast<float>(total)));
    return 0;
}

}  // namespace

WebRequestService::WebRequestService(Engine& engine) : inbox_(engine.inbox()) {
    InitialiseCurlOnce();
    multi_ = curl_multi_init();
    if (!multi_) throw std::runtime_error("cannot start libcurl");
    // Started last, because Run uses multi_ straight away.
    thread_ = std::thread([this] { Run(); });
}

WebRequestService::~WebRequestService() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Cuts short a poll that may be waiting. The join must come before the cleanup, since Run
    // removes its remaining handles from multi_ on its way out.
    curl_multi_wakeup(multi_);
    thread_.join();
    curl_multi_cleanup(multi_);
}

void WebRequestService::Start(std::shared_ptr<WebRequest::State> state) {
    {
        std::lock_guard lock(mutex_);
        starting_.push_back(std::move(state));
    }
    // The one libcurl multi call that may come from another thread. A wakeup sent while the loop
    // is not polling makes its next poll return at once, so a request queued just after the swap
    // does not wait.
    curl_multi_wakeup(multi_);
}

void WebRequestService::Cancel(std::shared_ptr<WebRequest::State> state) {
    {
        std::lock_guard lock(mutex_);
        cancelling_.push_back(std::move(state));
    }
    curl_multi_wakeup(multi_);
}

void WebRequestService::Run() {
    std::vector<std::unique_ptr<Transfer>> active;
    // A transfer that goes before it finished (released, or the engine going) leaves no file.
    auto remove = [&](Transfer* transfer) {
        // Order matters: the handle leaves the multi before it is cleaned up, and both precede
        // closing the file, so no callback can write to a closed one.
        curl_multi_remove_handle(multi_, transfer->easy);
        curl_easy_cleanup(transfer->easy);
        // Does nothing for a transfer that finished normally, whose file is already settled.
        SettleFile(*transfer, false);
        // Destroys the Transfer; the caller's pointer is dead afterwards.
        std::erase_if(active, [&](auto& t) { return t.get() == transfer; });
    };

    for (;;) {
        std::vector<std::shared_ptr<WebRequest::State>> starting, cancelling;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
            // Swapping keeps the lock short; it is not held during network work.
            starting.swap(starting_);
            cancelling.swap(cancelling_);
        }
        // Starts go before cancels, so a request queued and cancelled within one round is found in
        // `active` and removed.
        for (auto& state : starting) {
            auto transfer = std::make_unique<Transfer>();
            transfer->state = state;
            WebRequest::State& s = *state;
            if (s.target == WebRequestTarget::File) {
                // A part file left by a run that died is started again from nothing.
                s.file = std::fopen(s.partPath.c_str(), "wb");
                if (!s.file) {
                    s.writeError = "cannot create " + s.partPath + ": " + std::strerror(errno);
                    transfer->settled = true;
                    // This transfer never enters `active`, so it is finished here. The writeError
                    // set above decides the result.
                    Finish(*transfer, CURLE_WRITE_ERROR);
                    continue;
                }
            }
            CURL* easy = curl_easy_init();
            transfer->easy = easy;
            curl_easy_setopt(easy, CURLOPT_URL, s.url.c_str());
            curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file");
            // Leaves out file, so a server's redirect cannot lead to a local file.
            curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
            curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
            // libcurl must not use signals for its timeouts outside the main thread.
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
            curl_easy_setopt(easy, CURLOPT_USERAGENT, "Pulsereel");
            if (s.options.timeoutSeconds > 0)
                curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                                 static_cast<long>(s.options.timeoutSeconds * 1000));
            // Without this option libcurl's own default connect timeout applies, not an endless
            // wait.
            if (s.options.connectTimeoutSeconds > 0)
                curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                                 static_cast<long>(s.options.connectTimeoutSeconds * 1000));
            if (s.options.lowSpeedSeconds > 0) {
                curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, s.options.lowSpeedBytesPerSecond);
                curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, s.options.lowSpeedSeconds);
            }
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
            // A raw pointer, valid because the Transfer shares ownership of the state until its
            // handle is gone.
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &s);
            curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
            curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &s);
            // Progress calls are off by default; without this OnProgress would never run.
            curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
            curl_multi_add_handle(multi_, easy);
            active.push_back(std::move(transfer));
        }
        for (auto& state : cancelling) {
            auto found = std::find_if(active.begin(), active.end(),
                                      [&](auto& t) { return t->state == state; });
            if (found != active.end()) remove(found->get());
            // OnBody runs on this thread and the transfer is gone, so nothing appends to the body
            // any more.
            state->body.clear();
            state->body.shrink_to_fit();
        }

        int running = 0;
        curl_multi_perform(multi_, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            // Copied now, since the message is no longer valid once remove takes the handle out.
            const CURLcode code = message->data.result;
            long status = 0;
            curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
            // Only a whole body with a success status lands under the requested name (file://
            // has no status); the file is in place before the request completes.
            const bool success = status == 0 || (status >= 200 && status < 300);
            // Before Finish, because a failed close or rename sets writeError, which turns a good
            // download into a DataProcessingError.
            SettleFile(*transfer, code == CURLE_OK && success && !transfer->state->released);
            Finish(*transfer, code);
            remove(transfer);
        }
        // Sleeps until there is socket activity, a libcurl timer is due or a wakeup comes, for a
        // second at most.
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    // Stopping: whatever still runs is abandoned with the engine.
    while (!active.empty()) remove(active.back().get());
}

void WebRequestService::SettleFile(Transfer& transfer, bool keep) {
    WebRequest::State& state = *transfer.state;
    if (transfer.settled || state.target != WebRequestTarget::File) return;
    transfer.settled = true;
    // Closing flushes buffered data, so a full disk may show only here.
    if (state.file && std::fclose(state.file) != 0 && state.writeError.empty())
        state.writeError = "cannot write " + state.partPath + ": " + std::strerror(errno);
    state.file = nullptr;
    std::error_code error;
    if (keep && state.writeError.empty()) {
        std::filesystem::rename(state.partPath, state.filePath, error);
        if (!error) return;
        state.writeError =
            "cannot move " + state.partPath + " onto " + state.filePath + ": " + error.message();
    }
    // Reached when the file is not wanted, when a write failed and when the rename failed.
    std::filesystem::remove(state.partPath, error);
}

void WebRequestService::Finish(Transfer& transfer, int curlCode) {
    auto state = transfer.state;
    long status = 0;
    if (transfer.easy) curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    WebRequestResult result = WebRequestResult::Success;
    std::string error;
    // Tested first: a callback that stopped the transfer also yields a curl error, which would
    // otherwise read as a ConnectionError.
    if (!state->writeError.empty()) {
        result = WebRequestResult::DataProcessingError;
        error = state->writeError;
    } else if (curlCode != CURLE_OK) {
        result = WebRequestResult::ConnectionError;
        error = transfer.errorText[0] ? transfer.errorText
                                      : curl_easy_strerror(static_cast<CURLcode>(curlCode));
    } else if (status >= 400) {
        result = WebRequestResult::ProtocolError;
        error = "HTTP error " + std::to_string(status);
    } else if (state->target == WebRequestTarget::File && status != 0 &&
               (status < 200 || status >= 300)) {
        // A final 1xx or 3xx answer (a redirect that was not followed) brought no body to keep.
        result = WebRequestResult::ProtocolError;
        error = "HTTP status " + std::to_string(status) + " is no success, so " + state->filePath +
                " was not written";
    }
    // Captures the shared state and copies, not the Transfer, which may be gone when this runs.
    inbox_.Post(
        [state, result, status, error] {
            // A release can come between the post and this call; the operation then never
            // completes.
            if (state->released) return;
            state->responseCode = status;
            auto conclude = [state](WebRequestResult outcome, const std::string& reason) {
                // Set before the operation ends, so whoever it resumes reads the final values.
                state->result = outcome;
                state->error = reason;
                if (outcome == WebRequestResult::ConnectionError ||
                    outcome == WebRequestResult::DataProcessingError) {
                    Log::Warning("web request " + LogExcerpt(state->url) + ": " + reason);
                    state->operation.Fail(reason);
                } else {
                    state->operation.Complete();
                }
            };
            if (result == WebRequestResult::Success &&
                state->target == WebRequestTarget::AudioClip) {
                // Decoding is a second, background step; the request is done when it is.
                auto decode = AudioClip::LoadAsync(state->body, state->url);
                decode.OnCompleted([state, decode, conclude] {
                    if (state->released) return;
                    if (decode.failed()) {
                        conclude(WebRequestResult::DataProcessingError, decode.error());
                    } else {
                        state->clip = decode.result();
                        conclude(WebRequestResult::Success, {});
                    }
                });
                // The decode callback concludes instead; falling through would complete the
                // request before its clip exists.
                return;
            }
            conclude(result, error);
        },
        "web request " + state->url);
}

}  // namespace stage
