// FrontEndConsole: the one console the front end plays on. The application
// owns it: it is made on first use and lasts as long as the process, and
// every part of the front end (the frame loop, the picture, the sound, the
// menus, the slots) reaches the running game through it.
#pragma once
#include "Console.h"

Console& frontEndConsole();
