#include "settings/UGlobal.h"
