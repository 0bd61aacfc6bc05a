#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/core/clone_scope.h"
#include "engine/core/ref.h"

namespace stage {
namespace {
thread_local CloneScope* current_scope = nullptr;
}

namespace detail {

std::string ReadableTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Drop namespaces: content and logs speak of "RectTransform", not "stage::RectTransform".
    if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
    return name;
}

void NoteCopiedRef(RefBase* ref) {
    if (current_scope) current_scope->Note(ref);
}

}  // namespace detail

CloneScope::CloneScope() : previous_(current_scope) {
    current_scope = this;
}
CloneScope::~CloneScope() {
    current_scope = previous_;
}
CloneScope* CloneScope::Current() {
    return current_scope;
}

void CloneScope::Remap() {
    for (RefBase* ref : refs_) {
        auto found = map_.find(ref->id());
        if (found != map_.end()) ref->Retarget(found->second);
    }
    refs_.clear();
}

}  // namespace stage
