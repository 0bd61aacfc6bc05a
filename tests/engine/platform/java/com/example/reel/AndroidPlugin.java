package com.example.reel;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Objects;
import org.pulsereel.stage.Stage;

/**
 * The desktop stand-in of the host app's plugin class: every method the core calls, with the
 * parameter and result types of the host's own, recording each call as "name(arguments)"
 * (with " [ui]" when made on the UI thread). Methods that take the activity use it, so a null
 * activity fails as it would in the host. The static methods at the end are the tests'
 * controls.
 */
public final class AndroidPlugin {
    private static final AndroidPlugin shared = new AndroidPlugin();
    private static final List<String> calls = new ArrayList<>();
    private static final Map<String, String[]> answers = new HashMap<>();
    private static String failure;
    private static String videoFolder = "";
    private static String defaultMusicPath = "";
    private static String bannerId = "";
    private static String interstitialId = "";

    public static AndroidPlugin instance() {
        record("instance");
        return shared;
    }

    public static void setContext(HostActivity activity) { recordWith("setContext", activity); }
    public static void setTestMode(HostActivity activity) { recordWith("setTestMode", activity); }
    public static void POPVideoStart(HostActivity activity) { recordWith("POPVideoStart", activity); }
    public static void LuanchApp(HostActivity activity) { recordWith("LuanchApp", activity); }
    public static void CallHome(HostActivity activity) { recordWith("CallHome", activity); }
    public static void GoBack(HostActivity activity) { recordWith("GoBack", activity); }
    public static void ChoosePhotos(HostActivity activity) { recordWith("ChoosePhotos", activity); }
    public static void ArrangePhotos(HostActivity activity) { recordWith("ArrangePhotos", activity); }
    public static void ChooseMusic(HostActivity activity) { recordWith("ChooseMusic", activity); }
    public static void ShowMotionEffect(HostActivity activity) { recordWith("ShowMotionEffect", activity); }
    public static void ShowNoEditableText(HostActivity activity) { recordWith("ShowNoEditableText", activity); }
    public static void CallParticleStore(HostActivity activity) { recordWith("CallParticleStore", activity); }
    public static void GotoLauncherActivity(HostActivity activity) { recordWith("GotoLauncherActivity", activity); }

    public static void SetTextData(HostActivity activity, String text) {
        Objects.requireNonNull(activity, "activity");
        record("SetTextData", activity, text);
    }

    public static void videoComplete(String path) { record("videoComplete", path); }

    public void playerscreen(String[] paths) { record("playerscreen", (Object) paths); }

    public static String getDirectoryDCIM(HostActivity activity) {
        recordWith("getDirectoryDCIM", activity);
        return videoFolder;
    }

    public static String GetDefaultMusicPath(HostActivity activity) {
        recordWith("GetDefaultMusicPath", activity);
        return defaultMusicPath;
    }

    public static String getBanner(HostActivity activity) {
        recordWith("getBanner", activity);
        return bannerId;
    }

    public static String getInter(HostActivity activity) {
        recordWith("getInter", activity);
        return interstitialId;
    }

    private static void recordWith(String method, HostActivity activity) {
        Objects.requireNonNull(activity, "activity");
        record(method, activity);
    }

    // Records a call, after the failure a test asked for (which the call then throws instead).
    static void record(String method, Object... arguments) {
        String[] answer;
        synchronized (AndroidPlugin.class) {
            if (failure != null) {
                String message = failure;
                failure = null;
                throw new IllegalStateException(message);
            }
            StringBuilder line = new StringBuilder(method).append('(');
            for (int i = 0; i < arguments.length; ++i) {
                if (i > 0) line.append(", ");
                line.append(describe(arguments[i]));
            }
            line.append(')');
            if (HostActivity.onUiThread()) line.append(" [ui]");
            calls.add(line.toString());
            answer = answers.get(method);
        }
        // The host answers some calls with a host message, from the thread the call came on.
        if (answer != null) Stage.sendMessage(answer[0], answer[1], answer[2]);
    }

    private static String describe(Object argument) {
        if (argument == null) return "null";
        if (argument instanceof String) return "\"" + argument + "\"";
        if (argument instanceof String[]) {
            StringBuilder list = new StringBuilder("[");
            String[] texts = (String[]) argument;
            for (int i = 0; i < texts.length; ++i)
                list.append(i > 0 ? ", \"" : "\"").append(texts[i]).append('"');
            return list.append(']').toString();
        }
        return argument.toString();
    }

    // --- the tests' controls

    /** Forgets the calls, answers and failure of an earlier test, and sets the texts returned. */
    public static synchronized void reset(String folder, String musicPath, String banner,
                                          String interstitial) {
        calls.clear();
        answers.clear();
        failure = null;
        videoFolder = folder;
        defaultMusicPath = musicPath;
        bannerId = banner;
        interstitialId = interstitial;
    }

    /** The calls made since the last take, one a line. */
    public static synchronized String takeCalls() {
        String taken = String.join("\n", calls);
        calls.clear();
        return taken;
    }

    /** The next call throws IllegalStateException(message). */
    public static synchronized void failNextCall(String message) { failure = message; }

    /** After each call named `method`, the host sends objectName.operation(text). */
    public static synchronized void answer(String method, String objectName, String operation,
                                           String text) {
        answers.put(method, new String[] {objectName, operation, text});
    }

    public static synchronized void answer(String method, String objectName, String operation) {
        answers.put(method, new String[] {objectName, operation, null});
    }

    /** The code points of `text` as Java sees them: "U+0041 U+1F3AC". */
    public static String codePoints(String text) {
        StringBuilder points = new StringBuilder();
        text.codePoints().forEach(point -> {
            if (points.length() > 0) points.append(' ');
            points.append(String.format("U+%04X", point));
        });
        return points.toString();
    }

    /** Sends a host message from a new Java thread and waits for it to be sent. */
    public static void sendFromNewThread(String objectName, String operation, String text)
            throws Throwable {
        Throwable[] failed = new Throwable[1];
        Thread sender = new Thread(() -> {
            try {
                Stage.sendMessage(objectName, operation, text);
            } catch (Throwable e) {
                failed[0] = e;
            }
        }, "host sender");
        sender.start();
        sender.join();
        if (failed[0] != null) throw failed[0];
    }

    /** The current thread's name, for the tests that check where a call ran. */
    public static String threadName() { return Thread.currentThread().getName(); }
}
