// A difficulty button of the title screen: a click sets the difficulty of the song the game
// has selected (CurrentSong) to this button's difficulty. The game hides these buttons when a
// stage starts.
#pragma once

#include "content/NoteData.h"
#include "engine/core/Object.h"

namespace ui {
class Button;
}

class DifficultyButton : public engine::Behaviour {
public:
    engine::Handle<ui::Button> button;
    Quillon::Data::Difficulty difficulty = Quillon::Data::Difficulty::Easy;

    // What a click does (also callable directly).
    void choose();

protected:
    void start() override;
};
