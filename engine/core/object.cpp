/*
 * Gives each Object its identity through one process-wide table of slots. A constructor takes a
 * slot and keeps the returned slot and generation as its id; the destructor, or an earlier
 * ReleaseIdentity, gives the slot back. Both change the table under its mutex, while Resolve reads
 * only atomics, so writers publish pages, objects and generations with release stores.
 */
#include "engine/core/object.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace stage {
namespace {

// Slots live in fixed pages that never move, so a lookup needs no lock: it reads the page
// pointer, then the slot's object pointer and generation.
constexpr std::uint32_t kPageBits = 12;
constexpr std::uint32_t kPageSize = 1u << kPageBits;
constexpr std::uint32_t kMaxPages = 1u << 14;  // 64 million slots

struct Slot {
    std::atomic<Object*> object{nullptr};
    std::atomic<std::uint32_t> generation{1};
};

struct Page {
    std::array<Slot, kPageSize> slots;
};

class HandleTable {
  public:
    ObjectId Allocate(Object* object) {
        std::lock_guard lock(mutex_);
        std::uint32_t slot;
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else {
            slot = next_++;
            std::uint32_t page = slot >> kPageBits;
            if (page >= kMaxPages) throw std::runtime_error("stage: object handle table is full");
            if (!pages_[page].load(std::memory_order_acquire))
                pages_[page].store(new Page(), std::memory_order_release);
        }
        Slot& s = At(slot);
        s.object.store(object, std::memory_order_release);
        ++live_;
        return {slot, s.generation.load(std::memory_order_relaxed)};
    }

    void Release(ObjectId id) {
        std::lock_guard lock(mutex_);
        Slot& s = At(id.slot);
        s.object.store(nullptr, std::memory_order_release);
        // Raising the generation makes ids of the old owner fail in Resolve. On overflow it goes
        // from 4294967295 to 1, skipping the 0 that a default ObjectId holds.
        std::uint32_t next = s.generation.load(std::memory_order_relaxed) + 1;
        s.generation.store(next == 0 ? 1 : next, std::memory_order_release);
        free_.push_back(id.slot);
        --live_;
    }

    Object* Resolve(ObjectId id) const {
        if (id.slot == 0 || id.slot >= next_.load(std::memory_order_acquire)) return nullptr;
        Page* page = pages_[id.slot >> kPageBits].load(std::memory_order_acquire);
        if (!page) return nullptr;
        // Slot 5000 is entry 904 of page 1: 5000 >> 12 is 1 and 5000 & 4095 is 904.
        const Slot& s = page->slots[id.slot & (kPageSize - 1)];
        if (s.generation.load(std::memory_order_acquire) != id.generation) return nullptr;
        return s.object.load(std::memory_order_acquire);
    }

    std::size_t live() const {
        std::lock_guard lock(mutex_);
        return live_;
    }

  private:
    Slot& At(std::uint32_t slot) {
        return pages_[slot >> kPageBits].load()->slots[slot & (kPageSize - 1)];
    }

    mutable std::mutex mutex_;
    // The trailing () starts the page pointers at null, which Allocate and Resolve read as a page
    // not created yet.
    std::unique_ptr<std::atomic<Page*>[]> pages_ { new std::atomic<Page*>[ kMaxPages ]() };
    // Starts at 1 because slot 0 marks a null id; atomic because Resolve reads it without the
    // lock.
    std::atomic<std::uint32_t> next_{1};
    std::vector<std::uint32_t> free_;
    std::size_t live_ = 0;
};

HandleTable& Table() {
    // Never destroyed: objects with static lifetime may outlive any ordinary static.
    static HandleTable* table = new HandleTable();
    return *table;
}

}  // namespace

Object::Object() : id_(Table().Allocate(this)) {}
Object::Object(std::string name) : id_(Table().Allocate(this)), name_(std::move(name)) {}
Object::Object(const Object& other) : id_(Table().Allocate(this)), name_(other.name_) {}
Object::~Object() {
    ReleaseIdentity();
}

void Object::ReleaseIdentity() {
    // The destructor calls this again after an early release. Without the flag the slot would
    // enter the free list twice, and two objects could then share it.
    if (identityReleased_) return;
    identityReleased_ = true;
    Table().Release(id_);
}

Object* Object::Resolve(ObjectId id) {
    return Table().Resolve(id);
}
std::size_t Object::LiveCount() {
    return Table().live();
}

}  // namespace stage
