// The editor link of the VST 2 plug-in module: the effect's editor is the plug-in's window.
#include "core/editor_factory.h"

#include "core/app_effect.h"
#include "editor/app_editor.h"

// [ui] The editor of the VST 2 effect: its view of the effect and the effect object itself,
// which the editor's base registers it with (setEditor).
app_editor::app_editor(app_effect *effect) : app_editor(effect, effect) {}

// [ui] The effect then declares the editor.
AEffEditor *createEditor(app_effect *effect)
{
    return new app_editor(effect);
}

// [any] The editor decides itself whether the change is applied now or at its next idle.
void editorParameterChanged(AEffEditor *editor, int32_t index, float value)
{
    static_cast<app_editor *>(editor)->setParameter(index, value);
}
