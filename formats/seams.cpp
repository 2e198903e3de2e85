#include "formats/seams.h"

namespace seam {

void DefaultApplicationName(RString& name) { name.AssignCString("Kestrin"); }
constinit ApplicationNameFn ApplicationName = DefaultApplicationName;

}  // namespace seam
