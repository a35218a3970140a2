// The registry of items: which ones the player owns (the saved list of ids in the game
// data), the item in use, and the item profiles by id and by type.
//
// A behaviour of the main scene and the single instance while it lives: a second one warns
// and destroys its object (one whose object is being destroyed with its scene no longer
// counts). The profiles are read once, when the controller is created, from every file
// under profilesPath in the packaged resources, in name order.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "progress/ItemProfile.h"

class ItemController : public engine::Behaviour {
public:
    // The registered instance, or none.
    static ItemController* Instance();
    // Raised with the id of the new item in use.
    static inline engine::Event<std::string> OnSetUsingItem;

    std::string profilesPath = "Resources/itemProfiles/";

    bool isItemOwned(const std::string& ID) const;
    // Adds the id to the owned items and saves once (through setUsingItem when setUsing);
    // an item already owned only logs.
    void unlockItem(const std::string& ID, bool setUsing = true);
    void setUsingItem(const std::string& ID);
    std::string getUsingItemID() const;

    // The profile with that id, or none with "No key found: " + id logged.
    const ItemProfile* getItemProfile(const std::string& ID) const;
    const ItemProfile* getUsingItemProfile() const;
    // A type without profiles logs an error and counts 0 / gives an empty list.
    int getTypeCount(const std::string& typeID) const;
    const std::vector<const ItemProfile*>& getCategorizedItemProfiles(const std::string& typeID) const;

protected:
    void awake() override;
    void onDestroy() override;

private:
    void loadProfiles();
    void addProfile(ItemProfile profile, const std::string& file);

    std::map<std::string, ItemProfile> _itemProfiles;
    std::map<std::string, int> _typeCount;
    std::map<std::string, std::vector<const ItemProfile*>> _categorizedItemProfiles;
};
