package org.pulsereel.stage;

/**
 * The engine's end of the bridge between the app's Java code and the native core.
 *
 * <p>The activity that hosts the player keeps {@link #currentActivity} up to date (it sets
 * itself there when it is created and when it comes to the front); the core reads it whenever it
 * needs the activity. The host sends its messages into the core through {@link #sendMessage}.
 * The field is typed {@code Object} so that this class needs no Android class to compile.
 */
public final class Stage {
    private Stage() {}

    /** The player's current activity, or null before there is one. */
    public static volatile Object currentActivity;

    /**
     * A host message: calls the public operation {@code operation} of a component on the scene
     * object named {@code objectName}, with {@code text} as its one argument, or with none when
     * {@code text} is null. Any thread may send; the core delivers the message in its next frame,
     * so this returns before the operation has run.
     *
     * @throws IllegalStateException when no core is running to receive it
     * @throws NullPointerException when {@code objectName} or {@code operation} is null
     */
    public static native void sendMessage(String objectName, String operation, String text);
}
