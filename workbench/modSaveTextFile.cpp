#include "modSaveTextFile.h"
