// Enemy: one on-screen target, bound to one note. An outer ring shrinks onto the inner ring and
// arrives exactly at the target's best fire time; the border, inner ring and number fade in as
// it closes. A slide's head also owns a TargetPath to its end; a trail (TargetTrail) leads to
// the next target of the same figure. A hit swells and fades the target out; a miss removes it
// at once.
//
// A target knows nothing of input or scoring: GameController creates, links and numbers it,
// asks it for its times and tells it when it is hit or missed.
#pragma once

#include <limits>
#include <vector>

#include "content/NoteData.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/Drawable.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"
#include "gameplay/TargetPath.h"
#include "gameplay/TargetTrail.h"
#include "tween/Tween.h"

class Enemy : public engine::Behaviour {
public:
    // --- set by the generation ---
    int type = 0;                          // index of the template it was made from
    int state = 0;                         // 0 until it becomes current, then 1
    Quillon::Data::NoteData noteData;
    int hitType = 0;                       // 1: a press; 2: a release (a slide's end)
    bool havePath = false;                 // heads a slide
    bool waveHead = false;                 // starts a new figure
    bool waveEnd = false;                  // ends a slide
    engine::Handle<Enemy> nextEnemy, linkedEnemy, linkedPreviousEnemy;
    engine::Vec3 targetPos{};

    // --- template values ---
    bool convergeTargets = true;           // the outer ring fades in with the rest
    float targetDuration = 1;              // seconds in view before the best fire time
    float appearDuration = -1;             // shrink length; -1: fixed at the first animated frame
    float overrideAppearTime = -1;         // when not -1, the appear time (engine seconds)
    float target_out_end = 0.4035313f;     // outer ring scale at the best fire time
    float showTrailMinDist = 2;            // no trail to a closer next target
    engine::Transform* target_out = nullptr;
    engine::Transform* target_in = nullptr;
    engine::SpriteRenderer* sr_target_out = nullptr;
    engine::SpriteRenderer* sr_target_in = nullptr;
    engine::SpriteRenderer* sr_target_border = nullptr;
    engine::TextMesh* text = nullptr;      // the target's number; kept disabled
    engine::Transform* pt_hit = nullptr;   // start and end of trails
    std::vector<engine::Drawable*> spriteRenderers;  // every renderer, for the drawing order
    engine::Handle<TargetPath> path;
    engine::Template p_nextTargetTrail;

    // --- times and places ---
    float getHitTime() const;
    float getAppearTime() const;
    engine::Vec3 getHitPos() const;

    // --- operations ---
    void toNextState() { state += 1; }
    void setColor(engine::Color color);
    void hideTargets(bool hideIn = true, bool hideOut = true);
    void hideText();
    void increaseSortingLayer(int by);
    void setupPath(engine::Transform* ptEnd);
    void enablePath(bool on);
    void showPath();
    void showPathNow();
    void followPath();
    void initNextTargetTrail();
    void show();
    void fadeOut();
    void destroy();

    float showCheckTime() const { return _showCheckTime; }
    void setShowCheckTime(float t) { _showCheckTime = t; }
    bool toBeRemoved() const { return _toBeRemoved; }
    bool showedPath() const { return _showedPath; }
    TargetTrail* trail() const { return _trail.get(); }

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    engine::Routine nextTargetTrail();
    void killFadeTweens();
    // A ring, border or label with alpha 0 is switched off rather than drawn invisibly: a
    // stage holds hundreds of targets that wait unseen for their time.
    void syncVisibility();

    engine::Vec3 _targetOutScale{1, 1, 1};
    float _showCheckTime = std::numeric_limits<float>::infinity();
    bool _showedPath = false, _initedTrail = false, _toBeRemoved = false;
    bool _destroyed = false;
    engine::Handle<TargetTrail> _trail;
    tween::TweenPtr _tweener_scale, _tweener_color;
};
