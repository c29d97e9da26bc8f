#pragma once

// Reading what another program offers, a selection or a drop, while the
// window goes on painting and answering the window system: the other program
// may be slow to hand its data over, or never do it. Where the window system
// allows it (X11), the data are asked for on a connection of the program's own
// on a worker thread; elsewhere the caller reads them through Qt itself.

#include "DropData.h"

#include <QClipboard>

#include <chrono>
#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace offer {

// The longest a paste or a drop waits for the other program, for all the
// forms it asks for together. What has not come by then was not offered.
inline constexpr std::chrono::milliseconds kLongestWait{5000};

// From now on the drops other programs make on this program's windows can be
// read with ReadDrop. Call once the application object exists; calls after
// the first do nothing.
void WatchDrops();

// True while a drop or a paste is being read; one is read at a time.
bool Reading();

// The data of the drop from another program that is being delivered to
// window's drop event, read form by form as wants says; the event loop runs
// until the other program has answered or kLongestWait has passed, and what
// did not come is missing from the result. std::nullopt when this drop is
// not read so (a drop within the program, or a platform that cannot): the
// caller then reads the drop's own QMimeData.
std::optional<DropData> ReadDrop(QWidget *window, const DropWants &wants);

// Starts reading the clipboard or the selection (mode) that another program
// holds, form by form as wants says, for a paste onto window; done gets the
// result on context's thread once the other program has answered or
// kLongestWait has passed (what did not come is missing), unless context
// went first. False, and done is never called, when it cannot be read so:
// the caller then reads QClipboard itself.
bool ReadSelection(QClipboard::Mode mode, QWidget *window, const DropWants &wants, QObject *context,
                   std::function<void(const DropData &)> done);

} // namespace offer
