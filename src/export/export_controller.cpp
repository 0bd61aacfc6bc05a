#include "src/export/export_controller.h"

#include <cmath>
#include <cstdio>

#include "engine/content/asset_database.h"
#include "engine/content/bundle.h"
#include "engine/platform/application.h"
#include "src/shared/logger_helper.h"

// The fields content can set; the photos, the song clip and the random plan are filled by
// code only.
STAGE_REGISTER(ExportController) {
    type.Field("currentCanvasMode", &ExportController::currentCanvasMode)
        .Field("videoResolution", &ExportController::videoResolution)
        .Field("motionEnabled", &ExportController::motionEnabled)
        .Field("beatEnabled", &ExportController::beatEnabled)
        .Field("isImageSelect", &ExportController::isImageSelect)
        .Field("motionType", &ExportController::motionType)
        .Field("motionSpeed", &ExportController::motionSpeed)
        .Field("themeToLoad", &ExportController::themeToLoad)
        .Field("imagesPath", &ExportController::imagesPath)
        .Field("audioPath", &ExportController::audioPath)
        .Field("beatValue", &ExportController::beatValue)
        .Field("simulationValue", &ExportController::simulationValue)
        .Field("VideoMinutes", &ExportController::VideoMinutes)
        .Field("VideoSeconds", &ExportController::VideoSeconds)
        .Field("exportableTransition", &ExportController::exportableTransition)
        .Field("exportableParticle", &ExportController::exportableParticle)
        .Field("exportableLyricsTemplate", &ExportController::exportableLyricsTemplate)
        .Field("slideDuration", &ExportController::slideDuration)
        .Field("slideCompleteDuration", &ExportController::slideCompleteDuration)
        .Field("appName", &ExportController::appName)
        .Field("countOfWhenAdShouldShow", &ExportController::countOfWhenAdShouldShow)
        .Field("inputedText", &ExportController::inputedText)
        .Field("_isRandomEnabled", &ExportController::_isRandomEnabled)
        .Field("grayScaleLevel", &ExportController::grayScaleLevel)
        .Field("imgAlpha", &ExportController::imgAlpha)
        .Operation("DoCleanUp", &ExportController::DoCleanUp);
}

void ExportController::Awake() {
    if (instance) {
        stage::Engine::DestroyImmediate(gameObject());
        return;
    }
    instance = *this;
    gameObject().DontDestroyOnLoad();
}

void ExportController::Start() {
    appName = stage::Application::productName();
}

void ExportController::SetVideoLength(float totalSeconds) {
    VideoMinutes = std::floor(totalSeconds / 60);
    VideoSeconds = totalSeconds;
    // Each part rounded to a whole number, at least two digits.
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld", std::lround(VideoMinutes),
                  std::lround(std::fmod(totalSeconds, 60.0f)));
    LoggerHelper::Print(text);
}

void ExportController::DoCleanUp() {
    try {
        VideoMinutes = 0;
        VideoSeconds = 0;
        exportableTransition.Reset();
        exportableParticle.Reset();
        exportableLyricsTemplate.Reset();

        slideDuration = AppConstant::VIDEODUARAION;
        imagesPath.clear();
        isImageSelect = false;
        selectionAudioClip.reset();
        audioPath.clear();

        selectedImagesSprites.clear();
        lstOfRandomAnimation.clear();

        // Photos and the song were freed as the record let go of them (nothing here waits for
        // a collector); content assets that no live object needs any more go now, and so do
        // the opened bundles.
        stage::AssetDatabase::Main().UnloadUnused();
        stage::BundleCache::Main().Clear();
    } catch (const std::exception& e) {
        stage::Log::Error(std::string("Found an error on DoCleanUp() ") + e.what());
    }
}
