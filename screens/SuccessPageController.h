// The success page: after a finished song it shows the song's name, counts the score up,
// offers suggested songs to play or preview next, and home and retry at the bottom.
//
// Under the score, showRunResult tells how the run went: "NEW BEST" or the best score to beat,
// the coins earned in the run, and a watch choice when the run was kept as a replay.
//
// Every choice is a static event; the page never acts on the game. The back key takes home. Timings: the score starts
// counting 0.5 s after the page opens; suggestions show after 0.3 s and the bottom buttons
// after 0.5 s, or after 0.1 s when there is nothing to suggest. Named animations of
// uiTweenerAnimation_root: "open", "openSuggestion", "openBotButton", "close".
#pragma once

#include <cstdint>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "screens/SongProfile.h"
#include "ui/Input.h"
#include "utils/Singleton.h"

namespace ui {
class Grid;
class Label;
class Tweener;
}
class TweenLabel;
class UITweenerAnimation;

enum class SuccessPageButtonType : int32_t { Home = 0, Retry = 1, Watch = 2 };

// How the run went, for the success page.
struct SuccessRunInfo {
    bool newBest = false;
    bool replay = false;     // a replay was watched: nothing was earned or kept
    bool continued = false;  // the run went through a continue: no best is kept for it
    int bestScore = 0;       // the best after the run
    int coinsEarned = 0;
    int perfect = 0, good = 0, longestRun = 0;
    bool canWatch = false;
};

class SuccessPageController : public engine::Behaviour {
public:
    static inline engine::Event<> OnClickedHome;
    static inline engine::Event<> OnClickedRetry;
    static inline engine::Event<> OnClickedWatch;
    static inline engine::Event<SongProfilePtr> OnClickedSuggestedSong;
    static inline engine::Event<SongProfilePtr> OnClickedSuggestedSongPreview;

    engine::Handle<ui::Label> uiLabel_currentSong, uiLabel_score;
    engine::Handle<TweenLabel> tl_score;
    engine::Template songSelect;  // builds one suggestion entry (an object carrying a SongSelect)
    engine::Handle<ui::Grid> uiGrid_suggestion;
    engine::Handle<UITweenerAnimation> uiTweenerAnimation_root;
    engine::Handle<ui::Label> uiLabel_best;    // "NEW BEST!" or "BEST 1234"
    engine::Handle<ui::Label> uiLabel_run;     // the grades and the longest run of hits
    engine::Handle<ui::Label> uiLabel_coins;   // "+12"
    engine::Handle<engine::GameObject> go_newBest;  // the badge of a new best
    engine::Handle<ui::Tweener> ts_newBest;    // pops the badge
    engine::Handle<engine::GameObject> go_watch;

    static SuccessPageController* GetInstance() { return _Instance.get(); }

    void openSuccessPage(SongProfilePtr sp, int score, const SongProfileList& l_suggestion);
    void updateScore();
    void showSuggestion();
    void showBotButton();
    void closeSuccessPage();
    void clicked(SuccessPageButtonType type);
    bool canClick() const { return !_isClosing; }
    void clickedSuggestedSong(SongProfilePtr sp);
    void clickedPreviewSong(SongProfilePtr sp);
    void showRunResult(const SuccessRunInfo& info);

protected:
    void awake() override;
    void onDestroy() override;

private:
    void fillSuggestions(const SongProfileList& songs);

    bool _isClosing = false;
    engine::Subscription _backStep;
    static inline Quillon::Utils::InstanceSlot<SuccessPageController> _Instance;
};

class SuccessPageButton : public engine::Behaviour, public ui::PointerHandler {
public:
    engine::Handle<SuccessPageController> controller;
    SuccessPageButtonType type = SuccessPageButtonType::Home;

    void clicked();
    void onClick() override { clicked(); }
};
