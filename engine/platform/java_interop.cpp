/*
 * Holds the one installed Java backend behind a mutex, starting with the one that does nothing,
 * and renders call arguments as text. Callers go through the current backend without knowing which
 * it is.
 */
#include "engine/platform/java_interop.h"

#include <mutex>

namespace stage {
namespace {
std::mutex backend_mutex;
std::shared_ptr<JavaInterop>& Backend() {
    static std::shared_ptr<JavaInterop> backend = std::make_shared<NoJavaInterop>();
    return backend;
}
}  // namespace

JavaInterop& JavaInterop::Current() {
    std::lock_guard lock(backend_mutex);
    return *Backend();
}

void JavaInterop::Install(std::shared_ptr<JavaInterop> backend) {
    std::lock_guard lock(backend_mutex);
    // The pointer is never left null, so Current() can dereference it without a check.
    Backend() = backend ? std::move(backend) : std::make_shared<NoJavaInterop>();
}

std::string DescribeJavaArguments(const JavaArguments& arguments) {
    // A null object, the text hi and the list a, b come out as: null, "hi", ["a", "b"].
    std::string text;
    for (const JavaArgument& argument : arguments) {
        if (!text.empty()) text += ", ";
        if (auto* object = std::get_if<JavaObject>(&argument)) {
            text += object->IsNull() ? "null" : object->description();
        } else if (auto* s = std::get_if<std::string>(&argument)) {
            text += "\"" + *s + "\"";
        } else {
            text += "[";
            const auto& list = std::get<std::vector<std::string>>(argument);
            for (std::size_t i = 0; i < list.size(); ++i)
                text += (i ? ", \"" : "\"") + list[i] + "\"";
            text += "]";
        }
    }
    return text;
}

}  // namespace stage
