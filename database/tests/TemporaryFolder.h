#pragma once

// The shared private test folder (core/tests/support), under the name the database tests use.

#include "core/tests/support/TemporaryFolder.h"
