// What a stage tells the analytics, to the cloud analytics only (as every game event goes):
//
//   song_start   a stage begins: song (its fileName), difficulty, continue (after a continue)
//   song_end     a stage ends, however it ends: song, difficulty, result (finished, failed or
//                left), reason (finished, miss, retry, home, quit), score, coins (earned in the
//                run, continues included), targets_hit, step (the target step reached),
//                targets (the stage's count)
//   song_result  the stage was finished: as song_end, with continued (the run had a continue)
//   song_fail    the stage was lost to a miss: as song_end
//   song_unlock  a song was unlocked: song, how (video, roulette, suggestion: the video asked
//                for a suggested song on the success page)
//
// The numbers travel as integers; continue and continued as the cloud analytics sends a truth
// value, the text "True" or "False". A replay being watched is not play: it raises none of them.
#include <cstdint>
#include <string>

#include "engine/core/Scene.h"
#include "gameplay/GameController.h"
#include "services/AnalyticService.h"
#include "services/AnalyticsEventConst.h"

namespace {

using Quillon::Utils::AnalyticEventData;

// The boot scene's analytics service, when there is one: a scene without it (a developer
// scene, a test's play field) sends nothing, and none is made for it.
void send(const char* name, const AnalyticEventData& params) {
    if (auto* analytics = engine::findObjectOfType<Quillon::Utils::AnalyticService>())
        analytics->LogEvent(name, params, Quillon::Utils::ANALYTIC_MODULE::FIREBASE);
}

AnalyticEventData aboutSong(const SongProfile& song) {
    AnalyticEventData p;
    p.Set("song", song.fileName);
    p.Set("difficulty", std::string(Quillon::Data::difficultyName(song.difficulty)));
    return p;
}

}  // namespace

void GameController::songStarted() {
    if (!currentSongProfile || _watching) return;
    _songUnderWay = true;
    AnalyticEventData p = aboutSong(*currentSongProfile);
    p.Set("continue", ContinuedRun);  // only a continue starts a stage with the run continued
    send(Quillon::Utils::AnalyticsEventConst::song_start, p);
}

void GameController::songEnded(const char* result, const char* reason) {
    if (!_songUnderWay || !currentSongProfile) return;
    _songUnderWay = false;
    const RunStats& stats = runStats();
    AnalyticEventData p = aboutSong(*currentSongProfile);
    p.Set("result", std::string(result));
    p.Set("reason", std::string(reason));
    // 64-bit, so that the cloud analytics keeps them as numbers (it sends smaller ones as text).
    p.Set("score", int64_t{score});
    p.Set("coins", int64_t{RunStartCoins >= 0 ? std::max(0, coins() - RunStartCoins) : 0});
    p.Set("targets_hit", int64_t{stats.perfect + stats.good});
    p.Set("step", int64_t{_enemyStep});
    p.Set("targets", static_cast<int64_t>(_enemyNotes.size()));
    send(Quillon::Utils::AnalyticsEventConst::song_end, p);
    if (std::string(result) == "finished") {
        p.Set("continued", ContinuedRun);
        send(Quillon::Utils::AnalyticsEventConst::song_result, p);
    } else if (std::string(result) == "failed") {
        send(Quillon::Utils::AnalyticsEventConst::song_fail, p);
    }
}

void GameController::songUnlockedBy(const SongProfilePtr& song, const char* how) {
    if (!song) return;
    AnalyticEventData p;
    p.Set("song", song->fileName);
    p.Set("how", std::string(how));
    send(Quillon::Utils::AnalyticsEventConst::song_unlock, p);
}

void GameController::onApplicationQuit() { songEnded("left", "quit"); }
