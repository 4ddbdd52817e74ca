#pragma once
// What one fuzz input did. The libFuzzer targets ignore it; the corpus replay tests check it
// against the seed's name, so a seed that should be refused keeps being refused.

enum class FuzzOutcome {
  Refused,  ///< the input had errors, reported without harm
  Loaded,   ///< it was accepted, and whatever the parser promises about it held
};
