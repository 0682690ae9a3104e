// The module handle of the loaded plug-in file (set by the load routine on Windows).
// Threads: written [any & loading], read [any].
#pragma once

extern void *vstModuleHandle;
