// GameController: what a judgment sets going. The judgment itself calls none of this; the
// kitchen (GameKitchen.cpp), the effects, the sound and the HUD each listen to `judged`, in that
// order, and the reports hear OnJudged after them.
//
//   PERFECT, GOOD   an ingredient to the chef and the hit effect (not for a marginal release),
//                   the hit sound (when switched on), the grade on the HUD, the score shown
//   a hold tick     an ingredient from the travelling ring, the score shown
//   MISS            the miss mark where the target was, the miss sound, "MISS" on the HUD
#include "engine/render/ParticleSystem.h"
#include "gameplay/Enemy.h"
#include "gameplay/GameController.h"
#include "progress/PlayerSettings.h"

using rules::Grade;

namespace {

bool isHit(Grade g) { return g == Grade::Perfect || g == Grade::Good; }

}  // namespace

void GameController::listenToJudgments() {
    _judgmentListeners += judged.subscribe([this](const Judgment& j) { kitchenHears(j); });
    _judgmentListeners += judged.subscribe([this](const Judgment& j) { effectsHear(j); });
    _judgmentListeners += judged.subscribe([this](const Judgment& j) { soundHears(j); });
    _judgmentListeners += judged.subscribe([this](const Judgment& j) { hudHears(j); });
}

void GameController::effectsHear(const Judgment& j) {
    if (isHit(j.grade) && !j.marginal) playTargetHitVFX();
    if (j.grade != Grade::Miss || !j.missEffect || !p_cross) return;
    if (engine::GameObject* mark = engine::instantiate(p_cross)) {
        mark->transform().setPosition(j.where);
        if (auto* ps = mark->getComponentInChildren<engine::ParticleSystem>(true)) ps->play();
    }
}

void GameController::playTargetHitVFX() {
    const Enemy* current = currentEnemy();
    if (!current || !p_sushiVFX) return;
    engine::GameObject* vfx = engine::instantiate(p_sushiVFX);
    if (!vfx) return;
    vfx->transform().setPosition(current->transform().position());
    if (auto* ps = vfx->getComponentInChildren<engine::ParticleSystem>(true)) {
        if (current->type >= 0 && current->type < static_cast<int>(sushiVFXs.size()))
            ps->sprite = sushiVFXs[current->type];
        ps->play();
    }
}

void GameController::soundHears(const Judgment& j) {
    if (isHit(j.grade) && PlayerSettings::hitSounds()) playSound("hit");
    if (j.grade == Grade::Miss) playSound("miss");
}

void GameController::hudHears(const Judgment& j) {
    // The grade shows from the next frame, after any other grade of this frame; a miss says so
    // too (the last grade would stay up otherwise).
    if (j.grade != Grade::Tick) startRoutine(changeInfoText_action(j.gradeText(), 0));
    if (j.grade != Grade::Miss && state == GameState::Playing) updateScoreUI();
}
