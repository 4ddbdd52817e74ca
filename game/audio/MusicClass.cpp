/*
 * Registers the menu list with the engine's field system.
 */
#include "game/audio/MusicClass.h"

void MusicClass::DeclareFields(engine::Fields<MusicClass>& f) { f.Add("menu", &MusicClass::menu); }
