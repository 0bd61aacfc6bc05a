// stage — remapping of references while an object tree is copied.
//
// While a CloneScope is open on the current thread, every Ref copy is recorded. After the
// copies are made, Remap() points each recorded Ref whose target was copied at that copy, so a
// copied tree refers to itself, while references to objects outside it stay as they were.
#pragma once

#include <unordered_map>
#include <vector>

#include "engine/core/ref.h"

namespace stage {

class CloneScope {
  public:
    CloneScope();
    ~CloneScope();
    CloneScope(const CloneScope&) = delete;
    CloneScope& operator=(const CloneScope&) = delete;

    void MapObject(ObjectId original, ObjectId copy) { map_[original] = copy; }
    void Remap();

    static CloneScope* Current();
    void Note(RefBase* ref) { refs_.push_back(ref); }

  private:
    CloneScope* previous_;
    std::unordered_map<ObjectId, ObjectId, ObjectIdHash> map_;
    std::vector<RefBase*> refs_;
};

}  // namespace stage
