#pragma once

namespace engine { class Scene; }

namespace scenes {

// The boot scene (build index 0): the camera and the title card shown while the game starts.
void buildBootScene(engine::Scene& scene);

}  // namespace scenes
