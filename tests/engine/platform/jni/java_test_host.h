// A Java VM for the JNI backend's tests, and the Java stand-in of the host app in it.
//
// The test process makes one VM, once (a GoogleTest global environment), with -Xcheck:jni so
// that misuse of JNI is reported. As on a device, the app's classes are not on the system
// class path: the engine's jar and the stand-in's jar are loaded by an app class loader of
// their own, which only the app's objects lead to. The stand-in's activity
// (com.example.reel.HostActivity) is launched once and stays the current activity.
//
// JavaHost is a JNI backend over that VM, with the stand-in plugin reset for each test: it
// plays the host for the shared call table and for the other tests. When it goes, it fails
// the test if the JNI checker reported anything meanwhile.
#pragma once

#include <jni.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/jni/jni_java_interop.h"
#include "tests/engine/platform/host_call_table.h"

namespace stage::testing {

// The process's VM (made on first use) and a global reference to the stand-in's activity.
JavaVM* TestJavaVm();
jobject TestActivity();

// What the VM has printed so far (a mark), and the JNI checker's reports since a mark (empty
// when it reported nothing).
std::size_t JniReportsSoFar();
std::string JniReportsSince(std::size_t mark);

class JavaHost final : public HostUnderTest {
  public:
    explicit JavaHost(Engine& engine, JniOptions options = {"com.example.reel.Toast"});
    ~JavaHost() override;

    JavaInterop& java() override { return *java_; }
    std::shared_ptr<JniJavaInterop> backend() { return java_; }
    std::vector<std::string> TakeCalls() override;
    void WaitForUiThread() override;

    // A static call of the stand-in plugin's test controls, with texts.
    void Control(const std::string& method, const std::vector<std::string>& texts);
    std::optional<std::string> ControlText(const std::string& method,
                                           const std::vector<std::string>& texts);

  private:
    std::size_t reportsMark_;
    std::shared_ptr<JniJavaInterop> java_;
    JavaObject pluginClass_;
    JavaObject activity_;
};

}  // namespace stage::testing
