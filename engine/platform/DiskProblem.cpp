// The player's words for the OS's reasons a write fails.
#include "engine/platform/DiskProblem.h"

#include <cerrno>

namespace engine {

// Folds the errno values of failed writes into a few short messages, looking at errnum alone and
// never at detail, so a used-up quota (EDQUOT) reads the same as a full disk.
std::string DiskProblem::forPlayer() const {
    switch (errnum) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return "The disk is full";
        case EROFS: return "The save folder is read-only";
        case EACCES:
        case EPERM: return "The game may not write to its save folder";
        case ENOENT:
        case ENOTDIR:
        case EISDIR: return "The save folder cannot be used";
        case ENODEV: return "The save folder is gone";
        case 0: return "The save could not be written";
        // Errors without a case of their own, such as EIO, end here.
        default: return "The disk reported an error";
    }
}

}  // namespace engine
