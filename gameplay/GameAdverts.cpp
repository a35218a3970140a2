// GameController: locked songs and adverts. A locked song plays after a rewarded video has
// been watched (and is then owned, saved at once); a video that cannot be shown leaves it
// locked, says so and gives back the screen the tap came from. The reloads between stages ask
// for an interstitial at most once every 30 seconds of game time. While a full-screen advert
// covers the game the stage waits for it.
//
// Each rewarded request is settled once: watched (the song unlocked and played) or failed (the
// message). The orchestration may report a failure several times, or none at all (no provider,
// a retry that found nothing either); a request with nothing more on its way for it is given up
// after kGiveUp_sec. A video that is watched after all is still honoured: its song is unlocked
// and the player told.
#include <cmath>

#include "ads/AdHelper.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "gameplay/GameController.h"
#include "progress/GameSave.h"
#include "progress/ItemController.h"
#include "screens/MessageToast.h"
#include "screens/SelectSongController.h"
#include "screens/SuccessPageController.h"
#include "uikit/UITweenerAnimation.h"

using engine::Time;
using Quillon::Utils::AdHelper;

namespace {

// Past the orchestration's longest quiet wait (its 10 s loading retry).
constexpr float kGiveUp_sec = 11;
constexpr float kInterstitialGap_sec = 30;
constexpr float kWaitingMessage_sec = 30;

void toast(const std::string& text, float seconds = 4) {
    if (MessageToast* t = MessageToast::GetInstance()) t->show(text, seconds);
}

void hideToast() {
    if (MessageToast* t = MessageToast::GetInstance()) t->hide();
}

// The interstitial's success callback outlives any one controller (a reload follows it).
void delayInterstitialFromNow() { GameController::_InterstialTime = Time::time() + kInterstitialGap_sec; }

}  // namespace

// ---- locked songs --------------------------------------------------------------------------

void GameController::watchAd(WatchAdReason reason, const SongProfilePtr& song) {
    const int request = ++_adRequest;
    _adSettled = false;
    _adReason = reason;
    AdHelper* ads = AdHelper::Instance();
    if (!ads || ads->RewardVideoProviderCount() == 0) {
        // Nothing can show a video: the orchestration would say nothing at all.
        advertFailed(request);
        return;
    }
    toast("Getting the video ready...", kWaitingMessage_sec);
    engine::Handle<GameController> self(this);
    ads->ShowRewardVideo(
        Quillon::Utils::RewardType::Ruby,
        [self, request, reason, song] {
            if (GameController* gc = self.get()) gc->advertWatched(request, reason, song);
        },
        [self, request] {
            if (GameController* gc = self.get()) gc->advertFailed(request);
        });
    if (!_adSettled) startRoutine(watchAdvertRequest(request));
}

void GameController::advertWatched(int request, WatchAdReason reason, const SongProfilePtr& song) {
    delayInterstital();
    const bool late = request != _adRequest || _adSettled;
    if (!late) _adSettled = true;
    hideToast();
    switch (reason) {
        case WatchAdReason::Continue: engine::Log::info("watchAd Continue"); return;
        case WatchAdReason::UnlockSong: engine::Log::info("watchAd UnlockSong"); break;
        case WatchAdReason::UnlockSongAtFinish: engine::Log::info("watchAd UnlockSongAtFinish"); break;
    }
    if (!song) return;
    unlockSong(song);
    songUnlockedBy(song, reason == WatchAdReason::UnlockSongAtFinish ? "suggestion" : "video");
    if (late) {
        // The player was told it failed and has moved on: the song is theirs all the same.
        toast(song->name + " is unlocked");
        if (auto* list = SelectSongController::GetInstance(); list && list->isOpen()) list->genList(songProfiles);
        return;
    }
    if (reason == WatchAdReason::UnlockSong) playSong(song);
    else playSuggestedSongAtFinish(song);
}

void GameController::advertFailed(int request) {
    if (request != _adRequest || _adSettled) return;  // once per request
    _adSettled = true;
    engine::Log::info("watchAd: no video could be shown");
    toast("No video could be shown: the song stays locked. Try again later.");
    if (_adReason == WatchAdReason::UnlockSong || _adReason == WatchAdReason::UnlockSongAtFinish)
        startRoutine(reopenAfterLockedSong(_adReason));
}

engine::Routine GameController::watchAdvertRequest(int request) {
    float quiet_sec = 0;
    while (request == _adRequest && !_adSettled) {
        co_await engine::nextFrame();
        const AdHelper* ads = AdHelper::Live();
        const bool underWay = ads && (ads->LoadingRewardVideo() || ads->ShowingFullScreenAdvert() ||
                                      ads->WaitingForInterstitial());
        quiet_sec = underWay ? 0 : quiet_sec + Time::deltaTime();
        if (quiet_sec >= kGiveUp_sec) advertFailed(request);
    }
}

engine::Routine GameController::reopenAfterLockedSong(WatchAdReason reason) {
    UITweenerAnimation* animation = nullptr;
    if (reason == WatchAdReason::UnlockSong) {
        if (auto* list = SelectSongController::GetInstance()) animation = list->uiTweenerAnimation_root.get();
    } else if (auto* page = SuccessPageController::GetInstance()) {
        animation = page->uiTweenerAnimation_root.get();
    }
    // The screen closes itself right after raising its event; reopening before that has
    // finished would be undone by its close. Give up waiting after two seconds.
    engine::Handle<engine::GameObject> closing(animation ? &animation->gameObject() : nullptr);
    const double giveUpAt = Time::timeAsDouble() + 2;
    auto closed = engine::waitUntil([closing, giveUpAt] {
        return !closing || !closing->activeSelf() || Time::timeAsDouble() >= giveUpAt;
    });
    co_await closed;  // a named awaiter: see engine/core/Routine.h
    if (reason == WatchAdReason::UnlockSong) {
        if (auto* list = SelectSongController::GetInstance()) list->openSongList(songProfiles);
    } else if (auto* page = SuccessPageController::GetInstance()) {
        page->openSuccessPage(currentSongProfile, score, _suggestions);
    }
}

void GameController::unlockSong(const SongProfilePtr& song) {
    if (!song) return;
    const std::string id = std::to_string(song->stateID);
    if (ItemController* items = ItemController::Instance()) {
        items->unlockItem(id, true);
    } else {
        // No registry of items in this scene: the saved list itself, so the unlock is kept.
        auto& owned = GameSave::CurrentGameData().items;
        if (std::find(owned.begin(), owned.end(), id) == owned.end()) owned.push_back(id);
        GameSave::SaveGameData(true);
    }
    song->canPlay = true;
    OnSongUnlocked.raise(song->fileName);
}

void GameController::prepareSongProfiles() {
    const ItemController* items = ItemController::Instance();
    if (!items) return;  // no registry of owned items: the song list's own flags stand
    for (const SongProfilePtr& song : songProfiles)
        if (song && !song->canPlay) song->canPlay = items->isItemOwned(std::to_string(song->stateID));
}

// ---- interstitial pacing -------------------------------------------------------------------

void GameController::showInterstial() {
    AdHelper* ads = AdHelper::Instance();
    if (!ads) return;
    ads->ShowInterstitial(
        [] {
            engine::Log::info("Succeed ShowInterstitial");
            delayInterstitialFromNow();
        },
        nullptr, Quillon::Utils::ClickShowAdsType::IntertitialAds);
}

void GameController::delayInterstital() { delayInterstitialFromNow(); }

// ---- a full-screen advert holds the game ---------------------------------------------------

bool GameController::advertHoldsTheGame() {
    if (engine::Engine::pausedFor(engine::PauseReason::Overlay)) return true;
    const AdHelper* ads = AdHelper::Live();
    return ads && ads->ShowingFullScreenAdvert();
}

engine::Routine GameController::waitPlaySeconds(float seconds) {
    // As waitSeconds while nothing covers the game; the time an advert covers it is added.
    double end_sec = Time::timeAsDouble() + seconds;
    while (true) {
        while (advertHoldsTheGame()) {
            const double before = Time::timeAsDouble();
            co_await engine::nextFrame();
            end_sec += Time::timeAsDouble() - before;
        }
        if (Time::timeAsDouble() >= end_sec) co_return;
        auto due = engine::waitUntil([end_sec] { return Time::timeAsDouble() >= end_sec || advertHoldsTheGame(); });
        co_await due;
    }
}

engine::Routine GameController::previewAfterAdvert(SongProfilePtr song) {
    auto gone = engine::waitUntil([] { return !advertHoldsTheGame(); });
    co_await gone;
    previewSong(song);
}
