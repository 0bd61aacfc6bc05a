// pulsereel — `pulsereel render` hands the user data to the editor as the host app does, and
// waits for the intake to take it in on the fixed clock.
//
// RenderIntake sends the message through the host simulator to ButtonGenerator.OnLoadUserData;
// the caller then asks it once a frame how the intake stands. It is done when the intake has
// dispatched this user data, the photos are loaded (at least one of them), the song is loaded
// and published for the export, and the catalogues have applied the transition and particle
// effect the user data names. It has failed when no photo loaded, the song did not load, a
// selection did not take, or the intake did not finish within `kPatience` seconds of wall time
// (photo and song decoding run on workers in real time while the clock steps); the reason says
// which. Main thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "player/host/host_simulator.h"
#include "player/render_input.h"

namespace pulsereel {

class RenderIntake {
  public:
    enum class State { Waiting, Done, Failed };
    static constexpr double kPatience = 300;

    RenderIntake(HostSimulator& host, UserDataMessage message);

    // Once a frame, after it has run.
    State Poll();
    const std::string& failure() const { return failure_; }
    // How many of the user data's photos did not load (they are left out of the show).
    std::size_t photosLeftOut() const { return leftOut_; }
    // The intake has handed out this user data and its photos or song are still being
    // decoded on workers: frames drawn meanwhile change nothing that matters.
    bool decoding() const { return dispatched_ && state_ == State::Waiting; }

  private:
    State Check();
    State Fail(std::string reason);
    // Empty when the selections of the user data took; otherwise what did not.
    std::string SelectionFault() const;
    // The music player's reason for a song that did not load.
    std::string SongFault() const;

    UserDataMessage message_;
    State state_ = State::Waiting;
    std::string failure_;
    bool dispatched_ = false;
    bool songReady_ = false;
    std::size_t leftOut_ = 0;
    std::chrono::steady_clock::time_point sentAt_ = std::chrono::steady_clock::now();
};

}  // namespace pulsereel
