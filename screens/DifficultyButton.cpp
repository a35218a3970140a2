// Title-screen difficulty buttons; see DifficultyButton.h.
#include "screens/DifficultyButton.h"

#include "engine/core/Log.h"
#include "screens/SongProfile.h"
#include "ui/Controls.h"
#include "ui/Widget.h"

#include <algorithm>
#include <cctype>

#include "ui/Label.h"

// Ties the difficulty controls to the song held by CurrentSong. A click writes to that song only:
// DifficultyButton sets its own difficulty, DifficultyStepper moves the current one by a step.
// Each control's update then reads the song back every frame and redraws on a change, so buttons
// and label agree whichever was clicked.
void DifficultyButton::start() {
    if (!button) {
        engine::Log::warning("DifficultyButton '" + gameObject().name() + "' has no button to listen to");
        return;
    }
    // The callback stays in the button's list, so it holds a handle and checks it, in case this
    // component is gone by the time of a click.
    engine::Handle<DifficultyButton> self(this);
    button->clickCallbacks.push_back([self] {
        if (self) self->choose();
    });
}

std::string difficultyCaption(Quillon::Data::Difficulty difficulty) {
    using Quillon::Data::Difficulty;
    if (difficulty == Difficulty::Easy) return "EASY";
    if (difficulty == Difficulty::Advanced) return "HARD";
    if (difficulty == Difficulty::SuperEasy) return "SUPER EASY";
    if (difficulty == Difficulty::SuperHard) return "SUPER HARD";
    std::string name(Quillon::Data::difficultyName(difficulty));
    // std::toupper is undefined for negative values, which a plain char can hold; hence the cast
    // to unsigned char.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

Quillon::Data::Difficulty steppedDifficulty(Quillon::Data::Difficulty d, int step) {
    using Quillon::Data::Difficulty;
    // Relies on the enum running from SuperEasy to SuperHard in order of difficulty. A step past
    // either end stays there: SuperHard + 1 is SuperHard.
    const int n = std::clamp(static_cast<int>(d) + step, static_cast<int>(Difficulty::SuperEasy),
                             static_cast<int>(Difficulty::SuperHard));
    return static_cast<Difficulty>(n);
}

void DifficultyButton::update() {
    const SongProfilePtr song = CurrentSong::get();
    const bool chosen = song && song->difficulty == difficulty;
    // _chosen starts false, so without _shown a button that is not chosen at the start would never
    // be dimmed.
    if (_shown && chosen == _chosen) return;
    show(chosen);
}

void DifficultyButton::show(bool chosen) {
    _chosen = chosen;
    _shown = true;
    std::vector<ui::Widget*> widgets;
    gameObject().getComponentsInChildren(widgets, true);
    for (ui::Widget* w : widgets) w->setAlpha(chosen ? 1.0f : kDimmedAlpha);
    gameObject().transform().setLocalScale(chosen ? engine::Vec3{1.08f, 1.08f, 1} : engine::Vec3{1, 1, 1});
}

void DifficultyButton::choose() {
    if (SongProfilePtr song = CurrentSong::get()) song->difficulty = difficulty;
    else engine::Log::warning("DifficultyButton: no song is selected to set the difficulty of");
}

// ---- the five-step selector -------------------------------------------------------------------

void DifficultyStepper::start() {
    engine::Handle<DifficultyStepper> self(this);
    for (auto [button, by] : {std::pair{easier.get(), -1}, std::pair{harder.get(), 1}}) {
        // A missing control costs only its own direction; the other is still connected.
        if (!button) {
            engine::Log::warning("DifficultyStepper '" + gameObject().name() + "' lacks one of its two controls");
            continue;
        }
        // by = by: the web build's compiler cannot capture a structured binding by its name.
        button->clickCallbacks.push_back([self, by = by] {
            if (self) self->step(by);
        });
    }
}

void DifficultyStepper::step(int by) {
    if (SongProfilePtr song = CurrentSong::get()) song->difficulty = steppedDifficulty(song->difficulty, by);
    else engine::Log::warning("DifficultyStepper: no song is selected to set the difficulty of");
}

void DifficultyStepper::update() {
    const SongProfilePtr song = CurrentSong::get();
    // -1 stands for no song and is also the starting value of _shown, so the label keeps its text
    // until a song appears, and is emptied if the song goes away.
    const int shown = song ? static_cast<int>(song->difficulty) : -1;
    if (shown == _shown) return;  // set only when it changes: an idle frame does not allocate
    _shown = shown;
    if (uiLabel_name) uiLabel_name->setText(song ? difficultyCaption(song->difficulty) : std::string());
}
