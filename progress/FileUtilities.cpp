// Writable-folder file helpers and the game's small text cipher.
#include "progress/FileUtilities.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Secrets.h"
#include "sdk/save/AtomicFile.h"
#include "sdk/save/SaveCrypto.h"

namespace Quillon::Utils {
namespace fs = std::filesystem;
namespace {

// Judges the normalised text without touching the disk: "a/../b" becomes "b" and passes, while
// "a/../../b" becomes "../b" and is refused.
bool climbsOut(const std::string& relative) {
    // Leading slashes are dropped: the path is appended to the writable folder after a "/".
    const std::size_t start = relative.find_first_not_of('/');
    // An empty path or one of slashes alone climbs nowhere, and substr would throw on npos.
    if (start == std::string::npos) return false;
    const fs::path normal = fs::path(relative.substr(start)).lexically_normal();
    return *normal.begin() == "..";
}

// The full path for filePath, or none for an empty or refused path.
std::optional<fs::path> resolve(const std::string& filePath, bool isAbsolutePath) {
    if (filePath.empty()) return std::nullopt;
    // Absolute paths skip the climbing check; the caller answers for them.
    if (isAbsolutePath) return fs::path(filePath);
    if (climbsOut(filePath)) {
        engine::Log::error("FileUtilities - refused a path that leaves the writable folder: " + filePath);
        return std::nullopt;
    }
    return fs::path(FileUtilities::GetWritableFolder() + "/" + filePath);
}

// Folders inside the writable folder are the player's own (0700); elsewhere (an absolute
// path the caller chose) they are made as the system makes them.
bool makeFolders(const fs::path& folder, std::error_code& ec) {
    const fs::path data = engine::Paths::dataDir().lexically_normal();
    const fs::path normal = folder.lexically_normal();
    // Compares whole path components, so with a data folder "/data" the folder "/data2" doesn't
    // count as inside it.
    const auto [end, rest] = std::mismatch(data.begin(), data.end(), normal.begin(), normal.end());
    // A data folder written with a trailing slash ends in an empty component, which still counts
    // as a full match.
    if (end == data.end() || (std::next(end) == data.end() && end->empty()))
        return engine::Paths::createPrivateFolders(folder, ec);
    // create_directories also returns false when the folder already exists, so success is read
    // from ec.
    fs::create_directories(folder, ec);
    return !ec;
}

std::optional<std::string> writeFile(const FileUtilities::Bytes& bytes, const fs::path& path) {
    std::error_code ec;
    // A folder that can't be made isn't reported here; the write below then fails and logs its own
    // error.
    if (path.has_parent_path()) makeFolders(path.parent_path(), ec);
    std::string error;
    if (!sdk::writeFileAtomically(path, bytes.data(), bytes.size(), error)) {
        engine::Log::error("FileUtilities - " + error);
        return std::nullopt;
    }
    return path.string();
}

// ---------------------------------------------------------------------------------------
// The text cipher: a keyed xorshift stream over the text and a 4-byte check value, as
// base64. It keeps casual eyes off a text and tells a foreign text from its own; it is not
// a protection against a determined reader (saves use the save-file library's AES-GCM).
// ---------------------------------------------------------------------------------------

std::uint32_t fnv1a(const std::uint8_t* data, std::size_t size, std::uint32_t hash = 2166136261u) {
    // FNV-1a: xor first, then multiply, with the product wrapping at 32 bits. Another order gives
    // other values, and texts already enciphered would no longer decode.
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

// XOR with the same stream undoes itself, so this one function serves both encipher and decipher.
void applyStream(std::vector<std::uint8_t>& bytes, const std::string& key) {
    // The lowest bit is forced on because xorshift never leaves a state of 0, and a zero stream
    // would leave the text unchanged.
    std::uint32_t state = fnv1a(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()) | 1u;
    for (std::uint8_t& b : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b ^= static_cast<std::uint8_t>(state >> 24);
    }
}

std::string encipher(const std::string& text, const std::string& key) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // Taken over the plain text, before the stream is applied, so decipher can compare it with
    // what it recovers.
    const std::uint32_t check = fnv1a(bytes.data(), bytes.size());
    // Low byte first: a check of 0x11223344 is appended as 44 33 22 11. decipher reads it back in
    // that order.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(check >> (8 * i)));
    applyStream(bytes, key);
    return sdk::savefile::base64Encode(bytes);
}

std::optional<std::string> decipher(const std::string& text, const std::string& key) {
    std::optional<std::vector<std::uint8_t>> bytes = sdk::savefile::base64Decode(text);
    // Fewer than 4 bytes can't hold the check value, and the subtraction below would wrap round.
    // Exactly 4 bytes is an enciphered empty text.
    if (!bytes || bytes->size() < 4) return std::nullopt;
    // Has to run before the check is read, since the stream covers those 4 bytes too.
    applyStream(*bytes, key);
    const std::size_t size = bytes->size() - 4;
    std::uint32_t check = 0;
    for (int i = 0; i < 4; ++i) check |= std::uint32_t((*bytes)[size + i]) << (8 * i);
    // A mismatch means another key, a damaged text or one that was never enciphered.
    if (check != fnv1a(bytes->data(), size)) return std::nullopt;
    return std::string(bytes->begin(), bytes->begin() + static_cast<long>(size));
}

}  // namespace

const std::string& FileUtilities::ENCYPT_GAME_KEY() {
    // Read once, on the first call, and kept for the rest of the run.
    static const std::string key = engine::Secrets::get("game_text_key");
    return key;
}

std::string FileUtilities::GetWritablePath(const std::string& relativeFilePath) {
    // Unlike resolve, an empty path isn't refused here: it gives the writable folder with a "/"
    // after it.
    if (climbsOut(relativeFilePath)) {
        engine::Log::error("FileUtilities - refused a path that leaves the writable folder: " + relativeFilePath);
        return {};
    }
    return GetWritableFolder() + "/" + relativeFilePath;
}

std::string FileUtilities::GetWritableFolder() { return engine::Paths::dataDir().string(); }

void FileUtilities::CreateDirectory(const std::string& folder) {
    const std::optional<fs::path> path = resolve(folder, false);
    // Nothing more is logged here; resolve has already reported a path that climbs out, and an
    // empty one is ignored quietly.
    if (!path) return;
    std::error_code ec;
    if (!makeFolders(*path, ec))
        engine::Log::error("FileUtilities - cannot create the folder " + path->string() + ": " + ec.message());
}

std::optional<FileUtilities::Bytes> FileUtilities::LoadFile(const std::string& filePath, bool isAbsolutePath) {
    const std::optional<fs::path> path = resolve(filePath, isAbsolutePath);
    std::error_code ec;
    if (!path || !fs::is_regular_file(*path, ec)) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    // An empty file gives an empty vector, which callers can tell apart from none.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::optional<std::vector<std::string>> FileUtilities::GetFiles(const std::string& directoryPath,
                                                                bool isAbsolutePath) {
    const std::optional<fs::path> path = resolve(directoryPath, isAbsolutePath);
    std::error_code ec;
    if (!path || !fs::is_directory(*path, ec)) return std::nullopt;
    std::vector<std::string> files;
    // increment(ec) reports an error where ++ would throw. If it fails, the loop ends and the
    // files found so far are returned. Subfolders are neither listed nor entered.
    for (fs::directory_iterator it(*path, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path().string());
    // The system lists a folder in no set order.
    std::sort(files.begin(), files.end());
    return files;
}

bool FileUtilities::IsFileExist(const std::string& filePath, bool isAbsolutePath) {
    const std::optional<fs::path> path = resolve(filePath, isAbsolutePath);
    if (!path) return false;
    std::error_code ec;
    // The query has a side effect: the parent folder exists afterwards even when the file doesn't.
    if (path->has_parent_path()) makeFolders(path->parent_path(), ec);
    return fs::is_regular_file(*path, ec);
}

std::optional<std::string> FileUtilities::SaveFile(const Bytes& bytes, const std::string& filePath,
                                                   bool isAbsolutePath, bool isSaveResource) {
    const std::optional<fs::path> path = resolve(filePath, isAbsolutePath);
    if (!path) return std::nullopt;
    return writeFile(bytes, *path);
}

std::optional<std::string> FileUtilities::SaveFileOtherThread(const Bytes& bytes, const std::string& filePath) {
    // The path is used as given, without resolve, so a relative one would start from the process's
    // current directory.
    if (filePath.empty()) return std::nullopt;
    return writeFile(bytes, fs::path(filePath));
}

bool FileUtilities::DeleteFile(const std::string& filePath, bool isAbsolutePath) {
    const std::optional<fs::path> path = resolve(filePath, isAbsolutePath);
    std::error_code ec;
    // Folders are turned away here, because fs::remove would also delete an empty one.
    if (!path || !fs::is_regular_file(*path, ec)) return false;
    return fs::remove(*path, ec);
}

std::string FileUtilities::EncodeData(const std::string& rawText) {
    return IS_ENCYPT_GAME ? encipher(rawText, ENCYPT_GAME_KEY()) : rawText;
}

std::string FileUtilities::DecodeData(const std::string& encodeText) {
    if (!IS_ENCYPT_GAME) return encodeText;
    // Text that fails to decipher comes back as it was, so callers can pass plain text but get no
    // sign of the failure. IS_ENCYPT_GAME must be the same as when the text was encoded, or
    // enciphered text is returned still as base64.
    return decipher(encodeText, ENCYPT_GAME_KEY()).value_or(encodeText);
}

}  // namespace Quillon::Utils
