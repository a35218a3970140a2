// The ImGui context, its SDL2 platform backend (events, mouse, keyboard) and its SDL_Renderer
// backend, joined to the engine through a window-event observer and a renderer overlay.
#include "devtools/ImGuiLayer.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Platform.h"
#include "engine/render/Renderer.h"

namespace Brantle::GMConsole {
namespace {

struct State {
    ImGuiContext* context = nullptr;
    SDL_Renderer* renderer = nullptr;
    int observer = 0;
    int overlay = 0;
    bool inFrame = false;
    int64_t builtFrame = -1;  // the frame whose GUI waits for the overlay
    int64_t drawnFrame = -1;  // the last frame whose GUI was drawn
    // Where the window's events last put the pointer (window pixels), for when the platform
    // does not say (a window that was never given the pointer's focus).
    bool pointerKnown = false;
    ImVec2 pointer;
};

State& S() {
    static State s;
    return s;
}

bool isPointerEvent(Uint32 type) {
    return type == SDL_MOUSEMOTION || type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP ||
           type == SDL_MOUSEWHEEL || type == SDL_FINGERDOWN || type == SDL_FINGERUP || type == SDL_FINGERMOTION;
}

bool isKeyEvent(Uint32 type) {
    return type == SDL_KEYDOWN || type == SDL_KEYUP || type == SDL_TEXTINPUT || type == SDL_TEXTEDITING;
}

// Pointer events arrive in the renderer's logical pixels; the GUI works in window pixels.
void notePointer(State& s, int logicalX, int logicalY) {
    int x = 0, y = 0;
    SDL_RenderLogicalToWindow(s.renderer, static_cast<float>(logicalX), static_cast<float>(logicalY), &x, &y);
    s.pointer = ImVec2(static_cast<float>(x), static_cast<float>(y));
    s.pointerKnown = true;
}

// Every event reaches ImGui; the game loses it only while the GUI showed last frame and wants it.
bool onEvent(const SDL_Event& e) {
    State& s = S();
    if (!s.context) return false;
    if (e.type == SDL_MOUSEMOTION) notePointer(s, e.motion.x, e.motion.y);
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) notePointer(s, e.button.x, e.button.y);
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_LEAVE) s.pointerKnown = false;
    ImGui::SetCurrentContext(s.context);
    ImGui_ImplSDL2_ProcessEvent(&e);
    if (s.drawnFrame < engine::Time::frameCount() - 1) return false;
    const ImGuiIO& io = ImGui::GetIO();
    if (isPointerEvent(e.type)) return io.WantCaptureMouse;
    if (isKeyEvent(e.type)) return io.WantCaptureKeyboard || io.WantTextInput;
    return false;
}

void drawOverlay() {
    State& s = S();
    if (!s.context || s.builtFrame != engine::Time::frameCount()) return;
    ImGui::SetCurrentContext(s.context);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    s.drawnFrame = s.builtFrame;
}

void loadFont(ImGuiIO& io) {
    std::error_code ec;
    const std::filesystem::path font = engine::Paths::asset("fonts/DejaVuSans.ttf");
    if (std::filesystem::exists(font, ec) && io.Fonts->AddFontFromFileTTF(font.string().c_str(), 15.0f)) return;
    io.Fonts->AddFontDefault();
}

bool start() {
    State& s = S();
    SDL_Window* window = engine::Renderer::window();
    SDL_Renderer* renderer = engine::Renderer::sdlRenderer();
    if (s.context && s.renderer == renderer) return true;
    if (s.context) ImGuiLayer::shutdown();  // the window was made anew
    if (!window || !renderer) return false;
    s.context = ImGui::CreateContext();
    ImGui::SetCurrentContext(s.context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini beside the game
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    loadFont(io);
    if (!ImGui_ImplSDL2_InitForSDLRenderer(window) || !ImGui_ImplSDLRenderer_Init(renderer)) {
        engine::Log::error("The GM console cannot draw in this window");
        ImGui::DestroyContext(s.context);
        s.context = nullptr;
        return false;
    }
    s.renderer = renderer;
    s.observer = engine::Platform::addEventObserver(onEvent);
    s.overlay = engine::Renderer::addOverlay(drawOverlay);
    return true;
}

}  // namespace

bool ImGuiLayer::beginFrame() {
    State& s = S();
    if (s.inFrame || !start()) return false;
    ImGui::SetCurrentContext(s.context);
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    if (s.pointerKnown && !ImGui::IsMousePosValid(&io.MousePos)) io.MousePos = s.pointer;
    ImGui::NewFrame();
    s.inFrame = true;
    return true;
}

void ImGuiLayer::endFrame() {
    State& s = S();
    if (!s.inFrame) return;
    ImGui::Render();
    s.inFrame = false;
    s.builtFrame = engine::Time::frameCount();
}

void ImGuiLayer::shutdown() {
    State& s = S();
    if (!s.context) return;
    ImGui::SetCurrentContext(s.context);
    if (s.inFrame) ImGui::EndFrame();
    engine::Platform::removeEventObserver(s.observer);
    engine::Renderer::removeOverlay(s.overlay);
    // The renderer backend's font texture belongs to the renderer, which may be gone already.
    if (engine::Renderer::sdlRenderer() == s.renderer) ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(s.context);
    s = State{};
}

bool ImGuiLayer::active() { return S().context != nullptr; }

}  // namespace Brantle::GMConsole
