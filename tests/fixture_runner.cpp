// Placeholder until the end-to-end fixture runner lands.
#include <gtest/gtest.h>

TEST(Fixtures, Placeholder) { SUCCEED(); }
