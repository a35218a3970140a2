// The success page; see SuccessPageController.h.
#include "screens/SuccessPageController.h"

#include "engine/core/Log.h"
#include "screens/BackStack.h"
#include "screens/DifficultyButton.h"
#include "screens/SelectSongController.h"
#include "screens/SongSelect.h"
#include "ui/Controls.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "uikit/TweenComponents.h"
#include "uikit/UITweenerAnimation.h"

namespace {
// These delays all count from openSuccessPage, not from one another: suggestions at 0.3 s, then
// score and buttons at 0.5 s. Without suggestions there is nothing to wait for, so the buttons
// come at 0.1 s.
constexpr float kScoreDelay_sec = 0.5f;
constexpr float kSuggestionDelay_sec = 0.3f;
constexpr float kBotButtonDelay_sec = 0.5f;
constexpr float kBotButtonAloneDelay_sec = 0.1f;
}  // namespace

void SuccessPageController::awake() { _Instance.claim(this); }

void SuccessPageController::onDestroy() { _Instance.release(this); }

// Sets the page to its starting state and schedules the rest with invoke: updateScore,
// showSuggestion and showBotButton each start one part later. A null song gives an empty title.
void SuccessPageController::openSuccessPage(SongProfilePtr sp, int score, const SongProfileList& l_suggestion) {
    if (uiTweenerAnimation_root) {
        uiTweenerAnimation_root->EnableAndPlay("open", true, true);
        // The two later parts are reset while the page opens, so that a page opened again does not
        // begin with them already in place.
        uiTweenerAnimation_root->Reset("openSuggestion");
        uiTweenerAnimation_root->Reset("openBotButton");
    }
    if (uiLabel_currentSong)
        uiLabel_currentSong->setText(sp ? sp->name + "  \xC2\xB7  " + difficultyCaption(sp->difficulty) : std::string());
    if (uiLabel_score) uiLabel_score->setText("0");
    if (tl_score) {
        tl_score->from = 0;
        // The tween works in floats, which hold whole numbers exactly up to 16,777,216; a larger
        // score may be rounded.
        tl_score->to = static_cast<float>(score);
        tl_score->resetToBeginning();
        tl_score->setEnabled(false);  // waits for updateScore
    }
    invoke(&SuccessPageController::updateScore, kScoreDelay_sec);
    if (!l_suggestion.empty()) {
        fillSuggestions(l_suggestion);
        invoke(&SuccessPageController::showSuggestion, kSuggestionDelay_sec);
        invoke(&SuccessPageController::showBotButton, kBotButtonDelay_sec);
    } else {
        invoke(&SuccessPageController::showBotButton, kBotButtonAloneDelay_sec);
    }
    // closeSuccessPage leaves this set, and while it is set every click is ignored, so each
    // opening must clear it.
    _isClosing = false;
    // Clears what the last run left. Real results must therefore be passed to showRunResult after
    // openSuccessPage, or this call overwrites them.
    showRunResult(SuccessRunInfo{});
    // Going back acts as the Home button and takes the same path through clicked. The step is held
    // until closeSuccessPage resets it.
    _backStep = BackStack::push([this] { clicked(SuccessPageButtonType::Home); });
}

void SuccessPageController::showRunResult(const SuccessRunInfo& info) {
    if (go_newBest) go_newBest->setActive(info.newBest);
    if (info.newBest && ts_newBest) {
        ts_newBest->resetToBeginning();
        ts_newBest->playForward();
    }
    if (uiLabel_best) {
        std::string text;
        // The first match wins: a replay that was also continued reads REPLAY. A new best that is
        // neither leaves the text empty, as go_newBest already announces it.
        if (info.replay) text = "REPLAY";
        else if (info.continued) text = "CONTINUED RUN";
        else if (!info.newBest && info.bestScore > 0) text = "BEST " + std::to_string(info.bestScore);
        uiLabel_best->setText(text);
    }
    if (uiLabel_run) {
        // Without a hit the line stays empty. With 40 perfect, 5 good and a longest run of 30 it
        // reads 40 PERFECT, 5 GOOD, RUN 30.
        const int hits = info.perfect + info.good;
        uiLabel_run->setText(hits == 0 ? std::string()
                                       : std::to_string(info.perfect) + " PERFECT  \xC2\xB7  " + std::to_string(info.good) +
                                             " GOOD  \xC2\xB7  RUN " + std::to_string(info.longestRun));
    }
    if (uiLabel_coins) uiLabel_coins->setText("+" + std::to_string(info.coinsEarned));
    if (go_watch) go_watch->setActive(info.canWatch);
}

void SuccessPageController::fillSuggestions(const SongProfileList& songs) {
    if (!uiGrid_suggestion) {
        engine::Log::error("SuccessPageController: the page has no grid for suggestions");
        return;
    }
    engine::GameObject& grid = uiGrid_suggestion->gameObject();
    // The entries of the previous opening go first, otherwise the suggestions would pile up.
    clearChildren(grid);
    for (const SongProfilePtr& song : songs) {
        engine::GameObject* entry = songSelect ? engine::instantiate(songSelect, &grid) : nullptr;
        SongSelect* select = entry ? entry->getComponent<SongSelect>() : nullptr;
        if (!select) {
            engine::Log::error("SuccessPageController: the suggestion template makes no SongSelect");
            if (entry) engine::GameObject::destroy(entry);
            // All entries come from one template, so a failure would repeat for each song; the
            // loop ends and the entries already made remain.
            break;
        }
        // No remove callback is passed, so updateSongInfo hides the remove control and songs
        // cannot be deleted from this page.
        select->updateSongInfo(
            song, [this](SongProfilePtr p) { clickedSuggestedSong(std::move(p)); },
            [this](SongProfilePtr p) { clickedPreviewSong(std::move(p)); });
        // Suggestions stand still: they do not scroll a list.
        std::vector<ui::DragScrollView*> drags;
        entry->getComponentsInChildren(drags, true);
        // Only the drag component is destroyed; its object stays, along with the tap handlers on
        // it.
        for (ui::DragScrollView* d : drags) engine::GameObject::destroy(d);
    }
    // Laid out once, after the loop, when all entries exist.
    uiGrid_suggestion->reposition();
}

void SuccessPageController::updateScore() {
    // Starts the count prepared by openSuccessPage, which left the tween disabled at 0.
    if (tl_score) tl_score->playForward();
}

void SuccessPageController::showSuggestion() {
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->Play("openSuggestion", true, true);
}

void SuccessPageController::showBotButton() {
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->Play("openBotButton", true, true);
}

void SuccessPageController::closeSuccessPage() {
    if (uiTweenerAnimation_root) uiTweenerAnimation_root->PlayAndDisable("close", true, true);
    // From here until the next opening further taps are refused, so a double tap raises its event
    // only once.
    _isClosing = true;
    _backStep.reset();
}

void SuccessPageController::clicked(SuccessPageButtonType type) {
    if (_isClosing) return;
    // The event is raised before the page closes, so handlers run while it is still open. A type
    // outside these three raises nothing but still closes the page.
    if (type == SuccessPageButtonType::Retry) OnClickedRetry.raise();
    else if (type == SuccessPageButtonType::Home) OnClickedHome.raise();
    else if (type == SuccessPageButtonType::Watch) OnClickedWatch.raise();
    closeSuccessPage();
}

void SuccessPageController::clickedSuggestedSong(SongProfilePtr sp) {
    if (_isClosing) return;
    OnClickedSuggestedSong.raise(sp);
    closeSuccessPage();
}

// Unlike choosing a suggestion, a preview leaves the page open, so several songs can be tried in
// turn.
void SuccessPageController::clickedPreviewSong(SongProfilePtr sp) {
    if (_isClosing) return;
    OnClickedSuggestedSongPreview.raise(sp);
}

void SuccessPageButton::clicked() {
    // One component serves each of the page's buttons; type alone tells the controller which was
    // tapped.
    if (controller) controller->clicked(type);
    else engine::Log::warning("SuccessPageButton '" + gameObject().name() + "' has no page to report to");
}
