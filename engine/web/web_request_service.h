// stage — the web thread: one libcurl multi handle that runs every request of an engine.
//
// Internal to engine/web; WebRequest is the public face. It is an engine service
// (engine.Service<WebRequestService>()), made on the first request: when the engine goes, the
// service stops the thread and abandons what is still running, while the inbox it posts to
// still exists (services go before the inbox closes). Start and Cancel are called on the
// main thread; completions go back through the engine's inbox.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/web/web_request_state.h"

namespace stage {

class Engine;
class Inbox;

class WebRequestService {
  public:
    explicit WebRequestService(Engine& engine);
    ~WebRequestService();
    WebRequestService(const WebRequestService&) = delete;
    WebRequestService& operator=(const WebRequestService&) = delete;

    void Start(std::shared_ptr<WebRequest::State> state);
    void Cancel(std::shared_ptr<WebRequest::State> state);

  private:
    struct Transfer;
    void Run();
    // Closes a download's part file, and renames it onto the requested path when `keep` and
    // nothing went wrong writing it; otherwise deletes it. Once per transfer.
    static void SettleFile(Transfer& transfer, bool keep);
    void Finish(Transfer& transfer, int curlCode);

    Inbox& inbox_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<WebRequest::State>> starting_, cancelling_;
    bool stopping_ = false;
    void* multi_ = nullptr;  // CURLM*
    std::thread thread_;
};

}  // namespace stage
