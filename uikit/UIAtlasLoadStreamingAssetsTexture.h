// The scene's loader of streamed atlas textures (one for all atlases). The first sprite that
// uses an atlas marked for dynamic loading asks it (ui::Atlas::CheckDynamicLoading): it reads
// the image under the assets folder through a request ("file://…"), decodes it on a worker
// thread, makes it the main texture of the atlas's dynamic material (a material asset of the
// packaged resources) and tells the atlas to draw its sprites from it. A request or decode
// that fails logs "Load Atlas Error: <why>\n<path>"; the atlas keeps drawing with its
// ordinary texture and the next sprite that uses it tries again. At application quit every
// atlas loaded during the run releases its texture.
//
// PreloadImportantUIAtlas loads l_preloadAtlas one after another ahead of use (the boot scene
// runs it for the screens' atlas while its curtain shows).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/render/Material.h"
#include "ui/Sprite.h"

class UIAtlasLoadStreamingAssetsTexture : public engine::Behaviour, public ui::AtlasLoader {
public:
    static UIAtlasLoadStreamingAssetsTexture* Instance() { return _Instance; }

    std::vector<ui::Atlas*> l_preloadAtlas;

    void LoadAtlasTextureFromStream(const std::string& _path_tex, const std::string& _path_mat,
                                    ui::Atlas* _atlas) override;
    engine::Routine LoadAtlasTextureFromStreamRoutine(std::string _path_tex, std::string _path_mat,
                                                      ui::Atlas* _atlas) override;
    engine::Routine _LoadAtlasTextureFromStream(std::string _path, std::shared_ptr<engine::Material> _dyMat,
                                                ui::Atlas* _atlas);
    engine::Routine PreloadImportantUIAtlas();

    // The request address of a path under the streaming assets (the assets folder).
    static std::string streamingUrl(const std::string& path);
    // Atlases loaded so far that quitting releases (tests).
    size_t pendingReleases() const { return OnQuit.size(); }

protected:
    void awake() override;
    void onDestroy() override;
    void onApplicationQuit() override;

private:
    static inline UIAtlasLoadStreamingAssetsTexture* _Instance = nullptr;
    std::vector<std::function<void()>> OnQuit;
};
