#include "settings/IntConvert.h"
