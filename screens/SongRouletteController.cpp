// The song roulette; see SongRouletteController.h.
#include "screens/SongRouletteController.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SystemClock.h"
#include "progress/GameSave.h"
#include "progress/ItemController.h"
#include "progress/RandomItemSystem.h"
#include "screens/InGameViewController.h"
#include "screens/SelectSongController.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "uikit/RendererBridge.h"
#include "uikit/SceneBehaviours.h"
#include "uikit/UIButtonColors.h"
#include "uikit/UITweenerAnimation.h"

namespace {

// The covers sheet has 4 × 4 dishes; a song shows the one of its place in the list.
constexpr int kCoverColumns = 4, kCoverRows = 4;

// A null button is accepted, so refresh and spin can pass handles the scene left unset.
void setButton(UIButtonColors* b, bool on) {
    if (!b) return;
    if (on) {
        b->setEnabled(true);
        b->SetState(UIButtonColors::State::Normal, false);
    } else {
        b->setEnabled(false);  // no presses, no clicks
        b->SetState(UIButtonColors::State::Disabled, false);
    }
}

// Hides or shows the whole object, whereas setButton leaves a refused button visible in its
// disabled look.
void show(UIButtonColors* b, bool on) {
    if (b) b->gameObject().setActive(on);
}

}  // namespace

// ---- slot ----------------------------------------------------------------------------------

void SongRouletteSlot::setSong(SongProfilePtr sp) {
    song = std::move(sp);
    if (!song) return;
    if (uiLabel_name) uiLabel_name->setText(song->name);
    if (go_cover)
        if (auto* cover = go_cover->getComponent<UITextureGrid>()) {
            // The place wraps after 16 covers and is then split into column and row: stateID 21
            // gives cell 5, so index_x 1 and index_y 1; stateID 16 shows the first cover again.
            const int cell = song->stateID % (kCoverColumns * kCoverRows);
            cover->cols = kCoverColumns;
            cover->rows = kCoverRows;
            cover->index_x = cell % kCoverColumns;
            cover->index_y = cell / kCoverColumns;
        }
}

// ---- roulette ------------------------------------------------------------------------------

void SongRouletteController::awake() {
    _Instance.claim(this);
    _subs += SelectSongController::OnListBuilt.subscribe([this](const SongProfileList& songs) { setSongs(songs); });
    // A spin needs these two in this order: onLanded names the song while _spinning is still set,
    // then onRevealed clears it. After that onLanded would ignore its event.
    _subs += RandomItemSystem::OnFinishedRandomItem.subscribe([this](RandomItem* slot) { onLanded(slot); });
    _subs += RandomItemSystem::OnFinishedGetNewItem.subscribe([this](RandomItem* slot) { onRevealed(slot); });
}

void SongRouletteController::onDestroy() {
    // The events are static and their handlers capture this, so the subscriptions must end with
    // the object.
    _subs.reset();
    _Instance.release(this);
}

void SongRouletteController::setSongs(const SongProfileList& songs) {
    // Only the pointers are copied. The profiles stay shared, so canPlay set by spin is seen by
    // the other holders of the song too.
    _songs = songs;
    if (go_opener) go_opener->setActive(!lockedSongs().empty());
}

// Worked out afresh on each call from canPlay, so a song just won drops out without any
// bookkeeping. List order is kept and null entries are skipped.
SongProfileList SongRouletteController::lockedSongs() const {
    SongProfileList locked;
    for (const SongProfilePtr& s : _songs)
        if (s && !s->canPlay) locked.push_back(s);
    return locked;
}

void SongRouletteController::open() {
    if (_spinning) return;
    // The last locked song may have been won since setSongs ran, so the opener is checked and
    // hidden here as well.
    if (lockedSongs().empty()) {
        if (go_opener) go_opener->setActive(false);
        return;
    }
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->EnableAndPlay("open", true, true);
    _open = true;
    // This is the one place that forgets the last win. Until the page is opened again, spin
    // refuses and refresh keeps the spin button hidden.
    _landed = nullptr;
    // The slots come before refresh, which enables the spin button only when _slots has something
    // in it.
    buildSlots();
    refresh();
}

void SongRouletteController::close() {
    if (_spinning || !_open) return;
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->PlayAndDisable("close", true, true);
    _open = false;
}

void SongRouletteController::buildSlots() {
    // _slots holds plain pointers into the grid's children, so it is emptied before they are
    // cleared. If the method then gives up, the empty list keeps spinning disabled.
    _slots.clear();
    if (!grid_slots) {
        engine::Log::error("SongRouletteController: the roulette has no grid for its slots");
        return;
    }
    clearChildren(grid_slots->gameObject());
    for (const SongProfilePtr& song : lockedSongs()) {
        engine::GameObject* o = slotTemplate ? engine::instantiate(slotTemplate, &grid_slots->gameObject()) : nullptr;
        auto* item = o ? o->getComponent<RandomItem>() : nullptr;
        auto* slot = o ? o->getComponent<SongRouletteSlot>() : nullptr;
        if (!item || !slot) {
            engine::Log::error("SongRouletteController: the slot template makes no RandomItem with a SongRouletteSlot");
            if (o) engine::GameObject::destroy(o);
            // Every song uses the same template, so the next one would fail too. Slots already
            // made stay usable.
            break;
        }
        slot->setSong(song);
        item->init();
        item->ownedChar(false);
        _slots.push_back(item);
    }
    grid_slots->reposition();
}

// Null covers both a missing slot and one without a SongRouletteSlot. spin takes that as a reason
// to charge nothing.
SongProfilePtr SongRouletteController::songOf(const RandomItem* slot) const {
    if (!slot) return nullptr;
    const auto* s = slot->gameObject().getComponent<SongRouletteSlot>();
    return s ? s->song : nullptr;
}

void SongRouletteController::refresh() {
    const int coins = GameSave::CurrentGameData().coins;
    if (uiLabel_coins) uiLabel_coins->setText(std::to_string(coins));
    if (uiLabel_price) uiLabel_price->setText("SPIN  " + std::to_string(spinPrice));
    const bool canPay = coins >= spinPrice;
    // The hint is written only while idle, so it never replaces the spinning text or the name of
    // the song won. With 110 coins and a price of 150 it says 40 more.
    if (uiLabel_status && !_spinning && !_landed) {
        if (canPay) {
            uiLabel_status->setText("Spin to unlock one of these songs");
        } else {
            uiLabel_status->setText("Not enough coins: " + std::to_string(spinPrice - coins) + " more to spin");
        }
    }
    show(button_spin.get(), !_landed);
    // These conditions mirror the checks in spin; keep the two in step, or the button will offer a
    // spin that is refused.
    setButton(button_spin.get(), !_spinning && !_landed && canPay && !_slots.empty());
    // _landed is already set when the spin starts, so _spinning must also be checked or the winner
    // could be played before it is revealed.
    show(button_play.get(), _landed && !_spinning);
    setButton(button_close.get(), !_spinning);
}

bool SongRouletteController::spin() {
    // Each refusal, here and below, comes before the coins are touched, so false means nothing was
    // paid.
    if (_spinning || _landed || !_open || _slots.empty()) return false;
    ItemController* items = ItemController::Instance();
    RandomItemSystem* roulette = system ? system.get() : RandomItemSystem::GetInstance();
    GameSave::GameData& data = GameSave::CurrentGameData();
    if (!items || !roulette || data.coins < spinPrice) return false;

    engine::Random::initState(static_cast<int32_t>(engine::SystemClock::randomBits()));
    std::vector<RandomItem*> order = _slots;  // the roulette shuffles what it is given
    // The winner is known from here on; the animation that follows only shows it.
    RandomItem* target = roulette->setRandom(order, nullptr);
    const SongProfilePtr song = songOf(target);
    if (!song) return false;
    // Paid and unlocked in one save (unlockItem saves once, with the coins already taken).
    data.coins -= spinPrice;
    // The item id is the decimal stateID, so the id must be taken from the same profile whose
    // canPlay is set next.
    items->unlockItem(std::to_string(song->stateID), true);
    song->canPlay = true;
    _landed = song;
    _spinning = true;
    if (auto* hud = InGameViewController::GetInstance()) hud->updateCoin(data.coins);
    // Raised after _landed and _spinning are set, so a handler that asks the page already sees the
    // spin under way.
    OnSpun.raise(data.coins);
    OnSongWon.raise(song);
    if (spinner) spinner->activeLoading(true);
    if (uiLabel_status) uiLabel_status->setText("Spinning\xE2\x80\xA6");
    refresh();
    // refresh has just hidden the spin button because _landed is set. It is brought back,
    // disabled, for the length of the animation, so these two calls must follow refresh.
    show(button_spin.get(), true);
    setButton(button_spin.get(), false);
    return true;
}

void SongRouletteController::onLanded(RandomItem* slot) {
    // The subscription is to RandomItemSystem as a whole, not to this page's own roulette, so
    // results are ignored unless a spin was started here.
    if (!_spinning) return;
    if (slot) slot->ownedChar(true);
    const SongProfilePtr song = songOf(slot);
    if (uiLabel_status) uiLabel_status->setText("New song: " + (song ? song->name : std::string("?")));
}

void SongRouletteController::onRevealed(RandomItem*) {
    if (!_spinning) return;
    // Cleared before refresh, which then shows the play button and allows closing again.
    _spinning = false;
    if (spinner) spinner->activeLoading(false);
    refresh();
    // The list shows the new song's play mark.
    if (auto* list = SelectSongController::GetInstance()) list->genList(_songs);
}

void SongRouletteController::playLanded() {
    if (!_landed || _spinning) return;
    const SongProfilePtr song = _landed;
    close();
    if (auto* list = SelectSongController::GetInstance()) list->clickedPlaySong(song);
}
