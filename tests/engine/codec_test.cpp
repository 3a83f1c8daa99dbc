#include "engine/standard_codec.h"

#include <gtest/gtest.h>

using namespace velk::engine;

TEST(Codec, Placeholder) { EXPECT_TRUE(StandardCodec::decode(StandardCodec::encode(EncodableValue(true)))); }
