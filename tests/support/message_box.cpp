/*
 * Finds game message boxes by scanning xwininfo's listing of the root window's children for a
 * quoted title. It then drives them through other X tools: xdotool presses Return, and xwd output
 * is passed to DecodeXwd to read pixels.
 */
#include "message_box.h"

#include <cstdlib>
#include <sstream>

#include "process.h"

namespace testsupport {

std::vector<unsigned long> TopLevelWindowsTitled(const std::string& title) {
  // Lines look like:   0x600003 "main": ()  200x100+628+343  +628+343
  const CommandResult tree = RunCommand({"xwininfo", "-root", "-children"});
  std::vector<unsigned long> ids;
  if (tree.exitCode != 0) return ids;
  // Matching the space, the quotes and the colon makes the title exact, so "main" does not match a
  // window titled "main2".
  const std::string quoted = " \"" + title + "\":";
  std::istringstream lines(tree.output);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find(quoted);
    if (at == std::string::npos) continue;
    const size_t start = line.find("0x");
    if (start == std::string::npos || start > at) continue;
    ids.push_back(std::strtoul(line.c_str() + start, nullptr, 16));
  }
  return ids;
}

bool PressReturnIn(unsigned long windowId) {
  return RunCommand({"xdotool", "key", "--window", std::to_string(windowId), "Return"}).exitCode ==
         0;
}

Screenshot CaptureWindow(unsigned long windowId) {
  const CommandResult dump = RunCommand({"xwd", "-silent", "-id", std::to_string(windowId)});
  if (dump.exitCode != 0) return {};
  return DecodeXwd(dump.output);
}

}  // namespace testsupport
