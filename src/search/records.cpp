#include "search/records.h"

int32_t active_threads = 1;
