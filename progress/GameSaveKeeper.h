// GameSaveKeeper: sees that the player's progress reaches the disk whatever happens to the
// run. While a save has not reached it (a read-only, full or failing disk), it tries again
// every few seconds, so the progress is stored, and the notice on screen goes, as soon as
// the disk takes writes again; when the game quits in any state (the window closed in the
// middle of a song, on a page, during a reload), it stores what is not stored yet, such as
// the coins of a run that ended in a game over. One per run, kept across scene loads.
#pragma once

#include "engine/core/Object.h"

class GameSaveKeeper : public engine::Behaviour {
public:
    static constexpr double kRetryInterval_sec = 5.0;

    // The live keeper, or none.
    static GameSaveKeeper* Instance() { return s_instance.get(); }
    // Makes the keeper unless one lives (scene builders call it).
    static void ensure();

protected:
    void awake() override;
    void update() override;
    void onApplicationQuit() override;

private:
    static inline engine::Handle<GameSaveKeeper> s_instance;
    double _nextRetry_sec = 0;
};
