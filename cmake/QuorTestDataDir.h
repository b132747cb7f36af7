// Every test program's sample-file folder, named by QUOR_TEST_DATA_DIR, which calls this.
#pragma once

extern "C" const char* quorTestDataDir();
