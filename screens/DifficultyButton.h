// A difficulty button of the title screen: a click sets the difficulty of the song the game
// has selected (CurrentSong) to this button's difficulty. The button of the chosen difficulty
// stands out; the others are dimmed. The game hides these buttons when a stage starts.
//
// DifficultyStepper, beside them: a ‹ and a › control that step the selected song through all
// five difficulties (each chart of a song can be played), with the chosen one's name between.
#pragma once

#include <string>

#include "content/NoteData.h"
#include "engine/core/Object.h"

namespace ui {
class Button;
}

// What the screens call a difficulty: "EASY" and "HARD" for the title's two buttons (Easy,
// Advanced), "SUPER EASY", "NORMAL" and "SUPER HARD" for the others.
std::string difficultyCaption(Quillon::Data::Difficulty difficulty);
// The difficulty step from d (-1 easier, +1 harder), kept within the five.
Quillon::Data::Difficulty steppedDifficulty(Quillon::Data::Difficulty d, int step);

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

namespace ui {
class Label;
}

class DifficultyStepper : public engine::Behaviour {
public:
    engine::Handle<ui::Button> easier, harder;
    engine::Handle<ui::Label> uiLabel_name;

    // What the controls do (also callable directly): the selected song's difficulty one step.
    void step(int by);

protected:
    void start() override;
    void update() override;

private:
    int _shown = -1;  // the difficulty the label shows
};
