// One unlockable item's data asset: its category and its id. Songs are items of type
// "song" whose id is the song's stateID in decimal. Packaged as one JSON file per item under
// assets/Resources/itemProfiles/: {"typeID": "song", "ID": "5"}.
#pragma once

#include <string>

class ItemProfile {
public:
    std::string typeID;
    std::string ID;
};
