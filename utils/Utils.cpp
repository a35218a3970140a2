// Tessaly::Utils operations that are not templates: transforms, time texts, number sequences,
// name validation.
#include "utils/Utils.h"

#include <cmath>
#include <cstdio>
#include <regex>

#include "engine/core/Log.h"

namespace Tessaly::Utils {

// ---- objects and transforms ----------------------------------------------------------------

void SetParentAndResetLocalTransform(engine::Transform* parent, engine::Transform& child, bool setRotation,
                                     bool setScale) {
    child.setParent(parent, true);
    child.setLocalPosition({0, 0, 0});
    if (setRotation) child.setLocalEulerAngles({0, 0, 0});
    if (setScale) child.setLocalScale({1, 1, 1});
}

void SetLayerRecursively(engine::GameObject& object, int layer) {
    object.setLayer(layer);
    for (engine::GameObject* child : object.children()) SetLayerRecursively(*child, layer);
}

// ---- time texts ----------------------------------------------------------------------------

namespace {

struct SpanParts {
    uint64_t days, minutes, seconds, hundredths;
};

// Each part of the span's magnitude, as the time texts show them without a sign.
SpanParts partsOf(TimeSpan span) {
    const int64_t ticks = span.count();
    const uint64_t magnitude = ticks < 0 ? 0 - static_cast<uint64_t>(ticks) : static_cast<uint64_t>(ticks);
    constexpr uint64_t kTicksPerMs = 10'000, kTicksPerSecond = 1000 * kTicksPerMs;
    constexpr uint64_t kTicksPerMinute = 60 * kTicksPerSecond, kTicksPerDay = 24 * 60 * kTicksPerMinute;
    return {magnitude / kTicksPerDay, (magnitude / kTicksPerMinute) % 60, (magnitude / kTicksPerSecond) % 60,
            (magnitude / kTicksPerMs) % 1000 / 10};
}

std::string daysPrefix(uint64_t days) { return days > 0 ? std::to_string(days) + "." : std::string(); }

}  // namespace

std::string TimeSpanToMinString(TimeSpan span) {
    const SpanParts p = partsOf(span);
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(p.minutes),
                  static_cast<unsigned>(p.seconds), static_cast<unsigned>(p.hundredths));
    return daysPrefix(p.days) + text;
}

std::string TimeSpanToSecString(TimeSpan span) {
    const SpanParts p = partsOf(span);
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u", static_cast<unsigned>(p.minutes), static_cast<unsigned>(p.seconds));
    return daysPrefix(p.days) + text;
}

std::string SecondsToString(double seconds) {
    // To the nearest millisecond, so 5.37 stored as a float still shows 37 hundredths. Spans the
    // tick count cannot hold (or not a number at all) show as nothing rather than as garbage.
    constexpr double kMaxSeconds = 9.0e11;
    if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxSeconds) seconds = 0;
    const auto ms = std::chrono::milliseconds(std::llround(seconds * 1000.0));
    return TimeSpanToMinString(ms);
}

// ---- number sequences and names ------------------------------------------------------------

std::vector<int> GetNumberSequence(int count, int factor) {
    std::vector<int> result;
    if (count <= 0) return result;
    if (count > 12) {
        engine::Log::error("GetNumberSequence: " + std::to_string(count) + " numbers is more than 12");
        return result;
    }
    int a = 1;
    for (int n = 2; n <= count; ++n) a *= n;
    int b = factor % a;
    std::vector<int> pool(static_cast<size_t>(count));
    for (int n = 0; n < count; ++n) pool[static_cast<size_t>(n)] = n;
    result.reserve(pool.size());
    for (int i = count; i > 0; --i) {
        int index = static_cast<int>(static_cast<float>(b) / static_cast<float>(a) * static_cast<float>(i));
        // Float rounding can reach i for ranks near count! (count ≥ 9), and a negative factor
        // gives negative indexes: keep the pick inside the pool.
        index = std::clamp(index, 0, i - 1);
        result.push_back(pool[static_cast<size_t>(index)]);
        pool.erase(pool.begin() + index);
        a /= i;
        b %= a;
    }
    return result;
}

namespace {

// UTF-8 to code points; a malformed byte becomes U+FFFD, so it still counts as one character.
std::wstring decodeUtf8(std::string_view text) {
    std::wstring out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = -1;
        char32_t code = 0;
        if (lead < 0x80) {
            extra = 0;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
        }
        bool valid = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        out.push_back(valid ? static_cast<wchar_t>(code) : L'\uFFFD');
        i += valid ? static_cast<size_t>(extra) + 1 : 1;
    }
    return out;
}

}  // namespace

bool NameValidation(std::string_view name, int charLimit) {
    const std::wstring chars = decodeUtf8(name);
    // An empty name, a limit below one or a name over the limit cannot match. Past this check any
    // limit from the name's length up matches alike, so the pattern uses the length: a huge limit
    // would otherwise make the regex compiler expand a huge repeat.
    if (chars.empty() || charLimit < 1 || chars.size() > static_cast<size_t>(charLimit)) return false;
    const std::wstring limit = std::to_wstring(chars.size());
    const std::wregex pattern(L"^(?=.{1," + limit + L"}$)(?![_.\\s]).+(?![_.\\s])$");
    return std::regex_search(chars, pattern);
}

bool IsDigitsOnly(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace Tessaly::Utils
