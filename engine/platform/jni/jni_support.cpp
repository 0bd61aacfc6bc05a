/*
 * Gives native code scoped access to the Java VM and turns failed JNI steps into JavaException. A
 * ThreadEnv supplies the JNIEnv that the other helpers work on, so it must be made before a
 * LocalFrame and outlive it: the frame has to pop before the thread detaches. NewText and ReadText
 * carry strings across through the converters of jni_text, and report Java failures through
 * ThrowIfPending.
 */
#include "engine/platform/jni/jni_support.h"

#include "engine/platform/java_interop.h"
#include "engine/platform/jni/jni_text.h"

namespace stage::jni {

ThreadEnv::ThreadEnv(JavaVM* vm) : vm_(vm) {
    void* env = nullptr;
    jint status = vm->GetEnv(&env, JNI_VERSION_1_6);
    // A ThreadEnv nested inside another finds the thread attached, leaves attached_ false and so
    // does not detach it under the outer scope.
    if (status == JNI_EDETACHED) {
        JavaVMAttachArgs arguments{JNI_VERSION_1_6, const_cast<char*>("stage native caller"),
                                   nullptr};
#ifdef __ANDROID__
        // Android's jni.h declares this parameter as JNIEnv**, the desktop one as void**.
        status = vm->AttachCurrentThread(reinterpret_cast<JNIEnv**>(&env), &arguments);
#else
        status = vm->AttachCurrentThread(&env, &arguments);
#endif
        if (status != JNI_OK)
            throw JavaException("cannot attach this thread to the Java VM (JNI error " +
                                std::to_string(status) + ")");
        attached_ = true;
    } else if (status != JNI_OK) {
        throw JavaException("the Java VM does not offer JNI 1.6 (JNI error " +
                            std::to_string(status) + ")");
    }
    env_ = static_cast<JNIEnv*>(env);
}

ThreadEnv::~ThreadEnv() {
    if (attached_) vm_->DetachCurrentThread();
}

LocalFrame::LocalFrame(JNIEnv* env, jint capacity) : env_(env) {
    // Throwing from the constructor keeps the destructor from running, so a failed push is not
    // followed by an unmatched pop.
    if (env->PushLocalFrame(capacity) != 0) {
        ThrowIfPending(env, "making room for local references");
        throw JavaException("java.lang.OutOfMemoryError: no room for local references");
    }
}

void ThrowIfPending(JNIEnv* env, std::string_view doing) {
    if (!env->ExceptionCheck()) return;
    jthrowable thrown = env->ExceptionOccurred();
    // Must come before the calls below, since JNI forbids most functions while an exception is
    // pending; `thrown` still refers to the throwable.
    env->ExceptionClear();
    std::string text;
    jclass type = env->GetObjectClass(thrown);
    jmethodID toString = env->GetMethodID(type, "toString", "()Ljava/lang/String;");
    auto described =
        toString ? static_cast<jstring>(env->CallObjectMethod(thrown, toString)) : nullptr;
    // toString() can itself throw or return null; the fallback text then names only the step.
    if (env->ExceptionCheck() || !described) {
        env->ExceptionClear();
        text = "a Java exception while " + std::string(doing);
    } else {
        text = ReadText(env, described);
        env->DeleteLocalRef(described);
    }
    env->DeleteLocalRef(type);
    env->DeleteLocalRef(thrown);
    throw JavaException(text);
}

jstring NewText(JNIEnv* env, std::string_view text) {
    std::u16string utf16 = Utf8ToUtf16(text);
    jstring made = env->NewString(reinterpret_cast<const jchar*>(utf16.data()),
                                  static_cast<jsize>(utf16.size()));
    ThrowIfPending(env, "making a Java string");
    return made;
}

std::string ReadText(JNIEnv* env, jstring text) {
    const jsize length = env->GetStringLength(text);
    const jchar* chars = env->GetStringChars(text, nullptr);
    if (!chars) {
        ThrowIfPending(env, "reading a Java string");
        throw JavaException("java.lang.OutOfMemoryError: reading a Java string");
    }
    // The length is passed explicitly because GetStringChars does not promise a terminator, and
    // the text is copied out before the release ends the life of `chars`.
    std::string utf8 = Utf16ToUtf8(
        std::u16string_view(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(length)));
    env->ReleaseStringChars(text, chars);
    return utf8;
}

}  // namespace stage::jni
