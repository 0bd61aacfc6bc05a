// Named constants: scene names, stored-setting keys and the app's defaults.
#pragma once

// Gathers fixed values that other code refers to by name, so that a scene, a stored key or a
// default is spelled in one place. There is no state and nothing to call.
struct AppConstant {
    static constexpr const char* SPLASH = "Splash";
    static constexpr const char* PREVIEW = "MainMenu";
    static constexpr const char* RENDERING = "CardSlideScene";

    // These texts are keys of stored settings: changing one loses sight of what users have already
    // saved under it.
    static constexpr const char* TRANSITION = "TRANS";
    static constexpr const char* WATERMARKKEY = "WatermarkStatus";
    static constexpr const char* RATEUSKEY = "RateUsDialog";
    static constexpr const char* VIDEORESOLUTIONKEY = "VIDEORESOLUTION";
    static constexpr const char* CUTTOBEATKEY = "CUTTOBEAT";  // 1: cuts on the beat

    // SongFit multiplies this by the photo count and VideoLimits divides by it, so changing it
    // moves both limits.
    static constexpr float VIDEODUARAION = 2.0f;  // seconds per photo
    static constexpr int BUTTONCOUNTFORAD = 3;
    static constexpr bool MOTIONENABLED = true;
    static constexpr bool BEATENABLED = false;
    static constexpr const char* MotionX = "MotionX";
    static constexpr const char* MotionY = "MotionY";
    static constexpr const char* MotionD = "MotionD";
    static constexpr float MotionSpeed = 1.0f;
    static constexpr int TARGETFPS = 30;
    static constexpr float GRAYSCALERESETVAL = 0.0f;
    static constexpr float COLORRESETVALUE = 1.0f;

    // The ad networks' published test identifiers.
    static constexpr const char* REWARDGID = "ca-app-pub-3940256099942544/5224354917";
    static constexpr const char* FBID = "IMG_16_9_APP_INSTALL#YOUR_PLACEMENT_ID";
};
