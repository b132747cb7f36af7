/*
 * Keeps a per-thread list of the owners being served: the constructor refuses an owner already
 * listed and otherwise adds it, and the destructor takes it out again.
 */
#include "database/ReentrancyGuard.h"

#include "database/DatabaseError.h"

#include <algorithm>
#include <vector>

namespace quor {

namespace {
thread_local std::vector<const void*> ownersEntered;
}

ReentrancyGuard::ReentrancyGuard(const void* owner) : _owner(owner) {
    // Throwing before the push leaves the outer guard's entry alone, as no destructor runs for the
    // refused guard.
    if (isInside(owner))
        throw DatabaseError::misuse(
            "Database methods are not reentrant: a block of this database queue or pool "
            "called the same queue or pool again");
    ownersEntered.push_back(owner);
}

ReentrancyGuard::~ReentrancyGuard() {
    auto found = std::find(ownersEntered.rbegin(), ownersEntered.rend(), _owner);
    // `std::next(found).base()` is the forward iterator to the found entry itself.
    if (found != ownersEntered.rend())
        ownersEntered.erase(std::next(found).base());
}

bool ReentrancyGuard::isInside(const void* owner) {
    return std::find(ownersEntered.begin(), ownersEntered.end(), owner) != ownersEntered.end();
}

} // namespace quor
