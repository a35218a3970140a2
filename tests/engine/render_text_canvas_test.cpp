// Fonts and the screen Canvas: measuring and aligning text, glyph placement against SDL_ttf's
// own rendering, missing fonts, malformed UTF-8; canvas layers, clipping and misuse; the
// windowed renderer on SDL's dummy video driver.
#include <SDL.h>
#include <SDL_ttf.h>

#include "render_fixtures.h"

#include "engine/platform/Paths.h"
#include "engine/render/TextScript.h"

using namespace engine;
using render_test::Image;
using render_test::near;

// ---- fonts ---------------------------------------------------------------------------------

TEST_F(RenderTest, TextMeasuresAndAlignsAroundItsAnchor) {
    // The pointer comparisons below rely on the cache: the same size gives the same Font object,
    // another size a different one.
    Font* f = Fonts::getDefault(40);
    EXPECT_EQ(Fonts::getDefault(40), f) << "one font per size";
    EXPECT_NE(Fonts::getDefault(41), f);
    // An empty string has no height either, although any other single line is a full line height
    // tall.
    EXPECT_EQ(f->measure(""), (Vec2{0, 0}));
    const Vec2 one = f->measure("Kitchen");
    EXPECT_GT(one.x, 100);
    EXPECT_FLOAT_EQ(one.y, f->lineHeight());
    EXPECT_GT(f->measure("Kitchens").x, one.x);
    const Vec2 two = f->measure("Kitchen\nab");
    EXPECT_FLOAT_EQ(two.x, one.x) << "the widest line";
    EXPECT_FLOAT_EQ(two.y, 2 * f->lineHeight());

    struct Case { TextAlign h; TextVAlign v; float left, top; };
    // The expected top left corner of the block for the anchor (500, 300): the alignment moves it
    // left by none, half or all of the width, and up by none, half or all of the height.
    const float w = one.x, h = one.y;
    for (const Case c : {Case{TextAlign::Left, TextVAlign::Top, 500, 300},
                         Case{TextAlign::Center, TextVAlign::Middle, 500 - w / 2, 300 - h / 2},
                         Case{TextAlign::Right, TextVAlign::Bottom, 500 - w, 300 - h}}) {
        std::vector<Vertex> quads;
        const Vec2 size = f->appendQuads("Kitchen", {500, 300}, Color::white(), quads, c.h, c.v);
        EXPECT_EQ(size, one);
        // Seven letters, each made of two triangles with three vertices of their own.
        ASSERT_EQ(quads.size(), 7u * 6);
        // The bounds start inside out, so the first vertex replaces all four.
        float minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        for (const Vertex& v : quads) {
            minX = std::min(minX, v.position.x); maxX = std::max(maxX, v.position.x);
            minY = std::min(minY, v.position.y); maxY = std::max(maxY, v.position.y);
        }
        // Ink lies within the block (give or take a pixel of side bearing and rounding).
        EXPECT_GE(minX, c.left - 2);
        EXPECT_LE(maxX, c.left + w + 2);
        EXPECT_GE(minY, c.top - 1);
        EXPECT_LE(maxY, c.top + h + 1);
    }
}

// The atlas path must put every glyph where SDL_ttf itself would draw the string.
TEST_F(RenderTest, GlyphsLandWhereTheFontLibraryDrawsThem) {
    Font* f = Fonts::getDefault(64);
    // A mix of tall letters, descenders and brackets, so that a wrong vertical offset shows as
    // well as a wrong advance.
    const char* text = "Hgjy(Q)";
    // The reference opens the face directly and shares nothing with Font's atlas or layout, so an
    // error there cannot cancel itself out.
    TTF_Font* face = TTF_OpenFont(Paths::asset(Fonts::kDefaultPath).string().c_str(), 64);
    ASSERT_NE(face, nullptr);
    SDL_Surface* ref = TTF_RenderUTF8_Blended(face, text, SDL_Color{255, 255, 255, 255});
    // The rendered surface holds its own pixels, so the face can be closed before the result is
    // checked; that way a failed assertion does not leave it open.
    TTF_CloseFont(face);
    ASSERT_NE(ref, nullptr);
    // In RGBA32 the bytes lie in the order R, G, B, A on any machine, which is what lets refAlpha
    // read the coverage as byte 3 of each pixel.
    SDL_Surface* refRgba = SDL_ConvertSurfaceFormat(ref, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(ref);

    // The layer captures locals by reference, so it has to be removed before the test ends. It is
    // removed ahead of the next assertion, which may return early.
    const int layer = Canvas::addLayer(0, [&] { Canvas::drawText(f, text, {100, 100}, Color::white()); });
    makeCamera(Color::black());
    Image img(shoot("glyphs.png"));
    Canvas::removeLayer(layer);
    ASSERT_TRUE(img.ok());

    // Compare coverage: ours (brightness on black) against the reference's alpha. The library
    // places glyphs at fractional pen positions and we at whole pixels, so each pixel may
    // match its neighbour to the left or right instead.
    auto refAlpha = [&](int x, int y) {
        // Columns outside the reference count as empty, because the search for a neighbour asks
        // for x = −1 and x = w. Rows need no such check, as y stays within the surface.
        if (x < 0 || x >= refRgba->w) return 0;
        return int(static_cast<const uint8_t*>(refRgba->pixels)[y * refRgba->pitch + x * 4 + 3]);
    };
    int worst = 0;
    long inked = 0;
    for (int y = 0; y < refRgba->h; ++y)
        for (int x = 0; x < refRgba->w; ++x) {
            // White text on black makes any one colour channel equal to the coverage.
            const int ours = img.at(100 + x, 100 + y).r;
            int best = 255;
            // Takes the closest of three neighbours. With ours at 200 and the reference at 40, 190
            // and 210, the differences are 160, 10 and 10, so this pixel scores 10.
            for (int dx = -1; dx <= 1; ++dx) best = std::min(best, std::abs(refAlpha(x + dx, y) - ours));
            worst = std::max(worst, best);
            // Counts ink in the reference, so that two blank pictures cannot pass as a match.
            inked += refAlpha(x, y) > 128;
        }
    SDL_FreeSurface(refRgba);
    EXPECT_GT(inked, 1000);
    // One bad pixel is enough to fail. A glyph several pixels out of place sets full coverage
    // against none, a difference near 255, while rounding to whole pixels stays under 100.
    EXPECT_LE(worst, 100) << "glyph offsets disagree with the font library's layout";
}

TEST_F(RenderTest, MissingFontFallsBackToTheDefaultWithOneError) {
    // Has to exist before the font is first asked for, or the error would go by uncaptured.
    LogCapture log;
    Font* f = Fonts::get("fonts/NoSuchFont.ttf", 30);
    EXPECT_EQ(f, Fonts::getDefault(30));
    // The second request for the same missing font must not log again; the count below covers
    // both.
    Fonts::get("fonts/NoSuchFont.ttf", 30);
    EXPECT_EQ(log.count("NoSuchFont.ttf"), 1);
    EXPECT_GT(f->measure("still text").x, 0);
}

TEST_F(RenderTest, MalformedUtf8DrawsReplacementsAndNeverReadsPastTheEnd) {
    Font* f = Fonts::getDefault(32);
    // The first four hold sequences cut short or bytes that UTF-8 does not allow; the last is well
    // formed and stands as a control.
    const std::string cases[] = {"\xC3", "a\xE2\x82", "\xFF\xFE", "ok\xF0\x9F", "\xC3\xA9t\xC3\xA9"};
    for (const std::string& s : cases) {
        std::vector<Vertex> quads;
        const Vec2 size = f->appendQuads(s, {0, 0}, Color::white(), quads);
        EXPECT_GT(size.x, 0) << "case of " << s.size() << " bytes";
        // Whatever the decoder makes of the bytes, it must add whole quads. The number of quads is
        // left open, as it depends on how many replacements are drawn.
        EXPECT_EQ(quads.size() % 6, 0u);
    }
    EXPECT_NE(f->glyph(U'é'), nullptr) << "Latin-1 is in the atlas";
}

TEST_F(RenderTest, WorldTextFollowsItsTransform) {
    makeCamera(Color::black());
    auto* o = GameObject::create("label");
    auto* text = o->addComponent<TextMesh>();
    text->setText("88");
    text->setFontSize(96);
    text->setPixelsPerUnit(96);  // one font pixel per logical pixel
    // Three units left of the centre is 540 − 288 = 252 on the screen, still at row 960.
    o->transform().setLocalPosition({-3, 0, 0});
    // The size is in world units: the font's line height in pixels divided by the pixels per unit.
    EXPECT_NEAR(text->size().y, Fonts::getDefault(96)->lineHeight() / 96, 1e-5);
    Image img(shoot("label.png"));
    auto bright = [&](int x0, int x1) {
        int n = 0;
        for (int y = 900; y < 1020; ++y)
            for (int x = x0; x < x1; ++x) n += img.at(x, y).r > 200;
        return n;
    };
    EXPECT_GT(bright(540 - 288 - 60, 540 - 288 + 60), 500) << "centred on x = -3 units";
    // The columns around the world's origin stay empty, so the text was moved and not drawn in
    // both places.
    EXPECT_EQ(bright(480, 600), 0);
}

// The atlas holds what was asked for and grows as more is: quads laid out before it grew
// must still draw their own glyphs afterwards, and glyphs added after the first upload
// must reach the GPU copy.
TEST_F(RenderTest, AtlasGrowsOnDemandAndEarlierQuadsStillDrawTheirGlyphs) {
    makeCamera(Color::black());
    Font* f = Fonts::getDefault(150);
    EXPECT_EQ(f->atlas(), nullptr) << "no glyph rasterised before one is asked for";
    std::vector<Vertex> early;
    // These vertices keep the texture coordinates they are given now, while the atlas is small.
    // They are not laid out again, so the later pictures show whether they survive its growth.
    f->appendQuads("321", {100, 200}, Color::white(), early);
    ASSERT_NE(f->atlas(), nullptr);
    const int firstWidth = f->atlas()->width(), firstHeight = f->atlas()->height();
    // At 4 bytes a pixel the limit of 1 MiB is 512 × 512 pixels.
    EXPECT_LE(size_t(firstWidth) * firstHeight * 4, 1024u * 1024) << "three digits fit a small atlas";

    // Asks for the atlas at draw time instead of capturing the pointer, so the old vertices are
    // drawn with whatever atlas the font has by then.
    auto drawEarly = [&] { Canvas::drawTriangles(f->atlas(), early); };
    const int layer = Canvas::addLayer(0, drawEarly);
    // Besides giving the picture to compare with, this frame draws from the atlas while it is
    // small, so the growth below happens after its first use.
    Image before(shoot("before.png"));

    // Enough new characters to double the atlas a few times, while it is already on the GPU.
    std::string many;
    for (char c = 'A'; c <= 'Z'; ++c) many += c;
    for (char c = 'a'; c <= 'z'; ++c) many += c;
    many += "\xC3\xA9\xC3\xB1\xC3\x9F\xC3\xB8";
    std::vector<Vertex> late;
    f->appendQuads(many, {20, 900}, Color::white(), late);
    // Compares areas, since the atlas may grow in one direction only.
    EXPECT_GT(f->atlas()->width() * f->atlas()->height(), firstWidth * firstHeight) << "the atlas grew";
    const int lateLayer = Canvas::addLayer(1, [&] { Canvas::drawTriangles(f->atlas(), late); });
    Image after(shoot("after.png"));
    // Both layers refer to vectors of this test, so they go before the assertions below can return
    // early.
    Canvas::removeLayer(layer);
    Canvas::removeLayer(lateLayer);
    ASSERT_TRUE(before.ok());
    ASSERT_TRUE(after.ok());

    long inked = 0, changed = 0;
    // Covers the line holding the early digits. The late text starts at row 900, well below, so
    // any change here comes from the atlas.
    for (int y = 200; y < 200 + int(f->lineHeight()); ++y)
        for (int x = 100; x < 400; ++x) {
            inked += before.at(x, y).r > 128;
            changed += std::abs(before.at(x, y).r - after.at(x, y).r) > 2;
        }
    // Without ink in the first picture, finding no changed pixels would mean nothing.
    EXPECT_GT(inked, 2000);
    EXPECT_EQ(changed, 0) << "quads laid out before the atlas grew sample the same pixels";
    long lateInk = 0;
    for (int y = 900; y < 900 + int(f->lineHeight()); ++y)
        for (int x = 20; x < 1080; ++x) lateInk += after.at(x, y).r > 128;
    EXPECT_GT(lateInk, 20000) << "glyphs added after the first upload are drawn";

    // One more glyph with room to spare: only its rectangle is uploaded, and it shows.
    const int w = f->atlas()->width(), h = f->atlas()->height();
    std::vector<Vertex> one;
    f->appendQuads("?", {500, 1500}, Color::white(), one);
    // An assertion and not an expectation: if the atlas grew here, the checks below would no
    // longer be about adding to an existing one.
    ASSERT_EQ(f->atlas()->width() * f->atlas()->height(), w * h) << "fits without growing";
    const int oneLayer = Canvas::addLayer(0, [&] {
        // The early quads are drawn again beside the new glyph, to show that adding it left their
        // part of the atlas alone.
        drawEarly();
        Canvas::drawTriangles(f->atlas(), one);
    });
    Image last(shoot("last.png"));
    Canvas::removeLayer(oneLayer);
    long questionInk = 0;
    for (int y = 1500; y < 1500 + int(f->lineHeight()); ++y)
        for (int x = 480; x < 700; ++x) questionInk += last.at(x, y).r > 128;
    EXPECT_GT(questionInk, 1000);
    // One pixel within the early digits' area is compared here, as the full comparison was made
    // above.
    EXPECT_EQ(last.at(150, 260).r, before.at(150, 260).r);
}

TEST_F(RenderTest, LargeFontAtlasesHoldOnlyTheirGlyphs) {
    // A count-down's size: before, each size took a 4096 × 4096 atlas pre-filled with Latin-1.
    Font* f = Fonts::get(Fonts::kDefaultBoldPath, 300);
    // Measuring alone is enough to put the glyph in the atlas; nothing has to be drawn.
    f->measure("3");
    ASSERT_NE(f->atlas(), nullptr);
    // For scale, a 4096 × 4096 atlas at 4 bytes a pixel takes 64 MiB.
    EXPECT_LE(f->atlasBytes(), 2u * 1024 * 1024);
    EXPECT_EQ(f->atlasBytes(), size_t(f->atlas()->width()) * f->atlas()->height() * 4);
    EXPECT_EQ(Fonts::get(Fonts::kDefaultBoldPath, 300), f);
    // The total is taken over the fonts in the cache, and earlier tests may have left others
    // there, so only a lower bound can be checked.
    EXPECT_GE(Fonts::atlasBytes(), f->atlasBytes());
}

// ---- canvas --------------------------------------------------------------------------------

TEST_F(RenderTest, CanvasLayersRunInOrderAndMayChangeTheListWhileDrawing) {
    makeCamera();
    std::vector<std::string> calls;
    // Declared ahead of the lambdas that capture them by reference. selfRemoving gets its value
    // when addLayer returns, before any drawing, so the layer finds its own id when it runs.
    int selfRemoving = 0, late = 0;
    const int b = Canvas::addLayer(20, [&] { calls.push_back("b20"); });
    const int a = Canvas::addLayer(10, [&] {
        calls.push_back("a10");
        EXPECT_TRUE(Canvas::drawing());
        // Order 0 comes before the running layer, so this one has to wait for the next frame. The
        // test on late keeps it from being added again then.
        if (!late) late = Canvas::addLayer(0, [&] { calls.push_back("late0"); });
    });
    selfRemoving = Canvas::addLayer(15, [&] {
        calls.push_back("once15");
        Canvas::removeLayer(selfRemoving);
    });
    // A headless renderer draws only when a screenshot is due, so each shoot() is exactly one pass
    // over the layers.
    shoot("1.png");
    EXPECT_EQ(calls, (std::vector<std::string>{"a10", "once15", "b20"}));
    calls.clear();
    shoot("2.png");
    // The added layer now runs first, by its order, and the one that removed itself is gone.
    EXPECT_EQ(calls, (std::vector<std::string>{"late0", "a10", "b20"}));
    for (int id : {a, b, late}) Canvas::removeLayer(id);
    EXPECT_FALSE(Canvas::drawing());
}

TEST_F(RenderTest, ClipsNestAndCutDrawing) {
    makeCamera(Color::black());
    Rect inner;
    const int layer = Canvas::addLayer(0, [&] {
        Canvas::pushClip({100, 100, 400, 400});
        // The outer clip spans 100 to 500 and this one 300 to 700 on both axes, leaving 300 to
        // 500: the rectangle (300, 300, 200, 200).
        Canvas::pushClip({300, 300, 400, 400});
        inner = Canvas::currentClip();
        Canvas::fillRect({0, 0, 1080, 1920}, Color(1, 0, 0));
        Canvas::popClip();
        Canvas::popClip();
        // Lies outside both clips, so it shows only if both pops took effect.
        Canvas::fillRect({0, 1800, 50, 50}, Color(0, 1, 0));  // unclipped again
    });
    Image img(shoot("clip.png"));
    Canvas::removeLayer(layer);
    EXPECT_EQ(inner, (Rect{300, 300, 200, 200})) << "the intersection";
    EXPECT_TRUE(near(img.at(400, 400), 255, 0, 0));
    EXPECT_TRUE(near(img.at(250, 250), 0, 0, 0)) << "outside the inner clip";
    // x = 550 is inside the second clip's own rectangle but past the outer one's edge at 500. It
    // would be red if the second clip replaced the first instead of narrowing it.
    EXPECT_TRUE(near(img.at(550, 400), 0, 0, 0));
    EXPECT_TRUE(near(img.at(25, 1825), 0, 255, 0));
}

TEST_F(RenderTest, CanvasMisuseIsReportedAndRepaired) {
    makeCamera();
    LogCapture log;
    Canvas::fillRect({0, 0, 10, 10}, Color::white());  // outside any layer
    Canvas::fillRect({0, 0, 10, 10}, Color::white());
    EXPECT_EQ(log.count("outside a canvas layer"), 1) << "warned once";
    const int leaky = Canvas::addLayer(0, [] {
        Canvas::pushClip({0, 0, 10, 10});
        // Matches the push above; only the pop after it has nothing left to remove.
        Canvas::popClip();
        Canvas::popClip();               // one too many
        Canvas::pushClip({0, 0, 5, 5});  // never popped
    });
    // Starts false, so the test also fails if the second layer never runs.
    bool fullScreen = false;
    const int next = Canvas::addLayer(1, [&] { fullScreen = Canvas::currentClip() == Rect{0, 0, 1080, 1920}; });
    shoot("misuse.png");
    Canvas::removeLayer(leaky);
    Canvas::removeLayer(next);
    EXPECT_TRUE(log.contains("popClip without a matching pushClip"));
    EXPECT_TRUE(log.contains("left 1 clip(s) pushed"));
    EXPECT_TRUE(fullScreen) << "the next layer starts unclipped";
}

// ---- the window ----------------------------------------------------------------------------

TEST(RenderWindow, OpensLetterboxedDrawsEveryFrameAndCloses) {
    World::reset();
    Time::reset();
    Log::setEchoToStderr(false);
    ASSERT_TRUE(Renderer::init({}));
    SDL_Window* w = Renderer::window();
    ASSERT_NE(w, nullptr);
    int ww = 0, wh = 0, lw = 0, lh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    SDL_RenderGetLogicalSize(Renderer::sdlRenderer(), &lw, &lh);
    // 540 x 960, or less on a screen too low for it (the dummy driver's is 1024 x 768).
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    const WindowPlacement fit = Renderer::firstWindow(540, 960, {usable.x, usable.y, usable.w, usable.h});
    EXPECT_EQ(ww, fit.width);
    EXPECT_EQ(wh, fit.height);
    EXPECT_LE(wh, usable.h * 0.9);
    EXPECT_EQ(lw, 1080);
    EXPECT_EQ(lh, 1920);
    EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_RESIZABLE);

    auto* cam = GameObject::create("cam")->addComponent<Camera>();
    cam->setBackgroundColor(Color(0, 1, 0));
    GameObject::create("s")->addComponent<SpriteRenderer>()->setSprite(Sprite::fromTexture(Textures::white(), 4));
    Engine::runFrame(1.0 / 60);
    EXPECT_EQ(Renderer::lastFrameStats().drawCalls, 1) << "a window draws without being asked";

    const std::string path = (render_test::tempDir() / "window.png").string();
    Renderer::requestScreenshot(path);
    Engine::runFrame(1.0 / 60);
    Image img(path);
    ASSERT_TRUE(img.ok());
    EXPECT_NEAR(img.width(), ww, 1) << "the play field at the window's resolution";
    EXPECT_TRUE(near(img.at(10, 10), 0, 255, 0));
    EXPECT_TRUE(near(img.at(img.width() / 2, img.height() / 2), 255, 255, 255)) << "the sprite at the centre";

    Renderer::shutdown();
    EXPECT_EQ(Renderer::window(), nullptr);
    EXPECT_FALSE(Renderer::initialized());
    Renderer::shutdown();  // twice is fine
    Engine::runFrame(1.0 / 60);  // and frames go on without a renderer
    World::reset();
    Time::reset();
    Log::setEchoToStderr(true);
    std::filesystem::remove_all(render_test::tempDir());
}

// ---- names in any script -------------------------------------------------------------------

// How a line is cut into runs and ordered for the screen: the paragraph takes the direction of
// its first strong letter, digits and Latin inside a right-to-left name stay left to right, and
// right-to-left or joined runs go to the shaper whole.
TEST(TextScript, LinesAreCutIntoRunsInVisualOrder) {
    struct Case {
        const char* what;
        std::string line;
        std::vector<std::string> runs;  // visual order, left to right
        std::vector<bool> rightToLeft;
    };
    const Case cases[] = {
        {"Latin", "Ode to Joy", {"Ode to Joy"}, {false}},
        {"Hebrew", "\u05E9\u05DC\u05D5\u05DD", {"\u05E9\u05DC\u05D5\u05DD"}, {true}},
        {"Arabic then a number", "\u0623\u063A\u0646\u064A\u0629 2", {"2", "\u0623\u063A\u0646\u064A\u0629 "},
         {false, true}},
        {"Hebrew inside Latin", "abc \u05D0\u05D1\u05D2 def", {"abc ", "\u05D0\u05D1\u05D2", " def"},
         {false, true, false}},
        {"Latin inside Arabic", "\u0633\u0644\u0627\u0645 Joy \u0639\u0644\u0649",
         {"\u0639\u0644\u0649", "Joy", "\u0633\u0644\u0627\u0645 "}, {true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(textscript::needsShaping(c.line), c.rightToLeft.size() > 1 || c.rightToLeft[0]);
        const auto runs = textscript::layoutLine(c.line);
        std::vector<std::string> texts;
        std::vector<bool> rtl;
        for (const auto& r : runs) {
            std::string t = c.line.substr(r.begin, r.end - r.begin);
            // Spaces between runs of two directions may join either: compare the letters.
            texts.push_back(t);
            rtl.push_back(r.rightToLeft);
            if (r.rightToLeft) EXPECT_TRUE(r.shaped);
        }
        auto trim = [](std::string s) {
            while (!s.empty() && s.front() == ' ') s.erase(s.begin());
            while (!s.empty() && s.back() == ' ') s.pop_back();
            return s;
        };
        ASSERT_EQ(texts.size(), c.runs.size());
        for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(trim(texts[i]), trim(c.runs[i])) << "run " << i;
        EXPECT_EQ(rtl, c.rightToLeft);
    }
}

// A Japanese and Korean name and an Arabic one, drawn as the song list draws names: every
// character shows as itself (from a system font fontconfig finds, the game's own having none
// of them), not as the replacement box, and the Arabic letters are joined and read right to
// left with the number at the left.
TEST_F(RenderTest, NamesInAnyScriptShowAsThemselves) {
    if (!textscript::fallbackFor(U'\u661F', false) || !textscript::fallbackFor(U'\u0628', false))
        GTEST_SKIP() << "no system font for CJK or Arabic (scripts/install-deps installs fonts-noto-cjk, "
                        "fonts-noto-core)";
    Font* f = Fonts::getDefault(64);
    const std::string cjk = "\u304D\u3089\u304D\u3089\u661F \uBCC4";  // きらきら星 별
    for (size_t i = 0; i < cjk.size();) {
        const char32_t cp = textscript::nextCodepoint(cjk, i);
        if (cp != U' ') EXPECT_NE(f->glyph(cp), nullptr) << "U+" << std::hex << static_cast<int>(cp);
    }
    const std::string arabic = "\u0623\u063A\u0646\u064A\u0629 2";  // أغنية 2

    const int layer = Canvas::addLayer(0, [&] {
        Canvas::drawText(f, cjk, {100, 200}, Color::white());
        Canvas::drawText(f, arabic, {100, 600}, Color::white());
    });
    makeCamera(Color::black());
    Image img(shoot("scripts.png"));
    Canvas::removeLayer(layer);
    ASSERT_TRUE(img.ok());
    auto inkColumns = [&](int top, int bottom) {
        std::vector<int> columns(img.width(), 0);
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < img.width(); ++x) columns[x] += img.at(x, y).r > 128;
        return columns;
    };
    // The CJK line is ink in each of its cells, and not the box drawn for a missing character.
    const std::vector<int> cjkInk = inkColumns(200, 200 + static_cast<int>(f->lineHeight()));
    std::vector<Vertex> boxes;
    std::string sixBoxes;
    for (int i = 0; i < 6; ++i) sixBoxes += "\uFFFD";
    f->appendQuads(sixBoxes, {0, 0}, Color::white(), boxes);
    std::vector<Vertex> names;
    f->appendQuads(cjk, {0, 0}, Color::white(), names);
    ASSERT_EQ(names.size(), 6u * 6) << "six characters with ink";
    bool sameAsBoxes = names.size() == boxes.size();
    for (size_t i = 0; sameAsBoxes && i < names.size(); ++i) sameAsBoxes = names[i].uv == boxes[i].uv;
    EXPECT_FALSE(sameAsBoxes);
    for (size_t q = 0; q < names.size(); q += 6) {
        int ink = 0;
        for (int x = 100 + static_cast<int>(names[q].position.x); x < 100 + static_cast<int>(names[q + 1].position.x); ++x)
            ink += cjkInk[x];
        EXPECT_GT(ink, 50) << "character " << q / 6 << " shows";
    }

    // Arabic: the number's ink is at the left, the joined word's to its right, and the word is
    // one shaped piece no wider than its letters drawn apart.
    std::vector<Vertex> line;
    f->appendQuads(arabic, {0, 0}, Color::white(), line);
    ASSERT_EQ(line.size(), 2u * 6) << "the number and the shaped word";
    const Vertex& digit = line[0];
    const Vertex& word = line[6];
    EXPECT_LT(digit.position.x, word.position.x) << "right to left: the number ends the name, at the left";
    float apart = 0;
    for (char32_t cp : {U'\u0623', U'\u063A', U'\u0646', U'\u064A', U'\u0629'})
        if (const Glyph* g = f->glyph(cp)) apart += g->advance;
    EXPECT_LT(line[7].position.x - word.position.x, apart + 1) << "joined letters";
    const std::vector<int> arabicInk = inkColumns(600, 600 + static_cast<int>(f->lineHeight()));
    const int digitRight = 100 + static_cast<int>(line[1].position.x);
    int inkLeft = 0, inkRight = 0, lastInk = 0;
    for (int x = 0; x < img.width(); ++x) {
        (x <= digitRight ? inkLeft : inkRight) += arabicInk[x];
        if (arabicInk[x]) lastInk = x;
    }
    EXPECT_GT(inkLeft, 100) << "the number";
    EXPECT_GT(inkRight, 500) << "the word";
    EXPECT_GT(lastInk, digitRight + 100) << "the word lies right of the number";
}
