#include <gtest/gtest.h>
#include "../../core/app_effect.h"
TEST(Core, Placeholder) { SUCCEED(); }
