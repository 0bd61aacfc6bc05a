/*
 * Carries engine calls into a Java VM by reflection: arguments become JNI values, a public method
 * is chosen by name, staticness, parameter fit and result kind, and then it is called. The
 * constructor looks up the classes and ids these steps need and keeps them in a context that
 * posted toasts share. In the other direction, native methods registered on two Java classes post
 * host messages to the engine and run work handed to the UI thread. Java exceptions become C++
 * exceptions on the way into the engine, and C++ exceptions are turned into Java ones or logged
 * before control returns to the VM.
 */
#include "engine/platform/jni/jni_java_interop.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/jni/jni_support.h"

namespace stage {

using jni::LocalFrame;
using jni::ThreadEnv;
using jni::ThrowIfPending;

// What every call needs, made once on a thread the VM knows: the app's class loader, the
// engine's Java classes, and the reflection methods by which plugin methods are found. Shared
// with posted runnables and returned objects, so it outlives a backend that goes first.
struct JniJavaInterop::Context {
    JavaVM* vm = nullptr;
    JniOptions options;
    // The loader and the class handles in this struct are global references, released in the
    // destructor. Method and field ids are not references and need no release, but they hold only
    // while their class stays loaded.
    jobject loader = nullptr;
    jmethodID loadClass = nullptr;
    jclass stageClass = nullptr;
    // The id of a static field that CurrentActivity() reads anew on each call, so a change of
    // activity is picked up.
    jfieldID currentActivity = nullptr;
    jclass runnableClass = nullptr;
    jmethodID runnableNew = nullptr;
    // Asks a runnable to give up its work address; 0 means that the work was already taken and
    // must not be freed again.
    jmethodID runnableTake = nullptr;
    jclass stringClass = nullptr;
    jclass stringArrayClass = nullptr;
    // The class objects of the primitives int and void, not of the boxes Integer and Void, since
    // reflection reports the primitives for such parameters and results.
    jclass intType = nullptr;
    jclass voidType = nullptr;
    // The ids from here down belong to java.lang.Class and java.lang.reflect.Method, which the VM
    // does not unload, so no global reference to those two classes is kept.
    jmethodID getMethods = nullptr;
    jmethodID classGetName = nullptr;
    jmethodID isInstance = nullptr;
    jmethodID isAssignableFrom = nullptr;
    jmethodID isPrimitive = nullptr;
    jmethodID methodGetName = nullptr;
    jmethodID getModifiers = nullptr;
    jmethodID getParameterTypes = nullptr;
    jmethodID getReturnType = nullptr;

    ~Context() {
        // The last owner may be a toast runnable on another thread, so the environment is taken
        // for whichever thread this is. An exception leaving a destructor would end the program,
        // hence the catch.
        try {
            ThreadEnv env(vm);
            // A constructor that threw part-way leaves the later handles null, so each one is
            // tested before release.
            for (jobject global :
                 {loader, static_cast<jobject>(stageClass), static_cast<jobject>(runnableClass),
                  static_cast<jobject>(stringClass), static_cast<jobject>(stringArrayClass),
                  static_cast<jobject>(intType), static_cast<jobject>(voidType)})
                if (global) env->DeleteGlobalRef(global);
        } catch (const std::exception& e) {
            Log::Error(std::string("JNI: releasing the backend's classes: ") + e.what());
        }
    }
};

namespace {

constexpr jint kStaticModifier = 0x0008;  // java.lang.reflect.Modifier.STATIC

// Host messages go to the engine of the latest backend made.
std::mutex route_mutex;
// Guarded by route_mutex. The engine is not owned; route_owner records which backend set the
// route, so that an older backend cannot clear a newer one's.
Engine* route_engine = nullptr;
const void* route_owner = nullptr;

// Turns a local reference into one that outlives its frame and works on other threads; whoever
// receives it must delete it. NewGlobalRef gives null when memory runs out but also for a null
// input, so `local` must not be null.
template <class T>
T Global(JNIEnv* env, T local) {
    auto global = static_cast<T>(env->NewGlobalRef(local));
    if (!global) throw JavaException("java.lang.OutOfMemoryError: no room for a global reference");
    return global;
}

// FindClass wants slashes in names, and the descriptor form for arrays, such as
// [Ljava/lang/String;. Which loader it uses depends on the calling thread's Java frames, so the
// app's classes go through LoadClass instead.
jclass FindSystemClass(JNIEnv* env, const char* name) {
    jclass found = env->FindClass(name);
    ThrowIfPending(env, name);
    return found;
}

// Finds instance methods and constructors ("<init>"). A missing one leaves a Java error pending,
// which is raised here so that no null id reaches a later call.
jmethodID Method(JNIEnv* env, jclass type, const char* name, const char* signature) {
    jmethodID id = env->GetMethodID(type, name, signature);
    ThrowIfPending(env, name);
    return id;
}

// Throws a Java exception of `type` with a message that keeps every character (ThrowNew
// takes modified UTF-8).
void ThrowJava(JNIEnv* env, const char* type, const std::string& message) {
    // Few JNI calls are allowed while an exception is pending, so the first one is kept and
    // nothing is added to it.
    if (env->ExceptionCheck()) return;
    jclass exceptionClass = env->FindClass(type);
    // A failed lookup has left its own exception pending, and Java receives that one instead.
    if (!exceptionClass) return;
    jmethodID make = env->GetMethodID(exceptionClass, "<init>", "(Ljava/lang/String;)V");
    if (!make) return;
    jstring text = nullptr;
    try {
        text = jni::NewText(env, message);
    } catch (const JavaException&) {
        text = jni::NewText(env, "(a message that is not valid UTF-8)");
    }
    auto thrown = static_cast<jthrowable>(env->NewObject(exceptionClass, make, text));
    // Throw only marks the exception as pending. Java sees it when the native method returns, so
    // callers do no further work after this.
    if (thrown) env->Throw(thrown);
}

// Runs on whichever Java thread sends the message. A C++ exception must not unwind through the
// VM's frames, so each std::exception is turned into a Java one for the sender.
void JNICALL NativeSendMessage(JNIEnv* env, jclass, jstring objectName, jstring operation,
                               jstring text) {
    try {
        if (!objectName || !operation) {
            ThrowJava(env, "java/lang/NullPointerException",
                      "a host message needs an object name and an operation");
            return;
        }
        std::string object = jni::ReadText(env, objectName);
        std::string name = jni::ReadText(env, operation);
        // A null text and an empty one stay distinct: null leads to the PostHostMessage call
        // without an argument, "" to the one with an empty argument.
        std::optional<std::string> argument;
        if (text) argument = jni::ReadText(env, text);
        // Held until the message is posted. The backend's destructor takes the same lock, so it
        // cannot finish clearing the route while the engine is in use here.
        std::lock_guard lock(route_mutex);
        if (!route_engine) {
            ThrowJava(env, "java/lang/IllegalStateException",
                      "no engine is running to receive the host message " + object + "." + name);
            return;
        }
        if (argument)
            route_engine->PostHostMessage(std::move(object), std::move(name), std::move(*argument));
        else
            route_engine->PostHostMessage(std::move(object), std::move(name));
    } catch (const std::exception& e) {
        ThrowJava(env, "java/lang/RuntimeException", e.what());
    }
}

void JNICALL NativeRunWork(JNIEnv*, jclass, jlong work) {
    // The number is the address that RunOnUiThread put into the Java runnable. Ownership is taken
    // before the call, so the function and what it captured are freed even if it throws; running
    // the same address twice would free it twice.
    std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(work));
    // An exception escaping on the Android UI thread would end the app: it is logged instead.
    try {
        (*task)();
    } catch (const std::exception& e) {
        Log::Error(std::string("JNI: a UI-thread runnable failed: ") + e.what());
    } catch (...) {
        Log::Error("JNI: a UI-thread runnable failed");
    }
}

// Makes a JavaObject that outlives the local frame. Its copies share one global reference, deleted
// when the last copy goes, on whatever thread that happens. The deleter therefore captures the VM
// and takes a fresh environment, because `env` is valid only on the thread it came from. A null
// reference becomes an empty JavaObject.
JavaObject Wrap(JavaVM* vm, JNIEnv* env, jobject local, std::string description) {
    if (!local) return {};
    jobject global = Global(env, local);
    std::shared_ptr<void> handle(static_cast<void*>(global), [vm](void* reference) {
        try {
            ThreadEnv releasing(vm);
            releasing->DeleteGlobalRef(static_cast<jobject>(reference));
        } catch (const std::exception& e) {
            Log::Error(std::string("JNI: releasing a Java reference: ") + e.what());
        }
    });
    return JavaObject(std::move(handle), std::move(description));
}

std::string ClassName(const JniJavaInterop::Context& c, JNIEnv* env, jclass type) {
    auto name = static_cast<jstring>(env->CallObjectMethod(type, c.classGetName));
    ThrowIfPending(env, "naming a class");
    std::string text = jni::ReadText(env, name);
    env->DeleteLocalRef(name);
    return text;
}

// Goes through the app's own loader, because FindClass on a thread attached from native code does
// not see the app's classes. loadClass expects dots, so org/a/B and org.a.B name the same class
// here. The result is a local reference; an unknown class is thrown as an exception.
jclass LoadClass(const JniJavaInterop::Context& c, JNIEnv* env, std::string name) {
    std::replace(name.begin(), name.end(), '/', '.');
    jstring javaName = jni::NewText(env, name);
    auto found = static_cast<jclass>(env->CallObjectMethod(c.loader, c.loadClass, javaName));
    ThrowIfPending(env, "loading a class");
    env->DeleteLocalRef(javaName);
    return found;
}

// One argument as it crosses, with what a parameter must accept to take it.
struct Crossing {
    // Int is not produced by ToJava, as JavaArgument has no number kind; ShowToast adds it by hand
    // for the duration.
    enum class Kind { Object, Text, TextArray, Int };
    Kind kind;
    jvalue value;
};

// Keeps the order, so entry k belongs to parameter k. New texts and arrays are local references
// that live as long as the caller's frame, whereas an object crosses as the global reference it
// already holds and must stay alive through the call.
std::vector<Crossing> ToJava(const JniJavaInterop::Context& c, JNIEnv* env,
                             const JavaArguments& arguments) {
    std::vector<Crossing> converted;
    for (const JavaArgument& argument : arguments) {
        jvalue value{};
        if (auto* object = std::get_if<JavaObject>(&argument)) {
            value.l = JniJavaInterop::Reference(*object);
            converted.push_back({Crossing::Kind::Object, value});
        } else if (auto* text = std::get_if<std::string>(&argument)) {
            value.l = jni::NewText(env, *text);
            converted.push_back({Crossing::Kind::Text, value});
        } else {
            const auto& texts = std::get<std::vector<std::string>>(argument);
            jobjectArray array =
                env->NewObjectArray(static_cast<jsize>(texts.size()), c.stringClass, nullptr);
            ThrowIfPending(env, "making an array of texts");
            for (std::size_t i = 0; i < texts.size(); ++i) {
                jstring element = jni::NewText(env, texts[i]);
                env->SetObjectArrayElement(array, static_cast<jsize>(i), element);
                ThrowIfPending(env, "filling an array of texts");
                // The array keeps the text alive from here. Dropping the local reference at once
                // means that a list of 1000 texts does not hold 1000 local references in the
                // caller's frame.
                env->DeleteLocalRef(element);
            }
            value.l = array;
            converted.push_back({Crossing::Kind::TextArray, value});
        }
    }
    return converted;
}

enum class Returns { Void, Object, Text };

// Asks the declared parameter type whether it can take the argument, by Java's own subtype rules:
// an activity fits a parameter of type Context or Object, and a text fits String, CharSequence or
// Object.
bool Accepts(const JniJavaInterop::Context& c, JNIEnv* env, jclass parameter,
             const Crossing& argument) {
    jboolean fits = JNI_FALSE;
    switch (argument.kind) {
        case Crossing::Kind::Object:
            // A null has no class to test, so it fits every reference type and no primitive.
            fits = argument.value.l
                       ? env->CallBooleanMethod(parameter, c.isInstance, argument.value.l)
                       : !env->CallBooleanMethod(parameter, c.isPrimitive);
            break;
        case Crossing::Kind::Text:
            // The question is put to the parameter, which must be String itself or one of its
            // supertypes.
            fits = env->CallBooleanMethod(parameter, c.isAssignableFrom, c.stringClass);
            break;
        case Crossing::Kind::TextArray:
            fits = env->CallBooleanMethod(parameter, c.isAssignableFrom, c.stringArrayClass);
            break;
        case Crossing::Kind::Int:
            // Only an exact int matches; the widening to long and the boxing to Integer that Java
            // source allows are not tried.
            fits = env->IsSameObject(parameter, c.intType);
            break;
    }
    ThrowIfPending(env, "matching a parameter");
    return fits == JNI_TRUE;
}

// Void and text must match exactly: a method declared to return Object is not found for a text
// call, even if it would give a String. An object call takes any reference type, String included.
bool ReturnsAs(const JniJavaInterop::Context& c, JNIEnv* env, jclass type, Returns returns) {
    switch (returns) {
        case Returns::Void:
            return env->IsSameObject(type, c.voidType);
        case Returns::Text:
            return env->IsSameObject(type, c.stringClass);
        case Returns::Object: {
            jboolean primitive = env->CallBooleanMethod(type, c.isPrimitive);
            ThrowIfPending(env, "reading a return type");
            // isPrimitive is also true for void, so a void method does not pass as one that
            // returns an object.
            return !primitive;
        }
    }
    return false;
}

// The public method of `type` named `name` whose parameters take `arguments` and whose
// result is of the kind asked for. `describe` names the call for the error.
jmethodID Resolve(const JniJavaInterop::Context& c, JNIEnv* env, jclass type,
                  const std::string& name, bool isStatic, Returns returns,
                  const std::vector<Crossing>& arguments, const std::string& describe) {
    // getMethods lists public methods, inherited ones included. The first that passes every test
    // below is taken; fitting overloads are not ranked by closeness as Java source would rank
    // them.
    auto methods = static_cast<jobjectArray>(env->CallObjectMethod(type, c.getMethods));
    ThrowIfPending(env, "listing methods");
    const jsize count = env->GetArrayLength(methods);
    for (jsize i = 0; i < count; ++i) {
        // Each candidate's references go with its own frame.
        LocalFrame candidateFrame(env);
        jobject method = env->GetObjectArrayElement(methods, i);
        ThrowIfPending(env, "reading a method");
        auto methodName = static_cast<jstring>(env->CallObjectMethod(method, c.methodGetName));
        ThrowIfPending(env, "reading a method name");
        if (jni::ReadText(env, methodName) != name) continue;
        jint modifiers = env->CallIntMethod(method, c.getModifiers);
        ThrowIfPending(env, "reading modifiers");
        // STATIC is one bit among several: public static is 0x0001 + 0x0008 = 0x0009, which masks
        // to 8 and counts as static, while public alone masks to 0.
        if (((modifiers & kStaticModifier) != 0) != isStatic) continue;
        auto parameters =
            static_cast<jobjectArray>(env->CallObjectMethod(method, c.getParameterTypes));
        ThrowIfPending(env, "reading parameter types");
        // Equal counts also keep arguments[k] within range in the loop below. A varargs method has
        // its array counted as one parameter.
        if (env->GetArrayLength(parameters) != static_cast<jsize>(arguments.size())) continue;
        bool fits = true;
        for (std::size_t k = 0; fits && k < arguments.size(); ++k) {
            auto parameter =
                static_cast<jclass>(env->GetObjectArrayElement(parameters, static_cast<jsize>(k)));
            ThrowIfPending(env, "reading a parameter type");
            fits = Accepts(c, env, parameter, arguments[k]);
            env->DeleteLocalRef(parameter);
        }
        if (!fits) continue;
        auto returnType = static_cast<jclass>(env->CallObjectMethod(method, c.getReturnType));
        ThrowIfPending(env, "reading a return type");
        if (!ReturnsAs(c, env, returnType, returns)) continue;
        // The id is not a reference, so it remains usable after this candidate's frame is gone.
        jmethodID id = env->FromReflectedMethod(method);
        ThrowIfPending(env, "taking a method");
        return id;
    }
    // For the method show and the text hi on com.example.AndroidPlugin, the message ends in
    // com.example.AndroidPlugin.show("hi").
    throw JavaException("java.lang.NoSuchMethodError: " + ClassName(c, env, type) + "." + describe);
}

// The JNI calls ending in A take a bare array of jvalue, so the kinds are dropped once matching is
// done. The order must stay as it was matched.
std::vector<jvalue> Values(const std::vector<Crossing>& arguments) {
    std::vector<jvalue> values;
    for (const Crossing& a : arguments) values.push_back(a.value);
    return values;
}

// JNI does not check that a jclass really is a class, and calling a static method on another
// object is undefined, so this is tested before the cast. The result is the reference that
// `javaClass` holds, not a new one, and must not be deleted by the caller.
jclass StaticTarget(const JniJavaInterop::Context& c, JNIEnv* env, const JavaObject& javaClass,
                    const std::string& describe) {
    jobject target = JniJavaInterop::Reference(javaClass);
    if (!target)
        throw JavaException("java.lang.NullPointerException: " + describe + " on a null class");
    // stringClass is itself an object, and the class of any class object is java.lang.Class.
    jclass classClass = env->GetObjectClass(c.stringClass);  // java.lang.Class
    bool isClass = env->IsInstanceOf(target, classClass);
    env->DeleteLocalRef(classClass);
    if (!isClass)
        throw JavaException("java.lang.IllegalArgumentException: " + describe + " on " +
                            javaClass.description() + ", which is not a class");
    return static_cast<jclass>(target);
}

std::string Signature(const std::string& method, const JavaArguments& arguments) {
    return method + "(" + DescribeJavaArguments(arguments) + ")";
}

}  // namespace

// The steps build on one another: reflection ids first, then String and the primitive types, then
// the app's class loader, then the engine's Java classes, which need that loader, and then their
// native methods. Host messages are routed to `engine` only at the very end, so a constructor that
// throws leaves an earlier backend's route untouched. The engine is kept by address and must
// outlive the route.
JniJavaInterop::JniJavaInterop(Engine& engine, JavaVM* vm, jobject appObject, JniOptions options)
    : context_(std::make_shared<Context>()) {
    Context& c = *context_;
    c.vm = vm;
    c.options = std::move(options);
    ThreadEnv env(vm);
    LocalFrame frame(env.get(), 32);

    jclass classClass = FindSystemClass(env.get(), "java/lang/Class");
    c.classGetName = Method(env.get(), classClass, "getName", "()Ljava/lang/String;");
    c.getMethods = Method(env.get(), classClass, "getMethods", "()[Ljava/lang/reflect/Method;");
    c.isInstance = Method(env.get(), classClass, "isInstance", "(Ljava/lang/Object;)Z");
    c.isAssignableFrom = Method(env.get(), classClass, "isAssignableFrom", "(Ljava/lang/Class;)Z");
    c.isPrimitive = Method(env.get(), classClass, "isPrimitive", "()Z");
    jclass methodClass = FindSystemClass(env.get(), "java/lang/reflect/Method");
    c.methodGetName = Method(env.get(), methodClass, "getName", "()Ljava/lang/String;");
    c.getModifiers = Method(env.get(), methodClass, "getModifiers", "()I");
    c.getParameterTypes =
        Method(env.get(), methodClass, "getParameterTypes", "()[Ljava/lang/Class;");
    c.getReturnType = Method(env.get(), methodClass, "getReturnType", "()Ljava/lang/Class;");
    c.stringClass = Global(env.get(), FindSystemClass(env.get(), "java/lang/String"));
    c.stringArrayClass = Global(env.get(), FindSystemClass(env.get(), "[Ljava/lang/String;"));
    // FindClass has no name for a primitive type. Its class object is read from the static field
    // TYPE of the box class, so Integer gives int and Void gives void.
    auto primitive = [&](const char* box) {
        jclass boxClass = FindSystemClass(env.get(), box);
        jfieldID typeField = env->GetStaticFieldID(boxClass, "TYPE", "Ljava/lang/Class;");
        ThrowIfPending(env.get(), "finding a primitive type");
        jobject type = env->GetStaticObjectField(boxClass, typeField);
        ThrowIfPending(env.get(), "reading a primitive type");
        return Global(env.get(), static_cast<jclass>(type));
    };
    c.intType = primitive("java/lang/Integer");
    c.voidType = primitive("java/lang/Void");

    // The app's class loader, from the given object's class (or the given class itself).
    if (!appObject) throw JavaException("the JNI backend needs an object of the app, got null");
    // An object that is itself a class stands for that class; asking for its class would give
    // java.lang.Class, whose loader is the boot loader and not the app's.
    jclass appClass = env->IsInstanceOf(appObject, classClass)
                          ? static_cast<jclass>(env->NewLocalRef(appObject))
                          : env->GetObjectClass(appObject);
    jmethodID getClassLoader =
        Method(env.get(), classClass, "getClassLoader", "()Ljava/lang/ClassLoader;");
    jobject loader = env->CallObjectMethod(appClass, getClassLoader);
    ThrowIfPending(env.get(), "taking the app's class loader");
    jclass loaderClass = FindSystemClass(env.get(), "java/lang/ClassLoader");
    // Java reports the boot loader as null.
    if (!loader) {
        // A class of the boot loader: the system loader is the nearest that can load apps.
        jmethodID system = env->GetStaticMethodID(loaderClass, "getSystemClassLoader",
                                                  "()Ljava/lang/ClassLoader;");
        ThrowIfPending(env.get(), "finding the system class loader");
        loader = env->CallStaticObjectMethod(loaderClass, system);
        ThrowIfPending(env.get(), "taking the system class loader");
    }
    c.loader = Global(env.get(), loader);
    c.loadClass =
        Method(env.get(), loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");

    // LoadClass uses c.loader and c.loadClass, so both must be set before this line.
    c.stageClass = Global(env.get(), LoadClass(c, env.get(), "org.pulsereel.stage.Stage"));
    // The type in the signature must equal the declared one: the field is found only if it is
    // declared as Object, whatever kind of activity it holds.
    c.currentActivity =
        env->GetStaticFieldID(c.stageClass, "currentActivity", "Ljava/lang/Object;");
    ThrowIfPending(env.get(), "finding Stage.currentActivity");
    c.runnableClass =
        Global(env.get(), LoadClass(c, env.get(), "org.pulsereel.stage.NativeRunnable"));
    // J is Java's long, which is 64 bits wide and so can carry the address of the work.
    c.runnableNew = Method(env.get(), c.runnableClass, "<init>", "(J)V");
    c.runnableTake = Method(env.get(), c.runnableClass, "take", "()J");

    // Names and signatures must match the native methods that the Java classes declare:
    // sendMessage takes three Strings, runNative one long, and neither returns anything. The
    // handlers receive a class as their second parameter, as static native methods do. A mismatch
    // makes the registration below throw.
    const JNINativeMethod stageNatives[] = {
        {const_cast<char*>("sendMessage"),
         const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"),
         reinterpret_cast<void*>(&NativeSendMessage)}};
    const JNINativeMethod runnableNatives[] = {{const_cast<char*>("runNative"),
                                                const_cast<char*>("(J)V"),
                                                reinterpret_cast<void*>(&NativeRunWork)}};
    env->RegisterNatives(c.stageClass, stageNatives, 1);
    ThrowIfPending(env.get(), "registering Stage.sendMessage");
    env->RegisterNatives(c.runnableClass, runnableNatives, 1);
    ThrowIfPending(env.get(), "registering NativeRunnable.runNative");

    std::lock_guard lock(route_mutex);
    route_engine = &engine;
    route_owner = this;
}

// If a second backend was made after this one, the route is the second's and stays. The context
// may live on after this, held by toasts that have not run yet.
JniJavaInterop::~JniJavaInterop() {
    std::lock_guard lock(route_mutex);
    if (route_owner == this) {
        route_engine = nullptr;
        route_owner = nullptr;
    }
}

jobject JniJavaInterop::Reference(const JavaObject& object) {
    // Borrowed from the handle: valid only while `object` or a copy of it lives.
    return static_cast<jobject>(object.handle().get());
}

JavaObject JniJavaInterop::CurrentActivity() {
    const Context& c = *context_;
    ThreadEnv env(c.vm);
    LocalFrame frame(env.get());
    // A null field is no error; Wrap turns it into an empty JavaObject.
    jobject activity = env->GetStaticObjectField(c.stageClass, c.currentActivity);
    ThrowIfPending(env.get(), "reading Stage.currentActivity");
    return Wrap(c.vm, env.get(), activity, "activity");
}

JavaObject JniJavaInterop::FindClass(const std::string& className) {
    const Context& c = *context_;
    ThreadEnv env(c.vm);
    LocalFrame frame(env.get());
    return Wrap(c.vm, env.get(), LoadClass(c, env.get(), className), "class " + className);
}

JavaObject JniJavaInterop::CallStaticObject(const JavaObject& javaClass, const std::string& method,
                                            const JavaArguments& arguments) {
    const Context& c = *context_;
    ThreadEnv env(c.vm);
    LocalFrame frame(env.get(), 32);
    const std::string describe = Signature(method, arguments);
    jclass target = StaticTarget(c, env.get(), javaClass, describe);
    // Conversion comes before Resolve, which tests the converted values against the parameter
    // types.
    std::vector<Crossing> converted = ToJava(c, env.get(), arguments);
    jmethodID id =
        Resolve(c, env.get(), target, method, true, Returns::Object, converted, describe);
    std::vector<jvalue> values = Values(converted);
    jobject result = env->CallStaticObjectMethodA(target, id, values.data());
    // Comes before the result is looked at, because a call that threw has no meaningful result.
    ThrowIfPending(env.get(), method);
    if (!result) return {};
    jclass resultClass = env->GetObjectClass(result);
    // The name is that of the object's class at run time, which may be a subclass of the declared
    // return type.
    return Wrap(c.vm, env.get(), result, ClassName(c, env.get(), resultClass) + " object");
}

void JniJavaInterop::CallStaticVoid(const JavaObject& javaClass, const std::string& method,
                                    const JavaArguments& arguments) {
    const Context& c = *context_;
    ThreadEnv env(c.vm);
    LocalFrame frame(env.get(), 32);
    const std::string describe = Signature(method, arguments);
    jclass target = StaticTarget(c, env.get(), javaClass, describe);
    std::vector<Crossing> converted = ToJava(c, env.get(), arguments);
    // A static method that returns a value is not found here, even if name and parameters match.
    jmethodID id = Resolve(c, env.get(), target, method, true, Returns::Void, converted, describe);
    std::vector<jvalue> values = Values(converted);
    env->CallStaticVoidMethodA(target, id, values.data());
    ThrowIfPending(env.get(), method);
}

std::optional<std::string> JniJavaInterop::CallStaticString(const JavaObject& javaClass,
                                                            const std::string& method,
                                                            const JavaArguments& arguments) {
    const Context& c = *context_;
    ThreadEnv env(c.vm);
    LocalFrame frame(env.get(), 32);
    const std::string describe = Signature(method, arguments);
    jclass target = StaticTarget(c, env.get(), javaClass, describe);
    std::vector<Crossing> converted = ToJava(c, env.get(), arguments);
    jmethodID id = Resolve(c, env.get(), target, method, true, Returns::Text, converted, describe);
    std::vector<jvalue> values = Values(converted);
    // The cast holds because Resolve with Returns::Text accepts only methods declared to return
    // String.
    auto result = static_cast<jstring>(env->CallStaticObjectMethodA(target, id, values.data()));
    ThrowIfPending(env.get(), method);
    // A null String becomes no value, which callers can tell from an empty text.
    if (!result) return std::nullopt;
    return jni::ReadText(env.get(), result);
}

void JniJavaInterop::CallVoid(const JavaObject& object, const std::string& method,
                              const JavaArguments& arguments) {
    const Context& c = *context_;
    ThreadEnv env(c.vm);
    LocalFrame frame(env.get(), 32);
    const std::string describe = Signature(method, arguments);
    jobject target = Reference(object);
    if (!target)
        throw JavaException("java.lang.NullPointerException: " + describe + " on a null reference");
    std::vector<Crossing> converted = ToJava(c, env.get(), arguments);
    // The search starts at the object's class at run time, so public methods of a subclass are
    // found as well. A class passed as `object` is searched as a java.lang.Class, not for its
    // static methods.
    jclass type = env->GetObjectClass(target);
    jmethodID id = Resolve(c, env.get(), type, method, false, Returns::Void, converted, describe);
    std::vector<jvalue> values = Values(converted);
    env->CallVoidMethodA(target, id, values.data());
    ThrowIfPending(env.get(), method);
}

// Moves the function to the heap and gives its address to a Java runnable, which calls back into
// NativeRunWork. Ownership changes hands exactly once, at release(): before it the unique_ptr
// frees the work on an exception, after it either the Java side or the failure branch below does.
void JniJavaInterop::RunOnUiThread(const JavaObject& activity, std::function<void()> runnable) {
    const Context& c = *context_;
    jobject target = Reference(activity);
    if (!target) throw JavaException("java.lang.NullPointerException: runOnUiThread on null");
    ThreadEnv env(c.vm);
    LocalFrame frame(env.get());
    jclass activityClass = env->GetObjectClass(target);
    jmethodID runOnUiThread =
        Method(env.get(), activityClass, "runOnUiThread", "(Ljava/lang/Runnable;)V");

    auto work = std::make_unique<std::function<void()>>(std::move(runnable));
    jobject posted =
        env->NewObject(c.runnableClass, c.runnableNew, reinterpret_cast<jlong>(work.get()));
    ThrowIfPending(env.get(), "making a runnable");
    // From here the Java runnable owns the work: it frees it when it runs.
    std::function<void()>* handedOver = work.release();
    // The work may have run and been freed by the time this returns, so handedOver must not be
    // dereferenced after it.
    env->CallVoidMethod(target, runOnUiThread, posted);
    if (env->ExceptionCheck()) {
        // Posting failed. Whoever takes the work first owns it: if the runnable did not run,
        // it is freed here; the exception is raised again for ThrowIfPending.
        jthrowable thrown = env->ExceptionOccurred();
        // No Java method may be called while an exception is pending, so it is set aside for the
        // call to take() and raised again afterwards.
        env->ExceptionClear();
        // A non-zero answer means that the work was still waiting and now belongs to this side.
        // With 0 the runnable took it first, and deleting it here would free it twice.
        if (env->CallLongMethod(posted, c.runnableTake) != 0) delete handedOver;
        // Drops an exception from take() itself, so that the original failure is the one reported.
        env->ExceptionClear();
        env->Throw(thrown);
        ThrowIfPending(env.get(), "runOnUiThread");
    }
}

void JniJavaInterop::ShowToast(const JavaObject& activity, const std::string& text, int duration) {
    // The runnable holds what it needs: it may run after this backend is gone.
    std::shared_ptr<Context> shared = context_;
    // Returning means only that the toast was posted. A failure inside the lambda, such as a
    // missing toast class, happens later under NativeRunWork, which logs it, so the caller does
    // not see it. The copy of `activity` keeps its global reference alive until then.
    RunOnUiThread(activity, [shared, activity, text, duration] {
        const Context& c = *shared;
        ThreadEnv env(c.vm);
        LocalFrame frame(env.get(), 32);
        jclass toastClass = LoadClass(c, env.get(), c.options.toastClass);
        // The two arguments and the duration after them must stand in makeText's order: context,
        // text, length. Android's other makeText takes an int resource id in second place, which a
        // text does not fit, so the overload with CharSequence is chosen.
        std::vector<Crossing> arguments = ToJava(c, env.get(), {activity, text});
        jvalue length{};
        length.i = duration;
        arguments.push_back({Crossing::Kind::Int, length});
        jmethodID makeText =
            Resolve(c, env.get(), toastClass, "makeText", true, Returns::Object, arguments,
                    "makeText(activity, \"" + text + "\", " + std::to_string(duration) + ")");
        std::vector<jvalue> values = Values(arguments);
        jobject toast = env->CallStaticObjectMethodA(toastClass, makeText, values.data());
        ThrowIfPending(env.get(), "makeText");
        if (!toast) throw JavaException("java.lang.NullPointerException: makeText gave null");
        jclass madeClass = env->GetObjectClass(toast);
        // show has a fixed signature without arguments, so a plain lookup by name is enough and
        // Resolve is not needed.
        jmethodID show = Method(env.get(), madeClass, "show", "()V");
        env->CallVoidMethod(toast, show);
        ThrowIfPending(env.get(), "show");
    });
}

}  // namespace stage
