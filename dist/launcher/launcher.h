// alkash-street: plays the street game or, with `showreel`, its 3D demo;
// `check-level` runs the level checker. The same launcher on every system.
//
// Both programs read every file from their working directory and take no
// command line, and the install's folders may be read-only. So the player
// gets a working folder of their own with the shipped data (shipped_data.h)
// and the progress file Save, copied once and then the game's; whatever the
// player puts there is theirs, and one program at a time runs there. A
// level file of the player's plays in a scratch folder of its own.
#pragma once

#include <string>
#include <vector>

namespace launcher {

// The whole run: `args` without the program's own name; the exit status.
int Run(const std::vector<std::string>& args);

}  // namespace launcher
