#pragma once
// MainThreadExecutor: where platform SDK callbacks that arrive on other threads hand their work
// to the game. Any thread may queue an action; the scene runs the queue at the start of each
// frame, on its own thread, so game code only ever sees those callbacks during a frame update.
//
//   auto post = engine::MainThreadExecutor::Of(scene()).poster();   // on the main thread
//   sdkAd->closed.Add([post, self = engine::Ref(this)] {              // on the SDK's thread
//     post.ExecuteInUpdate([self] { if (self) self->OnClosed(); });
//   });
//
// Actions queued before a frame run at its start, in the order they were queued; an action
// queued while the queue runs waits for the next frame.

#include <cstddef>
#include <functional>
#include <memory>

#include "engine/core/Scene.h"

namespace engine {

class MainThreadExecutor : public SceneSystem {
 public:
  struct Queue;

  /// A copyable handle for queueing from any thread. It keeps only the queue alive: actions
  /// queued after the scene has gone are dropped.
  class Poster {
   public:
    Poster() = default;
    void ExecuteInUpdate(std::function<void()> action) const;
    explicit operator bool() const { return static_cast<bool>(queue_); }

   private:
    friend class MainThreadExecutor;
    explicit Poster(std::shared_ptr<Queue> queue) : queue_(std::move(queue)) {}
    std::shared_ptr<Queue> queue_;
  };

  explicit MainThreadExecutor(Scene& scene);
  ~MainThreadExecutor() override;
  /// The scene's executor, created on first use. Main thread only.
  static MainThreadExecutor& Of(Scene& scene) { return scene.System<MainThreadExecutor>(); }

  Poster poster() const { return Poster(queue_); }
  /// Any thread.
  void ExecuteInUpdate(std::function<void()> action) const { poster().ExecuteInUpdate(std::move(action)); }
  /// Actions waiting for the next frame. Any thread.
  size_t pendingCount() const;

  void OnFrameStart() override;

 private:
  std::shared_ptr<Queue> queue_;
};

}  // namespace engine
