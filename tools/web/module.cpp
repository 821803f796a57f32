// The web page's WebAssembly module is web_api.h's interface and no program of its own:
// the page calls the exported functions, and the module has no main (linked with
// --no-entry).
#include "web/web_api.h"
