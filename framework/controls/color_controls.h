// The register-all step of the unit that holds the colour controls, the
// sliders, the drawn buttons and the numeric fields (the program's and the
// image module's application initialisation call it).
#pragma once

// Makes sure every class of the unit (the colour window aside, which only a
// framable button opens) is registered, raising -30011 for one that is not;
// then, when the shared icon cache exists, loads the slider thumb's suite
// (1700) with looks 8, 16 and 32 for the sliders. Without the cache the
// sliders draw no thumb.
void RegisterColorControlClasses();
