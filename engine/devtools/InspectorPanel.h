#pragma once
// The developer inspector's content, drawn with Dear ImGui into whatever ImGui frame is open:
// frame time and draw calls, the scene tree with each object's active flag, and every
// component of the selected object with its declared fields, live and editable (debug switches
// such as the level builder's or the game manager's destroyForts are plain fields here).
// Knows nothing of windows or GL: the window's Inspector runs it; tests run it headless.

#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"

namespace engine {

struct InspectorStats {
  float frameMs = 0;   ///< smoothed frame time
  int drawCalls = 0;   ///< of the last frame drawn
  int instances = 0;
  int triangles = 0;
};

class InspectorPanel {
 public:
  /// Builds the panel's windows; call between ImGui::NewFrame and ImGui::Render.
  void Build(Scene& scene, const InspectorStats& stats);

  void Select(SceneObject* object) { selected_ = object; }
  SceneObject* selected() const { return selected_.get(); }
  /// The last edit the data refused, as shown under the fields.
  const std::string& lastError() const { return error_; }

 private:
  void TreeNode(SceneObject& object);
  bool Matches(const SceneObject& object) const;
  void Components(SceneObject& object);

  Ref<SceneObject> selected_;
  std::string filter_;
  std::string error_;
};

}  // namespace engine
