// File helpers under the writable folder, the refusal of paths that climb out of it, the
// text cipher, and the record copier.
#include <fstream>

#include "engine/core/Log.h"
#include "progress/FileUtilities.h"
#include "progress/ObjectCopier.h"
#include "tests/progress/progress_fixture.h"

namespace fs = std::filesystem;
using Quillon::Utils::FileUtilities;
using Bytes = FileUtilities::Bytes;

namespace {
// Copies the characters as they stand, with no terminator added, so bytesOf("abc") has 3 bytes and
// compares equal to a file holding just those.
Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }
}  // namespace

TEST_F(ProgressTest, FileOperationsInTheWritableFolder) {
    const std::string root = _dir.path().string();
    EXPECT_EQ(FileUtilities::GetWritableFolder(), root);
    EXPECT_EQ(FileUtilities::GetWritablePath("cache/a.png"), root + "/cache/a.png");

    // A missing folder is created by the existence check, which answers false.
    EXPECT_FALSE(FileUtilities::IsFileExist("images/icons/a.png"));
    EXPECT_TRUE(fs::is_directory(_dir / "images/icons"));
    EXPECT_FALSE(FileUtilities::IsFileExist(""));

    // The same path is saved twice, so the load below must find "png!" and nothing of "old". A
    // successful save answers with the full path, a refused one with no value, as the empty name
    // shows.
    EXPECT_EQ(FileUtilities::SaveFile(bytesOf("old"), "images/b.png"), root + "/images/b.png");
    EXPECT_EQ(FileUtilities::SaveFile(bytesOf("png!"), "images/b.png"), root + "/images/b.png");
    EXPECT_TRUE(FileUtilities::IsFileExist("images/b.png"));
    EXPECT_EQ(FileUtilities::LoadFile("images/b.png"), bytesOf("png!"));
    EXPECT_EQ(FileUtilities::SaveFile(bytesOf("x"), ""), std::nullopt);
    // Empty content is not a failure: it leaves a real file that loads as a byte list of length 0,
    // while the empty and missing names below load as no value.
    FileUtilities::SaveFile({}, "images/a_empty.png");
    EXPECT_EQ(FileUtilities::LoadFile("images/a_empty.png"), Bytes{});

    EXPECT_EQ(FileUtilities::LoadFile(""), std::nullopt);
    EXPECT_EQ(FileUtilities::LoadFile("images/none.png"), std::nullopt);
    EXPECT_EQ(FileUtilities::GetFiles(""), std::nullopt);
    EXPECT_EQ(FileUtilities::GetFiles("nowhere"), std::nullopt);
    // The order counts here: a_empty.png comes first although b.png was saved before it, and the
    // subfolder images/icons, made by the existence check above, is left out.
    EXPECT_EQ(FileUtilities::GetFiles("images"),
              (std::vector<std::string>{root + "/images/a_empty.png", root + "/images/b.png"}));  // files only

    EXPECT_TRUE(FileUtilities::DeleteFile("images/b.png"));
    EXPECT_FALSE(FileUtilities::DeleteFile("images/b.png"));
    EXPECT_FALSE(FileUtilities::DeleteFile("images"));  // a folder is not a file

    FileUtilities::CreateDirectory("downloads/today");
    EXPECT_TRUE(fs::is_directory(_dir / "downloads/today"));

    // What the game keeps in its writable folder is the player's alone.
    for (const char* folder : {"images", "images/icons", "downloads", "downloads/today"})
        EXPECT_EQ(fs::status(_dir / folder).permissions(), fs::perms::owner_all) << folder;
    // This file is the one to test because b.png has already been deleted. The comparison is
    // exact, so a single group or other bit would fail it.
    EXPECT_EQ(fs::status(_dir / "images/a_empty.png").permissions(), fs::perms::owner_read | fs::perms::owner_write);

    // Absolute paths, and the worker-thread save, bypass the writable folder.
    bktest::TempDir elsewhere;
    // The test never makes the folder sub, so the save has to create it.
    const std::string outside = (elsewhere / "sub/c.bin").string();
    // The file is loaded on the next line with no wait between, so the bytes must be on disk by
    // the time this call returns, whichever thread writes them. The extra true in the later calls
    // marks the path as absolute.
    EXPECT_EQ(FileUtilities::SaveFileOtherThread(bytesOf("abc"), outside), outside);
    EXPECT_EQ(FileUtilities::LoadFile(outside, true), bytesOf("abc"));
    EXPECT_TRUE(FileUtilities::DeleteFile(outside, true));
}

TEST_F(ProgressTest, PathsThatClimbOutOfTheWritableFolderAreRefused) {
    bktest::TempDir neighbour;
    const std::string climb = "../" + neighbour.path().filename().string() + "/x.bin";
    // The target exists, so a false or empty answer below cannot be put down to a missing file.
    // The temporary stream closes at the end of this statement, which puts the text on disk before
    // the first helper runs.
    std::ofstream(neighbour / "x.bin") << "not yours";

    engine::LogCapture log;
    EXPECT_EQ(FileUtilities::SaveFile(bytesOf("evil"), climb), std::nullopt);
    EXPECT_EQ(FileUtilities::LoadFile(climb), std::nullopt);
    EXPECT_FALSE(FileUtilities::IsFileExist(climb));
    EXPECT_FALSE(FileUtilities::DeleteFile(climb));
    // Here a cancels against the first "..", and the second one then steps above the writable
    // folder, so a path that starts inside is still refused.
    EXPECT_EQ(FileUtilities::GetFiles("a/../../"), std::nullopt);
    EXPECT_EQ(FileUtilities::GetWritablePath(climb), "");
    // Six calls were made with a climbing path: save, load, exists, delete, list and path lookup.
    // A count of 6 shows that each of them refuses for itself and logs it once.
    EXPECT_EQ(log.count("FileUtilities - refused a path that leaves the writable folder: "), 6) << log.all();
    std::ifstream in(neighbour / "x.bin");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not yours");

    // Inside after normalising is fine.
    log.clear();
    // This normalises to b.bin, so the mere presence of ".." is no ground for refusal; where the
    // path ends up decides it.
    EXPECT_TRUE(FileUtilities::SaveFile(bytesOf("ok"), "a/../b.bin").has_value());
    EXPECT_FALSE(log.contains("refused"));
}

TEST(FileUtilitiesText, EncodeAndDecode) {
    const std::string texts[] = {"", "hello", "{\"coins\": 12}", std::string(1000, 'z')};
    for (const std::string& text : texts) {
        const std::string encoded = FileUtilities::EncodeData(text);
        // The empty text skips these checks because find("") matches at position 0 in every
        // string, so the second one could not hold.
        if (!text.empty()) {
            EXPECT_NE(encoded, text);
            EXPECT_EQ(encoded.find(text), std::string::npos);
        }
        EXPECT_EQ(FileUtilities::DecodeData(encoded), text);
    }
    // What the cipher did not make comes back unchanged.
    for (const std::string foreign : {"plain words", "aGVsbG8=", "", "===="}) {
        EXPECT_EQ(FileUtilities::DecodeData(foreign), foreign);
    }
    // The flag is static and shared by the whole process. While it is false, both directions pass
    // the text through, and it must be set back to true below or later tests would run without the
    // cipher.
    FileUtilities::IS_ENCYPT_GAME = false;
    EXPECT_EQ(FileUtilities::EncodeData("as is"), "as is");
    EXPECT_EQ(FileUtilities::DecodeData("as is"), "as is");
    FileUtilities::IS_ENCYPT_GAME = true;
}

TEST(ObjectCopierClone, CopiesOrGivesNone) {
    using Quillon::Utils::ObjectCopier;
    // The null pointer carries a type, from which Clone can tell which record its empty result
    // would hold.
    const GameSave::GameData* none = nullptr;
    EXPECT_EQ(ObjectCopier::Clone(none), std::nullopt);
    GameSave::GameData data = GameSave::GameData::NewSave();
    std::optional<GameSave::GameData> copy = ObjectCopier::Clone(&data);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(*copy, data);
    copy->items.push_back("7");
    EXPECT_EQ(data.items.size(), 1u);  // independent
}
