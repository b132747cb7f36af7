#pragma once

// A DatabaseQueue or DatabasePool serves one block at a time per connection. A block that calls
// back into its own queue or pool (a read inside a write, a write inside a write) would wait for
// itself for ever; ReentrancyGuard notices that on entry and throws a DatabaseError (SQLITE_MISUSE)
// instead. It keeps, per thread, the queues and pools whose blocks the thread is inside.

namespace quor {

class ReentrancyGuard {
public:
    explicit ReentrancyGuard(const void* owner);
    ~ReentrancyGuard();
    ReentrancyGuard(const ReentrancyGuard&) = delete;
    ReentrancyGuard& operator=(const ReentrancyGuard&) = delete;

    // True when the calling thread is inside a block of `owner`.
    static bool isInside(const void* owner);

private:
    const void* _owner;
};

} // namespace quor
