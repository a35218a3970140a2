// The song roulette of the song list: coins buy a spin that lands on one of the locked songs
// and unlocks it.
//
// The list's spin button opens it; it shows one slot per locked song, the player's coins and
// the price (spinPrice, a tuning value of the scene). With fewer coins than the price the spin
// is disabled and the page says how many more are needed; with no locked song left the list's
// spin button is hidden. A spin runs the item roulette (RandomItemSystem) over the slots; the
// song it lands on is unlocked at once: the coins are taken and the song added to the owned
// items in one save of the game data, so a spin cut short at any moment leaves both or
// neither. When the highlight has landed the page offers to play the new song.
//
// The roulette draws from the shared seeded generator, seeded for each spin from
// SystemClock's random bits (a headless run's own fixed sequence), so a headless spin repeats.
// Named animations of uiTweenerAnimation_root: "open", "close".
#pragma once

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "screens/SongProfile.h"
#include "utils/Singleton.h"

namespace ui {
class Grid;
class Label;
}
class UITweenerAnimation;
class UIButtonColors;
class RandomItem;
class RandomItemSystem;
class AutoRotate;

// One slot's parts that show its song.
class SongRouletteSlot : public engine::Behaviour {
public:
    engine::Handle<ui::Label> uiLabel_name;
    engine::Handle<engine::GameObject> go_cover;  // carries the cover (a cell of the covers sheet)
    SongProfilePtr song;
    // The scene's wiring of the slot's animation ends to its RandomItem, kept while it lives.
    engine::Subscriptions wiring;
    void setSong(SongProfilePtr sp);
};

class SongRouletteController : public engine::Behaviour {
public:
    int spinPrice = 150;  // coins per spin

    engine::Handle<UITweenerAnimation> uiTweenerAnimation_root;
    engine::Handle<RandomItemSystem> system;
    engine::Template slotTemplate;  // one slot: RandomItem + SongRouletteSlot with their animations
    engine::Handle<ui::Grid> grid_slots;
    engine::Handle<engine::GameObject> go_opener;  // the song list's spin button
    engine::Handle<ui::Label> uiLabel_coins, uiLabel_status, uiLabel_price;
    engine::Handle<UIButtonColors> button_spin, button_play, button_close;
    engine::Handle<AutoRotate> spinner;  // turns while the roulette runs

    static SongRouletteController* GetInstance() { return _Instance.get(); }
    // Raised when a spin has taken its coins (and unlocked its song), with the coins left.
    static inline engine::Event<int> OnSpun;
    // The song a spin has won (unlocked and saved), raised right after OnSpun.
    static inline engine::Event<const SongProfilePtr&> OnSongWon;

    // The songs of the list last built; the locked ones among them.
    void setSongs(const SongProfileList& songs);
    SongProfileList lockedSongs() const;

    void open();
    void close();
    // A spin when it can be paid and there is a slot; false (nothing taken) otherwise.
    bool spin();
    void playLanded();

    bool isOpen() const { return _open; }
    bool isSpinning() const { return _spinning; }
    const SongProfilePtr& landed() const { return _landed; }
    const std::vector<RandomItem*>& slots() const { return _slots; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    void buildSlots();
    void refresh();
    SongProfilePtr songOf(const RandomItem* slot) const;
    void onLanded(RandomItem* slot);
    void onRevealed(RandomItem* slot);

    SongProfileList _songs;
    std::vector<RandomItem*> _slots;
    SongProfilePtr _landed;
    bool _open = false;
    bool _spinning = false;
    engine::Subscriptions _subs;
    static inline Quillon::Utils::InstanceSlot<SongRouletteController> _Instance;
};
