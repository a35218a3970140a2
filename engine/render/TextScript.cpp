// Text in any script: fontconfig for fallback faces, FriBidi for the order of a line's runs,
// HarfBuzz's script of each character for the shaper.
#include "engine/render/TextScript.h"

#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif
#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "engine/core/Log.h"

namespace engine::textscript {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// fontconfig's answers, by character and weight: asked once each.
std::map<std::pair<char32_t, bool>, std::optional<FaceFile>>& fallbackCache() {
    static std::map<std::pair<char32_t, bool>, std::optional<FaceFile>> cache;
    return cache;
}

#ifdef __EMSCRIPTEN__
// A browser page has no system fonts to ask: only the faces the page packs draw text there.
std::optional<FaceFile> askFontconfig(char32_t, bool) { return std::nullopt; }
#else
std::optional<FaceFile> askFontconfig(char32_t cp, bool bold) {
    static bool ready = FcInit() == FcTrue;
    if (!ready) {
        static bool warned = false;
        if (!warned) Log::warning("Fonts: fontconfig did not start; characters the game's font lacks show as boxes");
        warned = true;
        return std::nullopt;
    }
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, cp);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // The sorted list, not the single best match: that one may lack the character.
    FcFontSet* fonts = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    std::optional<FaceFile> found;
    for (int i = 0; fonts && i < fonts->nfont && !found; ++i) {
        FcCharSet* has = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, cp))
            continue;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index);
        found = FaceFile{reinterpret_cast<const char*>(file), index};
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return found;
}
#endif

bool between(char32_t cp, char32_t lo, char32_t hi) { return cp >= lo && cp <= hi; }

// Right-to-left letters, and scripts whose letters join or reorder.
bool wantsShaper(char32_t cp) {
    return between(cp, 0x0590, 0x08FF) ||    // Hebrew, Arabic, Syriac, Thaana, NKo, ...
           between(cp, 0x0900, 0x0DFF) ||    // the Indic scripts, Sinhala
           between(cp, 0x0E00, 0x0FFF) ||    // Thai, Lao, Tibetan
           between(cp, 0x1000, 0x109F) ||    // Myanmar
           between(cp, 0x1780, 0x18AF) ||    // Khmer, Mongolian
           between(cp, 0xFB1D, 0xFDFF) ||    // Hebrew and Arabic presentation forms
           between(cp, 0xFE70, 0xFEFF) ||
           between(cp, 0x10800, 0x10FFF) ||  // historic right-to-left scripts
           between(cp, 0x1E800, 0x1EFFF);
}

// ISO 15924 codes of scripts drawn whole by the shaper even left to right.
bool joinedScript(const char* code) {
    static constexpr const char* kJoined[] = {"Arab", "Hebr", "Syrc", "Thaa", "Nkoo", "Deva", "Beng",
                                              "Guru", "Gujr", "Orya", "Taml", "Telu", "Knda", "Mlym",
                                              "Sinh", "Thai", "Laoo", "Tibt", "Mymr", "Khmr", "Mong"};
    return std::any_of(std::begin(kJoined), std::end(kJoined), [code](const char* j) { return std::strcmp(j, code) == 0; });
}

void scriptCode(char32_t cp, char out[5]) {
    const hb_script_t script = hb_unicode_script(hb_unicode_funcs_get_default(), cp);
    hb_tag_to_string(hb_script_to_iso15924_tag(script), out);
    out[4] = '\0';
}

bool neutralScript(const char* code) {
    return std::strcmp(code, "Zyyy") == 0 || std::strcmp(code, "Zinh") == 0 || std::strcmp(code, "Zzzz") == 0;
}

}  // namespace

char32_t nextCodepoint(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = 0;
    if (b0 < 0x80) { ++i; return b0; }
    if ((b0 & 0xE0) == 0xC0) { extra = 1; cp = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { extra = 2; cp = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { extra = 3; cp = b0 & 0x07; }
    else { ++i; return kReplacement; }
    if (i + extra >= s.size()) { ++i; return kReplacement; }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) { ++i; return kReplacement; }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += extra + 1;
    return cp;
}

std::optional<FaceFile> fallbackFor(char32_t codepoint, bool bold) {
    auto key = std::make_pair(codepoint, bold);
    auto& cache = fallbackCache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    return cache[key] = askFontconfig(codepoint, bold);
}

bool needsShaping(std::string_view utf8) {
    for (size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            ++i;
            continue;
        }
        if (wantsShaper(nextCodepoint(utf8, i))) return true;
    }
    return false;
}

std::vector<Run> layoutLine(std::string_view utf8) {
    // Code points with the byte each begins at.
    std::vector<FriBidiChar> chars;
    std::vector<uint32_t> starts;
    for (size_t i = 0; i < utf8.size();) {
        starts.push_back(static_cast<uint32_t>(i));
        chars.push_back(nextCodepoint(utf8, i));
    }
    std::vector<Run> runs;
    if (chars.empty()) return runs;
    starts.push_back(static_cast<uint32_t>(utf8.size()));
    const auto n = static_cast<FriBidiStrIndex>(chars.size());
    std::vector<FriBidiCharType> types(chars.size());
    std::vector<FriBidiBracketType> brackets(chars.size());
    std::vector<FriBidiLevel> levels(chars.size());
    fribidi_get_bidi_types(chars.data(), n, types.data());
    fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()) == 0)
        std::fill(levels.begin(), levels.end(), FriBidiLevel{0});

    // Runs of one level and one script; characters common to every script (spaces,
    // punctuation, digits) join the run they stand in.
    std::vector<FriBidiLevel> runLevels;
    for (size_t k = 0; k < chars.size(); ++k) {
        char code[5];
        scriptCode(chars[k], code);
        const bool neutral = neutralScript(code);
        Run* last = runs.empty() ? nullptr : &runs.back();
        const bool sameScript = last && (neutral || std::strcmp(last->script, code) == 0 || neutralScript(last->script));
        if (last && runLevels.back() == levels[k] && sameScript) {
            last->end = starts[k + 1];
            if (!neutral && neutralScript(last->script)) std::memcpy(last->script, code, 5);
            continue;
        }
        Run r;
        r.begin = starts[k];
        r.end = starts[k + 1];
        r.rightToLeft = levels[k] % 2 == 1;
        std::memcpy(r.script, code, 5);
        runs.push_back(r);
        runLevels.push_back(levels[k]);
    }
    for (Run& r : runs) r.shaped = r.rightToLeft || joinedScript(r.script);

    // Visual order (rule L2): from the highest level down to the lowest odd one, reverse every
    // stretch of runs at that level or above.
    const FriBidiLevel highest = *std::max_element(runLevels.begin(), runLevels.end());
    FriBidiLevel lowestOdd = highest + 1;
    for (FriBidiLevel l : runLevels)
        if (l % 2 == 1) lowestOdd = std::min(lowestOdd, l);
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (size_t a = 0; a < runs.size();) {
            if (runLevels[a] < level) {
                ++a;
                continue;
            }
            size_t b = a;
            while (b < runs.size() && runLevels[b] >= level) ++b;
            std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(a), runs.begin() + static_cast<std::ptrdiff_t>(b));
            std::reverse(runLevels.begin() + static_cast<std::ptrdiff_t>(a),
                         runLevels.begin() + static_cast<std::ptrdiff_t>(b));
            a = b;
        }
    }
    return runs;
}

}  // namespace engine::textscript
