// stage — the exception the picture codecs throw for data they cannot read or write.
//
// Its message is the reason alone ("truncated PNG data: ..."); whoever knows the file's name
// puts it in front. Any thread.
#pragma once

#include <stdexcept>
#include <string>

namespace stage {

class PictureError : public std::runtime_error {
  public:
    explicit PictureError(const std::string& reason) : std::runtime_error(reason) {}
};

}  // namespace stage
