// The console's windows. Sections: the page cache, the FPS box, the GM window, the filter
// chooser, the log view.
#include "devtools/GMConsoleWindows.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devtools/GMCommandMobileConsole.h"
#include "devtools/ImGuiLayer.h"
#include "devtools/Layout.h"

namespace Brantle::GMConsole {
namespace {

// ---------------------------------------------------------------------------------------
// The page cache: the texts of the page on show, made again only when the page changes (a new
// line, another page or filter, full or normal entries), so an open console with a long log
// costs the same per frame as one with a short log.
// ---------------------------------------------------------------------------------------

struct PageCache {
    // These first six fields are the key that pageOf compares with the console's present state.
    // Anything new that alters a page's texts must be added both here and to that comparison.
    const GMCommandMobileConsole* console = nullptr;
    LogInfoFilter filter = LogInfoFilter::VERBOSE;
    int page = -1;
    size_t listSize = 0;
    bool full = false;
    int perPage = 0;
    // Runs parallel to types: entry i has its text here and its type there, so both are cleared
    // and filled together.
    std::vector<std::string> texts;
    std::vector<LogType> types;
};

PageCache& cache() {
    static PageCache c;
    return c;
}

// Returns the cached page while the key matches, otherwise stores the new key and rebuilds. The
// reference points into the one shared cache, so a later call can change what it shows.
const PageCache& pageOf(const GMCommandMobileConsole& console) {
    PageCache& c = cache();
    const auto it = console.dicLogs.find(console.logInfo);
    const size_t size = it == console.dicLogs.end() ? 0 : it->second.size();
    if (c.console == &console && c.filter == console.logInfo && c.page == console.indexPage && c.listSize == size &&
        c.full == console.isShowLogFull && c.perPage == console.limitLog)
        return c;
    c.console = &console;
    c.filter = console.logInfo;
    c.page = console.indexPage;
    c.listSize = size;
    c.full = console.isShowLogFull;
    c.perPage = console.limitLog;
    c.texts.clear();
    c.types.clear();
    for (const LogInfo* entry : console.pageEntries()) {
        c.texts.push_back(console.entryText(*entry));
        c.types.push_back(entry->logType);
    }
    return c;
}

// Types without a case of their own come out white, so a LogType added later still gets a colour.
engine::Color colorOf(LogType type) {
    switch (type) {
        case LogType::Error: return {1, 0, 0, 1};
        case LogType::Exception: return {1, 0, 1, 1};
        case LogType::Warning: return {1, 0.92f, 0.016f, 1};
        default: return engine::Color::white();
    }
}

}  // namespace

// Once beginFrame has succeeded, every path must reach endFrame, or the layer stays in its frame
// and refuses the next one. The window is chosen before it is built, so a click on "Open GM" can
// switch only on the next frame.
void ConsoleWindows::build(GMCommandMobileConsole& console) {
    if (!ImGuiLayer::beginFrame()) return;
    ImGui::GetIO().FontGlobalScale = console.skin.fontScale;
    ImGui::GetStyle().Alpha = 1.0f;
    if (console.IsshowGM()) {
        ShowGMWindow(console);
        // Tested after ShowGMWindow, so the chooser appears in the same frame as the click that
        // turns it on.
        if (console.isShowLogOption) ShowOptionLog(console);
    } else {
        ShowFPSWindow(console);
    }
    ImGuiLayer::endFrame();
}

// The cache is cleared because a console made later could get the same address and match the old
// key.
void ConsoleWindows::forget(GMCommandMobileConsole& console) {
    if (cache().console == &console) cache() = PageCache{};
    ImGuiLayer::shutdown();
}

// ---------------------------------------------------------------------------------------
// The FPS box: the frame rate in its colour and "Open GM"; dragged about when allowed.
// ---------------------------------------------------------------------------------------

void ConsoleWindows::ShowFPSWindow(GMCommandMobileConsole& console) {
    // Pushed before the Area because Begin reads the window padding. The inner block ends the
    // window before the three values are popped, since ImGui expects the style stack at End to be
    // as Begin found it.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {4, 3});
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {4, 1});
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {4, 2});
    {
        Layout::Area box(console.startRect, "##fps",
                         {.titleBar = false, .movable = console.allowDrag, .alpha = console.skin.windowAlpha});
        ImGui::SetWindowFontScale(0.85f);
        {
            Layout::SetColor fpsColour(console.color);
            ImGui::Text("%s FPS", console.sFPS.c_str());
        }
        {
            Layout::SetColor label(console.style.textColor);
            if (ImGui::Button("Open GM")) console.setIsshowGM(true);
        }
        // Stores where the box was dragged to. When allowDrag is turned off, the Area goes back to
        // placing itself by startRect each frame, and the box stays where it was left.
        if (console.allowDrag) {
            const engine::Rect at = box.rect();
            console.startRect.x = at.x;
            console.startRect.y = at.y;
        }
    }
    ImGui::PopStyleVar(3);
}

// ---------------------------------------------------------------------------------------
// The GM window, over the whole window.
// ---------------------------------------------------------------------------------------

void ConsoleWindows::ShowGMWindow(GMCommandMobileConsole& console) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    Layout::Area window({0, 0, display.x, display.y}, "GM Command Tool", {.alpha = console.skin.windowAlpha});
    {
        Layout::Horizontal row;
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Show Log Type");
        row.next();
        if (ImGui::Button(filterName(console.logInfo))) console.isShowLogOption = !console.isShowLogOption;
    }
    ImGui::Separator();
    const float line = ImGui::GetTextLineHeightWithSpacing();
    ImGui::InputTextMultiline("##command", &console.gmCommandText, {-1, line * 3});
    if (ImGui::Button("Excecute Command")) console.Command();

    // Under the log: the page buttons, then the bottom row.
    const float footer = 2 * ImGui::GetFrameHeightWithSpacing() + ImGui::GetStyle().ItemSpacing.y;
    {
        // The negative height leaves footer pixels free below the log: with a frame height of 21
        // and an item spacing of 4, that is 2 * 25 + 4 = 54. The block ends the scroll view first,
        // or the buttons would land inside it.
        Layout::Scroll log = Layout::ScrollView(console.scrollPosition, {0, -footer});
        FillToScreen(console);
    }
    ShowPageButtons(console);
    {
        Layout::Horizontal row;
        if (ImGui::Button("Clear Logs")) console.ClearLogs();
        row.next();
        // Both labels have 16 characters, the shorter one padded with two spaces. The log above is
        // already built, so the toggle shows on the next frame, when pageOf sees the changed flag.
        if (ImGui::Button(console.isShowLogFull ? "Show Logs Normal" : "Show Logs Full  "))
            console.isShowLogFull = !console.isShowLogFull;
        row.next();
        if (ImGui::Button("Close GM")) console.setIsshowGM(false);
    }
}

// ---------------------------------------------------------------------------------------
// The filter chooser.
// ---------------------------------------------------------------------------------------

void ConsoleWindows::ShowOptionLog(GMCommandMobileConsole& console) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float width = 220, height = 200;
    // The GM window covers the whole display and a click would bring it in front; taking focus
    // every frame keeps the chooser on top.
    ImGui::SetNextWindowFocus();
    // Centred across, with a third of the spare height above: on a 1280 x 720 display, x = 1060 /
    // 2 = 530 and y = 520 / 3, about 173.
    Layout::Area chooser({(display.x - width) / 2, (display.y - height) / 3, width, height}, "Show Log option:");
    struct Choice {
        const char* label;
        LogInfoFilter filter;
    };
    for (const Choice& c : {Choice{"Verbose", LogInfoFilter::VERBOSE}, Choice{"Info", LogInfoFilter::INFO},
                            Choice{"Warning", LogInfoFilter::WARNING}, Choice{"Error", LogInfoFilter::ERROR},
                            Choice{"Exception", LogInfoFilter::EXCEPTION}}) {
        if (ImGui::Button(c.label, {-1, 0})) console.OnLogFilterChange(c.filter);
    }
}

// ---------------------------------------------------------------------------------------
// The log view: one page of the current filter, newest first, and the page buttons.
// ---------------------------------------------------------------------------------------

void ConsoleWindows::FillToScreen(GMCommandMobileConsole& console) {
    // Brings the index back into range before pageOf uses it as a key: index 7 with 3 pages
    // becomes 2. std::clamp needs its low bound not above the high one, so pageCount() has to be
    // at least 1.
    console.indexPage = std::clamp(console.indexPage, 0, console.pageCount() - 1);
    const PageCache& page = pageOf(console);
    ImGui::PushTextWrapPos(0.0f);
    for (size_t i = 0; i < page.texts.size(); ++i) {
        Layout::SetColor colour(colorOf(page.types[i]));
        // Unformatted, so a percent sign in a log text is printed as it is.
        ImGui::TextUnformatted(page.texts[i].data(), page.texts[i].data() + page.texts[i].size());
    }
    ImGui::PopTextWrapPos();
}

// "Previous Page" and "Next Page", within the pages that exist, under the log view.
void ConsoleWindows::ShowPageButtons(GMCommandMobileConsole& console) {
    {
        Layout::Horizontal row;
        {
            Layout::GUIEnabled enabled(console.indexPage > 0);
            if (ImGui::Button("Previous Page")) console.PreviousPage();
        }
        row.next();
        {
            // With 3 pages, index 2 gives 3 < 3, which is false, so the button is disabled on the
            // last page; a disabled button reports no click.
            Layout::GUIEnabled enabled(console.indexPage + 1 < console.pageCount());
            if (ImGui::Button("Next Page")) console.NextPage();
        }
        row.next();
        ImGui::AlignTextToFramePadding();
        ImGui::Text("Page %d / %d", console.indexPage + 1, console.pageCount());
    }
}

}  // namespace Brantle::GMConsole
