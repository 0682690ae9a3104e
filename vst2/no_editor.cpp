// The editor link of a build without an editor: the effect declares none.
#include "vst2/editor_factory.h"

AEffEditor *createEditor(app_effect *)
{
    return nullptr;
}

void editorParameterChanged(AEffEditor *, int32_t, float) {}
