/*
 * Tests the static Vibration class against fake platforms that write their calls down as text, so
 * that whole call sequences can be compared. FakeHaptics acts as a phone when given an API level
 * and as a desktop without one; phone pulses go through FakeAndroid, desktop pulses through Rumble
 * and StopRumble. Vibration keeps its state between calls in statics, so the fixture shuts it down
 * before and after each use. The services must be set on the scene before Init, and pulses come
 * after it.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/platform/Prefs.h"
#include "engine/platform/Telemetry.h"
#include "game/audio/Vibration.h"
#include "support/SceneFixture.h"

using namespace engine;

namespace {

// Writes arguments as a comma-separated list in which the type stays visible: a 64-bit 400 becomes
// 400L, a 32-bit -1 stays -1, strings are quoted and objects appear as obj and their number. This
// lets a test tell a long argument from an int one.
std::string Describe(const std::vector<JavaArg>& args) {
  std::string s;
  for (const JavaArg& a : args) {
    if (!s.empty()) s += ",";
    if (auto* i = std::get_if<int32_t>(&a)) s += std::to_string(*i);
    else if (auto* l = std::get_if<int64_t>(&a)) s += std::to_string(*l) + "L";
    else if (auto* str = std::get_if<std::string>(&a)) s += "\"" + *str + "\"";
    else s += "obj" + std::to_string(std::get<JavaObject>(a).handle);
  }
  return s;
}

// A device as far as the game sees it: every Java call is written down; objects are numbered.
class FakeAndroid : public AndroidBridge {
 public:
  std::vector<std::string> calls;
  std::string PlayerClassName() const override { return "net.example.GameActivity"; }
  JavaObject FindClass(const std::string& name) override { return Note("class " + name); }
  JavaObject GetStaticObjectField(JavaObject cls, const std::string& f) override {
    return Note(Obj(cls) + "." + f);
  }
  // The returned text is what turns up later as the argument of getSystemService. The lookup still
  // uses up an object number although it yields no object.
  std::string GetStaticStringField(JavaObject cls, const std::string& f) override {
    Note(Obj(cls) + "." + f);
    return "vibrator";
  }
  JavaObject CallObjectMethod(JavaObject t, const std::string& m, const std::vector<JavaArg>& a) override {
    return Note(Obj(t) + "." + m + "(" + Describe(a) + ")");
  }
  JavaObject CallStaticObjectMethod(JavaObject c, const std::string& m, const std::vector<JavaArg>& a) override {
    return Note(Obj(c) + "." + m + "(" + Describe(a) + ")");
  }
  bool CallBoolMethod(JavaObject t, const std::string& m, const std::vector<JavaArg>& a) override {
    Note(Obj(t) + "." + m + "(" + Describe(a) + ")");
    return true;
  }
  void CallVoidMethod(JavaObject t, const std::string& m, const std::vector<JavaArg>& a) override {
    Note(Obj(t) + "." + m + "(" + Describe(a) + ")");
  }

 private:
  static std::string Obj(JavaObject o) { return "obj" + std::to_string(o.handle); }
  // Numbers start at 1 and also advance for calls that return no object. Clearing calls does not
  // reset them, so a handle's number depends on everything called since the fake was made.
  JavaObject Note(std::string call) {
    calls.push_back(std::move(call));
    return JavaObject{++made_};  // each call's result is numbered in call order
  }
  int64_t made_ = 0;
};

// The optional API level decides the platform, the system text and the bridge together, so the
// three answers cannot disagree. Without a level there is no bridge and the calls land in the
// desktop list.
class FakeHaptics : public Haptics {
 public:
  explicit FakeHaptics(std::optional<int> apiLevel = std::nullopt) : apiLevel_(apiLevel) {}
  RuntimePlatform platform() const override { return apiLevel_ ? RuntimePlatform::Android : RuntimePlatform::Desktop; }
  std::string operatingSystem() const override {
    return apiLevel_ ? "Android OS 9 / API-" + std::to_string(*apiLevel_) + " (PQ3A.190801.002)" : "Linux 6.1";
  }
  AndroidBridge* android() override { return apiLevel_ ? &bridge : nullptr; }
  bool Rumble(int64_t ms) override {
    calls.push_back("rumble " + std::to_string(ms));
    return true;
  }
  void StopRumble() override { calls.push_back("stop"); }

  FakeAndroid bridge;
  std::vector<std::string> calls;  // desktop calls

 private:
  std::optional<int> apiLevel_;
};

struct VibrationFixture : SceneFixture {
  explicit VibrationFixture(std::optional<int> apiLevel = std::nullopt) : haptics(apiLevel) {
    // Drops whatever an earlier test left in the statics, since Init does nothing when it has
    // already run.
    Vibration::Shutdown();
    scene.SetService<Prefs>(&prefs);
    scene.SetService<Haptics>(&haptics);
    haptics.pulsed.Connect([this](int64_t ms) { pulses.push_back(ms); });
  }
  // This body runs before the members are destroyed, so Vibration is shut down while the haptics
  // and preferences still exist.
  ~VibrationFixture() { Vibration::Shutdown(); }
  /// Init, then only the calls that follow.
  void Init() {
    Vibration::Init(scene);
    haptics.calls.clear();
    // Only the text is cleared; object numbers carry on from those used by Init.
    haptics.bridge.calls.clear();
  }
  Prefs prefs;
  FakeHaptics haptics;
  std::vector<int64_t> pulses;
};

}  // namespace

TEST(Vibration, WithTheSwitchOffVibrateNeitherCancelsNorStarts) {
  // Runs once as a desktop and once as a phone, because the switch has to stop both routes.
  for (std::optional<int> api : {std::optional<int>{}, std::optional<int>{30}}) {
    VibrationFixture f(api);
    f.Init();
    Vibration::SetPermission(false);
    Vibration::Vibrate(400);
    EXPECT_TRUE(f.haptics.calls.empty());
    EXPECT_TRUE(f.haptics.bridge.calls.empty());
    EXPECT_TRUE(f.pulses.empty());
    Vibration::SetPermission(true);
    Vibration::Vibrate(400);
    // Exactly one pulse also shows that the one refused earlier was not kept and sent later.
    EXPECT_EQ(f.pulses, std::vector<int64_t>{400});
  }
}

TEST(Vibration, ASecondPulseFirstCancelsTheRunningOne) {
  VibrationFixture desktop;
  desktop.Init();
  std::vector<int64_t> traced;
  // Telemetry events are shared by the whole program and this handler captures a local vector, so
  // it has to be disconnected before the test ends.
  const int connection = engine::Telemetry::Events().Connect([&](const nlohmann::json& e) {
    if (e["type"] == "vibrate") traced.push_back(e["ms"].get<int64_t>());
  });
  Vibration::Vibrate(400);
  Vibration::Vibrate(200);
  engine::Telemetry::Events().Disconnect(connection);
  // The stop comes before the first pulse too: cancelling does not depend on anything running.
  EXPECT_EQ(desktop.haptics.calls, (std::vector<std::string>{"stop", "rumble 400", "stop", "rumble 200"}));
  EXPECT_EQ(desktop.pulses, (std::vector<int64_t>{400, 200}));
  EXPECT_EQ(traced, desktop.pulses);
}

TEST(Vibration, TheApiLevelChoosesBetweenTheDurationCallAndTheOneShotEffect) {
  struct Case {
    int api;
    std::vector<std::string> init, pulse;
  };
  // Objects are numbered by the call that made them: obj3 is the vibrator, obj5 the effect class.
  const std::vector<std::string> handles = {
      "class net.example.GameActivity", "obj1.currentActivity", "obj2.getSystemService(\"vibrator\")",
      "obj2.getApplicationContext()"};
  std::vector<std::string> withEffect = handles;
  withEffect.push_back("class android.os.VibrationEffect");
  // The levels 25 and 26 sit on either side of the switch. From 26 on, Init also looks up the
  // effect class as obj5; the cancel then takes number 6 and the created effect is obj7, which is
  // passed to vibrate.
  const Case cases[] = {
      {25, handles, {"obj3.cancel()", "obj3.vibrate(400L)"}},
      {26, withEffect, {"obj3.cancel()", "obj5.createOneShot(400L,-1)", "obj3.vibrate(obj7)"}},
      {33, withEffect, {"obj3.cancel()", "obj5.createOneShot(400L,-1)", "obj3.vibrate(obj7)"}},
  };
  for (const Case& c : cases) {
    VibrationFixture f(c.api);
    // Calls Init directly, because the fixture's own helper would erase the calls compared on the
    // next line.
    Vibration::Init(f.scene);
    EXPECT_EQ(f.haptics.bridge.calls, c.init) << "API " << c.api;
    EXPECT_EQ(Vibration::AndroidVersion(), c.api);
    f.haptics.bridge.calls.clear();
    Vibration::Vibrate(400);
    EXPECT_EQ(f.haptics.bridge.calls, c.pulse) << "API " << c.api;
    EXPECT_TRUE(f.haptics.calls.empty()) << "no controller rumble on a phone";
  }
}

TEST(Vibration, InitReadsTheStoredSwitchOnce) {
  struct Case {
    std::optional<int> stored;
    bool canVibrate;
  };
  // Only a missing value or exactly 1 allows vibration; a stored 2 counts as off.
  for (Case c : {Case{std::nullopt, true}, Case{1, true}, Case{0, false}, Case{2, false}}) {
    VibrationFixture f;
    if (c.stored) f.prefs.SetInt("vibration", *c.stored);
    Vibration::Init(f.scene);
    EXPECT_TRUE(Vibration::initialized);
    EXPECT_EQ(Vibration::canVibrate, c.canVibrate) << (c.stored ? *c.stored : -1);
    // Stores the opposite of what was read, so a second Init that read the setting again would
    // flip the result.
    f.prefs.SetInt("vibration", c.canVibrate ? 0 : 1);
    Vibration::Init(f.scene);
    EXPECT_EQ(Vibration::canVibrate, c.canVibrate) << "a second Init changes nothing";
  }
}

TEST(Vibration, OffAndroidThereIsNoApiLevelAndNoVibrator) {
  VibrationFixture f;
  f.Init();
  EXPECT_EQ(Vibration::AndroidVersion(), 0);
  EXPECT_FALSE(Vibration::HasVibrator());
  Vibration::Vibrate();  // the default buzz is a phone's
  EXPECT_TRUE(f.haptics.calls.empty());

  VibrationFixture phone(29);
  phone.Init();
  EXPECT_TRUE(Vibration::HasVibrator());
  // Init used numbers 1 to 5, with obj4 the application context. The class lookup here makes obj6,
  // the string field uses up 7, and the service is obj8.
  EXPECT_EQ(phone.haptics.bridge.calls,
            (std::vector<std::string>{"class android.content.Context", "obj6.VIBRATOR_SERVICE",
                                      "obj4.getSystemService(\"vibrator\")", "obj8.hasVibrator()"}));
}

TEST(Vibration, WithoutAPlatformNothingHappens) {
  // A plain scene without preferences or haptics, so each call has to cope with missing services.
  SceneFixture f;
  Vibration::Shutdown();
  Vibration::Init(f.scene);
  Vibration::Vibrate(400);
  Vibration::Cancel();
  EXPECT_FALSE(Vibration::HasVibrator());
  EXPECT_EQ(Vibration::AndroidVersion(), 0);
  Vibration::Shutdown();
}

TEST(Vibration, AndroidVersionIsTheTwoDigitsAfterTheApiMarker) {
  struct Case {
    const char* os;
    int level;
  };
  // Reading stops at the first character that is not a digit, or after two digits, so API-9 gives
  // 9 and API-100 gives 10. No marker, or no digit right after it, gives 0.
  const Case cases[] = {
      {"Android OS 13 / API-33 (TQ3A.230805.001/10316531)", 33},
      {"Android OS 8.0.0 / API-26 (OPR6.170623.013/4283548)", 26},
      {"Android OS 7.1.2 / API-25 (N2G48C/4104010)", 25},
      {"Android OS 2.3 / API-9 (GRH78)", 9},
      {"Android OS 4.4 / API-19", 19},
      {"API-9)", 9},
      {"API-", 0},
      {"API-x1", 0},
      {"Android OS 13", 0},
      {"", 0},
      {"API-100 (a future level)", 10},
  };
  for (const Case& c : cases) EXPECT_EQ(Vibration::ParseAndroidVersion(c.os), c.level) << c.os;
}
