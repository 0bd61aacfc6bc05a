/*
 * Keeps the innermost open CloneScope of each thread, so that copied refs can be noted in it and
 * later pointed at the clones. Scopes nest, and each must close in reverse order of opening.
 */
#include "engine/core/ref.h"
#include "engine/core/clone_scope.h"

namespace stage {
namespace {
thread_local CloneScope* current_scope = nullptr;
}

namespace detail {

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
        // A ref whose target is not in the map keeps that target.
        if (found != map_.end()) ref->Retarget(found->second);
    }
    refs_.clear();
}

}  // namespace stage
