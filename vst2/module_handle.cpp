// Storage of the plug-in module's handle.
#include "vst2/module_handle.h"

void *vstModuleHandle = nullptr;
