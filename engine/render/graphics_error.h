// stage — the renderer's failure: a device that cannot be created, a shader that does not
// compile, a target that is not complete. Its message says which and why.
#pragma once

#include <stdexcept>

namespace stage {

class GraphicsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace stage
