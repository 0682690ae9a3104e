// The editor link of the plug-in module: the effect's editor is the plug-in's window.
#include "core/editor_factory.h"

#include "editor/app_editor.h"

// [ui] The editor's base registers it with the effect (setEditor), which then declares it.
AEffEditor *createEditor(app_effect *effect)
{
    return new app_editor(effect);
}

// [any] The editor decides itself whether the change is applied now or at its next idle.
void editorParameterChanged(AEffEditor *editor, int32_t index, float value)
{
    static_cast<app_editor *>(editor)->setParameter(index, value);
}
