// What the window system needs before the engine opens the demo's window;
// one file per system (platform/posix, platform/windows).
#pragma once

// Called once, just before the device is created.
void prepareWindowSystem();
