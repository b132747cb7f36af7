#pragma once

// A private temporary folder per test, removed at the end; tests build their catalog trees in it.
// The shared one of core/tests/support, under the name the catalog tests use.

#include "core/tests/support/TemporaryFolder.h"

namespace quor::testing {

using TestFolder = TemporaryFolder;

} // namespace quor::testing
