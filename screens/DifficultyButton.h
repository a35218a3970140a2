// A difficulty button of the title screen: a click sets the difficulty of the song the game
// has selected (CurrentSong) to this button's difficulty. The button of the chosen difficulty
// stands out; the others are dimmed. The game hides these buttons when a stage starts.
#pragma once

#include <string>

#include "content/NoteData.h"
#include "engine/core/Object.h"

namespace ui {
class Button;
}

// What the title calls a difficulty: "EASY" and "HARD" for its two buttons (Easy, Advanced),
// the difficulty's name in capitals for the others.
std::string difficultyCaption(Quillon::Data::Difficulty difficulty);

class DifficultyButton : public engine::Behaviour {
public:
    engine::Handle<ui::Button> button;
    Quillon::Data::Difficulty difficulty = Quillon::Data::Difficulty::Easy;

    // What a click does (also callable directly).
    void choose();
    bool chosen() const { return _chosen; }

    // How a button that is not chosen shows.
    static constexpr float kDimmedAlpha = 0.45f;

protected:
    void start() override;
    void update() override;

private:
    void show(bool chosen);
    bool _chosen = false;
    bool _shown = false;
};
