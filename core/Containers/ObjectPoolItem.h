#pragma once

namespace quor {

// An object that an ObjectPool hands out and takes back.
class ObjectPoolItem {
public:
    virtual ~ObjectPoolItem() = default;
    // Whether a released item may go back into the pool.
    virtual bool isReusable() const = 0;
    // Prepares the item for its next user; called on release when the releaser asks for it.
    virtual void reset() = 0;
};

} // namespace quor
