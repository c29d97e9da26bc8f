// Where the window system offers no way to read another program's data
// beside the event loop, Qt's own clipboard and drops read it.

#include "OfferReader.h"

#include <QtGui/qtguiglobal.h>

#if !(defined(VANTREL_HAVE_XCB) && QT_CONFIG(xcb))

namespace offer {

void WatchDrops() {}

bool Reading()
{
    return false;
}

std::optional<DropData> ReadDrop(QWidget *, const DropWants &)
{
    return std::nullopt;
}

bool ReadSelection(QClipboard::Mode, QWidget *, const DropWants &, QObject *,
                   std::function<void(const DropData &)>)
{
    return false;
}

} // namespace offer

#endif
