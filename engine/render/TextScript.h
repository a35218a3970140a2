// Text in any script, beside the glyph atlas of Font:
//   fallback faces  a character the game's own font lacks (a Japanese or Korean name, say)
//                   is drawn from the system font fontconfig names for it, at the same size;
//   bidi runs       a line with right-to-left or joined letters (Arabic, Hebrew, the Indic
//                   scripts) is cut by FriBidi into runs of one direction and script, each
//                   shaped whole by SDL_ttf's HarfBuzz, and the runs put in visual order.
// Everything here is asked once per character or per line and kept by Font; nothing runs on
// an idle frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::textscript {

// A face in a font file (a collection such as a .ttc holds several).
struct FaceFile {
    std::string path;
    int index = 0;
    bool operator==(const FaceFile&) const = default;
};

// The system font that has the character, of the weight asked for; none when fontconfig
// knows of none (or the system has no fontconfig). Asked once per character and weight.
std::optional<FaceFile> fallbackFor(char32_t codepoint, bool bold);

// Whether a line needs the bidi path: it holds a right-to-left character or one of a script
// whose letters change shape with their neighbours.
bool needsShaping(std::string_view utf8);

// One run of a line, in visual order (left to right on screen).
struct Run {
    uint32_t begin = 0, end = 0;  // bytes of the line, in logical order
    bool rightToLeft = false;
    bool shaped = false;          // drawn whole by the shaper (else character by character)
    char script[5] = "Zyyy";      // ISO 15924 code, for the shaper
};

// Cuts a line into runs of one direction and script and orders them for display. The
// paragraph's direction is that of its first strong character.
std::vector<Run> layoutLine(std::string_view utf8);

// The next code point of a UTF-8 string; malformed bytes give U+FFFD and advance one byte.
char32_t nextCodepoint(std::string_view s, size_t& i);

}  // namespace engine::textscript
