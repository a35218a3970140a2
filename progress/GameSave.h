// The player's progress: coins, stage counter, owned items and the item in use, one small
// record kept in memory as GameSave::CurrentGameData() and saved as encrypted XML under
// "gameDe.json" through the XML serializer.
//
// The record is loaded the first time anything asks for it. A stored save that cannot be
// read (damaged, tampered with, saved under another password) is kept under a backup name,
// the error names that backup, and play goes on with a new save; a save that fails leaves
// the last good stored copy untouched.
//
// A disk that will not take the save (read-only, full, failing) does not end the run: the
// record stays in memory, Status() says why it is not on the disk (the screens show it),
// and RetrySave tries again (GameSaveKeeper does so every few seconds, and at quit). A
// save that cannot be made safely is not made at all: without the save password, or over a
// stored save that could be neither read nor copied aside.
#pragma once

#include <string>
#include <vector>

#include "progress/BestScore.h"

class GameSave {
public:
    // Serialized by field name, in this order. A record made with GameData{} (or read from
    // XML that lacks a field) holds zero, false and empty texts; NewSave() gives the values
    // of a first start.
    class GameData {
    public:
        bool dirty = false;
        int coins = 0;
        int stage = 0;
        int score = 0;
        int bestScore = 0;
        std::string selectedItem;
        int lastStageLogged = 0;
        bool canContinue = false;
        std::vector<std::string> items;
        // Per song and difficulty (added later: a save without it reads as none yet).
        std::vector<BestScore> bestScores;

        static GameData NewSave();
        bool operator==(const GameData&) const = default;

        static constexpr const char* XmlName = "GameData";
        template <class Self, class Field>
        static void xmlFields(Self& self, Field&& field) {
            field("dirty", self.dirty);
            field("coins", self.coins);
            field("stage", self.stage);
            field("score", self.score);
            field("bestScore", self.bestScore);
            field("selectedItem", self.selectedItem);
            field("lastStageLogged", self.lastStageLogged);
            field("canContinue", self.canContinue);
            field("items", self.items);
            field("bestScores", self.bestScores);
        }
    };

    // Whether the player's progress is safe on the disk.
    struct SaveStatus {
        // The last save reached the disk (or none was needed) and nothing is known to stop
        // the next one.
        bool ok = true;
        std::string problem;  // the cause in the player's words: "The disk is full"
        std::string detail;   // the file and the cause, for the log and the headless report
        bool operator==(const SaveStatus&) const = default;
    };

    // The name the save-file library keeps the record under (the content is XML).
    static inline const std::string SavePath = "gameDe.json";

    // The live record; every reader and writer uses this one object. Loads on first use.
    static GameData& CurrentGameData();

    // Loads the stored record, creating and storing a new save when there is none.
    static void LoadGameData();
    // Stores CurrentGameData (setting its dirty flag first when markDirty).
    static void SaveGameData(bool markDirty = true);
    // Deletes the stored save and loads again, which starts a new save.
    static void DeleteSave();

    static const SaveStatus& Status();
    // Grows whenever Status() changes, so a screen can look once a frame for nothing.
    static int StatusVersion();
    // True when the progress is not on the disk and another try may store it.
    static bool NeedsRetry();
    // Stores the record again when NeedsRetry(); a failure for a cause already logged is
    // not logged again.
    static void RetrySave();
    // At quit: stores whatever is not on the disk yet (coins of a run that ended without a
    // save, a save that failed), and logs what could not be stored.
    static void SaveOnQuit();

    // Number of SaveGameData calls in this run (diagnostics and tests).
    static int SaveCount();
    // Forgets the record in memory; the next use loads it again (tests that point the
    // writable folder elsewhere, a restart in the same process).
    static void Unload();

private:
    static void ensureLoaded();
    static void recoverUnreadableSave();
    static bool loadingIsSafe();
    static void storeRecord(bool markDirty, bool retry);
};
