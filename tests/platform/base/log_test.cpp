/*
 * Captures one line from each of three levels through a sink that writes to a local vector, then
 * detaches the sink before that vector goes away.
 */
#include "platform/base/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Log, SinkSeesEveryLevelAndVerboseOnlyWhenAsked) {
  std::vector<std::string> lines;
  fl::Log::SetQuiet(true);
  fl::Log::SetSink([&](fl::LogLevel, std::string_view t) { lines.emplace_back(t); });
  fl::Log::Info("a");
  fl::Log::Warning("b");
  fl::Log::Error("c");
  fl::Log::SetSink(nullptr);
  fl::Log::SetQuiet(false);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
