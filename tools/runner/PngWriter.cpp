#include "PngWriter.h"
