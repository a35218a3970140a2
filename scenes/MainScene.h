#pragma once

namespace engine { class Scene; }

namespace scenes {

// The main scene: the play field with its GameController, and every screen above it.
void buildMainScene(engine::Scene& scene);

}  // namespace scenes
