// resource_dll.h: the test DLL that carries the plug-in's resources, loaded once.
#pragma once

#include <windows.h>

HMODULE resourceModule();
