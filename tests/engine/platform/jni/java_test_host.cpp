#include "tests/engine/platform/jni/java_test_host.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "engine/core/stage.h"

namespace stage::testing {
namespace {

// Everything the VM prints (its -Xcheck:jni reports among it), kept and passed on to stderr.
std::mutex vm_output_mutex;
std::string vm_output;

// Formatting uses up a va_list, and the text is formatted twice here, once into the buffer and
// once for the stream, so the first pass works on a copy.
jint JNICALL VmPrint(FILE* stream, const char* format, va_list arguments) {
    va_list copy;
    va_copy(copy, arguments);
    char buffer[4096];
    int length = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (length > 0) {
        std::lock_guard lock(vm_output_mutex);
        // vsnprintf returns the length the whole text would have had: a 5000-character message
        // gives 5000 while the buffer holds 4095 characters and the terminator. The minimum keeps
        // the append inside the buffer.
        vm_output.append(buffer, std::min<std::size_t>(length, sizeof buffer - 1));
    }
    // Text meant for stdout goes to stderr instead, which keeps it out of the test program's own
    // standard output.
    return std::vfprintf(stream == stdout ? stderr : stream, format, arguments);
}

struct TestVm {
    JavaVM* vm = nullptr;
    jobject activity = nullptr;
};

// Turns a pending Java exception into a C++ one. Few JNI functions may be called while an
// exception is pending, so it is cleared before the throw, and callers check after a step that can
// fail.
void Check(JNIEnv* env, const char* doing) {
    if (!env->ExceptionCheck()) return;
    env->ExceptionDescribe();
    env->ExceptionClear();
    throw std::runtime_error(std::string("starting the test VM: ") + doing + " failed");
}

// The app's class loader: a URLClassLoader over the two jars, child of the system loader.
jobject AppClassLoader(JNIEnv* env) {
    jclass fileClass = env->FindClass("java/io/File");
    jclass uriClass = env->FindClass("java/net/URI");
    jclass urlClass = env->FindClass("java/net/URL");
    jclass loaderClass = env->FindClass("java/net/URLClassLoader");
    jclass baseLoaderClass = env->FindClass("java/lang/ClassLoader");
    Check(env, "finding the class loader classes");
    const char* jars[] = {PULSEREEL_STAGE_JAR, PULSEREEL_HOST_STAND_IN_JAR};
    jobjectArray urls = env->NewObjectArray(2, urlClass, nullptr);
    Check(env, "making the array of jars");
    jmethodID makeFile = env->GetMethodID(fileClass, "<init>", "(Ljava/lang/String;)V");
    jmethodID toUri = env->GetMethodID(fileClass, "toURI", "()Ljava/net/URI;");
    jmethodID toUrl = env->GetMethodID(uriClass, "toURL", "()Ljava/net/URL;");
    Check(env, "finding the methods that name a jar");
    for (jsize i = 0; i < 2; ++i) {
        // The path goes from File to URI to URL because File.toURI makes it absolute and escapes
        // it: a space in a build directory becomes %20.
        jobject file = env->NewObject(fileClass, makeFile, env->NewStringUTF(jars[i]));
        Check(env, "naming a jar");
        jobject uri = env->CallObjectMethod(file, toUri);
        Check(env, "naming a jar");
        jobject url = env->CallObjectMethod(uri, toUrl);
        Check(env, "naming a jar");
        env->SetObjectArrayElement(urls, i, url);
        Check(env, "naming a jar");
    }
    jmethodID systemLoader = env->GetStaticMethodID(baseLoaderClass, "getSystemClassLoader",
                                                    "()Ljava/lang/ClassLoader;");
    Check(env, "finding the system class loader");
    // With the system loader as parent, Java's own classes are found there first, and the app's
    // classes come from the two jars.
    jobject system = env->CallStaticObjectMethod(baseLoaderClass, systemLoader);
    Check(env, "taking the system class loader");
    jmethodID makeLoader =
        env->GetMethodID(loaderClass, "<init>", "([Ljava/net/URL;Ljava/lang/ClassLoader;)V");
    Check(env, "finding URLClassLoader's constructor");
    jobject loader = env->NewObject(loaderClass, makeLoader, urls, system);
    Check(env, "making the app's class loader");
    // This is a local reference, good only on the thread that made it; StartVm uses it at once on
    // that thread.
    return loader;
}

TestVm StartVm() {
    TestVm made;
    // The checker option makes the VM test JNI arguments and state, -Xrs keeps it from taking over
    // signals such as Ctrl-C, and the vfprintf entry passes the address of the print hook in its
    // second field.
    JavaVMOption options[] = {{const_cast<char*>("-Xcheck:jni"), nullptr},
                              {const_cast<char*>("-Xrs"), nullptr},
                              {const_cast<char*>("-Djava.awt.headless=true"), nullptr},
                              {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&VmPrint)}};
    // The 4 must match the number of options above. JNI_FALSE makes the VM refuse to start on an
    // option it does not know, rather than ignore it.
    JavaVMInitArgs arguments{JNI_VERSION_1_8, 4, options, JNI_FALSE};
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(&made.vm, reinterpret_cast<void**>(&env), &arguments) != JNI_OK)
        throw std::runtime_error("JNI_CreateJavaVM failed");
    jobject loader = AppClassLoader(env);
    // The activity is loaded through the app loader's loadClass, which takes a dotted name. JNI's
    // FindClass, called from here, would search the system loader, which does not lead to these
    // jars.
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    jmethodID loadClass =
        env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    Check(env, "finding ClassLoader.loadClass");
    auto activityClass = static_cast<jclass>(env->CallObjectMethod(
        loader, loadClass, env->NewStringUTF("com.example.reel.HostActivity")));
    Check(env, "loading the stand-in's activity");
    jmethodID launch =
        env->GetStaticMethodID(activityClass, "launch", "()Lcom/example/reel/HostActivity;");
    Check(env, "finding HostActivity.launch");
    jobject activity = env->CallStaticObjectMethod(activityClass, launch);
    Check(env, "launching the stand-in's activity");
    // A global reference stays valid on other threads and after this call, as TestActivity's
    // callers need.
    made.activity = env->NewGlobalRef(activity);
    return made;
}

// The static is initialised on the first call, and threads that call meanwhile wait for that one
// start to end.
const TestVm& Vm() {
    static const TestVm vm = StartVm();
    return vm;
}

// Makes the VM before the first test, once for the process.
class JavaVmEnvironment : public ::testing::Environment {
  public:
    // A VM that cannot start becomes a fatal failure in the global set-up, after which GoogleTest
    // runs no tests.
    void SetUp() override { ASSERT_NO_THROW(Vm()); }
};

// Initialising this variable registers the environment before main runs the tests. GoogleTest
// takes ownership of the object.
[[maybe_unused]] ::testing::Environment* const kJavaVm =
    ::testing::AddGlobalTestEnvironment(new JavaVmEnvironment);

}  // namespace

JavaVM* TestJavaVm() {
    return Vm().vm;
}
jobject TestActivity() {
    return Vm().activity;
}

// The mark is a byte offset. It stays valid because the output is only appended to.
std::size_t JniReportsSoFar() {
    std::lock_guard lock(vm_output_mutex);
    return vm_output.size();
}

// The minimum keeps substr from throwing on a mark past the end. If one of the three phrases
// occurs, all the text since the mark is returned, so the report keeps its surroundings.
std::string JniReportsSince(std::size_t mark) {
    std::lock_guard lock(vm_output_mutex);
    std::string since = vm_output.substr(std::min(mark, vm_output.size()));
    // Only the checker's reports count; other VM output is not a fault.
    if (since.find("WARNING in native method") == std::string::npos &&
        since.find("FATAL ERROR in native method") == std::string::npos &&
        since.find("JNI local refs") == std::string::npos)
        return {};
    return since;
}

// The comma expression starts the VM before taking the mark, so start-up output is not charged to
// this host. The mark is declared before the backend, so the backend's own construction is
// covered.
JavaHost::JavaHost(Engine& engine, JniOptions options)
    : reportsMark_((TestJavaVm(), JniReportsSoFar())),
      java_(std::make_shared<JniJavaInterop>(engine, TestJavaVm(), TestActivity(),
                                             std::move(options))) {
    pluginClass_ = java_->FindClass(kPluginClass);
    activity_ = java_->CurrentActivity();
    // Control calls through pluginClass_, which must therefore be set first. The order of the
    // texts fixes which answer each one becomes.
    Control("reset", {kVideoFolder, kDefaultMusicPath, kBannerId, kInterstitialId});
}

JavaHost::~JavaHost() {
    // Work still queued on the UI thread may make JNI calls, so it has to finish before the
    // reports are read.
    WaitForUiThread();
    std::string reports = JniReportsSince(reportsMark_);
    EXPECT_EQ(reports, "") << "the VM's JNI checker reported misuse";
}

void JavaHost::Control(const std::string& method, const std::vector<std::string>& texts) {
    JavaArguments arguments(texts.begin(), texts.end());
    java_->CallStaticVoid(pluginClass_, method, arguments);
}

std::optional<std::string> JavaHost::ControlText(const std::string& method,
                                                 const std::vector<std::string>& texts) {
    JavaArguments arguments(texts.begin(), texts.end());
    return java_->CallStaticString(pluginClass_, method, arguments);
}

// The calls arrive as one string with newlines between them: "a\nb" gives two entries. An empty or
// null answer gives no entries rather than one empty entry, which is why the loop tests for it.
std::vector<std::string> JavaHost::TakeCalls() {
    std::string lines = ControlText("takeCalls", {}).value_or("");
    std::vector<std::string> calls;
    std::size_t start = 0;
    while (!lines.empty() && start <= lines.size()) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        calls.push_back(lines.substr(start, end - start));
        start = end + 1;
    }
    return calls;
}

void JavaHost::WaitForUiThread() {
    java_->CallVoid(activity_, "waitForUiThread", {});
}

}  // namespace stage::testing
