#include "settings/AskStore.h"
