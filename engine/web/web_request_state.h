// stage — the state one web request shares between its handles and the web thread.
//
// Internal to engine/web. The web thread owns the transfer fields until it posts the
// completion; from then on only the main thread touches them (the inbox orders the two).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/async_operation.h"
#include "engine/web/web_request.h"

namespace stage {

enum class WebRequestTarget { Memory, File, AudioClip };

struct WebRequest::State {
    std::string url;
    WebRequestTarget target = WebRequestTarget::Memory;
    std::string filePath;
    std::string partPath;  // filePath + ".part": where a download goes until it has finished
    WebRequestOptions options;
    AsyncOperation operation;

    // Web thread while running.
    std::vector<std::uint8_t> body;
    std::FILE* file = nullptr;
    std::string writeError;
    std::atomic<std::uint64_t> received{0};
    std::atomic<bool> released{false};

    // Main thread once done.
    WebRequestResult result = WebRequestResult::InProgress;
    long responseCode = 0;
    std::string error;
    std::shared_ptr<AudioClip> clip;
};

}  // namespace stage
