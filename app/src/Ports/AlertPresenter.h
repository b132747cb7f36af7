#pragma once

// Questions and errors of the screens are modal alerts: the call returns when the user has answered,
// with the button pressed. The shell presents them with its own widgets; tests answer them.

#include <optional>
#include <string>
#include <vector>

namespace quor {

// The answer of an alert: its first, second or third button (in the order they were given).
enum class ModalResponse : int {
    alertFirstButtonReturn = 1000,
    alertSecondButtonReturn = 1001,
    alertThirdButtonReturn = 1002,
};

enum class AlertStyle { informational, warning, critical };

struct AlertRequest {
    std::string messageText;
    std::string informativeText;
    // At most three titles; the first is the default button.
    std::vector<std::string> buttonTitles;
    AlertStyle style = AlertStyle::warning;
    // A text the alert offers to copy (a path nothing could open): the alert shows it selectable and
    // adds a Copy button that puts it on the clipboard without closing the alert.
    std::optional<std::string> copyableText = std::nullopt;
};

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // Shows the alert application-modally and waits for the answer (main thread).
    virtual ModalResponse runModal(const AlertRequest& request) = 0;
};

} // namespace quor
