// stage — PerInstance<T>: a member that a copy does not take over.
//
// Instantiate copies components with their implicit copy constructor, so a field added later
// is copied without anyone having to remember it. State that belongs to one live instance
// only (a playing position, a registration, a platform ad, a cache) is wrapped instead: a
// copy of a PerInstance<T> holds a value-initialised T (false, 0, null, empty), and
// assigning one PerInstance to another leaves the target's own value. Otherwise it reads and
// writes like the T it holds:
//
//   PerInstance<bool> registered_;                  // if (!registered_) registered_ = true;
//   PerInstance<std::int64_t> position_;            // position_ += frames;
//   PerInstance<std::unique_ptr<BannerAd>> adView;  // adView->Show(); adView.reset();
//
// A class T is a base of its wrapper, so its members are the wrapper's; a scalar T is held and
// converts both ways. Moving a PerInstance counts as copying it (components are not moved).
#pragma once

#include <type_traits>
#include <utility>

namespace stage {

template <class T>
class PerInstance : public T {
  public:
    using T::T;
    using T::operator=;
    PerInstance() = default;
    PerInstance(T value) : T(std::move(value)) {}
    PerInstance(const PerInstance&) : T() {}
    PerInstance& operator=(const PerInstance&) { return *this; }
};

template <class T>
requires(!std::is_class_v<T>) class PerInstance<T> {
  public:
    PerInstance() = default;
    PerInstance(T value) : value_(value) {}
    PerInstance(const PerInstance&) {}
    PerInstance& operator=(const PerInstance&) { return *this; }
    PerInstance& operator=(T value) {
        value_ = value;
        return *this;
    }

    operator T&() { return value_; }
    operator const T&() const { return value_; }

    // Compound assignment: the language applies no conversion to the left of a built-in one.
    template <class U>
    PerInstance& operator+=(const U& other) {
        value_ += other;
        return *this;
    }
    template <class U>
    PerInstance& operator-=(const U& other) {
        value_ -= other;
        return *this;
    }

  private:
    T value_{};
};

// What a registered field of type V holds: V itself, or the T of a PerInstance<T>, so that
// content sets a wrapped field like a plain one.
template <class V>
struct FieldValue {
    using Type = V;
    static constexpr bool kPerInstance = false;
    static V& Of(V& field) { return field; }
};
template <class T>
struct FieldValue<PerInstance<T>> {
    using Type = T;
    static constexpr bool kPerInstance = true;
    static T& Of(PerInstance<T>& field) { return static_cast<T&>(field); }
};

}  // namespace stage
