#include "settings/Paths.h"
