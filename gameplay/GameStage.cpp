// GameController: stage generation. One target per note of lane 0 and two per long note (a
// slide's head and end), at positions of the seeded walk (StageGenerator), linked, numbered,
// coloured and drawn earlier-above-later. The walk is seeded by the song's stageSeed(): its
// stateID for our songs, a number made from its fileName for the player's own.
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "gameplay/Enemy.h"
#include "gameplay/GameController.h"
#include "screens/SongProfile.h"

using Quillon::Data::NoteData;

void GameController::initParams() { initParamsForSize(mainCam ? mainCam->orthographicSize() : 10.0f); }

void GameController::generateStage() {
    if (!currentSongProfile) {
        engine::Log::error("GameController: no song to generate a stage for");
        return;
    }
    // The stage of that song already exists in this scene.
    if (_stageName == currentSongProfile->fileName) return;
    initParams();
    _stageName = currentSongProfile->fileName;
    _stageBuilt = false;
    engine::Random::initState(currentSongProfile->stageSeed());
    ranTrendAngleChanger();
    requestStageNotes();
}

void GameController::onNotesForStage(std::vector<NoteData> notes) {
    // The stage's load and the start's load read the same file; whichever arrives first builds.
    if (_stageBuilt) return;
    if (notes.empty()) {
        engine::Log::error("No NoteData");
        return;
    }
    buildStage(std::move(notes));
}

void GameController::buildStage(std::vector<NoteData> notes) {
    _stageBuilt = true;
    _noteData = cleanNoteData(notes);
    engine::Random::initState(currentSongProfile ? currentSongProfile->stageSeed() : 0);
    destroyEnemies();
    Enemy* previous = nullptr;
    for (size_t i = 0; i < _noteData.size(); ++i) {
        const NoteData& data = _noteData[i];
        makeTarget(static_cast<int>(i), data, previous);
        if (data.duration > 0) {
            // The slide's end: a note at the long note's end, on the same lane.
            NoteData end;
            end.timeAppear = data.timeAppear + data.duration;
            end.duration = 0;
            end.stringIndex = data.stringIndex;
            end.type = data.type;
            makeTarget(static_cast<int>(i), end, previous);
        }
    }
}

void GameController::makeTarget(int index, const NoteData& data, Enemy*& previous) {
    if (p_enemies.empty()) {
        engine::Log::error("GameController: no target templates");
        return;
    }
    const int sortingBoost = 10000 - 10 * index;
    _drawnTemplateIndex = engine::Random::range(0, static_cast<int>(p_enemies.size()));
    engine::GameObject* object = engine::instantiate(p_enemies[_drawnTemplateIndex]);
    Enemy* e = object ? object->getComponent<Enemy>() : nullptr;
    if (!e) {
        engine::Log::error("GameController: target template " + std::to_string(_drawnTemplateIndex) + " has no Enemy");
        if (object) engine::GameObject::destroy(object);
        return;
    }
    bool isSeperated = false, isStacked = false;
    const bool isSlidingEnd = previous && previous->noteData.duration > 0;
    const engine::Vec3 position = genEnemyPosition(data, previous, isSlidingEnd, isSeperated, isStacked);
    initEnemy(e, data, position, isSeperated, false, isSlidingEnd ? previous : nullptr);
    enemies.emplace_back(e);
    _enemyNotes.push_back(e->noteData);
    e->increaseSortingLayer(sortingBoost);
    if (isSlidingEnd) {
        e->appearDuration = previous->targetDuration;
        e->convergeTargets = false;
    }
    if (previous) previous->nextEnemy = e;
    previous = e;
}

engine::Vec3 GameController::genEnemyPosition(const NoteData& noteData, const Enemy* previousEnemy, bool isSlidingEnd,
                                              bool& isSeperated, bool& isStacked) {
    if (!previousEnemy) return StageGenerator::genEnemyPosition(noteData, nullptr, isSlidingEnd, isSeperated, isStacked);
    const PreviousTarget previous{previousEnemy->noteData.timeAppear, previousEnemy->transform().position(),
                                  previousEnemy->havePath};
    return StageGenerator::genEnemyPosition(noteData, &previous, isSlidingEnd, isSeperated, isStacked);
}

void GameController::initEnemy(Enemy* e, const NoteData& noteData, engine::Vec3 position, bool isSeperated,
                               bool /*isStacked*/, Enemy* linkedPreviousEnemy) {
    e->noteData = noteData;
    e->linkedPreviousEnemy = linkedPreviousEnemy;
    e->transform().setPosition(position);
    e->targetPos = position;
    if (container_enemy) e->transform().setParent(&container_enemy->transform(), true);
    e->waveHead = isSeperated;
    e->hideText();
    // A slide's end keeps its head's number.
    if (!linkedPreviousEnemy) _targetNumber = isSeperated ? 1 : (_targetNumber + 1 >= 100 ? 1 : _targetNumber + 1);
    if (noteData.duration > 0) e->havePath = true;
    if (linkedPreviousEnemy) {
        e->hitType = 2;
        e->waveEnd = true;
        linkedPreviousEnemy->linkedEnemy = e;
        linkedPreviousEnemy->setupPath(&e->transform());
    } else {
        e->hitType = 1;
    }
    if (e->text) e->text->setText(std::to_string(_targetNumber));
    e->type = _drawnTemplateIndex;
    if (_drawnTemplateIndex < static_cast<int>(targetColors.size())) e->setColor(targetColors[_drawnTemplateIndex]);
}

void GameController::destroyEnemies() {
    for (auto& h : enemies)
        if (Enemy* e = h.get()) e->destroy();
    enemies.clear();
    _enemyNotes.clear();
    _targetNumber = 0;
}
