// stage — the exception the picture decoders throw for files they cannot read.
//
// Its message is the reason alone ("truncated JPEG data"); the photo loader puts the file's
// name in front when it logs it.
#pragma once

#include <stdexcept>
#include <string>

namespace stage {

class PhotoError : public std::runtime_error {
  public:
    explicit PhotoError(const std::string& reason) : std::runtime_error(reason) {}
};

}  // namespace stage
