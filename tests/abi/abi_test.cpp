#include <gtest/gtest.h>
#include "host/plugin_file.h"
TEST(Abi, Placeholder) { SUCCEED(); }
