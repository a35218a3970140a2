// Where a song's two files (<fileName>.bin and <fileName>.mp3) live: packaged with the game, or in
// the player's own songs folder in the data folder (songs/ there).
#pragma once

enum class SongLocation { Packaged, PlayerSongs };
