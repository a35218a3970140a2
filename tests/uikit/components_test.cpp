// Tween components: the counting label's digit tables and formatting, sliders, activation,
// the hide switches, particles, values, shakes, transforms and the random position variant.
#include <vector>

#include "../ui/ui_fixture.h"
#include "engine/core/Random.h"
#include "engine/render/ParticleSystem.h"
#include "ui/Controls.h"
#include "ui/Label.h"
#include "uikit/TweenComponents.h"
#include "uikit/TweenParticles.h"
#include "uikit/TweenTransforms.h"

namespace {

class ComponentsTest : public UiTest {
protected:
    // Disabled on creation, so a test starts it by play() or Begin(), or samples it by hand
    // without frames interfering.
    template <class T>
    T* tweener(engine::GameObject* on = nullptr) {
        if (!on) on = engine::GameObject::create("tweened", rootObject);
        T* t = on->addComponent<T>();
        t->setEnabled(false);
        return t;
    }
    // Samples a counting label at a raw factor, the way a running tween reaches it.
    static std::string at(TweenLabel* t, float raw) {
        // The factor is stored before the sample, so code that reads it from the tweener sees the
        // same value as the argument. The flag marks raw 1 as the finishing sample.
        t->setTweenFactor(raw);
        t->sample(raw, raw == 1);
        return t->gameObject().getComponent<ui::Label>()->text();
    }
    TweenLabel* counter(float from, float to) {
        engine::GameObject* o = engine::GameObject::create("counter", rootObject);
        o->addComponent<ui::Label>();
        auto* t = tweener<TweenLabel>(o);
        t->from = from;
        t->to = to;
        t->animationCurve = tween::Curve::easeInOut();
        t->resetToBeginning();  // raw factor 0: the digit tables are built
        return t;
    }
};

TEST_F(ComponentsTest, CountingLabelRunsDigitByDigitUp345) {
    TweenLabel* t = counter(0, 345);
    const tween::Curve& curve = t->animationCurve;
    // 345: digits 3, 4, 5 and steps 300, 40, 5 over 12 sections.
    struct Case { float raw; std::string text; };
    // Each digit owns as many sections as its value: 3 covers raw 0 to 3/12, 4 goes on to 7/12 and
    // 5 to 12/12, and the curve is applied anew inside each. Raw 6.5/12 is 3.5 of the 4 middle
    // sections, hence curve(0.875) of 40 on top of 300; raw 9.5/12 is half of the last five, hence
    // 340 plus curve(0.5) of 5.
    const Case cases[] = {
        {0, "0"},
        {1.5f / 12, std::to_string(int(std::ceil(curve.evaluate(0.5f) * 300)))},
        {0.25f, "300"},
        {0.5f, std::to_string(int(std::ceil(300 + curve.evaluate(0.75f) * 40)))},
        {6.5f / 12, std::to_string(int(std::ceil(300 + curve.evaluate(0.875f) * 40)))},
        {9.5f / 12, std::to_string(int(std::ceil(340 + curve.evaluate(0.5f) * 5)))},
        {1, "345"},
    };
    for (const Case& c : cases) EXPECT_EQ(at(t, c.raw), c.text) << "raw " << c.raw;
}

TEST_F(ComponentsTest, CountingLabelRunsDigitByDigitDown305) {
    TweenLabel* t = counter(305, 0);
    t->animationCurve = tween::Curve::linear();
    // −305: digits 3, 0, 5 and steps −300, 0, −5 over 8 sections; the zero position takes no time.
    struct Case { float raw; std::string text; };
    // Raw 1.5/8 is half of the first three sections: 305 − 150 = 155. From 3/8 on, five sections
    // take off the last 5: 3.5/8 gives 4.5, 4/8 gives 4 and 5.5/8 gives 2.5, and rounding up shows
    // 5, 4 and 3.
    const Case cases[] = {
        {0, "305"}, {1.5f / 8, "155"}, {3.0f / 8, "5"}, {3.5f / 8, "5"}, {4.0f / 8, "4"}, {5.5f / 8, "3"}, {1, "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(at(t, c.raw), c.text) << "raw " << c.raw;
}

TEST_F(ComponentsTest, CountingLabelWithoutWholeDigitsKeepsItsLastValue) {
    TweenLabel* t = counter(0, 10);
    EXPECT_EQ(at(t, 1), "10");
    t->from = 10;
    t->to = 10.5f;
    // The difference of 0.5 has no whole digit, so the rebuilt tables are empty and sampling
    // leaves the 10 written before.
    t->resetToBeginning();
    EXPECT_EQ(at(t, 0.5f), "10") << "no digit positions: the value stays";
    EXPECT_EQ(at(t, 1), "10") << "a fractional difference is never reached";
    // With the digit run switched off, the value is plainly interpolated: a little over 10 is
    // enough to round up to 11.
    t->b_disableTenth = true;
    t->resetToBeginning();
    EXPECT_EQ(at(t, 0.02f), "11") << "interpolated, rounded up";
}

TEST_F(ComponentsTest, CountingLabelFormatting) {
    TweenLabel* t = counter(0, 0);
    struct Case { const char* fmt; int pad; char padChar; const char* composite; float value; bool round; std::string text; };
    // The number is rounded, formatted and padded before it goes into the composite, so 7 padded
    // to 4 gives three spaces, the 7 and then pts. Rounding up turns 12.2 into 13, while the other
    // mode sends halves to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const Case cases[] = {
        {"", 0, ' ', "", 12.2f, false, "13"},
        {"N0", 0, ' ', "", 12345, false, "12,345"},
        {"#,##0", 0, ' ', "", 1234567, false, "1,234,567"},
        {"F2", 0, ' ', "", 3, false, "3.00"},
        {"", 5, '0', "", 42, false, "00042"},
        {"", 0, ' ', "x{0}", 3, false, "x3"},
        {"", 4, ' ', "{0} pts", 7, false, "   7 pts"},
        {"", 0, ' ', "", 2.5f, true, "2"},
        {"", 0, ' ', "", 3.5f, true, "4"},
    };
    for (const Case& c : cases) {
        t->s_toStringFormat = c.fmt;
        t->i_padding = c.pad;
        t->c_paddingChar = c.padChar;
        t->s_format = c.composite;
        t->b_CeilToInt = !c.round;
        t->b_RoundToInt = c.round;
        EXPECT_EQ(t->format(c.value), c.text) << c.fmt << " " << c.composite << " " << c.value;
    }
}

TEST_F(ComponentsTest, SliderFillsOncePerWholeUnit) {
    struct Case { float to; bool zeroWhenFull; std::vector<int> trips; float end; };
    // Going to 2.5 fills the bar at 1 and 2 and stops at 0.5. Going to 3 ends on a whole unit: the
    // third trip is still reported, and the bar stays full at 1 unless it is told to show 0.
    const Case cases[] = {{2.5f, false, {1, 2}, 0.5f}, {3, false, {1, 2, 3}, 1}, {3, true, {1, 2, 3}, 0}};
    for (const Case& c : cases) {
        engine::GameObject* o = engine::GameObject::create("bar", rootObject);
        auto* fg = widget<ui::Quad>("fill", o, {}, 200, 20);
        auto* slider = o->addComponent<ui::Slider>();
        slider->foreground.reset(fg);
        auto* t = tweener<TweenSlider>(o);
        t->from = 0;
        t->to = c.to;
        t->b_setZeroWhenFull = c.zeroWhenFull;
        std::vector<int> trips;
        t->OnRoundTrip = [&](int w) { trips.push_back(w); };
        t->duration = 1;
        t->resetToBeginning();
        t->play(true);
        frames(61);
        EXPECT_EQ(trips, c.trips) << c.to;
        EXPECT_FLOAT_EQ(slider->value(), c.end) << c.to;
    }
}

TEST_F(ComponentsTest, ActiveSwitchesOnlyAtTheEnds) {
    engine::GameObject* o = engine::GameObject::create("prompt", rootObject);
    auto* w = o->addComponent<ui::Quad>();
    engine::GameObject* child = engine::GameObject::create("child", o);
    auto* t = tweener<TweenActive>(o);
    t->Begin(0.0f, 1.0f, true, false);
    // The widget and the child are switched, not the object itself, which stays active so that the
    // tweener can run on.
    EXPECT_FALSE(w->enabled());
    EXPECT_FALSE(child->activeSelf());
    frames(59);
    EXPECT_FALSE(w->enabled()) << "nothing shows before the end";
    frames(2);
    EXPECT_TRUE(w->enabled());
    EXPECT_TRUE(child->activeSelf());
    EXPECT_TRUE(t->value());
    t->play(false);
    frames(30);
    EXPECT_TRUE(w->enabled()) << "backward, it hides only at 0";
    frames(31);
    EXPECT_FALSE(w->enabled());
    EXPECT_FALSE(child->activeSelf());
}

TEST_F(ComponentsTest, ScaleWithDisableAtZeroHidesOnResetAndShowsOnTheWay) {
    engine::GameObject* o = engine::GameObject::create("pop", rootObject);
    auto* w = o->addComponent<ui::Quad>();
    auto* t = tweener<TweenScale>(o);
    t->b_disableAtZero = true;
    t->from = {0, 0, 1};
    t->to = {1, 1, 1};
    t->duration = 0.5f;
    t->play(true);
    frames(40);
    EXPECT_TRUE(w->enabled());
    // The reset hides the widget by itself, with no frame in between.
    t->resetToBeginning();
    EXPECT_FALSE(w->enabled());
    t->play(true);
    frames(1);
    EXPECT_TRUE(w->enabled()) << "shown again once the factor leaves 0";
}

TEST_F(ComponentsTest, ParticlesStopDuringTheDelayAndPlayWhenItEnds) {
    for (bool stopAfter : {false, true}) {
        engine::GameObject* o = engine::GameObject::create("fx", rootObject);
        auto* ps = o->addComponent<engine::ParticleSystem>();
        ps->duration_sec = 0.5f;
        // Started beforehand so that the reset has something to stop. That is the one stop counted
        // in both passes; b_stopAfterFinish adds the second.
        ps->play();
        int plays = 0, stops = 0;
        // The events are static, shared by the particle tweeners of both passes, so each pass has
        // its own subscriptions and counters.
        auto s1 = TweenParticles::OnPlay.subscribe([&](engine::ParticleSystem*) { ++plays; });
        auto s2 = TweenParticles::OnStop.subscribe([&](engine::ParticleSystem*) { ++stops; });
        auto* t = tweener<TweenParticles>(o);
        t->delay = 1.5f;
        t->b_stopAfterFinish = stopAfter;
        t->resetToBeginning();
        EXPECT_FALSE(ps->isPlaying()) << "stopped before its start";
        t->play(true);
        // At 1/60 s the 1.5 s delay is 90 frames: 89 stay inside it and 91 are past it. The 40
        // after that are 0.67 s, beyond the system's 0.5 s.
        frames(89);
        EXPECT_FALSE(ps->isPlaying());
        EXPECT_EQ(plays, 0);
        frames(2);
        EXPECT_TRUE(ps->isPlaying()) << "played when the delay ends";
        EXPECT_EQ(plays, 1);
        frames(40);
        EXPECT_FALSE(t->enabled()) << "it lasts the system's 0.5 s";
        EXPECT_EQ(plays, 1);
        EXPECT_EQ(stops, stopAfter ? 2 : 1) << "stopped at the end only when asked";
    }
}

TEST_F(ComponentsTest, ParticleDurationComesFromTheNonLoopingSystems) {
    engine::GameObject* o = engine::GameObject::create("fx", rootObject);
    o->addComponent<engine::ParticleSystem>()->duration_sec = 0.4f;
    engine::GameObject* c = engine::GameObject::create("sparks", o);
    c->addComponent<engine::ParticleSystem>()->duration_sec = 1.2f;
    c->setActive(false);
    auto* t = tweener<TweenParticles_Play>(o);
    t->f_useParticleAddedDuration = 0.3f;
    t->b_useParticleDuration_NonLoop = true;
    t->delay = 0.1f;
    // The longest system counts, not the sum: 1.2 plus the added 0.3 gives a duration of 1.5, and
    // the delay of 0.1 makes 1.6. duration is read second because this call is what works it out.
    EXPECT_FLOAT_EQ(t->totalDuration(), 0.1f + 1.2f + 0.3f) << "inactive systems count";
    EXPECT_FLOAT_EQ(t->duration, 1.5f);
}

TEST_F(ComponentsTest, ParticleSystemAndItsChildrenFollowTheSystemItself) {
    // A 1 s system with a spark child of 0.2 s whose particles live 0.5 s.
    struct Rig { engine::ParticleSystem* ps; engine::ParticleSystem* sparks; TweenParticles* t; };
    // A fresh rig for each check keeps sparks from carrying over. The parent system's burst is 0,
    // so the counts come from the child alone.
    auto rig = [&] {
        engine::GameObject* o = engine::GameObject::create("fx", rootObject);
        auto* ps = o->addComponent<engine::ParticleSystem>();
        ps->duration_sec = 1;
        ps->burstCount = 0;
        engine::GameObject* c = engine::GameObject::create("sparks", o);
        auto* sparks = c->addComponent<engine::ParticleSystem>();
        sparks->duration_sec = 0.2f;
        sparks->burstCount = 4;
        sparks->startLifetime = 0.5f;
        return Rig{ps, sparks, tweener<TweenParticles>(o)};
    };
    {
        Rig r = rig();
        r.sparks->emit(3);
        r.t->_Play();
        EXPECT_EQ(r.sparks->particleCount(), 4) << "advanced by the system's 1 s: the old sparks are gone, a fresh burst";
    }
    struct Case { bool systemPlaying, sparksPlaying; int sparksAfter; const char* why; };
    const Case cases[] = {
        {false, true, 4 + 4, "the system was not playing: it starts with its children"},
        {true, false, 0, "the system already plays: nothing restarts"},
    };
    for (const Case& c : cases) {
        Rig r = rig();
        // The order matters: starting the system starts its children too, so the sparks are put in
        // their own state afterwards. stop(true) also clears them, so a count of 0 means nothing
        // was emitted later.
        if (c.systemPlaying) r.ps->play();
        if (c.sparksPlaying) r.sparks->play();
        else r.sparks->stop(true);
        r.t->_StartEmission();
        EXPECT_EQ(r.sparks->particleCount(), c.sparksAfter) << c.why;
    }
}

TEST_F(ComponentsTest, ValueRunsThroughItsCallbacks) {
    float seen = -1;
    bool finished = false;
    int changes = 0;
    auto* t = tweener<TweenValue>();
    t->init([] { return 10.0f; }, [&](float v) { seen = v; }, [&](float, bool f) { finished = f; });
    t->onChange.push_back([&] { ++changes; });
    // This form names just the length and the end. The start of 10 comes from the first callback
    // given to init(), so 15 frames, 0.25 s, land at 5.
    t->Begin(0.5f, 0.0f);
    frames(15);
    EXPECT_NEAR(seen, 5, 0.2f);
    EXPECT_FALSE(finished);
    frames(16);
    EXPECT_FLOAT_EQ(seen, 0);
    EXPECT_TRUE(finished);
    EXPECT_GT(changes, 10);
    // In the arguments the end comes before the start: 7 is reached at once, and 3 is where a
    // longer run would have begun.
    t->Begin(0, 0, 7.0f, 3.0f);
    EXPECT_FLOAT_EQ(seen, 7) << "no duration: the end at once";
    EXPECT_FALSE(t->enabled());
}

TEST_F(ComponentsTest, ShakeRestsAtBothEndsAndStaysWithinItsAmplitude) {
    engine::GameObject* parent = engine::GameObject::create("holder", rootObject);
    engine::GameObject* o = engine::GameObject::create("shaker", parent);
    auto* t = tweener<TweenShake>(o);
    t->from = 20;
    t->to = 0;
    t->duration = 0.5f;
    t->play(true);
    frames(10);
    // Read after about 0.17 s of 0.5 s, while the amplitude is still falling from 20 to 0, so the
    // offset is within 20 but not zero.
    const engine::Vec3 p = o->transform().localPosition();
    EXPECT_LE(std::fabs(p.x), 20);
    EXPECT_LE(std::fabs(p.y), 20);
    EXPECT_TRUE(p.x != 0 || p.y != 0);
    frames(30);
    EXPECT_EQ(o->transform().localPosition(), (engine::Vec3{0, 0, 0}));
}

TEST_F(ComponentsTest, ShakeDrawsBothOffsetsBetweenMinusAAndA) {
    // The draws are range(-a, a), x then y, for a positive or a negative amplitude alike.
    for (float a : {8.0f, -8.0f}) {
        auto* t = tweener<TweenShake>();
        // Equal ends keep the amplitude at a whatever the factor. The sample below is taken at 0.5
        // because the shake rests at both ends.
        t->from = t->to = a;
        // Seeding twice with the same number replays the same draws, first for the expected values
        // and then for the tweener. Declarators in one statement are initialised left to right, so
        // x is drawn before y.
        engine::Random::initState(7);
        const float x = engine::Random::range(-a, a), y = engine::Random::range(-a, a);
        engine::Random::initState(7);
        t->setTweenFactor(0.5f);
        t->sample(0.5f, false);
        EXPECT_EQ(t->transform().localPosition(), (engine::Vec3{x, y, 0})) << "amplitude " << a;
    }
}

TEST_F(ComponentsTest, TransformMovesBetweenPosesAndReparentsWhenFinished) {
    engine::GameObject* a = engine::GameObject::create("a", rootObject);
    engine::GameObject* b = engine::GameObject::create("b", rootObject);
    a->transform().setPosition({-100, 0, 0});
    b->transform().setPosition({100, 200, 0});
    b->transform().setLocalScale({2, 2, 1});
    b->transform().setLocalEulerAngles({0, 0, 90});
    engine::GameObject* o = engine::GameObject::create("coin", rootObject);
    auto* t = TweenTransform::Begin(*o, 0.5f, a, b);
    t->parentWhenFinished = true;
    frames(16);
    // Half way between the poses: −100 and 100 meet at 0, 0 and 200 at 100, and half of 90 degrees
    // is 45.
    EXPECT_NEAR(o->transform().position().x, 0, 1);
    EXPECT_NEAR(o->transform().position().y, 100, 1);
    EXPECT_NEAR(o->transform().worldRotationZ(), 45, 1);
    frames(16);
    // b is turned and scaled, so the new parent must not shift the coin: its world y still has to
    // be 200.
    EXPECT_EQ(o->parent(), b);
    EXPECT_NEAR(o->transform().position().y, 200, 1e-3);
}

TEST_F(ComponentsTest, PositionVariantRollsANewEndOnEveryReset) {
    engine::Random::initState(42);
    engine::GameObject* o = engine::GameObject::create("petal", rootObject);
    auto* t = tweener<TweenPositionVariant>(o);
    t->b_randomizebyCircle = true;
    t->var_circle_radius = {100, 200};
    t->var_circle_angle = {0, 360};
    t->duration = 0.2f;
    t->resetToBeginning();
    const engine::Vec3 first = t->to;
    // With no other end set, the distance from the origin is the radius drawn, between 100 and
    // 200; the small tolerance is for rounding.
    EXPECT_GE(first.length(), 100 - 1e-3);
    EXPECT_LE(first.length(), 200 + 1e-3);
    t->play(true);
    frames(20);
    EXPECT_NEAR((o->transform().localPosition() - first).length(), 0, 1e-3) << "the arc offset is 0 at the end";
    EXPECT_EQ(t->to, first) << "a running tween keeps its end";
    // The roll belongs to the reset: play() and the frames above left the end alone, and this
    // second reset has to draw another.
    t->resetToBeginning();
    EXPECT_FALSE(t->to == first);
}

}  // namespace
