/*
 * Hands the composed user data to the editor as a host message and then watches, poll by poll,
 * until the editor has taken it in. The constructor sends the message; each Poll looks at the
 * editor's controllers and moves the state from Waiting to Done or Failed. Done needs the intake
 * to hold this message's photos, the song to have loaded, at least one photo to have loaded, and
 * the export record to carry the requested transition and particle. Nothing here blocks, so the
 * caller must keep the editor running between polls.
 */
#include "player/render_intake.h"

#include "engine/core/log_excerpt.h"
#include "src/catalogue/button_generator.h"
#include "src/catalogue/particle_manager.h"
#include "src/catalogue/transaction_manager.h"
#include "src/export/export_controller.h"
#include "src/music/audio_manager.h"
#include "src/slideshow/image_controller.h"

namespace pulsereel {

namespace {

// Gives the prefab that the export record's selection is compared with by pointer; null when no
// entry has the id.
const stage::Template* BuiltInPrefab(const std::vector<BuiltInEntry>& entries, int id) {
    for (const BuiltInEntry& entry : entries)
        if (entry.id == id) return entry.prefab.Get();
    return nullptr;
}

}  // namespace

RenderIntake::RenderIntake(HostSimulator& host, UserDataMessage message)
    : message_(std::move(message)) {
    // Sends from message_, since the parameter has already been moved from. The member is kept
    // because later polls compare the editor's state with it.
    host.SendHostMessage("ButtonGenerator", "OnLoadUserData", message_.text);
}

RenderIntake::State RenderIntake::Fail(std::string reason) {
    failure_ = std::move(reason);
    return state_ = State::Failed;
}

RenderIntake::State RenderIntake::Poll() {
    // Done and Failed are final: later polls return them without looking at the editor again.
    if (state_ != State::Waiting) return state_;
    try {
        return Check();
    } catch (const std::exception& e) {
        return Fail(std::string("the editor's intake: ") + e.what());
    }
}

RenderIntake::State RenderIntake::Check() {
    // The instances are looked up afresh on every poll, and a missing one fails at once instead of
    // waiting, so polling must start only when the scene's objects exist.
    const ButtonGenerator* intake = ButtonGenerator::instance.Get();
    const ImageController* photos = ImageController::instance.Get();
    const AudioManager* music = AudioManager::instance.Get();
    const ExportController* record = ExportController::instance.Get();
    if (!intake || !photos || !music || !record)
        return Fail(
            "the editor scene has no user-data intake (ButtonGenerator, ImageController, "
            "AudioManager and ExportController)");

    // The intake has read this user data and handed out its photos and song (after its wait).
    if (!dispatched_) dispatched_ = intake->userThemeData.imagepath == message_.data.imagepath;
    // Until the intake holds this message, an idle loader only means that loading has not begun,
    // so neither loader is consulted before then.
    if (dispatched_) {
        // The song has loaded when the loader is idle and the record holds the requested path;
        // idle with another path means the load failed.
        if (!songReady_ && !music->isLoading()) {
            if (record->audioPath != *message_.data.song) return Fail(SongFault());
            songReady_ = true;
        }
        // The photo loader calls the intake back when it sets Loaded; the transition and the
        // built-in particle effect are selected in that call.
        if (photos->imageStatus == ImageStatus::Loaded && !photos->isLoading()) {
            const std::size_t given = record->imagesPath.size();
            const std::size_t loaded = record->selectedImagesSprites.size();
            if (loaded == 0)
                return Fail("none of the " + std::to_string(given) + " photos could be loaded");
            // Some missing photos are tolerated: with 5 given and 3 loaded, leftOut_ is 2 and the
            // run goes on.
            leftOut_ = given - loaded;
            if (std::string fault = SelectionFault(); !fault.empty()) return Fail(fault);
            // If the song is still loading, the photo checks simply run again on the next poll.
            if (songReady_) return state_ = State::Done;
        }
    }
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - sentAt_).count();
    // Tested last, so a poll that finds everything ready succeeds even after the time limit.
    if (waited > kPatience)
        return Fail("the editor did not take in the user data within " +
                    std::to_string(static_cast<int>(kPatience)) + " s (" +
                    (dispatched_ ? "photos or song still loading" : "the intake never started") +
                    ")");
    return state_;
}

// Gives an empty string when the record matches the request. An id of 0 is not checked for either
// catalogue, since it names no particular entry.
std::string RenderIntake::SelectionFault() const {
    const ExportController& record = *ExportController::instance;
    const int transition = message_.data.transitionId;
    const int particle = message_.data.particleId;
    auto fault = [](const char* key, int id) {
        return std::string("the catalogue did not apply ") + key + " " + std::to_string(id) +
               " (its log lines above say why)";
    };
    if (transition > 0) {
        const TransactionManager& catalogue = *TransactionManager::instance;
        if (record.exportableTransition.Get() !=
            BuiltInPrefab(catalogue.builtInEntries(), transition))
            return fault("transitionId", transition);
    } else if (transition == -1 && !record.isRandomTransitionEnabled()) {
        // Random mode is judged by its switch, while -2 below accepts whichever transition was
        // picked, as long as there is one.
        return fault("transitionId", transition);
    } else if (transition == -2 && !record.exportableTransition) {
        return fault("transitionId", transition);
    }
    if (particle > 0) {
        const ParticleManager& catalogue = *ParticleManager::instance;
        if (record.exportableParticle.Get() != BuiltInPrefab(catalogue.builtInEntries(), particle))
            return fault("particleId", particle);
    } else if (particle == -1 && !record.exportableParticle) {
        return fault("particleId", particle);
    }
    return {};
}

// Adds the loader's own reason when it has one; otherwise the message ends after the song's name.
std::string RenderIntake::SongFault() const {
    const std::string& why = AudioManager::instance->loadFailure();
    return "the song " + stage::LogExcerpt(*message_.data.song) + " could not be loaded" +
           (why.empty() ? std::string() : ": " + why);
}

}  // namespace pulsereel
