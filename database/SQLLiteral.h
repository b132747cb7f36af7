#pragma once

// An SQL text together with the values bound to its placeholders, handed around as one value (a
// query built in one place and run in another). The text is a constant of our code; the values
// travel beside it and are always bound, never written into the text. Messages and logs show the
// text only.

#include "database/StatementArguments.h"

#include <string>
#include <utility>

namespace quor {

struct SQLLiteral {
    std::string sql;
    StatementArguments arguments;

    SQLLiteral() = default;
    explicit SQLLiteral(std::string text, StatementArguments values = {})
        : sql(std::move(text)), arguments(std::move(values)) {}
};

} // namespace quor
