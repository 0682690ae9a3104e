// The link from the effect to its editor, defined by whichever editor the module links in.
#pragma once

#include <cstdint>

class AEffEditor;
class app_effect;

// [ui] Makes the effect's editor; its base registers it with the effect. May make none.
AEffEditor *createEditor(app_effect *effect);

// [any] Tells the editor of a parameter change (index, normalized value).
void editorParameterChanged(AEffEditor *editor, int32_t index, float value);
