/*
 * Feeds one input to a template store as text and reports whether it loaded or was refused,
 * stopping the program when a promise of the store is broken. A template that loads goes on
 * through two scene copies, one tick, a save, a reload and a load of the saved text. One that is
 * refused must bring an error.
 */
#include "TemplateFuzzInput.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/assets/AssetStore.h"
#include "engine/assets/TemplateStore.h"
#include "engine/core/Scene.h"

using namespace engine;

namespace {
[[noreturn]] void Broken(const char* what, const std::string& detail) {
  std::fprintf(stderr, "template fuzz: %s\n%s\n", what, detail.c_str());
  std::abort();
}
}  // namespace

FuzzOutcome RunTemplateFuzzInput(const uint8_t* data, size_t size) {
  const std::string root = std::string(HORDEWAY_SOURCE_DIR) + "/tests/fuzz/data";
  const std::string previousAssets = AssetStore::DataRoot();
  if (previousAssets != root) AssetStore::SetDataRoot(root);
  FuzzOutcome outcome = FuzzOutcome::Refused;
  {
    TemplateStore store(root);
    const std::string text(reinterpret_cast<const char*>(data), size);
    TemplateResult r = store.LoadText("fuzz.json", text);
    if (r) {
      outcome = FuzzOutcome::Loaded;
      {
        // The scene's scope ends before the save and reload below.
        Scene scene;
        scene.Instantiate(*r.root);
        scene.Instantiate(*r.root, Vec3{1, 2, 3}, EulerToQuat({0, 90, 0}));
        scene.Tick(0.02f);
      }
      const Json saved = store.Save(*r.root);
      TemplateResult again = store.LoadText("fuzz.json", text);
      if (!again || again.root != r.root) Broken("reloading the same text in place failed", again.ErrorText());
      TemplateResult fromSaved = store.LoadText("saved.json", saved.dump());
      if (!fromSaved) Broken("what a template saved does not load", saved.dump(2) + "\n" + fromSaved.ErrorText());
    } else if (r.errors.empty()) {
      Broken("a template failed without saying why", text);
    }
  }
  // Put back only after the block above has ended and the store is gone.
  if (previousAssets != root) AssetStore::SetDataRoot(previousAssets);
  return outcome;
}
