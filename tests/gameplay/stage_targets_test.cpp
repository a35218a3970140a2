// The built stage and its targets with the real target templates, without music: which notes
// become targets, how they are linked, numbered, coloured and drawn; which targets get a
// trail; a slide head's first visible frame; the swell of a hit and the removal of a miss.
//
// The controller stays in the count-down, so a note's best fire time is its time in the song
// on the engine clock (startStageTime 0, no music delay).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Paths.h"
#include "engine/render/Camera.h"
#include "engine/store/SettingsStore.h"
#include "tests/engine/store_fixtures.h"
#include "gameplay/Enemy.h"
#include "gameplay/GameController.h"
#include "gameplay/TargetTrail.h"
#include "progress/GameSave.h"
#include "scenes/game/PlayField.h"
#include "screens/SongProfile.h"
#include "tween/Tween.h"

namespace {

using engine::GameObject;
using engine::Vec3;
using Quillon::Data::NoteData;

NoteData note(float t, float duration = 0, int lane = 0) {
    NoteData n;
    n.timeAppear = t;
    n.duration = duration;
    n.stringIndex = lane;
    return n;
}

class ReviewStageTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    void SetUp() override {
        reset();
        engine::ConstructionScope scope;
        gc = GameObject::create("GameController")->addComponent<GameController>();
        auto song = std::make_shared<SongProfile>();
        song->fileName = "review";
        song->stateID = 3;
        gc->songProfiles = {song};
        gc->mainCam = GameObject::create("Camera")->addComponent<engine::Camera>();
        gc->mainCam->setOrthographicSize(10);
        gc->container_enemy.reset(GameObject::create("Targets"));
        for (int t = 0; t < scenes::game::kTargetTypeCount; ++t) {
            const auto type = static_cast<scenes::game::TargetType>(t);
            gc->p_enemies.push_back([type] { return scenes::game::buildTargetTemplate(type); });
            gc->targetColors.push_back(engine::Color(0.1f * t, 0.5f, 1, 0));
        }
    }
    void TearDown() override {
        reset();
        engine::SettingsStore::resetShared();  // closed before its folder goes
    }
    bktest::TempDir _data;  // the test's saved game, removed with it
    void reset() {
        engine::Paths::setDataDir(_data.path());
        engine::SettingsStore::resetShared();
        GameSave::Unload();
        engine::World::reset();
        tween::Tweens::clear();
        engine::Time::reset();
        GameController::InitialMusicTime = 0;
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::runFrame(kFrame);
    }
    // The stage of these notes, as the notes' arrival builds it, with the clock at 0 s.
    void build(std::vector<NoteData> notes) {
        frames(1);  // the controller starts (Title, the first song current)
        engine::Time::reset();
        gc->isInCountDown = true;
        gc->startStageTime = 0;
        gc->initParams();
        gc->buildStage(std::move(notes));
    }
    Enemy* at(size_t i) const { return gc->enemies.at(i).get(); }
    static std::string number(const Enemy* e) { return e->text->text(); }

    GameController* gc = nullptr;
};

TEST_F(ReviewStageTest, LaneZeroNotesBecomeTargetsLinkedAndDrawnEarlierAbove) {
    build({note(0.5f), note(0.6f, 0, 2), note(1.0f, 0.5f), note(2.0f), note(2.2f, 0, 1)});
    // A tap, a slide (head and end), a tap; the other lanes make nothing.
    ASSERT_EQ(gc->enemies.size(), 4u);
    const Enemy* end = at(2);
    EXPECT_FLOAT_EQ(end->noteData.timeAppear, 1.5f);
    EXPECT_EQ(end->noteData.duration, 0);
    for (size_t i = 0; i + 1 < gc->enemies.size(); ++i) EXPECT_EQ(at(i)->nextEnemy.get(), at(i + 1));
    EXPECT_EQ(at(3)->nextEnemy.get(), nullptr);
    // Sorting boosts 10000, 9990 (head and end alike), 9980 on the template's own orders.
    const int base = at(0)->sr_target_in->sortingOrder() - 10000;
    EXPECT_EQ(at(1)->sr_target_in->sortingOrder(), base + 9990);
    EXPECT_EQ(at(2)->sr_target_in->sortingOrder(), base + 9990);
    EXPECT_EQ(at(3)->sr_target_in->sortingOrder(), base + 9980);
    for (size_t i = 0; i < gc->enemies.size(); ++i) {
        const Enemy* e = at(i);
        SCOPED_TRACE(i);
        ASSERT_GE(e->type, 0);
        ASSERT_LT(e->type, scenes::game::kTargetTypeCount);
        // The template's colour on the outer ring; the border keeps its RGB, takes the alpha.
        EXPECT_EQ(e->sr_target_out->color(), gc->targetColors[e->type]);
        EXPECT_EQ(e->sr_target_border->color().a, 0);
        EXPECT_FALSE(e->text->enabled());
        EXPECT_EQ(e->transform().position(), e->targetPos);
        EXPECT_EQ(e->transform().parent(), &gc->container_enemy->transform());
        EXPECT_EQ(e->targetPos.z, 1);
    }
    EXPECT_EQ(number(at(1)), number(at(2)));
}

TEST_F(ReviewStageTest, NumbersRunToNinetyNineAndNewFiguresStartAtOne) {
    std::vector<NoteData> notes;
    for (int i = 0; i < 101; ++i) notes.push_back(note(0.3f * i));
    notes.push_back(note(0.3f * 100 + 1.5f));  // 1.5 s after the previous: a new figure
    notes.push_back(note(0.3f * 100 + 1.8f));
    build(notes);
    ASSERT_EQ(gc->enemies.size(), 103u);
    EXPECT_EQ(number(at(0)), "1");
    EXPECT_EQ(number(at(98)), "99");
    EXPECT_EQ(number(at(99)), "1") << "99 is followed by 1";
    EXPECT_EQ(number(at(100)), "2");
    EXPECT_FALSE(at(100)->waveHead);
    EXPECT_TRUE(at(101)->waveHead);
    EXPECT_EQ(number(at(101)), "1");
    EXPECT_GE(Vec3::distance(at(101)->targetPos, at(100)->targetPos), 0.3f);
    EXPECT_EQ(number(at(102)), "2");
    EXPECT_FALSE(at(0)->waveHead) << "the first target is placed freely but starts no figure";
}

TEST_F(ReviewStageTest, GeneratingTheSameSongAgainGivesTheSameStage) {
    const std::vector<NoteData> notes = {note(0.5f), note(1.0f, 0.8f), note(2.0f), note(4.0f), note(4.4f, 1.2f),
                                         note(6.0f)};
    // What generateStage does before the notes arrive: seed with the song, pick a heading.
    auto generate = [&] {
        engine::Random::initState(gc->songProfiles[0]->stateID);
        gc->ranTrendAngleChanger();
        gc->buildStage(notes);
    };
    build({});
    generate();
    std::vector<Vec3> first;
    std::vector<int> types;
    for (const auto& h : gc->enemies) {
        first.push_back(h->targetPos);
        types.push_back(h->type);
    }
    generate();
    frames(1);
    ASSERT_EQ(gc->enemies.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(at(i)->targetPos, first[i]);
        EXPECT_EQ(at(i)->type, types[i]);
    }
    // 1, 2 (slide), 2, 3, then a new figure: 1, 2 (slide), 2, 3.
    EXPECT_EQ(number(at(4)), "1");
    EXPECT_EQ(gc->targetNumber(), 3);
}

struct TrailCase {
    const char* name;
    std::vector<NoteData> notes;
    bool expectTrail;
};

TEST_F(ReviewStageTest, TrailOnlyToAFarEnoughNextTargetOfTheSameFigure) {
    // The next target's appear time has passed when the trail is set up: it is drawn at once.
    const TrailCase cases[] = {
        {"a second apart: 4 units", {note(0.2f), note(1.2f)}, true},
        {"0.25 s apart: 1 unit", {note(0.2f), note(0.45f)}, false},
        {"the next starts a new figure", {note(0.2f), note(2.2f)}, false},
        {"the next ends a slide", {note(0.2f, 1.0f), note(2.4f)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        SetUp();
        build(c.notes);
        Enemy* first = at(0);
        const float d = Vec3::distance(first->getHitPos(), at(1)->getHitPos());
        if (c.expectTrail) {
            ASSERT_GE(d, 2.0f) << "a walk step keeps its length when it bounces";
        }
        first->initNextTargetTrail();
        frames(3);
        EXPECT_EQ(first->trail() != nullptr, c.expectTrail);
        if (TargetTrail* trail = first->trail()) {
            EXPECT_EQ(trail->nodeCount(), static_cast<int>(std::nearbyint(d * 10)));
            EXPECT_EQ(trail->lineRenderer->positionCount(), trail->nodeCount());
        }
    }
}

TEST_F(ReviewStageTest, SlideHeadComingIntoViewDrawsItsPathAndLetsItsEndAppear) {
    build({note(2.0f, 1.0f), note(5.0f)});
    Enemy* head = at(0);
    Enemy* end = at(1);
    gc->state = GameState::Playing;
    head->setShowCheckTime(head->getAppearTime() - 0.8f);
    end->setShowCheckTime(end->getAppearTime() - 0.8f);
    // Hidden until its appear time (1 s before the best fire time at 2 s).
    while (engine::Time::time() < 0.95f) frames(1);
    EXPECT_FALSE(head->showedPath());
    EXPECT_EQ(end->overrideAppearTime, -1);
    while (engine::Time::time() <= 1.0f + kFrame) frames(1);
    EXPECT_TRUE(head->showedPath());
    EXPECT_NEAR(end->overrideAppearTime, 1.0f, kFrame + 1e-4);
    EXPECT_NEAR(end->getAppearTime(), end->overrideAppearTime, 1e-6) << "the end counts as appeared";
    frames(40);  // the path is drawn over 0.5 s with the end riding on its tip
    EXPECT_EQ(head->path->lineRenderer->positionCount(), head->path->numPoints);
    EXPECT_NEAR(end->transform().position().z, 2, 1e-4);
    // Halfway to the best fire time the ring is halfway down and the inner ring fades in.
    while (engine::Time::time() < 1.5f) frames(1);
    const float s = head->target_out->localScale().x;
    EXPECT_NEAR(s, 1 + (head->target_out_end - 1) * (engine::Time::time() - 1.0f), 0.02f);
    EXPECT_GT(head->sr_target_in->color().a, 0.5f);
    // The end's outer ring never converges: it keeps setColor's alpha.
    EXPECT_EQ(end->sr_target_out->color().a, 0);
}

TEST_F(ReviewStageTest, HitSwellsAndGoesWithinAFrameAfterAMissAtOnce) {
    build({note(0.2f), note(1.2f), note(2.2f)});
    Enemy* hit = at(0);
    Enemy* missed = at(1);
    hit->initNextTargetTrail();
    frames(3);
    ASSERT_NE(hit->trail(), nullptr);
    TargetTrail* trail = hit->trail();
    ASSERT_EQ(trail->lineRenderer->positionCount(), trail->nodeCount());

    hit->fadeOut();
    EXPECT_TRUE(hit->toBeRemoved());
    EXPECT_FALSE(hit->target_out->gameObject().activeSelf());
    frames(5);  // about half of 0.15 s: swelling linearly towards 1.5
    EXPECT_GT(hit->transform().localScale().x, 1.15f);
    EXPECT_LT(hit->transform().localScale().x, 1.35f);
    EXPECT_LT(hit->sr_target_in->color().a, 1);
    frames(6);
    EXPECT_EQ(gc->enemies[0].get(), nullptr) << "gone once 0.15 s have passed";
    // Its trail retracts over 0.1 s and stays as an object without points.
    frames(8);
    EXPECT_EQ(trail->lineRenderer->positionCount(), 0);
    EXPECT_FALSE(trail->gameObject().isDestroyed());

    const Vec3 scale = missed->transform().localScale();
    missed->destroy();
    EXPECT_TRUE(missed->gameObject().isDestroyed()) << "a miss removes the target in the same frame";
    EXPECT_EQ(scale, Vec3(1, 1, 1));
    frames(1);
    EXPECT_EQ(gc->enemies[1].get(), nullptr);
}

}  // namespace
