#pragma once
// Asset fields (AssetRef<T>) are declared with AssetRef itself, in engine/assets/AssetStore.h;
// this header stays so that existing includes keep working.

#include "engine/assets/AssetStore.h"
