// resource_module.cpp: a DLL holding nothing but the plug-in's resources, as the plug-in does.
