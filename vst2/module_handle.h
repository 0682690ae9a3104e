// The module handle of the loaded plug-in file (set by the load routine on Windows).
#pragma once

extern void *vstModuleHandle;
