// stage — web requests: GET of an http://, https:// or file:// address, into memory, into
// a file (streamed, never held in memory) or decoded as an audio clip.
//
// A WebRequest is a shared handle (copies see the same request). It starts when it is made
// and runs on the engine's one web thread (libcurl, multi interface); its state changes on
// the main thread only, in the inbox phase, so a task may poll it once per frame or
// `co_await request.operation()`.
//
// Outcomes:
// - Success: the server answered with a status below 400 (file://: the file was read); for
//   a download, with a 2xx status.
// - ProtocolError: the server answered with an error status (404, 500, ...), or a download
//   got a final status other than 2xx. The request counts as finished: the error page is the
//   body of a request into memory; a download saves nothing (see GetFile).
// - ConnectionError: no answer: refused, unreachable, name not found, TLS verification
//   failed, timed out, too slow (see below), too many redirects, a missing file:// file.
// - DataProcessingError: the answer came but could not be used: the download file could
//   not be written or moved into place, or the audio could not be decoded.
// `error()` says why in words for every outcome but Success; the operation fails (with the
// same text) for connection and data errors, and completes for the other two.
//
// Redirects are followed (up to 10, http and https only). TLS peers and host names are
// verified against the system's certificates. A request gives up after `timeoutSeconds`
// (0: never) and when it cannot connect within `connectTimeoutSeconds`. A server that keeps
// the connection open but sends less than `lowSpeedBytesPerSecond` for `lowSpeedSeconds` in
// a row is given up on too, so a trickle cannot hold a caller for the whole timeout.
// Release() abandons a running request (it never completes) and frees the body.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/async_operation.h"

namespace stage {

class AudioClip;

enum class WebRequestResult {
    InProgress,
    Success,
    ConnectionError,
    ProtocolError,
    DataProcessingError
};

struct WebRequestOptions {
    double timeoutSeconds = 120;
    double connectTimeoutSeconds = 20;
    // The floor under which a transfer counts as stalled; 0 seconds turns the check off.
    // A link this slow would take over half an hour for a 2 MB song.
    long lowSpeedBytesPerSecond = 1024;
    long lowSpeedSeconds = 10;
};

class WebRequest {
  public:
    // Main thread, with a running Engine.
    static WebRequest Get(std::string url, WebRequestOptions options = {});
    // Streams the body into `<path>.part` and, once all of it has come with a 2xx status
    // (file://: the file was read), renames that onto `path`, replacing what was there, before
    // the request completes. Any other end (an error status, a dropped connection, a write
    // error, Release, the engine going) deletes the part file and leaves `path` as it was.
    static WebRequest GetFile(std::string url, std::string path, WebRequestOptions options = {});
    // Downloads into memory, then decodes on the workers (any format the audio decoder reads).
    static WebRequest GetAudioClip(std::string url, WebRequestOptions options = {});

    WebRequest() = default;  // no request: reads as done with a connection error
    bool valid() const { return static_cast<bool>(state_); }

    const std::string& url() const;
    AsyncOperation operation() const;
    bool isDone() const;
    // 0..1 as the body arrives (0 while its length is unknown), 1 when done.
    float progress() const;
    std::uint64_t downloadedBytes() const;
    WebRequestResult result() const;
    // The HTTP status of the last response (after redirects); 0 for file:// and no answer.
    long responseCode() const;
    const std::string& error() const;

    // The body, for Get and GetAudioClip (empty for GetFile and after Release).
    std::span<const std::uint8_t> data() const;
    std::string text() const;
    // The decoded clip of GetAudioClip; throws std::runtime_error with the reason when
    // there is none (not done, failed, or not an audio request).
    std::shared_ptr<AudioClip> audioClip() const;

    void Release();

    struct State;  // shared with the web thread

  private:
    explicit WebRequest(std::shared_ptr<State> state) : state_(std::move(state)) {}
    static WebRequest Start(std::shared_ptr<State> state);
    std::shared_ptr<State> state_;
};

}  // namespace stage
