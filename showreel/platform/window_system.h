// What the window system needs around the engine's window, and how the
// demo's loop gives time back: one file per system (posix/ and windows/
// window_system.cpp, desktop/frame_pacing.cpp for both; emscripten/).
#pragma once

// Called once, just before the device is created.
void prepareWindowSystem();
// Called after each frame: returns when the next one may begin (on the
// desktop once the shortest frame time has passed; in a browser at its
// next animation frame, the page having run meanwhile).
void paceFrame();
// Stalls the demo for that long (the page keeps running in a browser).
void waitMilliseconds(int milliseconds);
