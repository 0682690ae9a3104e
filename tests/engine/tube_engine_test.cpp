#include <gtest/gtest.h>
#include "../../engine/tube_engine.h"
TEST(Engine, Placeholder) { tube_engine e; SUCCEED(); }
