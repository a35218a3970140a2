// Title-screen difficulty buttons; see DifficultyButton.h.
#include "screens/DifficultyButton.h"

#include "engine/core/Log.h"
#include "screens/SongProfile.h"
#include "ui/Controls.h"
#include "ui/Widget.h"

#include <cctype>

// Lets a title button set the selected song's difficulty and shows which one is set. choose only
// writes to the song from CurrentSong; each button's update compares that value with its own and
// calls show on a change. Buttons therefore never notify each other, and a difficulty set
// elsewhere shows up too.
void DifficultyButton::start() {
    if (!button) {
        engine::Log::warning("DifficultyButton '" + gameObject().name() + "' has no button to listen to");
        return;
    }
    engine::Handle<DifficultyButton> self(this);
    // The callback holds a handle and tests it, since the button's list may outlive this
    // component.
    button->clickCallbacks.push_back([self] {
        if (self) self->choose();
    });
}

std::string difficultyCaption(Quillon::Data::Difficulty difficulty) {
    using Quillon::Data::Difficulty;
    if (difficulty == Difficulty::Easy) return "EASY";
    if (difficulty == Difficulty::Advanced) return "HARD";
    std::string name(Quillon::Data::difficultyName(difficulty));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

void DifficultyButton::update() {
    const SongProfilePtr song = CurrentSong::get();
    const bool chosen = song && song->difficulty == difficulty;
    // _shown forces the first pass through, as _chosen starts false and an unchosen button would
    // otherwise never be dimmed.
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
