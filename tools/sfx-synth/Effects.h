#pragma once
// The game's sound effects, each a recipe over the synthesizer's blocks.

#include <string>
#include <vector>

#include "Synth.h"

namespace synth {

struct Effect {
  std::string file;        ///< name under data/sounds/
  std::string purpose;     ///< what the game plays it for
  double peakDb;           ///< shipped peak level
  Signal (*make)();        ///< the recipe, before finishing
  double fadeOut = 0.01;   ///< seconds of fade at the end
};

/// Every effect, in the order they are written.
const std::vector<Effect>& Effects();

/// The finished, 16-bit sound of an effect.
engine::PcmSound Render(const Effect& effect);

}  // namespace synth
