#include "driver/driver.h"

int RunOrvik(int, const char* const*, std::FILE*, std::FILE*) { return 1; }
