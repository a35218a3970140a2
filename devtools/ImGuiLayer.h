// Dear ImGui for the GM console: one context on the game's window, fed by the window's events
// (before the game sees them) and drawn over the frame as a renderer overlay.
//
//   if (ImGuiLayer::beginFrame()) { ... ImGui windows ...; ImGuiLayer::endFrame(); }
//
// A frame that builds no GUI draws none and keeps no event from the game; while the console's
// GUI wants the pointer or the keyboard (a click on its window, typing a command) those events
// go to it alone. Without a window (headless runs, tests without a renderer) beginFrame says
// no. Main thread.
#pragma once

namespace Brantle::GMConsole {

class ImGuiLayer {
public:
    // Starts a GUI frame; false when there is no window to draw in.
    static bool beginFrame();
    // Ends it: the overlay draws it with this frame.
    static void endFrame();
    // Releases the context and its textures (the console is going away, or the window is).
    static void shutdown();
    static bool active();
};

}  // namespace Brantle::GMConsole
