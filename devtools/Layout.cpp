// The scopes on Dear ImGui: windows for areas, groups for rows and columns, child windows for
// scroll views, the style colour stack, the disabled stack, and a three-column table whose
// outer columns stretch for centring.
#include "devtools/Layout.h"

#include <imgui.h>

namespace Brantle::GMConsole::Layout {
namespace {

ImVec4 toImGui(engine::Color c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

Area::Area(engine::Rect rect, const char* title) : Area(rect, title, Options{}) {}

Area::Area(engine::Rect rect, const char* title, Options options) {
    // A movable window is placed only the first time, so a drag is not undone on the next frame; a
    // fixed one is put back every frame. The size comes from rect each time in both cases.
    const ImGuiCond when = options.movable ? ImGuiCond_Once : ImGuiCond_Always;
    ImGui::SetNextWindowPos({rect.x, rect.y}, when);
    ImGui::SetNextWindowSize({rect.width, rect.height}, ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(options.alpha);
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings;
    if (!options.titleBar) flags |= ImGuiWindowFlags_NoTitleBar;
    if (!options.movable) flags |= ImGuiWindowFlags_NoMove;
    if (!options.background) flags |= ImGuiWindowFlags_NoBackground;
    _visible = ImGui::Begin(title, nullptr, flags);
    // Read back from ImGui because a dragged window is no longer at the rectangle passed in.
    const ImVec2 pos = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    _rect = {pos.x, pos.y, size.x, size.y};
}

void Area::Dispose() {
    if (close()) ImGui::End();  // End pairs with Begin whatever Begin answered
}

Horizontal::Horizontal() { ImGui::BeginGroup(); }
// A negative spacing, the default, makes SameLine use the style's item spacing.
void Horizontal::next(float spacing) { ImGui::SameLine(0, spacing); }
void Horizontal::Dispose() {
    if (close()) ImGui::EndGroup();
}

Vertical::Vertical() { ImGui::BeginGroup(); }
void Vertical::Dispose() {
    if (close()) ImGui::EndGroup();
}

Scroll ScrollView(engine::Vec2& scrollPosition, engine::Vec2 size, bool alwaysShowHorizontal, bool alwaysShowVertical,
                  bool background) {
    ImGuiWindowFlags flags = 0;
    if (alwaysShowHorizontal) flags |= ImGuiWindowFlags_AlwaysHorizontalScrollbar;
    if (alwaysShowVertical) flags |= ImGuiWindowFlags_AlwaysVerticalScrollbar;
    // A negative size leaves that many pixels free at the far edge. The ID is fixed, so two scroll
    // views in one window would share one child.
    ImGui::BeginChild("##scroll", {size.x, size.y}, background, flags);
    // The position given wins over the view's own when they differ (the caller scrolled it).
    if (ImGui::GetScrollX() != scrollPosition.x) ImGui::SetScrollX(scrollPosition.x);
    if (ImGui::GetScrollY() != scrollPosition.y) ImGui::SetScrollY(scrollPosition.y);
    return Scroll(scrollPosition);
}

// The scroll values must be read before EndChild, while the child is still the current window.
void Scroll::Dispose() {
    if (!close()) return;
    *_position = {ImGui::GetScrollX(), ImGui::GetScrollY()};
    ImGui::EndChild();
}

SetColor::SetColor(engine::Color color) { ImGui::PushStyleColor(ImGuiCol_Text, toImGui(color)); }
void SetColor::Dispose() {
    if (close()) ImGui::PopStyleColor();
}

// Disabling nests: an enabled scope inside a disabled one stays disabled.
GUIEnabled::GUIEnabled(bool enabled) { ImGui::BeginDisabled(!enabled); }
void GUIEnabled::Dispose() {
    if (close()) ImGui::EndDisabled();
}

AlignToCenter::AlignToCenter() {
    _table = ImGui::BeginTable("##center", 3, ImGuiTableFlags_SizingFixedFit);
    // When BeginTable answers false, neither the column calls nor EndTable may be made; _table
    // remembers that for Dispose.
    if (!_table) return;
    // The two stretch columns share the leftover width equally: contents 100 wide in a width of
    // 500 get about 200 on each side.
    ImGui::TableSetupColumn("before", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("contents", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("after", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(1);
}

void AlignToCenter::Dispose() {
    // close() comes first so that the scope is marked closed even when there was no table.
    if (close() && _table) ImGui::EndTable();
}

}  // namespace Brantle::GMConsole::Layout
