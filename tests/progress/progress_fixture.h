// A fresh writable folder, settings store and game data for each progress test; the save
// password and text key are the build's own (read through the secrets, never printed).
#pragma once

#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/platform/Paths.h"
#include "engine/store/SettingsStore.h"
#include "progress/GameSave.h"
#include "progress/XMLSerializer.h"
#include "sdk/save/SaveFile.h"
#include "tests/engine/store_fixtures.h"

class ProgressTest : public ::testing::Test {
public:
    void SetUp() override {
        engine::Paths::setDataDir(_dir.path());
        engine::SettingsStore::resetShared();
        useLocation(sdk::savefile::Location::SettingsStore);
        GameSave::Unload();
        engine::World::reset();
    }
    void TearDown() override {
        engine::World::reset();
        GameSave::Unload();
        useLocation(sdk::savefile::Location::SettingsStore);
        engine::SettingsStore::resetShared();
    }
    static void useLocation(sdk::savefile::Location location) {
        XMLSerializer::EncryptionOn = true;
        XMLSerializer::EncryptionPW.clear();  // Init reads the build secret again
        XMLSerializer::SaveLocation = location;
        XMLSerializer::Init();
    }
    // A restart as far as the progress is concerned: the record and the store's connection
    // are dropped and read again from disk.
    static GameSave::GameData& restart() {
        GameSave::Unload();
        engine::SettingsStore::resetShared();
        return GameSave::CurrentGameData();
    }
    static engine::SettingsStore& store() { return engine::SettingsStore::shared(); }
    static std::string storedText() { return store().getString(sdk::savefile::storeKey(GameSave::SavePath)); }

    bktest::TempDir _dir;
};
