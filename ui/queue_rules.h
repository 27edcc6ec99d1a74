// Which menu, command, drag or timer step applies to the queue's current state.
#pragma once

#include <cstdint>
#include <optional>

namespace n_pov {

// Popup of menu 104 for the task at `index` (or the empty area): 0 running or waiting,
// 1 done, 2 failed, 3 empty area; -1 when the queue is empty and no menu is shown.
int ContextPopupFor(int taskCount, int index, std::uint8_t state);
// The done and failed popups remember their task while open ("Open log" is enabled per task).
bool PopupRemembersTask(int popup);

struct CommandContext {
  bool dragging = false;
  bool selectedValid = false;
  std::uint8_t selectedState = 0;
};
// The guard of a context-menu command (40001..40009): false means the command does nothing.
bool CommandAllowed(unsigned id, const CommandContext& context);

struct TaskRange {
  int first = 0, last = 0;  // half-open
};
// The tasks a "Remove ..." command (40006..40009) takes away.
TaskRange RemovalRange(unsigned id, int selected, int cursorIndex, int taskCount);

// The pending task a dragged row may land on, or -1.
int ReorderTarget(int hitIndex, int fromIndex, std::uint8_t fromState, std::uint8_t hitState);
// LVIM_AFTER (1) when the task moves down, else 0 (mark before the target row).
unsigned InsertMarkFlags(int fromIndex, int targetIndex);

// The effect a drag over the window or a drop reports back to the drag source:
// DROPEFFECT_COPY (1) when the drop adds sources (a preset is ticked), DROPEFFECT_NONE (0)
// otherwise. Never what the source offered: a source told "move" deletes the user's file.
std::uint32_t DropEffectFor(bool accepted, std::uint32_t offered);

// TBPF_NOPROGRESS 0, TBPF_NORMAL 2, TBPF_PAUSED 8.
int TaskbarProgressState(bool active, bool paused);

enum class TimerStep {
  kNothing,  // idle, and nothing was running
  kWait,     // a task waits but Pause is in force
  kTick,     // run one stage step (first of a run when the queue was not running)
  kRunDry,   // the run has ended: re-enable controls, after-queue action
};
TimerStep DecideTimerStep(bool cursorOnTask, bool paused, bool queueRunning);

enum class DoubleClick { kNothing, kShowInFolder, kOpenSource, kOpenResult, kBrowse };
DoubleClick DoubleClickAction(bool validItem, bool emptyArea, bool ctrl, bool alt,
                              std::uint8_t state);

// What happens once the queue has run dry, one radio button each (1004..1008, in this order).
enum class AfterQueueAction : std::uint8_t {
  kNothing = 0,
  kPlaySound = 1,
  kSleep = 2,
  kLogOff = 3,
  kShutDown = 4,
};
// The action of an after-queue radio button; nothing for other ids.
std::optional<AfterQueueAction> AfterQueueActionFor(unsigned controlId);
// Index of the preset whose check box has this id, -1 when it is no preset box.
int PresetIndexFor(unsigned controlId, int presetCount);

}  // namespace n_pov
