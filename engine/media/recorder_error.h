// stage — why a recording stopped, and the exception that carries the reason.
//
// The stop reason goes beside the readable text, so that whoever shows the failure (an
// export's dialog) can tell a full disk from an encoder failure without parsing the text.
// Any thread.
#pragma once

#include <stdexcept>
#include <string>

namespace stage {

enum class RecorderStopReason {
    None,           // still recording, or finished with a file
    CannotCreate,   // the file or the encoders could not be set up (bad settings included)
    NoSpace,        // the disk is full
    WriteFailed,    // writing the file failed for another reason
    EncoderFailed,  // an encoder refused a frame, or there was nothing to encode
    Abandoned,      // the recording was given up before it finished
};

// "no space", "encoder failed", ...: for logs and messages.
constexpr const char* ToString(RecorderStopReason reason) {
    switch (reason) {
        case RecorderStopReason::None:
            return "none";
        case RecorderStopReason::CannotCreate:
            return "cannot create";
        case RecorderStopReason::NoSpace:
            return "no space";
        case RecorderStopReason::WriteFailed:
            return "write failed";
        case RecorderStopReason::EncoderFailed:
            return "encoder failed";
        case RecorderStopReason::Abandoned:
            return "abandoned";
    }
    return "unknown";
}

class RecorderError : public std::runtime_error {
  public:
    RecorderError(RecorderStopReason reason, const std::string& text)
        : std::runtime_error(text), reason_(reason) {}
    RecorderStopReason reason() const { return reason_; }

  private:
    RecorderStopReason reason_;
};

}  // namespace stage
