#pragma once
// The persistent preferences a component should use: the store the application registered on
// the scene, or, when none is (tests, tools), one in-memory store kept by the scene itself so
// that every component of that scene still reads what the others wrote.

#include "engine/core/Scene.h"
#include "engine/platform/Prefs.h"

engine::Prefs& PreferencesOf(engine::Scene& scene);
