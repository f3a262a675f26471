#include "platform/window_system.h"

// The engine's own window code is all Windows needs: its GL drivers answer
// the vertical sync request without an error to tolerate.
void prepareWindowSystem() {}
