#pragma once
// AndroidBridge: the few operations the game performs on the Android runtime's objects, in
// Java's own terms: find a class, read a static field, call a method by name. A port fills it
// with JNI (handles standing for global references it keeps); the desktop has none, and tests
// use a recording fake. Game code reaches it through the platform services (Haptics::android).

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace engine {

/// A Java object or class on the other side of the bridge; 0 is null.
struct JavaObject {
  int64_t handle = 0;
  explicit operator bool() const { return handle != 0; }
  bool operator==(const JavaObject&) const = default;
};

/// An argument of a Java call: int, long, String or an object.
using JavaArg = std::variant<int32_t, int64_t, std::string, JavaObject>;

class AndroidBridge {
 public:
  virtual ~AndroidBridge() = default;

  /// The fully qualified Java class of the game's activity, whose static field
  /// "currentActivity" holds the running activity.
  virtual std::string PlayerClassName() const = 0;

  /// The class of that name ("android.os.VibrationEffect"), or null.
  virtual JavaObject FindClass(const std::string& className) = 0;
  virtual JavaObject GetStaticObjectField(JavaObject cls, const std::string& field) = 0;
  virtual std::string GetStaticStringField(JavaObject cls, const std::string& field) = 0;
  /// Calls `method` on `target` with `args`; a Java exception or a null target gives null / false.
  virtual JavaObject CallObjectMethod(JavaObject target, const std::string& method, const std::vector<JavaArg>& args) = 0;
  virtual JavaObject CallStaticObjectMethod(JavaObject cls, const std::string& method, const std::vector<JavaArg>& args) = 0;
  virtual bool CallBoolMethod(JavaObject target, const std::string& method, const std::vector<JavaArg>& args) = 0;
  virtual void CallVoidMethod(JavaObject target, const std::string& method, const std::vector<JavaArg>& args) = 0;
};

}  // namespace engine
