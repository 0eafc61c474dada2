// The headless front end's side of idle(): it plays a key script into the machine on a virtual
// clock. Each idle first releases what was tapped at the previous one; otherwise a timed wait only
// has its clock advanced to the deadline, unless a SNAP comes next (after WAITs or not), which is
// taken at its moment, inside the wait or past it; otherwise the next step is played. A used-up
// script switches the machine off.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/headless/key_script.h"
#include "host/headless/script_keys.h"
#include "platform/machine.h"

namespace yomitas::host {

// The steps of a script read while the machine runs: next gives each in turn, and nothing at the
// script's end.
struct StepStream {
  explicit StepStream(std::function<std::optional<ScriptStep>()> next_step)
      : next(std::move(next_step)) {}
  std::function<std::optional<ScriptStep>()> next;
};

class HeadlessRunner final : public platform::Host {
 public:
  using SnapFunction = std::function<void(const platform::Machine&, const std::string& name)>;

  // stop_requested, when given, is asked at every idle; true switches the machine off (SIGTERM).
  HeadlessRunner(StepStream steps, platform::VirtualClock& clock, SnapFunction snap,
                 std::function<bool()> stop_requested = {})
      : steps_(std::move(steps)),
        clock_(clock),
        snap_(std::move(snap)),
        stop_requested_(std::move(stop_requested)) {}
  HeadlessRunner(std::vector<ScriptStep> steps, platform::VirtualClock& clock, SnapFunction snap,
                 std::function<bool()> stop_requested = {})
      : HeadlessRunner(listed(std::move(steps)), clock, std::move(snap),
                       std::move(stop_requested)) {}

  void pump(platform::Machine& machine) override;

  std::size_t stepsPlayed() const { return played_; }

 private:
  static StepStream listed(std::vector<ScriptStep> steps);
  std::optional<ScriptStep> nextStep();
  bool snapComesNext();
  void playWithinWait(platform::Machine& machine);
  bool waitOn(platform::Machine& machine);
  void play(const ScriptStep& step, platform::Machine& machine);

  StepStream steps_;
  platform::VirtualClock& clock_;
  SnapFunction snap_;
  std::function<bool()> stop_requested_;
  std::size_t played_ = 0;
  // Steps read ahead during a timed wait to see whether a SNAP comes next, and whether the
  // script ended there.
  std::deque<ScriptStep> ahead_;
  bool ahead_ended_ = false;
  // The moment the WAITs before a SNAP move the clock to, while they run.
  std::optional<int64_t> wait_until_ms_;
  bool used_up_ = false;  // the script has ended: every later idle switches the machine off
  ScriptKeys keys_;
};

}  // namespace yomitas::host
