/*
 * Builds an off-screen GL ES 3.0 context step by step through EGL and takes it down again.
 * Create() picks a display, then a configuration, a context and, on the fallback path, a 1×1
 * surface, storing each handle in the object as soon as it exists. A throw midway therefore runs
 * the destructor, which releases what was made so far. MakeCurrent() is the last EGL step and must
 * come before the GL queries that fill the description.
 */
#include "engine/render/headless_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

#include "engine/render/gl.h"

namespace stage {

namespace {

// eglGetError() also resets the error, so this has to run straight after the failing call. The
// text is built before unwinding starts, so the destructor's own EGL calls cannot change the code
// it shows.
std::string EglErrorText(const char* what) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string("cannot create the headless GL ES 3.0 device: ") + what + " (EGL error " +
           code + ")";
}

// Matches whole words in a space-separated list. Looking for "EGL_KHR_image" in
// "EGL_KHR_image_base EGL_KHR_image", the first hit is followed by '_' and is skipped, and the
// second ends at the terminator and counts. A null list has no extensions.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    std::size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)); p += length)
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0')) return true;
    return false;
}

}  // namespace

std::unique_ptr<HeadlessContext> HeadlessContext::Create() {
    std::unique_ptr<HeadlessContext> self(new HeadlessContext());
    EGLDisplay display = EGL_NO_DISPLAY;
    bool surfaceless = false;

    // The surfaceless platform needs neither a display server nor a surface.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay) {
            display =
                getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
            // Stays false when the platform is advertised but yields no display, so the default
            // display and the pbuffer are used together.
            surfaceless = display != EGL_NO_DISPLAY;
        }
    }
    if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY) throw GraphicsError(EglErrorText("no EGL display"));

    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor))
        throw GraphicsError(EglErrorText("eglInitialize failed"));
    // Stored only after eglInitialize succeeded: a null display_ tells the destructor that there
    // is nothing to terminate.
    self->display_ = display;
    // eglCreateContext makes a context for whichever API is bound, so this has to come first.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) throw GraphicsError(EglErrorText("GL ES is not available"));

    // The surface type is written out even when it is 0, because EGL otherwise asks for window
    // support, which a surfaceless display need not offer.
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES3_BIT,
                                       EGL_SURFACE_TYPE,
                                       surfaceless ? 0 : EGL_PBUFFER_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed with no match, hence the separate test of count.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0)
        throw GraphicsError(EglErrorText("no EGL configuration for GL ES 3.0"));

    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                                        EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) throw GraphicsError(EglErrorText("eglCreateContext failed"));
    self->context_ = context;

    if (!surfaceless) {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        EGLSurface surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
        if (surface == EGL_NO_SURFACE)
            throw GraphicsError(EglErrorText("eglCreatePbufferSurface failed"));
        self->surface_ = surface;
    }
    self->MakeCurrent();

    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    self->description_ = std::string(surfaceless ? "EGL surfaceless" : "EGL pbuffer") + ", " +
                         (renderer ? renderer : "unknown renderer") + ", " +
                         (version ? version : "");
    return self;
}

HeadlessContext::~HeadlessContext() {
    if (!display_) return;
    // A context or surface that is still current is only marked for deletion, so it is released
    // from the thread first.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface_) eglDestroySurface(display_, surface_);
    if (context_) eglDestroyContext(display_, context_);
    eglTerminate(display_);
}

void HeadlessContext::MakeCurrent() {
    // Without a pbuffer the context is bound with no surface at all, and drawing then has to go to
    // framebuffer objects.
    auto surface = static_cast<EGLSurface>(surface_ ? surface_ : EGL_NO_SURFACE);
    if (!eglMakeCurrent(display_, surface, surface, context_))
        throw GraphicsError(EglErrorText("eglMakeCurrent failed"));
}

}  // namespace stage
