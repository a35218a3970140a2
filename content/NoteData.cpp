// Names of the chart enums, as tools print and parse them.
#include "content/NoteData.h"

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
    for (size_t i = 0; i < kDifficultyNames.size(); ++i) {
        // Case matters: "easy" matches nothing.
        if (kDifficultyNames[i] == name) return static_cast<Difficulty>(i);
    }
    return std::nullopt;
}

std::string_view noteDataTypeName(NoteDataType type) {
    const auto i = static_cast<size_t>(type);
    return i < kTypeNames.size() ? kTypeNames[i] : std::string_view();
}

}  // namespace Quillon::Data
