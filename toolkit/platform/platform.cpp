// The toolkit's own part of the platform contract: the module handle. Every function of the
// contract is defined by the backend the program links.
#include "toolkit/platform/platform.h"

namespace VSTGUI {
namespace platform {

void *moduleHandle = nullptr;

} // namespace platform
} // namespace VSTGUI
