// The title and artist tags of imported music: each container's own tags (ID3v2 in an MP3, Vorbis
// comments in FLAC and OGG, ID3/INFO in a WAV) name the song and its artist; --name still wins; a
// file without tags, or with blank ones, is named by its file name; a damaged tag never stops the
// import.
#include <gtest/gtest.h>

#include <sndfile.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <filesystem>
#include <fstream>

#include "engine/platform/Paths.h"
#include "engine/platform/Secrets.h"
#include "songimport/MusicTags.h"
#include "songimport/SongImport.h"
#include "tests/songimport/synth_music.h"

namespace fs = std::filesystem;
using namespace songimport;

namespace {

class MusicTagsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Paths::setAssetsDir(fs::path(BK_SOURCE_DIR) / "assets");
        engine::Secrets::reload();
        dir = fs::temp_directory_path() / ("bk-tags-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    static MonoAudio clicks() {
        MonoAudio audio = synth::silence(25);
        synth::addClicks(audio, 100, 0.5, 24.5);
        return audio;
    }

    ImportResult import(const fs::path& music, const std::string& name = "") {
        ImportRequest r;
        r.musicPath = music.string();
        r.name = name;
        r.paths.dataDir = dir / "data";
        r.stamp = "test";
        return importSong(r);
    }

    fs::path dir;
};

void writeWithSndfile(const fs::path& path, const MonoAudio& a, int format) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(a.rate_hz);
    info.channels = 1;
    info.format = format;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
    sf_writef_float(f, a.samples.data(), static_cast<sf_count_t>(a.samples.size()));
    sf_close(f);
}

void tag(const fs::path& path, const std::string& title, const std::string& artist) {
    TagLib::FileRef file(path.c_str());
    ASSERT_FALSE(file.isNull()) << path;
    file.tag()->setTitle(TagLib::String(title, TagLib::String::UTF8));
    file.tag()->setArtist(TagLib::String(artist, TagLib::String::UTF8));
    ASSERT_TRUE(file.save()) << path;
}

TEST_F(MusicTagsTest, EachContainersTagsNameTheSongAndItsArtist) {
    const MonoAudio audio = clicks();
    struct Case {
        const char* file;
        int sndfileFormat;  // 0: an MP3 from the import's own encoder
    } cases[] = {
        {"tagged.mp3", 0},
        {"tagged.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"tagged.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"tagged.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = dir / c.file;
        if (c.sndfileFormat) writeWithSndfile(path, audio, c.sndfileFormat);
        else synth::writeMp3(path, audio);
        // Different music each time, so that none is found already imported.
        const std::string title = "Nocturne \xc3\xa0 la lune " + std::to_string(++n);
        tag(path, title, "Ch\xc5\x93ur d'\xc3\xa9t\xc3\xa9");
        const MusicTags tags = readMusicTags(path.string());
        EXPECT_EQ(tags.title, title);
        EXPECT_EQ(tags.artist, "Ch\xc5\x93ur d'\xc3\xa9t\xc3\xa9");
        const ImportResult r = import(path);
        EXPECT_EQ(r.song.name, title);
        EXPECT_EQ(r.song.artist, tags.artist);
        EXPECT_EQ(r.song.fileName.rfind("user_", 0), 0u) << "tags name a song, never its files";
        fs::remove(path);
    }
    // The list keeps both, and reads them back.
    const UserSongListRead list = readUserSongList({dir / "data"}, "t");
    ASSERT_EQ(list.songs.size(), 4u);
    EXPECT_EQ(list.songs[2].name, "Nocturne \xc3\xa0 la lune 3");
    EXPECT_EQ(list.songs[2].artist, "Ch\xc5\x93ur d'\xc3\xa9t\xc3\xa9");
}

TEST_F(MusicTagsTest, NameWinsAndUntaggedOrBlankTagsFallBackToTheFileName) {
    const MonoAudio audio = clicks();
    synth::writeMp3(dir / "plain song.mp3", audio);
    EXPECT_EQ(import(dir / "plain song.mp3").song.name, "plain song");
    EXPECT_EQ(import(dir / "plain song.mp3").song.artist, "");

    writeWithSndfile(dir / "given.flac", audio, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    tag(dir / "given.flac", "Tagged title", "Someone");
    const ImportResult named = import(dir / "given.flac", "My own title");
    EXPECT_EQ(named.song.name, "My own title");
    EXPECT_EQ(named.song.artist, "Someone");

    writeWithSndfile(dir / "blank tags.wav", audio, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    tag(dir / "blank tags.wav", "  / ", " ");
    const ImportResult blank = import(dir / "blank tags.wav");
    EXPECT_EQ(blank.song.name, "blank tags");
    EXPECT_EQ(blank.song.artist, "");
    // A path in a tag is only a name.
    EXPECT_EQ(cleanSongName("../../etc/passwd"), ".. .. etc passwd");
}

TEST_F(MusicTagsTest, ADamagedOrMissingTagIsNoTag) {
    const MonoAudio audio = clicks();
    synth::writeMp3(dir / "damaged tag.mp3", audio);
    std::ifstream in(dir / "damaged tag.mp3", std::ios::binary);
    std::vector<char> mp3((std::istreambuf_iterator<char>(in)), {});
    // An ID3v2 header announcing a tag far longer than the file, then the music.
    const char header[] = {'I', 'D', '3', 4, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F, 'T', 'I', 'T', '2'};
    std::ofstream out(dir / "damaged tag.mp3", std::ios::binary | std::ios::trunc);
    out.write(header, sizeof header);
    out.write(mp3.data(), static_cast<std::streamsize>(mp3.size()));
    out.close();
    EXPECT_EQ(readMusicTags((dir / "damaged tag.mp3").string()).title, "");
    EXPECT_EQ(readMusicTags((dir / "missing.mp3").string()).title, "");
}

}  // namespace
