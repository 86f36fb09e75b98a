#include "settings/History.h"
