// A music file (or a folder of them) dropped on the song list of the running game: the import runs with its progress
// panel, the new song joins the list as the player's, selected and ready to play from the data
// folder; a second tap on its remove control takes it and its files away. Music that cannot be
// played is refused with its reason on the panel and nothing added. (The window's own drop event
// reaching Platform::OnFileDropped is tested with the engine.)
#include <gtest/gtest.h>

#include <fstream>

#include "engine/platform/Platform.h"
#include "screens/SelectSongController.h"
#include "songimport/SongImport.h"
#include "screens/SongSelect.h"
#include "scenes/screens/ScreenBuilders.h"
#include "tests/engine/engine_fixture.h"
#include "tests/gameplay/play_fixture.h"
#include "tests/songimport/synth_music.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Types.h"

namespace play_test {
namespace {

void buildPlayFieldAndScreens(engine::Scene& scene) {
    scenes::game::buildPlayFieldScene(scene);
    scenes::screens::buildMainScreens();
}

class PlayerSongImportTest : public PlayTest {
protected:
    SelectSongController* openList() {
        engine::SceneManager::registerScene("playfield-screens", -1, buildPlayFieldAndScreens);
        engine::SceneManager::loadSceneNow("playfield-screens");
        frames(1);
        gc()->openSongList();
        frames(60);
        return SelectSongController::GetInstance();
    }

    fs::path beatMp3() {
        const fs::path path = dataDir / "Drum Practice.mp3";
        songimport::MonoAudio audio = synth::silence(30);
        synth::addClicks(audio, 120, 0.5, 29.5);
        synth::writeMp3(path, audio);
        return path;
    }

    // A tap on the object's position through the real pointer path (input, then the UI's hit test).
    static void tap(engine::GameObject& object) {
        const engine::Vec3 p = object.transform().position();
        const engine::Vec2 at = ui::uiToScreen({p.x, p.y});
        runFrameWithInput([at] { engine::Input::move(at); }, kFrame);
        runFrameWithInput([] { engine::Input::press(engine::PointerSource::Mouse); }, kFrame);
        runFrameWithInput([] { engine::Input::release(engine::PointerSource::Mouse); }, kFrame);
    }

    SongSelect* entryOf(SelectSongController* list, const std::string& fileName) {
        for (engine::GameObject* child : list->uigrid_songList->gameObject().children()) {
            if (!child->activeSelf()) continue;
            auto* select = child->getComponent<SongSelect>();
            if (select && select->profile() && select->profile()->fileName == fileName) return select;
        }
        return nullptr;
    }
};

TEST_F(PlayerSongImportTest, ADroppedSongIsImportedSelectedPlayedAndRemoved) {
    SelectSongController* list = openList();
    ASSERT_TRUE(list);
    const size_t before = gc()->songProfiles.size();
    const fs::path music = beatMp3();

    engine::Platform::pushFileDrop(music.string());
    EXPECT_TRUE(list->isImporting());
    EXPECT_TRUE(list->go_import->activeInHierarchy()) << "the progress panel shows";
    EXPECT_TRUE(list->go_importBar->activeInHierarchy());
    engine::Platform::pushFileDrop(music.string());  // one import at a time: this one waits its turn
    ASSERT_TRUE(runUntil([&] { return !list->isImporting(); }, 20));

    // In the list after ours, the player's, selected and shown as now playing.
    ASSERT_EQ(gc()->songProfiles.size(), before + 1);
    const SongProfilePtr song = gc()->songProfiles.back();
    EXPECT_TRUE(song->isPlayerSong());
    EXPECT_EQ(song->name, "Drum Practice");
    EXPECT_EQ(song->stateID, static_cast<int>(before));
    EXPECT_EQ(gc()->currentSongProfile, song);
    EXPECT_EQ(list->uiLabel_currentSong->text(), "Drum Practice");
    EXPECT_EQ(list->uiLabel_import->text(), "Added 1  \xC2\xB7  already yours 1") << "the same music is not doubled";
    SongSelect* entry = entryOf(list, song->fileName);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->go_mine->activeSelf());
    EXPECT_TRUE(entry->go_remove->activeSelf());
    EXPECT_FALSE(entryOf(list, "taps")->go_remove->activeSelf()) << "our songs cannot be removed";
    const fs::path chart = dataDir / "songs" / (song->fileName + ".bin");
    const fs::path mp3 = dataDir / "songs" / (song->fileName + ".mp3");
    EXPECT_TRUE(fs::exists(chart) && fs::exists(mp3));
    // Its preview plays from the data folder.
    ASSERT_TRUE(runUntil([] { return gc()->musicController->isLoaded(); }, 3));
    EXPECT_EQ(gc()->musicController->songLocation, SongLocation::PlayerSongs);

    // Removing asks first (a tap on the X, not on the entry around it); the question goes away by
    // itself.
    frames(60);  // the list has scrolled to the new song
    tap(*entry->go_remove);
    EXPECT_TRUE(entry->go_confirmRemove->activeSelf());
    EXPECT_EQ(gc()->songProfiles.size(), before + 1);
    frames(60 * 4);
    EXPECT_FALSE(entry->go_confirmRemove->activeSelf());
    tap(*entry->go_remove);
    tap(*entry->go_remove);
    EXPECT_EQ(gc()->songProfiles.size(), before);
    EXPECT_FALSE(fs::exists(chart) || fs::exists(mp3));
    EXPECT_EQ(gc()->currentSongProfile, gc()->songProfiles.front()) << "the selection falls back to the first song";
    frames(1);
    EXPECT_FALSE(entryOf(list, song->fileName));
}

TEST_F(PlayerSongImportTest, ADroppedFolderImportsEachOfItsMusicFilesInTurn) {
    SelectSongController* list = openList();
    ASSERT_TRUE(list);
    const size_t before = gc()->songProfiles.size();
    const fs::path folder = dataDir / "album";
    fs::create_directories(folder / "inner");
    fs::rename(beatMp3(), folder / "1 Drums.mp3");
    songimport::MonoAudio audio = synth::silence(30);
    synth::addClicks(audio, 96, 0.7, 29.5);
    synth::writeWav(folder / "2 Claps.WAV", audio);
    std::ofstream(folder / "3 Broken.flac") << "not music";
    std::ofstream(folder / "cover.jpg") << "a picture";
    synth::writeMp3(folder / "inner" / "not this one.mp3", audio);

    engine::Platform::pushFileDrop(folder.string());
    EXPECT_TRUE(list->isImporting());
    EXPECT_EQ(list->uiLabel_import->text().rfind("1 of 3", 0), 0u) << list->uiLabel_import->text();
    ASSERT_TRUE(runUntil([&] { return !list->isImporting(); }, 40));
    ASSERT_EQ(gc()->songProfiles.size(), before + 2);
    EXPECT_EQ(gc()->songProfiles[before]->name, "1 Drums");
    EXPECT_EQ(gc()->songProfiles[before + 1]->name, "2 Claps");
    EXPECT_EQ(list->uiLabel_import->text(), "Added 2  \xC2\xB7  not added 1 (see the log)");

    // A folder without music says so, and adds nothing.
    fs::create_directories(dataDir / "empty");
    engine::Platform::pushFileDrop((dataDir / "empty").string());
    EXPECT_FALSE(list->isImporting());
    EXPECT_EQ(list->uiLabel_import->text().rfind("No music files in empty", 0), 0u) << list->uiLabel_import->text();
    EXPECT_EQ(gc()->songProfiles.size(), before + 2);
}

// Another copy of the game ("Open with" from the desktop) adds to the list file: the running
// game shows the song when its song list next opens.
TEST_F(PlayerSongImportTest, SongsAnotherCopyAddedShowWhenTheListNextOpens) {
    SelectSongController* list = openList();
    ASSERT_TRUE(list);
    const size_t before = gc()->songProfiles.size();
    songimport::ImportRequest request;
    request.musicPath = beatMp3().string();
    request.paths.dataDir = dataDir;
    request.stamp = "test";
    const songimport::ImportResult added = songimport::importSong(request);
    EXPECT_EQ(gc()->songProfiles.size(), before) << "nothing changes under the player's finger";
    gc()->onSongListBack();
    frames(60);
    gc()->openSongList();
    frames(60);
    ASSERT_EQ(gc()->songProfiles.size(), before + 1);
    EXPECT_EQ(gc()->songProfiles.back()->fileName, added.song.fileName);
    EXPECT_TRUE(entryOf(list, added.song.fileName));
}

TEST_F(PlayerSongImportTest, TheImportedSongPlaysItsOwnStage) {
    SelectSongController* list = openList();
    engine::Platform::pushFileDrop(beatMp3().string());
    ASSERT_TRUE(runUntil([&] { return !list->isImporting(); }, 20));
    const SongProfilePtr song = gc()->songProfiles.back();
    ASSERT_TRUE(song->isPlayerSong());
    gc()->playSong(song);
    ASSERT_TRUE(untilPlaying());
    EXPECT_FALSE(gc()->enemies.empty());
    EXPECT_EQ(gc()->musicController->fileName_data, song->fileName);
    EXPECT_GE(gc()->enemies.front()->noteData.timeAppear, 2.0f);
}

TEST_F(PlayerSongImportTest, MusicThatCannotBePlayedIsRefusedOnThePanel) {
    SelectSongController* list = openList();
    const size_t before = gc()->songProfiles.size();
    const fs::path quiet = dataDir / "quiet.wav";
    synth::writeWav(quiet, synth::silence(25));
    engine::Platform::pushFileDrop(quiet.string());
    ASSERT_TRUE(runUntil([&] { return !list->isImporting(); }, 20));
    EXPECT_EQ(gc()->songProfiles.size(), before);
    const std::string shown = list->uiLabel_import->text();
    EXPECT_NE(shown.find("quiet.wav"), std::string::npos) << shown;
    EXPECT_NE(shown.find("is silent"), std::string::npos) << shown;
    EXPECT_EQ(shown.find(dataDir.string()), std::string::npos) << "the file's name, not its folders: " << shown;
    EXPECT_EQ(shown, "Could not add quiet.wav: quiet.wav is silent");
    EXPECT_FALSE(list->go_importBar->activeSelf());
    // The message goes after a while.
    frames(60 * 7);
    EXPECT_FALSE(list->go_import->activeSelf());
}

TEST_F(PlayerSongImportTest, ADropOutsideTheSongListImportsNothing) {
    engine::SceneManager::registerScene("playfield-screens", -1, buildPlayFieldAndScreens);
    engine::SceneManager::loadSceneNow("playfield-screens");
    frames(2);
    SelectSongController* list = SelectSongController::GetInstance();
    ASSERT_TRUE(list && !list->isOpen());
    engine::Platform::pushFileDrop(beatMp3().string());
    EXPECT_FALSE(list->isImporting());
}

}  // namespace
}  // namespace play_test
