// The title and artist a music file's own tags give it (ID3v1/ID3v2 in MP3 and WAV, Vorbis
// comments in OGG and FLAC, RIFF INFO in WAV), read with TagLib. A file without tags, or with
// tags TagLib cannot read, gives empty fields: the import then names the song by its file name.
// The texts come back as UTF-8, cleaned like any name the game shows (see cleanSongName).
#pragma once

#include <string>

namespace songimport {

struct MusicTags {
    std::string title;   // "" when the file has none
    std::string artist;  // "" when the file has none
};

// Never throws: tags are a nicety, and a file whose tags are damaged still imports.
MusicTags readMusicTags(const std::string& path);

}  // namespace songimport
