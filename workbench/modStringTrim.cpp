#include "modStringTrim.h"
