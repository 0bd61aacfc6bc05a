// stage — the small JNI helpers the JNI backend is built from (internal to the backend).
//
// ThreadEnv gives the calling thread its JNIEnv, attaching a thread the VM does not know and
// detaching it again when the scope ends. LocalFrame frees every local reference made inside
// its scope. ThrowIfPending turns a pending Java exception into a JavaException with the Java
// text and clears it, so no exception is left pending behind a failed call.
#pragma once

#include <jni.h>

#include <string>
#include <string_view>

namespace stage::jni {

class ThreadEnv {
  public:
    explicit ThreadEnv(JavaVM* vm);
    ~ThreadEnv();
    ThreadEnv(const ThreadEnv&) = delete;
    ThreadEnv& operator=(const ThreadEnv&) = delete;

    JNIEnv* operator->() const { return env_; }
    JNIEnv* get() const { return env_; }
    // True when this scope attached the thread (it detaches it at the end).
    bool attached() const { return attached_; }

  private:
    JavaVM* vm_;
    JNIEnv* env_ = nullptr;
    bool attached_ = false;
};

class LocalFrame {
  public:
    explicit LocalFrame(JNIEnv* env, jint capacity = 16);
    ~LocalFrame() { env_->PopLocalFrame(nullptr); }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

  private:
    JNIEnv* env_;
};

// Throws JavaException("<Throwable.toString()>") when a Java exception is pending, after
// clearing it. `doing` names the step for the rare exception whose text cannot be read.
void ThrowIfPending(JNIEnv* env, std::string_view doing);

// A Java string from UTF-8, through UTF-16 (a local reference).
jstring NewText(JNIEnv* env, std::string_view text);
// A Java string's text as UTF-8. `text` must not be null.
std::string ReadText(JNIEnv* env, jstring text);

}  // namespace stage::jni
