#pragma once

// The desktop notifications of the conversion screen (end of a run, cancellation). They are shown
// even while the application is in front.

#include <string>

namespace quor {

struct UserNotification {
    std::string title;
    std::string subtitle;
    std::string informativeText;
};

class UserNotifier {
public:
    virtual ~UserNotifier() = default;
    virtual void deliver(const UserNotification& notification) = 0;
};

} // namespace quor
