// stage — calls into the Java side of an Android app, shaped like JNI.
//
// The app reaches its host plugin through this interface: the current activity, a class by
// name, static calls (with the activity, one text, or the activity and one text), a static
// call returning a text, an instance call with one array of texts, a runnable posted to the
// UI thread, and a toast. Backends:
// - none (the default off Android): every call does nothing; calls that return something
//   return a null object or no text;
// - the host simulator (player/host), which plays the host app on the desktop and in tests;
// - JNI (engine/platform/jni), on a device, and against a desktop Java VM in tests.
//
// A failure on the Java side (no such class or method, a Java exception) is thrown as
// JavaException into the caller. Threads: calls come from the main thread; a backend runs
// UI-thread runnables on a thread of its own, and must accept calls from there too.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace stage {

class JavaException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A reference to a Java object (the activity, a class, the plugin instance). Empty is null.
class JavaObject {
  public:
    JavaObject() = default;
    JavaObject(std::shared_ptr<void> handle, std::string description)
        : handle_(std::move(handle)), description_(std::move(description)) {}

    bool IsNull() const { return handle_ == nullptr; }
    explicit operator bool() const { return handle_ != nullptr; }
    // What the object is, for logs and tests ("activity", "class com.example.AndroidPlugin").
    const std::string& description() const { return description_; }
    // The backend's own handle.
    const std::shared_ptr<void>& handle() const { return handle_; }
    bool SameAs(const JavaObject& other) const { return handle_ == other.handle_; }

  private:
    std::shared_ptr<void> handle_;
    std::string description_;
};

// The argument kinds that cross to Java: an object (the activity), one text, or one array of texts.
using JavaArgument = std::variant<JavaObject, std::string, std::vector<std::string>>;
using JavaArguments = std::vector<JavaArgument>;

class JavaInterop {
  public:
    virtual ~JavaInterop() = default;

    virtual JavaObject CurrentActivity() = 0;
    virtual JavaObject FindClass(const std::string& className) = 0;
    virtual JavaObject CallStaticObject(const JavaObject& javaClass, const std::string& method,
                                        const JavaArguments& arguments) = 0;
    virtual void CallStaticVoid(const JavaObject& javaClass, const std::string& method,
                                const JavaArguments& arguments) = 0;
    virtual std::optional<std::string> CallStaticString(const JavaObject& javaClass,
                                                        const std::string& method,
                                                        const JavaArguments& arguments) = 0;
    virtual void CallVoid(const JavaObject& object, const std::string& method,
                          const JavaArguments& arguments) = 0;
    // Hands `runnable` to the activity's UI thread and returns before it runs.
    virtual void RunOnUiThread(const JavaObject& activity, std::function<void()> runnable) = 0;
    // android.widget.Toast.makeText(activity, text, duration).show(), on the UI thread.
    virtual void ShowToast(const JavaObject& activity, const std::string& text, int duration) = 0;

    // The installed backend; the none backend when nothing was installed.
    static JavaInterop& Current();
    // Installs a backend (nullptr restores none). Main thread, outside calls.
    static void Install(std::shared_ptr<JavaInterop> backend);
};

// Off Android: nothing happens and nothing comes back.
class NoJavaInterop final : public JavaInterop {
  public:
    JavaObject CurrentActivity() override { return {}; }
    JavaObject FindClass(const std::string&) override { return {}; }
    JavaObject CallStaticObject(const JavaObject&, const std::string&,
                                const JavaArguments&) override {
        return {};
    }
    void CallStaticVoid(const JavaObject&, const std::string&, const JavaArguments&) override {}
    std::optional<std::string> CallStaticString(const JavaObject&, const std::string&,
                                                const JavaArguments&) override {
        return std::nullopt;
    }
    void CallVoid(const JavaObject&, const std::string&, const JavaArguments&) override {}
    void RunOnUiThread(const JavaObject&, std::function<void()>) override {}
    void ShowToast(const JavaObject&, const std::string&, int) override {}
};

// A readable form of arguments for logs and call records: activity, "text", ["a","b"].
std::string DescribeJavaArguments(const JavaArguments& arguments);

}  // namespace stage
