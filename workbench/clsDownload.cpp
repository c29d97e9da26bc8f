#include "clsDownload.h"
