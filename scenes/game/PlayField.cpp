// The play field's objects and templates. World units: the camera shows 20 units of height
// (orthographic size 10), about 11.25 of width; targets live in x -3.5 … 3.5, y -4.5 … 6.5;
// the kitchen sits below them.
#include "scenes/game/PlayField.h"

#include <array>
#include <string>

#include "content/MusicController.h"
#include "engine/render/Camera.h"
#include "engine/render/Font.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TextMesh.h"
#include "gameplay/Enemy.h"
#include "gameplay/Environment.h"
#include "gameplay/GameController.h"
#include "gameplay/Kitchen.h"
#include "gameplay/SpriteAnimator.h"
#include "gameplay/TargetPath.h"
#include "gameplay/TargetTrail.h"
#include "scenes/game/SceneHelpers.h"
#include "screens/SongProfile.h"

using engine::Color;
using engine::GameObject;
using engine::Sprite;
using engine::SpriteRenderer;
using engine::Vec3;

namespace scenes::game {
namespace {

// Builds the play field as trees of game objects, with no scene file behind it. buildPlayField
// makes the camera and one root, hangs the environment, kitchen, labels and controllers under that
// root, and last fills a GameController with pointers to them. Things that appear during play are
// not built up front: the controller gets small factories that call the template builders, and
// each call makes a new tree. Lists that depend on the target type share one index, the TargetType
// value, so their order must agree everywhere.
constexpr const char* kArt = "art/game/";
constexpr std::array<const char*, kTargetTypeCount> kTypeNames = {"salmon", "tuna", "egg", "cucumber"};
// The outer ring and the label take these; alpha 0 keeps a target hidden until its time.
constexpr std::array<Color, kTargetTypeCount> kTargetColors = {
    Color(1.0f, 0.541f, 0.361f, 0), Color(0.878f, 0.224f, 0.310f, 0), Color(1.0f, 0.76f, 0.10f, 0),
    Color(0.263f, 0.714f, 0.286f, 0)};

// Drawing order: environment, kitchen, trails, targets (boosted by the generation), flying
// ingredients and effects on top.
constexpr int kOrderEnv = -100, kOrderChef = 5, kOrderBelt = 10, kOrderMusicBox = 11, kOrderPlate = 12,
              kOrderLabel = 14, kOrderTrail = 1000, kOrderIngredient = 20000, kOrderHit = 20001,
              kOrderMiss = 20002;

// A square (or w × h) image as a sprite of the given world size.
Sprite art(const std::string& file, float worldWidth, int rasterWidth = 256, int rasterHeight = 0) {
    // The third argument of art is a width in pixels, so pixels per unit is rasterWidth /
    // worldWidth and the height follows from the same ratio. The chef, 256 × 300 at 2.4 units,
    // gets 106.67 pixels per unit and stands 300 / 106.67 ≈ 2.81 units tall. Raising the raster
    // size sharpens the picture without resizing it; worldWidth must not be 0.
    return Sprite::load(std::string(kArt) + file, rasterWidth / worldWidth, {0.5f, 0.5f}, rasterWidth, rasterHeight);
}

// The position is relative to the parent, so a child of the score board or of a target moves with
// it.
GameObject* child(const std::string& name, GameObject* parent, Vec3 localPos = {}) {
    GameObject* o = GameObject::create(name, parent);
    o->transform().setLocalPosition(localPos);
    return o;
}

// The sprite may be an empty Sprite{}, as for the ingredient and the plate's topping: the renderer
// then has its order and colour before a picture is chosen.
SpriteRenderer* spriteOn(GameObject* o, const Sprite& sprite, int order, Color color = Color::white()) {
    auto* sr = o->addComponent<SpriteRenderer>();
    sr->setSprite(sprite);
    sr->setSortingOrder(order);
    sr->setColor(color);
    return sr;
}

// Sizes on screen are this times the scale: 3 × 0.4035313 ≈ 1.21 units for the inner ring and
// border, 3 × 0.55 = 1.65 for the ring that travels along a slide.
constexpr float kRingSize = 3.0f;              // ring art at scale 1, world units
constexpr float kInnerScale = 0.4035313f;      // the outer ring arrives at this scale
constexpr float kTravellingOuterScale = 0.55f; // the held slide's ring, a little wider than the target

// Adds the slide path to a target and appends its line and two rings to the caller's drawables, so
// it must run before that list is handed to the enemy.
void buildPath(Enemy* enemy, GameObject* root, TargetType type, std::vector<engine::Drawable*>& drawables) {
    GameObject* pathObject = child("path", root);
    auto* path = pathObject->addComponent<TargetPath>();
    auto* line = pathObject->addComponent<engine::LineRenderer>();
    // Points are relative to the path object, so the line goes wherever the target is placed. The
    // trail does the opposite and uses world space.
    line->setUseWorldSpace(false);
    line->setWidth(0.34f);
    line->setSortingOrder(0);
    path->lineRenderer = line;
    path->pt_start = &child("pt_start", pathObject)->transform();
    path->pt_end.reset(child("pt_end", pathObject));
    // Both travelling rings hang under this one node, so moving it carries them together while
    // each keeps its own scale.
    GameObject* targets = child("targets", pathObject);
    path->targets = &targets->transform();
    GameObject* out = child("target_out", targets);
    out->transform().setLocalScale({kTravellingOuterScale, kTravellingOuterScale, 1});
    GameObject* in = child("target_in", targets);
    in->transform().setLocalScale({kInnerScale, kInnerScale, 1});
    path->target_out = &out->transform();
    path->target_in = &in->transform();
    // White at alpha 0: the held rings exist from the start but cannot be seen until something
    // raises their alpha.
    const Color hidden(1, 1, 1, 0);
    // Orders 6 and 5 put the travelling rings above the target's own parts, which use 1 to 4, and
    // above the path line at 0.
    path->sr_targetOut = spriteOn(out, art("target_out.svg", kRingSize), 6, hidden);
    path->sr_targetIn = spriteOn(in, art(std::string("target_in_") + kTypeNames[type] + ".svg", kRingSize), 5, hidden);
    drawables.insert(drawables.end(), {line, path->sr_targetOut, path->sr_targetIn});
    enemy->path.reset(path);
}

}  // namespace

engine::Camera* buildPlayFieldCamera() {
    GameObject* o = GameObject::create("Main Camera");
    o->setTag("MainCamera");
    // Stands 10 units back from the z = 0 plane the field is laid out on. With an orthographic
    // view this distance does not change how large things look.
    o->transform().setLocalPosition({0, 0, -10});
    auto* camera = o->addComponent<engine::Camera>();
    camera->setOrthographicSize(10);
    camera->setBackgroundColor(Color::rgb(0xF6E7CB));
    o->addComponent<CameraController>();
    return camera;
}

GameObject* buildTargetTemplate(TargetType type) {
    const std::string name = kTypeNames[type];
    GameObject* root = GameObject::create("Target_" + name);
    auto* enemy = root->addComponent<Enemy>();
    std::vector<engine::Drawable*> drawables;

    // Left at scale 1, so the outer ring starts 3 units wide around an inner ring of about 1.21.
    GameObject* out = child("target_out", root);
    enemy->target_out = &out->transform();
    enemy->sr_target_out = spriteOn(out, art("target_out.svg", kRingSize), 3);

    GameObject* in = child("target_in", root);
    in->transform().setLocalScale({kInnerScale, kInnerScale, 1});
    enemy->target_in = &in->transform();
    enemy->sr_target_in = spriteOn(in, art("target_in_" + name + ".svg", kRingSize), 2);

    GameObject* border = child("border", root);
    border->transform().setLocalScale({kInnerScale, kInnerScale, 1});
    enemy->sr_target_border = spriteOn(border, art("target_border.svg", kRingSize), 1);

    GameObject* label = child("text", root);
    auto* text = label->addComponent<engine::TextMesh>();
    text->setFontSize(56);
    text->setPixelsPerUnit(100);
    text->setSortingOrder(4);
    enemy->text = text;

    enemy->pt_hit = &child("pt_hit", root)->transform();
    // The list collects every drawable of the target. buildPath adds its three to these four, and
    // only then is the list of seven moved into the enemy.
    drawables.insert(drawables.end(), {enemy->sr_target_out, enemy->sr_target_in, enemy->sr_target_border, text});
    buildPath(enemy, root, type, drawables);
    enemy->spriteRenderers = std::move(drawables);
    enemy->p_nextTargetTrail = [] { return buildTrailTemplate(); };
    enemy->convergeTargets = true;
    return root;
}

// The trail's points are world positions, so they do not shift with the transform of the trail
// object or its parent.
GameObject* buildTrailTemplate() {
    GameObject* o = GameObject::create("Trail");
    auto* trail = o->addComponent<TargetTrail>();
    auto* line = o->addComponent<engine::LineRenderer>();
    line->setUseWorldSpace(true);
    line->setWidth(0.14f);
    line->setSortingOrder(kOrderTrail);
    trail->lineRenderer = line;
    trail->lineAlpha = 0.6f;
    return o;
}

// A single motionless particle shows the cross. It lives 0.6 s and the object is removed after 1
// s, so the fade to alpha 0 can finish first; a longer lifetime needs a longer DestroyAfter.
GameObject* buildMissMarkTemplate() {
    GameObject* o = GameObject::create("MissMark");
    auto* ps = o->addComponent<engine::ParticleSystem>();
    ps->maxParticles = 1;
    ps->burstCount = 1;
    ps->startSpeed = 0;
    ps->startLifetime = 0.6f;
    ps->startSize = 1.3f;
    ps->sizeOverLifeStart = 0.8f;
    ps->sizeOverLifeEnd = 1.25f;
    ps->colorOverLifeEnd = Color(1, 1, 1, 0);
    ps->sprite = art("miss_cross.svg", 1.3f, 128);
    ps->setSortingOrder(kOrderMiss);
    o->addComponent<DestroyAfter>()->seconds = 1;
    return o;
}

// Bursts 12 particles, within the cap of 16. The longest lives 0.45 s, well inside the 1 s before
// the object is removed.
GameObject* buildHitEffectTemplate() {
    GameObject* o = GameObject::create("HitEffect");
    auto* ps = o->addComponent<engine::ParticleSystem>();
    ps->maxParticles = 16;
    ps->burstCount = 12;
    ps->startLifetime = {0.25f, 0.45f};
    ps->startSpeed = {3, 6};
    ps->startSize = {0.4f, 0.8f};
    ps->sizeOverLifeEnd = 0.3f;
    ps->colorOverLifeEnd = Color(1, 1, 1, 0);
    // The salmon picture is only the template's starting sprite; the pictures for each type go to
    // the controller separately, in sushiVFXs.
    ps->sprite = art("hit_salmon.svg", 0.8f, 64);
    ps->setSortingOrder(kOrderHit);
    o->addComponent<DestroyAfter>()->seconds = 1;
    return o;
}

GameObject* buildIngredientTemplate() {
    GameObject* o = GameObject::create("Ingredient");
    auto* ingredient = o->addComponent<Ingredient>();
    ingredient->spriteRenderer = spriteOn(o, Sprite{}, kOrderIngredient);
    ingredient->spriteRenderer->setSize({1.3f, 1.3f});
    // The flying ingredient ends at 1.3 × 0.55 ≈ 0.72 units, close to the 0.75 of the sushi on a
    // plate.
    ingredient->endScale = {0.55f, 0.55f, 1};
    return o;
}

// The Sushi component sits on the plate but draws through the child, so the topping can change
// while the plate stays. Order kOrderPlate + 1 keeps it above the plate and below the labels.
GameObject* buildPlateTemplate() {
    GameObject* o = GameObject::create("Plate");
    spriteOn(o, art("plate.svg", 0.85f, 128), kOrderPlate);
    GameObject* topping = child("sushi", o, {0, 0.12f, 0});
    auto* sushi = o->addComponent<Sushi>();
    sushi->spriteRenderer = spriteOn(topping, Sprite{}, kOrderPlate + 1);
    sushi->spriteRenderer->setSize({0.75f, 0.75f});
    return o;
}

// The camera is created outside the root, so removing or moving the root leaves it alone. Objects
// are made before the controller because it takes their addresses.
PlayField buildPlayField() {
    PlayField field;
    field.camera = buildPlayFieldCamera();
    GameObject* root = GameObject::create("PlayField");
    field.root = root;

    // Environment: a soft glow that pulses, and bubbles drifting up behind the targets.
    GameObject* env = child("EnvEffect", root, {0, 1, 0});
    // Kept small: a software renderer pays for every blended pixel of it each frame.
    spriteOn(env, art("env_bubble.svg", 5, 128), kOrderEnv, Color(1, 1, 1, 0.4f));
    GameObject* bubbles = child("EnvParticles", root, {0, -3, 0});
    auto* ps = bubbles->addComponent<engine::ParticleSystem>();
    // The cap leaves room: 1.5 bubbles a second living at most 9 s is about 14, plus the burst of
    // 6 makes about 20.
    ps->maxParticles = 40;
    ps->burstCount = 6;
    ps->rateOverTime = 1.5f;
    ps->looping = true;
    ps->playOnAwake = true;
    ps->startLifetime = {6, 9};
    ps->startSpeed = {0.3f, 0.8f};
    ps->direction_deg = 90;
    ps->spread_deg = 40;
    ps->shapeRadius = 5;
    ps->startSize = {0.6f, 1.6f};
    ps->colorOverLifeStart = Color(1, 1, 1, 0.45f);
    ps->colorOverLifeEnd = Color(1, 1, 1, 0);
    ps->sprite = art("env_bubble.svg", 1, 64);
    ps->setSortingOrder(kOrderEnv + 1);
    auto* envController = env->addComponent<EnvEffectController>();
    envController->envVFX.reset(env);

    // The kitchen: belt, plates riding on it, the chef behind it, the music box beside it.
    GameObject* belt = child("Conveyor", root, {0, -8.4f, 0});
    auto* beltRenderer = spriteOn(belt, art("conveyor.svg", 2, 256, 128), kOrderBelt);
    // Stretches the 2-unit art across the view, a little past its 11.25 units of width. The
    // texture scale of 5.8 below goes with it: 11.6 / 5.8 = 2 units per repeat, the art's own
    // width, so change both together.
    beltRenderer->setSize({11.6f, 1.5f});
    // The renderer and Runway hold the same material, so what Runway changes on it shows on the
    // belt. Its texture comes from the renderer's sprite, which must be set first.
    auto material = std::make_shared<engine::Material>();
    material->mainTexture = beltRenderer->sprite().texture;
    material->mainTextureScale = {5.8f, 1};
    beltRenderer->setMaterial(material);
    auto* runway = belt->addComponent<Runway>();
    runway->material = material;

    GameObject* sushiContainer = child("Sushi", root);
    // Near the right edge of the view (x 5.6) and 0.25 above the belt's centre line.
    GameObject* ptSushi = child("pt_sushi", root, {4.9f, -8.15f, 0});

    GameObject* chefObject = child("Chef", root, {1.4f, -6.5f, 0});
    auto* chefRenderer = spriteOn(chefObject, art("chef_idle_0.svg", 2.4f, 256, 300), kOrderChef);
    auto* chef = chefObject->addComponent<SpriteAnimator>();
    chef->spriteRenderer = chefRenderer;
    // The open-eyed picture fills five of the six idle frames, so the blink takes one frame in
    // six.
    const Sprite open = art("chef_idle_0.svg", 2.4f, 256, 300), blink = art("chef_idle_1.svg", 2.4f, 256, 300);
    chef->animations.push_back({"idle", {open, open, open, open, open, blink}, 3});
    SpriteAnimation make{"makeSushi", {}, 10};
    for (int i = 0; i < 4; ++i) make.ani.push_back(art("chef_make_" + std::to_string(i) + ".svg", 2.4f, 256, 300));
    chef->animations.push_back(std::move(make));
    chef->defaultAni = "idle";
    // Placed under the root, not under the chef: if the chef is moved, this point must be moved by
    // the same amount.
    GameObject* ptMakeSushi = child("pt_makeSushi", root, {1.4f, -7.5f, 0});  // the chef's hands

    GameObject* boxObject = child("MusicBox", root, {-4.1f, -6.3f, 0});
    auto* boxRenderer = spriteOn(boxObject, art("musicbox_idle.svg", 1.9f), kOrderMusicBox);
    auto* musicBox = boxObject->addComponent<SpriteAnimator>();
    musicBox->spriteRenderer = boxRenderer;
    musicBox->animations.push_back({"idle", {art("musicbox_idle.svg", 1.9f)}, 1});
    SpriteAnimation play{"play", {}, 6};
    for (int i = 0; i < 4; ++i) play.ani.push_back(art("musicbox_play_" + std::to_string(i) + ".svg", 1.9f));
    musicBox->animations.push_back(std::move(play));
    musicBox->defaultAni = "idle";

    // In-scene labels: the kitchen's chalkboard over the music box, chalked with the score and
    // the coins (beside a coin), and an info line over the field.
    auto label = [&](const char* name, GameObject* parent, Vec3 pos, int size, Color color, bool bold) {
        auto* t = child(name, parent, pos)->addComponent<engine::TextMesh>();
        if (bold) t->setFontPath(engine::Fonts::kDefaultBoldPath);
        t->setFontSize(size);
        t->setPixelsPerUnit(100);
        t->setColor(color);
        t->setSortingOrder(kOrderLabel);
        return t;
    };
    GameObject* board = child("ScoreBoard", root, {-4.35f, -4.95f, 0});
    spriteOn(board, art("score_board.svg", 2.1f, 256, 176), kOrderLabel - 1);
    constexpr Color kChalk = Color::rgb(0xF4F1E6);
    auto* textScore = label("text_score", board, {0, 0.18f, 0}, 42, kChalk, true);
    GameObject* coin = child("Coin", board, {-0.45f, -0.28f, 0});
    // Loaded directly because art() only looks under art/game/. 100 pixels at 100 / 0.34 per unit
    // make a coin 0.34 units wide.
    spriteOn(coin, Sprite::load("art/ui/icon_coin.svg", 100 / 0.34f, {0.5f, 0.5f}, 100, 100), kOrderLabel);
    auto* textCoins = label("text_coins", board, {-0.24f, -0.28f, 0}, 32, Color::rgb(0xFFD34D), true);
    // Left-aligned so a growing number extends away from the coin. The coin's right edge is at
    // -0.45 + 0.17 = -0.28, just left of the text's start at -0.24.
    textCoins->setAlignment(engine::TextAlign::Left);
    auto* textInfo = label("text", root, {0, 2, 0}, 60, Color::rgb(0x1D1B2C), false);
    textScore->setText("0");
    textCoins->setText("0");

    GameObject* targets = child("Targets", root);

    GameObject* musicObject = child("MusicController", root);
    field.music = musicObject->addComponent<MusicController>();

    GameObject* controllerObject = child("GameController", root);
    // Finds the controller through GameController::Instance when it starts, so it needs no pointer
    // here.
    controllerObject->addComponent<EnvOnStart>();
    GameController* gc = controllerObject->addComponent<GameController>();
    field.controller = gc;
    gc->musicController = field.music;
    // Read errors travel to the controller beside the songs instead of stopping the build.
    SongListReadResult songs = readAllSongProfiles();
    gc->songProfiles = std::move(songs.songs);
    gc->songListErrors = std::move(songs.errors);
    gc->musicBox = musicBox;
    gc->chef = chef;
    gc->text_score = textScore;
    gc->text_coins = textCoins;
    gc->text = textInfo;
    gc->mainCam = field.camera;
    gc->envEffectController = envController;
    gc->p_cross = [] { return buildMissMarkTemplate(); };
    gc->p_sushiVFX = [] { return buildHitEffectTemplate(); };
    gc->container_enemy.reset(targets);
    gc->runway = runway;
    gc->p_ingredient = [] { return buildIngredientTemplate(); };
    gc->p_sushi = [] { return buildPlateTemplate(); };
    gc->pt_makeSushi = &ptMakeSushi->transform();
    gc->pt_sushi = &ptSushi->transform();
    gc->container_sushi = &sushiContainer->transform();
    // Each pass appends one entry to five parallel lists, so index t means the same type in all of
    // them. A new type needs its name, its colour and a full set of art files.
    for (int t = 0; t < kTargetTypeCount; ++t) {
        const auto type = static_cast<TargetType>(t);
        const std::string name = kTypeNames[t];
        // Captures the type by value: the factory is called long after this loop variable is gone.
        gc->p_enemies.push_back([type] { return buildTargetTemplate(type); });
        gc->targetColors.push_back(kTargetColors[t]);
        // These widths match the sizes set in the templates: 1.3 for the ingredient, 0.75 for the
        // sushi, 0.8 for the hit art.
        gc->ingredients.push_back(art("ingredient_" + name + ".svg", 1.3f, 128));
        gc->sushi.push_back(art("sushi_" + name + ".svg", 0.75f, 128));
        gc->sushiVFXs.push_back(art("hit_" + name + ".svg", 0.8f, 64));
    }
    return field;
}

// PlayField holds plain pointers, so dropping the result destroys none of the objects.
void buildPlayFieldScene(engine::Scene&) { buildPlayField(); }

}  // namespace scenes::game
