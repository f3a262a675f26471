// What the program and its page (dist/web/page.js) say to each other. The
// program shares the page's one thread: it gives the thread back whenever
// it waits, and the page may wake it early when it asks it to end.
#pragma once

namespace platform {

// Gives the thread to the page for `ms` milliseconds, or until the page's
// next frame when `ms` is negative; returns sooner when the page asks the
// program to end.
void PausePage(int ms);

// Whether the page has asked the program to end (it is being closed,
// reloaded or left, or the player starts over) since the last question.
bool EndRequested();

// The program has ended: its window is closed and its files are stored.
void TellPageProgramEnded();

}  // namespace platform
