#include "RunnerOptions.h"
