// Languages whose renderers are not written yet report so instead of drawing nothing.
#include "internal.h"

namespace labelrender {

void RenderEpl(Job& job) { job.fail("EPL is not drawn yet", 0); }
void RenderEsc(Job& job) { job.fail("ESC is not drawn yet", 0); }

}  // namespace labelrender
