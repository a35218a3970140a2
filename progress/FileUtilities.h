// Helpers for files under the application's writable folder (the remote resource cache
// keeps its downloaded images there), and a small text cipher for EncodeData / DecodeData.
//
// Paths are relative to the writable folder unless isAbsolutePath is true. A relative path
// that climbs out of the writable folder ("../x") is refused with a logged error and treated
// as no path at all. Files are replaced atomically (temporary file, fsync, rename).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Quillon::Utils {

class FileUtilities {
public:
    using Bytes = std::vector<std::uint8_t>;

    static inline bool IS_ENCYPT_GAME = true;
    // The 6-character key of the text cipher: the build secret "game_text_key".
    static const std::string& ENCYPT_GAME_KEY();

    // The writable folder + "/" + the relative path ("" when the path is refused).
    static std::string GetWritablePath(const std::string& relativeFilePath);
    static std::string GetWritableFolder();
    // Creates writable folder + "/" + folder when it is missing.
    static void CreateDirectory(const std::string& folder);

    // None for an empty path or a missing file; else the file's bytes.
    static std::optional<Bytes> LoadFile(const std::string& filePath, bool isAbsolutePath = false);
    // None for an empty path or a missing folder; else the paths of the files in it (sorted).
    static std::optional<std::vector<std::string>> GetFiles(const std::string& directoryPath,
                                                            bool isAbsolutePath = false);
    // False for an empty path; otherwise creates the file's folder when missing, then says
    // whether the file exists.
    static bool IsFileExist(const std::string& filePath, bool isAbsolutePath = false);
    // None for an empty path (or a failed write, logged); otherwise creates the folder when
    // missing, writes the bytes (replacing the file) and returns the full path.
    // isSaveResource has no effect.
    static std::optional<std::string> SaveFile(const Bytes& bytes, const std::string& filePath,
                                               bool isAbsolutePath = false, bool isSaveResource = false);
    // As SaveFile with an absolute path, without the engine's paths: safe on any thread.
    static std::optional<std::string> SaveFileOtherThread(const Bytes& bytes, const std::string& filePath);
    // Deletes the file and returns true if it exists; false otherwise.
    static bool DeleteFile(const std::string& filePath, bool isAbsolutePath = false);

    // With IS_ENCYPT_GAME, the text enciphered under ENCYPT_GAME_KEY (as base64); else as is.
    static std::string EncodeData(const std::string& rawText);
    // With IS_ENCYPT_GAME, the deciphered text, or the input unchanged when it is not a text
    // enciphered under this key; else the input unchanged.
    static std::string DecodeData(const std::string& encodeText);
};

}  // namespace Quillon::Utils
