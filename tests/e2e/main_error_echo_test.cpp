// The real game's error box is also one line on standard error, written
// before the box opens, while the box itself still shows.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "main_run.h"
#include "message_box.h"

namespace maintest {
namespace {

using testsupport::WaitUntil;

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
    ++n;
  return n;
}

TEST(MainErrorEchoTest, BadProgressFileBoxIsAlsoOneLineOnStandardError) {
  MainRun run("x\r\n");
  ASSERT_TRUE(run.WaitForWindow()) << run.Stderr();
  const std::optional<unsigned long> box = run.WaitForMessageBox(20s);
  ASSERT_TRUE(box.has_value()) << "no error box; standard error: " << run.Stderr();
  EXPECT_EQ(Occurrences(run.Stderr(), "main: Invalid numeric input.\n"), 1) << run.Stderr();

  ASSERT_TRUE(testsupport::PressReturnIn(*box));
  ASSERT_TRUE(WaitUntil([&] { return !run.MessageBox().has_value(); }, 15s)) << "the box stayed";
  EXPECT_EQ(Occurrences(run.Stderr(), "main: "), 1) << run.Stderr();
}

}  // namespace
}  // namespace maintest
