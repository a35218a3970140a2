#pragma once

namespace engine { class Scene; }

namespace scenes {

// The boot scene (build index 0): the boot screen, which covers the game while it starts and
// loads the main scene, and the app-level audio controller (kept across scene loads).
void buildBootScene(engine::Scene& scene);

}  // namespace scenes
