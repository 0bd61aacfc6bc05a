// stage — the web thread: one libcurl multi handle that runs every request of an engine.
//
// Internal to engine/media; WebRequest is the public face. One service exists per running
// Engine, made on the first request. It is tied to the engine's lifetime through a phase
// handler that it installs: when the engine goes away, the handler's last copy goes with it
// and stops the thread (abandoning what is still running), before the inbox it posts to is
// gone. Start and Cancel are called on the main thread; completions go back through the
// engine's inbox.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/media/web_request_state.h"

namespace stage {

class Engine;
class Inbox;

class WebRequestService {
  public:
    static WebRequestService& For(Engine& engine);

    explicit WebRequestService(Inbox& inbox);
    ~WebRequestService();
    WebRequestService(const WebRequestService&) = delete;
    WebRequestService& operator=(const WebRequestService&) = delete;

    void Start(std::shared_ptr<WebRequest::State> state);
    void Cancel(std::shared_ptr<WebRequest::State> state);

  private:
    struct Transfer;
    void Run();
    void Finish(Transfer& transfer, int curlCode);

    Inbox& inbox_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<WebRequest::State>> starting_, cancelling_;
    bool stopping_ = false;
    void* multi_ = nullptr;  // CURLM*
    std::thread thread_;
};

}  // namespace stage
