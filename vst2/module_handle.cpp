// Storage of the plug-in module's handle.
#include "module_handle.h"

void *vstModuleHandle = nullptr;
