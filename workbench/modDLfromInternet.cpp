#include "modDLfromInternet.h"
