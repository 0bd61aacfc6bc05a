// stage — the Java interop backend that talks JNI to a real Java VM: the Android app on a
// device, or a desktop VM in tests.
//
// What it needs on the Java side:
// - the engine's own classes org.pulsereel.stage.Stage (the current activity, and the native
//   method sendMessage through which the host posts host messages) and
//   org.pulsereel.stage.NativeRunnable (native work posted to the UI thread), built into the
//   jar `stage_java` next to the core;
// - an activity object with runOnUiThread(Runnable), put into Stage.currentActivity by the
//   app;
// - for toasts, a class with a static makeText(<activity>, <text>, int) whose result has
//   show(): android.widget.Toast on a device. The class is named in JniOptions, so that
//   nothing here needs an android.* class to build, and a desktop stand-in supplies its own.
//
// Classes are looked up by name through the app's class loader, taken once from an object of
// the app when the backend is made: a thread that native code attached itself sees only the
// system class loader, which does not know the app's classes. Methods are found by
// reflection from the argument kinds (an object, a text, an array of texts), so a plugin may
// declare its parameters as Activity, Context or Object alike; a call that fits no public
// method fails as NoSuchMethodError. Return kinds are checked too: a void call needs a void
// method, a text call one that returns String.
//
// Texts cross as UTF-16 (see jni_text.h). Every call clears a Java exception it raised and
// throws it as JavaException with the Java text; frees the local references it made; and,
// called from a thread the VM does not know, attaches it for the call and detaches it after.
// The backend keeps no per-call state, so any thread may call it. Java objects it returns
// hold global references, released (on whatever thread drops the last copy) when the
// JavaObject goes.
//
// Host messages: while a JniJavaInterop lives, Stage.sendMessage(object, operation, text)
// posts into its engine's inbox from any Java thread (text null: an operation without an
// argument). Without one it throws IllegalStateException in the caller. The latest backend
// made receives them; it must go before its engine does.
#pragma once

#include <jni.h>

#include <memory>
#include <string>

#include "engine/platform/java_interop.h"

namespace stage {
class Engine;

struct JniOptions {
    // Makes and shows toasts (dotted class name, as Class.forName takes it).
    std::string toastClass = "android.widget.Toast";
};

class JniJavaInterop final : public JavaInterop {
  public:
    // `appObject` is any object or class of the app (the activity, the plugin class): the
    // backend keeps its class loader. Call on a thread where `appObject` is a valid reference.
    // Throws JavaException when the engine's Java classes cannot be found through that loader.
    JniJavaInterop(Engine& engine, JavaVM* vm, jobject appObject, JniOptions options = {});
    ~JniJavaInterop() override;
    JniJavaInterop(const JniJavaInterop&) = delete;
    JniJavaInterop& operator=(const JniJavaInterop&) = delete;

    JavaObject CurrentActivity() override;
    JavaObject FindClass(const std::string& className) override;
    JavaObject CallStaticObject(const JavaObject& javaClass, const std::string& method,
                                const JavaArguments& arguments) override;
    void CallStaticVoid(const JavaObject& javaClass, const std::string& method,
                        const JavaArguments& arguments) override;
    std::optional<std::string> CallStaticString(const JavaObject& javaClass,
                                                const std::string& method,
                                                const JavaArguments& arguments) override;
    void CallVoid(const JavaObject& object, const std::string& method,
                  const JavaArguments& arguments) override;
    void RunOnUiThread(const JavaObject& activity, std::function<void()> runnable) override;
    void ShowToast(const JavaObject& activity, const std::string& text, int duration) override;

    // The JNI reference inside a JavaObject this backend made (null for an empty one).
    static jobject Reference(const JavaObject& object);

    struct Context;

  private:
    std::shared_ptr<Context> context_;
};

}  // namespace stage
