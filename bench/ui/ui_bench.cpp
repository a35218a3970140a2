// UI costs on a busy screen: 300 widgets (sprites of one atlas, labels, quads, a 100-item grid
// in a clipping scroll panel, anchored parts) with 100 tweeners running.
//   - a frame's update + layout (behaviours, the grid repositioned every frame, the pointer
//     ray, tweeners, anchors): target under 0.5 ms;
//   - building the draw batches: one geometry call per atlas per panel;
//   - heap allocations per frame once the screen is built: target none;
//   - the tween engine alone with 1,000 tweens.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "tween/Tween.h"
#include "ui/Controls.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Panel.h"
#include "ui/Sprite.h"
#include "ui/Tweeners.h"
#include "ui/UIRenderer.h"
#include "uikit/TweenComponents.h"

#include "bench/common/allocation_counter.h"
#include "bench/common/peak_memory.h"

namespace {

using engine::GameObject;
using engine::Vec3;

// Asks the grid for a full reposition every frame (layout is part of the measured frame).
struct Relayout : engine::Behaviour {
    ui::Grid* grid = nullptr;
    void update() override { grid->repositionNow = true; }
};

struct Screen {
    ui::Grid* grid = nullptr;
    int widgets = 0;
    int tweeners = 0;
    int panels = 0;
};

ui::Sprite* sprite(GameObject* parent, ui::Atlas* atlas, Vec3 at, int depth) {
    GameObject* o = GameObject::create("sprite", parent);
    o->transform().setLocalPosition(at);
    auto* s = o->addComponent<ui::Sprite>();
    s->setAtlas(atlas);
    s->setSpriteName("tile");
    s->type = ui::Sprite::Type::Sliced;
    s->setSize(80, 60);
    s->setDepth(depth);
    return s;
}

template <class T>
T* running(GameObject* o, float duration, ui::Tweener::Style style) {
    T* t = o->addComponent<T>();
    t->duration = duration;
    t->style = style;
    return t;
}

Screen buildScreen() {
    Screen s;
    ui::Atlas* atlas = ui::Atlas::load("art/ui/gallery/gallery_atlas.json");
    GameObject* root = GameObject::create("UI Root");
    root->addComponent<ui::Root>();
    root->addComponent<ui::Camera>();
    s.panels = 1;

    // 150 static sprites and 20 anchored quads on the root panel.
    for (int i = 0; i < 150; ++i) sprite(root, atlas, {-500.0f + (i % 15) * 70, 900.0f - (i / 15) * 70, 0}, 0);
    for (int i = 0; i < 20; ++i) {
        GameObject* o = GameObject::create("anchored", root);
        auto* q = o->addComponent<ui::Quad>();
        q->setDepth(1);
        q->setAnchor(root, 20.0f + i * 50, 20, -1020.0f + i * 50, -1860);
    }
    s.widgets += 170;

    // 30 labels on their own panel.
    GameObject* texts = GameObject::create("texts", root);
    texts->addComponent<ui::Panel>()->setDepth(1);
    ++s.panels;
    for (int i = 0; i < 30; ++i) {
        GameObject* o = GameObject::create("label", texts);
        o->transform().setLocalPosition({-400.0f + (i % 6) * 160, 100.0f - (i / 6) * 60, 0});
        auto* l = o->addComponent<ui::Label>();
        l->setFontSize(36);
        l->setSize(150, 50);
        l->setText("1234");
        if (i < 10) {  // ten counting labels
            auto* count = running<TweenLabel>(o, 1.3f, ui::Tweener::Style::Loop);
            count->from = 0;
            count->to = 9876;
        }
    }
    s.widgets += 30;
    s.tweeners += 10;

    // A 100-item grid in a clipping scroll panel.
    GameObject* list = GameObject::create("list", root);
    list->transform().setLocalPosition({0, -500, 0});
    auto* panel = list->addComponent<ui::Panel>();
    panel->setDepth(2);
    panel->setClipping(ui::Panel::Clipping::Clip);
    panel->setBaseClipRegion({0, 0, 900, 600});
    list->addComponent<ui::ScrollView>();
    ++s.panels;
    GameObject* g = GameObject::create("grid", list);
    g->transform().setLocalPosition({-400, 260, 0});
    s.grid = g->addComponent<ui::Grid>();
    s.grid->maxPerLine = 10;
    s.grid->cellWidth = 90;
    s.grid->cellHeight = 70;
    for (int i = 0; i < 100; ++i) {
        ui::Sprite* item = sprite(g, atlas, {}, 1);
        item->gameObject().addComponent<ui::Collider>();
        item->gameObject().addComponent<ui::DragScrollView>();
        GameObject* o = &item->gameObject();
        // 90 more tweeners on the items: alpha, position and scale, each kept running.
        if (i < 30) {
            auto* a = running<ui::TweenAlpha>(o, 0.7f + i * 0.01f, ui::Tweener::Style::PingPong);
            a->from = 0.3f;
            a->to = 1;
        } else if (i < 60) {
            auto* r = running<ui::TweenRotation>(o, 1.1f, ui::Tweener::Style::Loop);
            r->to = {0, 0, 360};
        } else if (i < 90) {
            auto* sc = running<ui::TweenScale>(o, 0.9f, ui::Tweener::Style::PingPong);
            sc->from = {0.8f, 0.8f, 1};
        }
    }
    s.widgets += 100;
    s.tweeners += 90;
    g->addComponent<Relayout>()->grid = s.grid;
    engine::Input::move({540, 1460});  // the pointer rests over the grid: a ray every frame
    return s;
}

void resetWorld() {
    engine::World::reset();
    engine::Time::reset();
    tween::Tweens::clear();
}

void BM_UiScreenFrame(benchmark::State& state) {
    resetWorld();
    const Screen s = buildScreen();
    for (int i = 0; i < 10; ++i) engine::Engine::runFrame(1.0 / 60);  // warm up: started, buffers grown
    state.counters["allocations/frame"] = bench::allocationsPerFrame(state, [] { engine::Engine::runFrame(1.0 / 60); });
    state.counters["widgets"] = s.widgets;
    state.counters["tweeners"] = s.tweeners;
    state.SetLabel("update + layout; target: under 0.5 ms, no allocations");
    resetWorld();
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_UiScreenFrame)->Unit(benchmark::kMicrosecond);

void BM_UiBuildDrawBatches(benchmark::State& state) {
    resetWorld();
    const Screen s = buildScreen();
    for (int i = 0; i < 10; ++i) engine::Engine::runFrame(1.0 / 60);
    ui::DrawList list;
    ui::UIRenderer::build(list);  // warm: buffers grown, glyphs rasterised
    state.counters["allocations/frame"] = bench::allocationsPerFrame(state, [&] {
        ui::UIRenderer::build(list);
        benchmark::DoNotOptimize(list.geometry.vertices.data());
    });
    state.counters["batches"] = static_cast<double>(list.batches.size());
    state.counters["panels"] = s.panels;
    state.counters["drawn"] = list.widgetsDrawn;
    state.counters["culled"] = list.widgetsCulled;
    state.SetLabel("one batch per atlas per panel (+ the font)");
    resetWorld();
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_UiBuildDrawBatches)->Unit(benchmark::kMicrosecond);

// One real rendered frame (headless software renderer) to count the SDL geometry calls the UI
// makes; timed for scale, not a target (software rasterising dominates).
void BM_UiRenderedFrameGeometryCalls(benchmark::State& state) {
    resetWorld();
    engine::RendererConfig config;
    config.headless = true;
    if (!engine::Renderer::init(config)) {
        state.SkipWithError("no headless renderer");
        return;
    }
    buildScreen();
    for (int i = 0; i < 10; ++i) engine::Engine::runFrame(1.0 / 60);
    const std::string shot = (std::filesystem::temp_directory_path() / "bk_ui_bench.png").string();
    for (auto _ : state) {
        engine::Renderer::requestScreenshot(shot);
        engine::Engine::runFrame(1.0 / 60);
    }
    state.counters["geometry calls"] = engine::Renderer::lastFrameStats().drawCalls;
    state.counters["batches"] = static_cast<double>(ui::UIRenderer::lastFrame().batches.size());
    engine::Renderer::shutdown();
    resetWorld();
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_UiRenderedFrameGeometryCalls)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TweenEngine1000(benchmark::State& state) {
    resetWorld();
    std::vector<float> values(1000);
    for (size_t i = 0; i < values.size(); ++i) {
        float* v = &values[i];
        tween::to<float>([v] { return *v; }, [v](float x) { *v = x; }, 100.0f, 1.0f + i * 0.001f)
            ->setLoops(-1, tween::LoopType::Yoyo)
            .setEase(tween::Ease::InOutSine);
    }
    tween::Tweens::update(1.0f / 60, 1.0f / 60);
    state.counters["allocations/frame"] =
        bench::allocationsPerFrame(state, [] { tween::Tweens::update(1.0f / 60, 1.0f / 60); });
    resetWorld();
    state.counters["peak_MB"] = bench::peakMemory_MB();
}
BENCHMARK(BM_TweenEngine1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    engine::Log::setEchoToStderr(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
