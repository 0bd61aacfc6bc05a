package com.example.reel;

import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.TimeUnit;
import org.pulsereel.stage.Stage;

/**
 * The desktop stand-in of the host app's activity: what the core uses of an Android activity,
 * which is runOnUiThread. Its UI thread is a single thread of its own that runs posted work in
 * order, as Android's main looper does.
 */
public final class HostActivity {
    private static final String UI_THREAD_NAME = "host UI thread";
    private final ExecutorService uiThread =
            Executors.newSingleThreadExecutor(work -> {
                Thread thread = new Thread(work, UI_THREAD_NAME);
                thread.setDaemon(true);
                return thread;
            });

    /** Starts the stand-in app: makes its activity the player's current one. */
    public static HostActivity launch() {
        HostActivity activity = new HostActivity();
        Stage.currentActivity = activity;
        return activity;
    }

    /** An activity that has finished: its UI thread has quit, so posting to it fails. */
    public static HostActivity finished() {
        HostActivity activity = new HostActivity();
        activity.uiThread.shutdown();
        return activity;
    }

    public void runOnUiThread(Runnable work) {
        uiThread.execute(work);
    }

    /** Blocks until everything posted so far has run. */
    public void waitForUiThread() throws Exception {
        uiThread.submit(() -> {}).get(10, TimeUnit.SECONDS);
    }

    static boolean onUiThread() {
        return Thread.currentThread().getName().equals(UI_THREAD_NAME);
    }

    @Override
    public String toString() {
        return "activity";
    }
}
