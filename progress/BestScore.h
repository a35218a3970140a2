// One song's best at one difficulty, as saved with the game data: the best score, the grade
// counts of the run that made it, and the longest run of hits in a row ever played there.
#pragma once

#include <string>

struct BestScore {
    std::string fileName;    // the song (its SongProfile's fileName)
    std::string difficulty;  // the difficulty's name ("Easy", "Advanced", ...)
    int score = 0;
    int perfect = 0;
    int good = 0;
    int longestRun = 0;

    bool operator==(const BestScore&) const = default;

    static constexpr const char* XmlName = "BestScore";
    template <class Self, class Field>
    static void xmlFields(Self& self, Field&& field) {
        field("fileName", self.fileName);
        field("difficulty", self.difficulty);
        field("score", self.score);
        field("perfect", self.perfect);
        field("good", self.good);
        field("longestRun", self.longestRun);
    }
};
