// Reading a music file's title and artist with TagLib; see MusicTags.h.
#include "songimport/MusicTags.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tstring.h>

#include <string_view>

#include "songimport/UserSongs.h"

namespace songimport {
namespace {

// A tag's text as a name to show, or "" when the tag holds nothing a name keeps (blanks, control
// or path characters only).
std::string tagText(const TagLib::String& text) {
    const std::string raw = text.to8Bit(true);
    bool blank = true;
    for (unsigned char c : raw)
        blank = blank && (c <= 0x20 || c == 0x7F || std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos);
    return blank ? std::string() : cleanSongName(raw);
}

}  // namespace

MusicTags readMusicTags(const std::string& path) {
    MusicTags tags;
    try {
        // Tags only: reading the audio's properties would scan the whole file for nothing.
        const TagLib::FileRef file(path.c_str(), false);
        if (file.isNull() || !file.tag()) return tags;
        tags.title = tagText(file.tag()->title());
        tags.artist = tagText(file.tag()->artist());
    } catch (const std::exception&) {
        return {};
    }
    return tags;
}

}  // namespace songimport
