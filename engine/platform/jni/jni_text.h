// stage — texts between the core (UTF-8) and Java (UTF-16).
//
// Java strings are UTF-16. JNI's own "UTF" functions speak modified UTF-8, in which a
// character outside the Basic Multilingual Plane (most emoji) is two 3-byte surrogates and
// U+0000 is two bytes, so standard UTF-8 texts would be mangled on the way. The JNI backend
// therefore converts here and crosses with NewString / GetStringChars.
#pragma once

#include <string>
#include <string_view>

namespace stage::jni {

// Standard UTF-8 to UTF-16. Malformed UTF-8 (a bad lead or continuation byte, a truncated or
// overlong sequence, an encoded surrogate, a value past U+10FFFF) throws JavaException naming
// the byte offset: a text the core cannot state exactly is not sent.
std::u16string Utf8ToUtf16(std::string_view utf8);

// UTF-16 to standard UTF-8. Java strings may hold an unpaired surrogate, which has no UTF-8
// form; it becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace stage::jni
