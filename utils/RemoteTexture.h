// A downloaded image and the sprites cut from it. Whoever shows one keeps its reference for
// as long as it is drawn: "destroying" a texture (the loader's dispose and free operations)
// marks it gone and lets the loader forget it, and its pixels go once the last reference
// does, so a sprite on screen never draws freed memory.
#pragma once

#include <memory>

#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace Quillon::Utils {

class RemoteTexture {
public:
    explicit RemoteTexture(std::unique_ptr<engine::Texture> texture) : _texture(std::move(texture)) {}

    engine::Texture* get() const { return _texture.get(); }
    int width() const { return _texture ? _texture->width() : 0; }
    int height() const { return _texture ? _texture->height() : 0; }
    bool destroyed() const { return _destroyed; }
    void destroy() { _destroyed = true; }

private:
    std::unique_ptr<engine::Texture> _texture;
    bool _destroyed = false;
};

using TextureRef = std::shared_ptr<RemoteTexture>;

struct RemoteSprite {
    engine::Sprite sprite;  // draws texture->get()
    TextureRef texture;     // keeps the pixels alive
    bool exists() const { return texture && !texture->destroyed(); }
};

using SpriteRef = std::shared_ptr<RemoteSprite>;

}  // namespace Quillon::Utils
