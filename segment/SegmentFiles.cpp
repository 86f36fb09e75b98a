#include "segment/SegmentFiles.h"
