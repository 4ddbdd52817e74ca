// Returns the constant 1, whatever state the game is in.
int GameLibraryVersion() { return 1; }
