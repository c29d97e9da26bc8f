#pragma once

#include <chrono>

// How long the program's end waits for transfers it cancelled on the way
// out: time for a transfer to notice its cancel and clean up after itself,
// and short enough that the settings, written before, are the last thing a
// session manager's patience has to cover.
inline constexpr std::chrono::milliseconds kTransfersEndWithin{1000};

// Gives the transfers cancelled on the way out up to wait to end, with the
// event loop running meanwhile, so that the program still answers the
// window system. True when none runs any more; a request to end the program
// cuts the wait short.
bool LetTransfersEnd(std::chrono::milliseconds wait = kTransfersEndWithin);

// Ends the process now with status, without returning to the event loop: every
// window goes, no later event runs, no static object is torn down under a
// running application or a transfer still held up by the system. Whatever
// must be on disk must be there by now.
[[noreturn]] void EndProcessNow(int status);
