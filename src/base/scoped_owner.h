// Owns one host or cairo object for a scope and gives it back exactly once: through
// release() on the command's own path, whose result the caller records, or in the
// destructor when a thrown code leaves the scope first (its result then has nowhere
// to go). Reads as the raw object, so it is passed straight to the host or cairo.
#pragma once

#include <utility>

template <typename T, typename Release>
class ScopedOwner {
public:
    // `held` is false where the host handed nothing out, so nothing is given back.
    ScopedOwner(T object, Release release, bool held = true)
        : object_(object), release_(std::move(release)), held_(held) {}
    ~ScopedOwner() {
        if (held_) release_(object_);
    }
    ScopedOwner(const ScopedOwner&) = delete;
    ScopedOwner& operator=(const ScopedOwner&) = delete;

    operator T() const { return object_; }
    T get() const { return object_; }
    bool held() const { return held_; }

    // Gives the object back now and returns what its release returned. Call it only
    // while held(); afterwards the owner holds nothing.
    auto release() {
        held_ = false;
        return release_(object_);
    }

private:
    T object_;
    Release release_;
    bool held_;
};
