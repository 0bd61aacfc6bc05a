/*
 * Takes the host's user data through a delayed, two-stage intake. OnLoadUserData mutes the music,
 * marks the images as not loaded and starts LoadUserData, which waits, parses the record, clears
 * the old particle children and hands photos, song and canvas mode to their managers. The photo
 * loader's callback, OnImageSpriteLoaded, then selects the transition and the particle effect from
 * the stored record. The stages share userThemeData and the intake counter, which decides whether
 * a waiting task may still go on.
 */
#include "src/catalogue/button_generator.h"

#include <exception>

#include "engine/core/log_excerpt.h"
#include "src/catalogue/catalogue_events.h"
#include "src/catalogue/particle_manager.h"
#include "src/catalogue/transaction_manager.h"
#include "src/music/audio_manager.h"
#include "src/shared/logger_helper.h"
#include "src/shared/utility.h"
#include "src/slideshow/image_controller.h"
#include "src/slideshow/particle_effect_data.h"
#include "src/slideshow/projector.h"

// The strings are the names the engine registers, separate from the C++ identifiers. The two
// bundles, sceneParticleData and userThemeData are not registered as fields.
STAGE_REGISTER(ButtonGenerator) {
    type.Field("sceneParticle", &ButtonGenerator::sceneParticle)
        .Field("parentOfTransition", &ButtonGenerator::parentOfTransition)
        .Field("transitionBtn", &ButtonGenerator::transitionBtn)
        .Field("transitionBtnParent", &ButtonGenerator::transitionBtnParent)
        .Field("tempStorage", &ButtonGenerator::tempStorage)
        .Field("BgBtn", &ButtonGenerator::BgBtn)
        .Field("categoryParent", &ButtonGenerator::categoryParent)
        .Field("categoryButton", &ButtonGenerator::categoryButton)
        .Field("bgParticleParent", &ButtonGenerator::bgParticleParent)
        .Field("parentOfParticle", &ButtonGenerator::parentOfParticle)
        .Field("particleBtn", &ButtonGenerator::particleBtn)
        .Field("particleMoreBtn", &ButtonGenerator::particleMoreBtn)
        .Field("particleBtnParent", &ButtonGenerator::particleBtnParent)
        .Field("isImageLoaded", &ButtonGenerator::isImageLoaded)
        .Field("isMusicLoaded", &ButtonGenerator::isMusicLoaded)
        .Operation("OnLoadUserData", &ButtonGenerator::OnLoadUserData)
        .Operation("GenerateParticle", &ButtonGenerator::GenerateParticle)
        .Operation("OnImageSpriteLoaded", &ButtonGenerator::OnImageSpriteLoaded)
        .Operation("CleanAllCurrenlyLoadedAsset", &ButtonGenerator::CleanAllCurrenlyLoadedAsset);
}

void ButtonGenerator::Awake() {
    if (!instance) instance = *this;
}

// Points into the particle object's component, so fetch it anew for each use rather than keeping
// it: the object can be destroyed in between.
SynchronizablePlugins* ButtonGenerator::sceneParticlePlugin() const {
    ParticleEffectData* data = sceneParticleData.Get();
    return data ? &data->AllUsedSynchronizablePlugins : nullptr;
}

void ButtonGenerator::OnLoadUserData(const std::string& json) {
    if (TransactionManager* transitions = TransactionManager::instance.Get())
        transitions->lastLoadedTransition = 0;
    try {
        catalogue::events->userDataArrived.Invoke();
        Utility::SetTimeScaleTo1();
        AudioManager& music = *AudioManager::instance;
        // Stays false until OnImageSpriteLoaded sets it again for the new photos.
        music.isImageLoaded = false;
        music.MuteAudio();
        LoggerHelper::Print("OnLoadUserData is " + stage::LogExcerpt(json));
        // Each intake takes the next number. If two arrive within the wait they get 1 and 2; when
        // the first wakes, it compares 1 with the counter's 2 and ends.
        StartTask(LoadUserData(json, ++intakeGeneration_));
    } catch (const std::exception& e) {
        catalogue::events->userDataRefused.Invoke();
        LoggerHelper::Print(std::string("Found an error on OnLoadUserData()") + e.what());
    }
}

// Works apart from the intake: the text goes straight on, with no wait and no change here to the
// counter or the stored record.
void ButtonGenerator::GenerateParticle(const std::string& json) {
    ParticleManager::instance->GenerateParticleButtons(json);
}

// The text is taken by value because the task outlives the call that started it; a reference could
// dangle after the wait.
stage::Task ButtonGenerator::LoadUserData(std::string json, std::uint64_t generation) {
    AudioManager::instance->MuteAudio();
    co_await stage::WaitForSeconds{0.4};
    // A newer intake has arrived during the wait: it alone dispatches its record.
    if (generation != intakeGeneration_) co_return;

    // The record is read before anything is cleared, so that user data which cannot be read
    // leaves the preview as it was.
    ThemeData data;
    // Parsing into a local leaves userThemeData untouched if reading throws.
    try {
        data = ReadThemeData(json);
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("The user data is not readable, keeping the last one: ") +
                            e.what());
        catalogue::events->userDataRefused.Invoke();
        // OnLoadUserData has already muted the music and no new song is requested on this path, so
        // the sound is given back here.
        AudioManager::instance->UnmuteAudio();
        co_return;
    }
    CleanAllCurrenlyLoadedAsset();
    catalogue::events->userDataDispatched.Invoke();
    // Stored before the photos are requested, because OnImageSpriteLoaded reads the transition and
    // particle ids from this member.
    userThemeData = std::move(data);
    // The photo loader may outlive this component: it calls back through a weak reference.
    stage::Ref<ButtonGenerator> self(*this);
    // Fields missing from the record are passed on as empty strings, here and in the two calls
    // below.
    ImageController::instance->SetImagesPath(userThemeData.imagepath.value_or(""), [self] {
        if (ButtonGenerator* generator = self.Get()) generator->OnImageSpriteLoaded();
    });
    AudioManager::instance->GetSelectedMusicPath(userThemeData.song.value_or(""), false, {});
    Projector::instance->SetNewCanvasMode(userThemeData.canvasMode.value_or(""));
}

void ButtonGenerator::OnImageSpriteLoaded() {
    if (AudioManager* music = AudioManager::instance.Get()) music->isImageLoaded = true;
    // The transition always goes first; a failure of one selection does not stop the other.
    try {
        TransactionManager::instance->LoadTransitionById(userThemeData.transitionId);
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("Found an error on OnImageSpriteLoaded() ") + e.what());
    }
    // Has its own try block, so the particle is still selected after the transition has thrown.
    try {
        ParticleManager::instance->LoadParticleById(userThemeData.particleId);
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("Found an error on OnImageSpriteLoaded() ") + e.what());
    }
}

// Destroys the children of sceneParticle but keeps that object itself; when it is already gone,
// nothing happens. A standard exception is logged and goes no further, so LoadUserData carries on
// with the new record.
void ButtonGenerator::CleanAllCurrenlyLoadedAsset() {
    try {
        if (stage::GameObject* particle = sceneParticle.Get())
            Utility::DestroyAllChild(particle->transform());
    } catch (const std::exception& e) {
        LoggerHelper::Print(std::string("Found an error while cleanup process.!") + e.what());
    }
}
