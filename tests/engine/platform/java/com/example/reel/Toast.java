package com.example.reel;

/** The desktop stand-in of android.widget.Toast: showing one records it with the plugin's calls. */
public final class Toast {
    private final String text;
    private final int duration;

    private Toast(String text, int duration) {
        this.text = text;
        this.duration = duration;
    }

    public static Toast makeText(HostActivity context, CharSequence text, int duration) {
        java.util.Objects.requireNonNull(context, "context");
        return new Toast(text.toString(), duration);
    }

    public void show() {
        AndroidPlugin.record("toast", text, duration);
    }
}
