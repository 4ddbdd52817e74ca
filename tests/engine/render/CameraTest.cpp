/*
 * Aims a tilted camera at known world points and compares their pixels, with depth, against values
 * worked out by hand, then sends the pixels back to world space. The second half asks for the
 * scene's main camera while a tag and an enabled flag change.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "support/SceneFixture.h"

using namespace engine;

TEST(Camera, WorldPointsMapToPixelsFromTheBottomLeftAndBack) {
  SceneFixture f;
  RenderSystem::Of(f.scene).SetViewportSize(1080, 1920);
  Camera& cam = f.scene.CreateObject("camera").AddComponent<Camera>();
  cam.transform().SetPosition({0, 5, -10});
  cam.transform().SetEulerAngles({20, 0, 0});  // looking forward and a little down
  // Twelve units along the view axis lands in the middle of the viewport whatever the tilt: 1080 /
  // 2 = 540 and 1920 / 2 = 960.
  const Vec3 ahead = cam.transform().position() + cam.transform().forward() * 12.0f;
  const Vec3 centre = cam.WorldToScreenPoint(ahead);
  EXPECT_NEAR(centre.x, 540.0f, 0.5f);
  EXPECT_NEAR(centre.y, 960.0f, 0.5f);
  EXPECT_NEAR(centre.z, 12.0f, 1e-3f) << "z is the distance in front of the camera";
  const Vec3 right = cam.WorldToScreenPoint(ahead + cam.transform().right());
  const Vec3 up = cam.WorldToScreenPoint(ahead + cam.transform().up());
  EXPECT_GT(right.x, centre.x) << "+x is to the right on screen";
  EXPECT_GT(up.y, centre.y) << "up is up: the origin is the bottom-left corner";
  EXPECT_LT(cam.WorldToScreenPoint(cam.transform().position() - cam.transform().forward()).z, 0.0f) << "behind";
  for (const Vec3& p : {ahead, ahead + Vec3{2, -1, 3}, Vec3{-3, 0, 4}}) {
    const Vec3 back = cam.ScreenToWorldPoint(cam.WorldToScreenPoint(p));
    EXPECT_NEAR(Distance(back, p), 0.0f, 1e-3f);
  }
  EXPECT_EQ(Camera::Main(f.scene), &cam);
  SceneObject& tagged = f.scene.CreateObject("main");
  tagged.SetTag("MainCamera");
  Camera& mainCam = tagged.AddComponent<Camera>();
  EXPECT_EQ(Camera::Main(f.scene), &mainCam) << "the camera tagged MainCamera wins";
  // A disabled camera is passed over even with the tag, so the lookup falls back to the untagged
  // one.
  mainCam.SetEnabled(false);
  EXPECT_EQ(Camera::Main(f.scene), &cam);
}
