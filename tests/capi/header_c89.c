/* Compiled as strict C89 only to prove the header is plain C. */
#include "capi/vorel_assets.h"

int vorel_header_c89_check(void) { return vorel_text_key("") == 0 ? 0 : 1; }
