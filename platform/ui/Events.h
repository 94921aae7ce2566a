#pragma once

namespace ui {

// Lets every pending event run once (window messages, timers due, posted events), then returns.
// Disabled widgets receive no input meanwhile, which is what the window lock relies on. Deferred
// deletions do not run here: a form is never deleted from inside its own handler (deleteLater).
// Under a manual clock time does not move: only timers already due fire.
void DoEvents();
// The same without the user's input: the pending repaints, timers and posted events run, while
// keys and clicks wait in the queue until the running command has ended. For the commands that
// only want the screen brought up to date in their middle.
void DoEventsExceptUserInput();

// Lets ms milliseconds pass while events and timers run. On the system clock it runs a nested
// event loop for that long (no busy loop). Under a manual clock it advances the clock in small
// steps, letting pending events run between the steps, so the timers that fall due meanwhile fire
// exactly as they would in production: this is how every wait of the program must pass time.
// With exceptUserInput, the user's keys and clicks wait in the queue meanwhile.
void LetTimePass(int ms, bool exceptUserInput = false);

// The hourglass over the whole application (on/off, not counted).
void SetBusyCursor(bool busy);
bool IsBusyCursor();

// The system's warning sound; recorded by the test script in test mode.
void Beep();

} // namespace ui
