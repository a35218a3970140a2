// The social SDK stand-in: an initialisation that completes on the main thread shortly
// after it is asked for, and the app-launch report, kept in the "social" files of the
// analytics store. A report before the initialisation is refused with a warning. Main thread.
#pragma once

#include <functional>

namespace sdk::social {

class Social {
public:
    static bool IsInitialized();
    // onInitComplete runs on the main thread about 0.1 s later; onHideUnity is called with
    // true when the SDK covers the game (never, on the desktop).
    static void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideUnity);
    static void ActivateApp();

    // Tests: the next initialisation fails.
    static void failNextInit();
    static void resetForTests();
};

}  // namespace sdk::social
