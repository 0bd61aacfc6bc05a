#include "engine/core/log_excerpt.h"

#include "engine/core/utf8_text.h"

namespace stage {

std::string LogExcerpt(std::string_view value) {
    // A value a little over the length is kept whole: cutting it would save little and the
    // note of its length would take as much room.
    constexpr std::size_t kSlack = 40;
    if (value.size() <= kLogExcerptLength + kSlack) return std::string(value);
    return std::string(value.substr(0, Utf8Boundary(value, kLogExcerptLength))) + "... (" +
           std::to_string(value.size()) + " bytes)";
}

}  // namespace stage
