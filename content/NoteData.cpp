// Names of the chart enums, as tools print and parse them.
#include "content/NoteData.h"

#include <algorithm>
#include <array>

namespace Quillon::Data {
namespace {
// Maps the chart enums to their names and back, using each enum value as an index, so table order
// must follow the enum: Difficulty 2 gives "Normal".
constexpr std::array<std::string_view, 5> kDifficultyNames = {"SuperEasy", "Easy", "Normal", "Advanced", "SuperHard"};
constexpr std::array<std::string_view, 4> kTypeNames = {"Single", "Multi", "Slash", "Shake"};
}  // namespace

std::string_view difficultyName(Difficulty difficulty) {
    // A negative value turns into a huge size_t, so the single upper bound check rejects it along
    // with NUM_TYPE (5).
    const auto i = static_cast<size_t>(difficulty);
    return i < kDifficultyNames.size() ? kDifficultyNames[i] : std::string_view();
}

std::optional<Difficulty> difficultyFromName(std::string_view name) {
    // In any case ("easy", "SUPERHARD"): the enum it gives is always named back canonically, so
    // nothing is ever kept under two spellings.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < kDifficultyNames.size(); ++i) {
        const std::string_view canonical = kDifficultyNames[i];
        if (canonical.size() == name.size() &&
            std::equal(canonical.begin(), canonical.end(), name.begin(), [&](char a, char b) { return lower(a) == lower(b); }))
            return static_cast<Difficulty>(i);
    }
    return std::nullopt;
}

std::string_view noteDataTypeName(NoteDataType type) {
    const auto i = static_cast<size_t>(type);
    return i < kTypeNames.size() ? kTypeNames[i] : std::string_view();
}

}  // namespace Quillon::Data
