// Ctrl-C, a kill and a closed terminal (SIGINT, SIGTERM, SIGHUP) asking a run without a window to
// stop: the frame loop ends after the frame under way, and the game quits as it always does (the
// save at quit, the report). A second signal stops the process at once. A window hears the same
// signals from SDL, as a quit.
#pragma once

namespace engine::StopSignals {

// Listens for the signals from now on (a headless run, before its first frame).
void install();
// The signal that asked the run to stop, or 0.
int received();
// "SIGINT", "SIGTERM" or "SIGHUP".
const char* name(int signal);

}  // namespace engine::StopSignals
