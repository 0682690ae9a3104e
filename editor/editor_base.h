// The editor's base, chosen by the binding its sources are compiled for: the editor is compiled
// once per binding (tube_editor_vst2 with TUBE_EDITOR_VST2, tube_editor without), so a module of
// one format carries no code of another.
//   VST 2 (TUBE_EDITOR_VST2): AEffGUIEditor, which becomes the editor of a VST 2 effect object
//                            (editor_owner: AudioEffect).
//   any other (LV2, and VST 3 and CLAP to come): the toolkit's gui_editor, with no effect object
//                            behind the editor (editor_owner: none, always null).
#pragma once

#if defined(TUBE_EDITOR_VST2)

#include "editor/vst2/aeffguieditor.h"

class AudioEffect;
using editor_base = AEffGUIEditor;
using editor_owner = AudioEffect;

#else

#include "toolkit/gui_editor.h"

// No format's effect object stands behind this editor; the base takes the null owner.
class editor_owner;
class neutral_editor_base : public gui_editor {
protected:
    explicit neutral_editor_base(editor_owner *) {}
};
using editor_base = neutral_editor_base;

#endif
