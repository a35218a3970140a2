// The console's windows on Dear ImGui: the FPS box (ShowFPSWindow), the full-screen
// "GM Command Tool" window (ShowGMWindow) with its log view (FillToScreen), and the filter
// chooser "Show Log option:" (ShowOptionLog).
#pragma once

namespace Brantle::GMConsole {

class GMCommandMobileConsole;

class ConsoleWindows {
public:
    // One GUI frame for the console (nothing without a window). Main thread, once per frame.
    static void build(GMCommandMobileConsole& console);
    // The console is going away: its cached texts and the GUI go too.
    static void forget(GMCommandMobileConsole& console);

    static void ShowFPSWindow(GMCommandMobileConsole& console);
    static void ShowGMWindow(GMCommandMobileConsole& console);
    static void ShowOptionLog(GMCommandMobileConsole& console);
    static void FillToScreen(GMCommandMobileConsole& console);
    static void ShowPageButtons(GMCommandMobileConsole& console);
};

}  // namespace Brantle::GMConsole
