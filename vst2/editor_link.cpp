// The editor link of the VST 2 plug-in module: the effect's editor is the plug-in's window, held
// by the VST 2 binding.
#include "vst2/editor_factory.h"

#include <memory>

#include "editor/app_editor.h"
#include "vst2/aeffguieditor.h"
#include "vst2/app_effect.h"

// [ui] The binding registers itself with the effect (setEditor); the effect then declares it.
AEffEditor *createEditor(app_effect *effect)
{
    return new AEffGUIEditor(effect, std::make_unique<app_editor>(effect));
}

// [any] The editor decides itself whether the change is applied now or at its next idle.
void editorParameterChanged(AEffEditor *editor, int32_t index, float value)
{
    static_cast<AEffGUIEditor *>(editor)->held().setParameter(index, value);
}
