// Title-screen difficulty buttons; see DifficultyButton.h.
#include "screens/DifficultyButton.h"

#include "engine/core/Log.h"
#include "screens/SongProfile.h"
#include "ui/Controls.h"

void DifficultyButton::start() {
    if (!button) {
        engine::Log::warning("DifficultyButton '" + gameObject().name() + "' has no button to listen to");
        return;
    }
    engine::Handle<DifficultyButton> self(this);
    button->clickCallbacks.push_back([self] {
        if (self) self->choose();
    });
}

void DifficultyButton::choose() {
    if (SongProfilePtr song = CurrentSong::get()) song->difficulty = difficulty;
    else engine::Log::warning("DifficultyButton: no song is selected to set the difficulty of");
}
