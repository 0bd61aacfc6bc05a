package org.pulsereel.stage;

/**
 * Native work that the core hands to the host's UI thread (through the activity's
 * runOnUiThread). It runs at most once: the native side owns the work until it is taken, either
 * by {@link #run} or by the core when posting failed.
 */
final class NativeRunnable implements Runnable {
    private long work;

    private NativeRunnable(long work) {
        this.work = work;
    }

    /** Hands the native work over exactly once; 0 afterwards. */
    synchronized long take() {
        long taken = work;
        work = 0;
        return taken;
    }

    @Override
    public void run() {
        long taken = take();
        if (taken != 0) runNative(taken);
    }

    private static native void runNative(long work);
}
