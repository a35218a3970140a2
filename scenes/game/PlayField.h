// The play field of the main scene, built in code: the camera, the four target templates, the
// trail, the miss mark and hit effects, the kitchen (conveyor belt, plates, chef, music box),
// the environment effect, the in-scene labels, the music controller and the GameController
// that drives them. The main scene's builder calls buildPlayField and adds the screens.
#pragma once

#include "engine/core/Object.h"
#include "engine/core/Scene.h"

class GameController;
class MusicController;
namespace engine {
class Camera;
}

namespace scenes::game {

// Target types: the index of each template, its colour, ingredient, sushi and hit effect.
enum TargetType { Salmon = 0, Tuna = 1, Egg = 2, Cucumber = 3, kTargetTypeCount = 4 };

// The play-field camera: orthographic size 10, tagged "MainCamera".
engine::Camera* buildPlayFieldCamera();

// Templates (each call makes a fresh object tree).
engine::GameObject* buildTargetTemplate(TargetType type);
engine::GameObject* buildTrailTemplate();
engine::GameObject* buildMissMarkTemplate();
engine::GameObject* buildHitEffectTemplate();
engine::GameObject* buildIngredientTemplate();
engine::GameObject* buildPlateTemplate();

struct PlayField {
    GameController* controller = nullptr;
    MusicController* music = nullptr;
    engine::Camera* camera = nullptr;
    engine::GameObject* root = nullptr;  // parent of the play field's objects
};

// Everything above, wired into a GameController. The song list is read from assets/songs.json.
// Screens (HUD, pages, song list, difficulty buttons) are not made here; hand the difficulty
// buttons' objects to controller->button_easy / button_difficult.
PlayField buildPlayField();

// A scene of the play field alone (tests, benchmarks, song authors): registered as "playfield".
void buildPlayFieldScene(engine::Scene& scene);

}  // namespace scenes::game
