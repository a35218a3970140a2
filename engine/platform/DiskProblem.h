// Why something could not be written to the disk, in the two forms the game needs: the
// OS error number with a text that names the file and the cause (for the log and the
// headless report), and the cause in the player's words (for the notice on screen).
#pragma once

#include <string>

namespace engine {

struct DiskProblem {
    int errnum = 0;      // errno of the call that failed; 0 when the cause is not the OS's
    std::string detail;  // e.g. "Cannot write /home/a/.local/share/beat-kitchen/settings.db: No space left on device"

    explicit operator bool() const { return !detail.empty(); }
    bool operator==(const DiskProblem&) const = default;

    // "The disk is full", "The save folder is read-only", …: short, for the screen.
    std::string forPlayer() const;
};

}  // namespace engine
