// GameController: locked songs and adverts. A locked song plays after a rewarded video has
// been watched (and is then owned, saved at once); a video that cannot be shown leaves it
// locked, says so and gives back the screen the tap came from. The reloads between stages ask
// for an interstitial at most once every 30 seconds of game time. While a full-screen advert
// covers the game the stage waits for it.
//
// Each rewarded request has one outcome: watched (the song unlocked and played), failed (the
// message) or cancelled by the player. The orchestration may report a failure while its
// fallback interstitial is still to come, several times, or none at all (no provider, a retry
// that found nothing either): the failure is announced only when nothing more of the request is
// on its way (or, when the orchestration said nothing, after kGiveUp_sec of that), and the
// request is then ended in the orchestration, so nothing of it shows or grants afterwards.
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
    _adFailureReported = false;
    _adReason = reason;
    AdHelper* ads = AdHelper::Instance();
    if (!ads || ads->RewardVideoProviderCount() == 0) {
        // Nothing can show a video: the orchestration would say nothing at all.
        advertGivenUp(request);
        return;
    }
    engine::Handle<GameController> self(this);
    if (MessageToast* t = MessageToast::GetInstance())
        t->show("Getting the video ready...", kWaitingMessage_sec, [self] {
            if (GameController* gc = self.get()) gc->cancelAdvertRequest();
        });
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
    if (request != _adRequest || _adSettled) {
        engine::Log::warning("watchAd: a reward for a request that is over is ignored");
        return;
    }
    _adSettled = true;
    delayInterstital();
    hideToast();
    switch (reason) {
        case WatchAdReason::Continue: engine::Log::info("watchAd Continue"); return;
        case WatchAdReason::UnlockSong: engine::Log::info("watchAd UnlockSong"); break;
        case WatchAdReason::UnlockSongAtFinish: engine::Log::info("watchAd UnlockSongAtFinish"); break;
    }
    if (!song) return;
    unlockSong(song);
    songUnlockedBy(song, reason == WatchAdReason::UnlockSongAtFinish ? "suggestion" : "video");
    if (reason == WatchAdReason::UnlockSong) playSong(song);
    else playSuggestedSongAtFinish(song);
}

void GameController::advertFailed(int request) {
    // Said now, announced when the request is over (watchAdvertRequest).
    if (request == _adRequest && !_adSettled) _adFailureReported = true;
}

void GameController::advertGivenUp(int request) {
    if (request != _adRequest || _adSettled) return;  // once per request
    _adSettled = true;
    if (AdHelper* ads = AdHelper::Live()) ads->EndRewardVideoRequest("failed");
    engine::Log::info("watchAd: no video could be shown");
    toast("No video could be shown: the song stays locked. Try again later.");
    if (_adReason == WatchAdReason::UnlockSong || _adReason == WatchAdReason::UnlockSongAtFinish)
        startRoutine(reopenAfterLockedSong(_adReason));
}

void GameController::cancelAdvertRequest() {
    if (_adSettled) return;
    _adSettled = true;
    if (AdHelper* ads = AdHelper::Live()) ads->EndRewardVideoRequest("cancelled");
    engine::Log::info("watchAd: cancelled by the player");
    hideToast();
    if (_adReason == WatchAdReason::UnlockSong || _adReason == WatchAdReason::UnlockSongAtFinish)
        startRoutine(reopenAfterLockedSong(_adReason));
}

engine::Routine GameController::watchAdvertRequest(int request) {
    float quiet_sec = 0;
    while (request == _adRequest && !_adSettled) {
        co_await engine::nextFrame();
        const AdHelper* ads = AdHelper::Live();
        if (ads && ads->RewardVideoRequestUnderWay()) {
            quiet_sec = 0;
            continue;
        }
        quiet_sec += Time::deltaTime();
        if (_adFailureReported || quiet_sec >= kGiveUp_sec) advertGivenUp(request);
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

engine::Routine GameController::waitPlaySeconds(float seconds, float* pushed) {
    // As waitSeconds while nothing covers the game; the time an advert covers it is added.
    double end_sec = Time::timeAsDouble() + seconds;
    while (true) {
        while (advertHoldsTheGame()) {
            const double before = Time::timeAsDouble();
            co_await engine::nextFrame();
            const double covered = Time::timeAsDouble() - before;
            end_sec += covered;
            if (pushed) *pushed += static_cast<float>(covered);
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
